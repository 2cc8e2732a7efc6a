#pragma once

// The derived layout of a test card (sizes in card pixels, the layer switches
// and colours), and the scaling of its line sizes for quad-pixel models.

#include <array>
#include <cstdint>

#include "mire/card_settings.h"

namespace common_drave::mire {

struct CardLayout {
  double width = 1;
  double height = 1;
  double line_width = 1;
  double grid_step = 100;
  int32_t circle_skip = 1;
  double arrow_height = 60;
  double arrow_border = 1;
  // frame, axes, axis arrows, grid, grid arrows, diagonals, diagonal arrows, circles
  std::array<uint8_t, 8> shows{};
  // background, frame, axes, grid, arrow fill, arrow border, grid arrow fill,
  // diagonals, circle 1, circle 2, circle 3
  std::array<CardColour, 11> colours{};
};

// Width and height: the display size, each at least 1; line width
// max(line_width, 0.25) s, grid step max(grid_step, 4) s, circle skip at
// least 0, arrow height max(arrow_height, 4) s and arrow border
// max(arrow_border, 0) s, with s the pixel scale clamped to 1..4 (a
// non-finite size counts as its minimum); switches and colours as stored.
CardLayout MakeCardLayout(const CardSettings& settings);

struct CardLineSettings {
  double line_width = 1.0;
  int32_t grid_step = 100;
  int32_t arrow_height = 60;
  double arrow_border = 1.0;
};

// Unchanged unless the model supports quad pixel; then the factor is 2 with
// quad pixel on and 0.5 with it off: line width x factor in [0.25, 64],
// grid step x factor rounded into [4, 4096], arrow height x factor rounded
// into [4, 1024], arrow border x factor in [0, 32].
CardLineSettings ScaleTextStyle(const CardLineSettings& settings, bool quad_pixel_on, bool model_supports_quad_pixel);

}  // namespace common_drave::mire
