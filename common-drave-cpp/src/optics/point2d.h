#pragma once

namespace common_drave {

// A point or offset in a plane: image-circle outlines, lens shifts (x = h,
// y = v, in picture widths) and stack-unit offsets all use it.
struct Point2D {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point2D&, const Point2D&) = default;
};

}  // namespace common_drave
