#pragma once

// The line settings of a test card, and how they follow a quad-pixel drive, whose picture has
// twice the pixels across.

namespace common_drave::mire {

struct CardLineStyle {
  double line_width = 1.0;
  int grid_step = 64;
  int arrow_height = 16;
  double arrow_border = 1.0;
};

// Unchanged unless the model supports quad pixel; then scaled by 2 with the drive on and by
// 0.5 with it off: the line width kept in [0.25, 64], the grid step rounded into [4, 4096],
// the arrow height rounded into [4, 1024] and the arrow border kept in [0, 32].
CardLineStyle ScaleTextStyle(const CardLineStyle& style, bool quad_pixel_on, bool quad_pixel_supported);

}  // namespace common_drave::mire
