#pragma once

// A display colour: red, green and blue in 0..1.

namespace common_drave {

struct Colour {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;

  friend bool operator==(const Colour&, const Colour&) = default;
};

}  // namespace common_drave
