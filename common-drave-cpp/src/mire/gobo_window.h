#pragma once

// The gobo square of a test card: its texture edge and its UV window.

#include <array>
#include <cstdint>

namespace common_drave::mire {

struct GoboSquare {
  double u0 = 0.0;
  double v0 = 0.0;
  double side = 1.0;
  friend bool operator==(const GoboSquare&, const GoboSquare&) = default;
};

// ceil(max(card width, 16) x side), at most 2048 (8192 for a render) and at
// least 256 (also for a side that is not a positive finite number).
int32_t GoboEdge(double side, int32_t card_width, bool for_render);

// [u0, v0, u0 + side, v0 + side / a], a the aspect when above 0, else 1.
std::array<double, 4> GoboWindow(const GoboSquare& gobo, double aspect);

}  // namespace common_drave::mire
