#pragma once

// The settings of a test card: its size, the sizes of its lines, grid and
// arrows, the switches and colours of its layers, its labels, three custom
// text slots and three image slots. A default record is the card a new Test
// Pattern shader shows.

#include <array>
#include <cstdint>
#include <string>

namespace common_drave::mire {

using CardColour = std::array<double, 3>;  // RGB 0..1

struct CardLabel {
  bool show = true;
  std::string text;
  double x = 0.5;  // position as fractions of the card's width and height
  double y = 0.5;
  double size = 0.05;  // font height as a fraction of the card's height
  double alpha = 1.0;
};

struct CardImageSlot {
  bool show = true;
  std::string file;  // empty: no picture
  double x = 0.0;
  double y = 0.0;
  double size = 0.12;  // picture height as a fraction of the card's height
  double alpha = 1.0;
};

inline constexpr int kCardSlots = 3;

// The three custom text slots of a new card: shown, empty, at x 0.04 and y
// 0.78, 0.84 and 0.90, size 0.035, opaque.
std::array<CardLabel, kCardSlots> DefaultCustomTexts();
// The three image slots of a new card: shown, no file, at (0.04, 0.06),
// (0.96, 0.06) and (0.96, 0.82), size 0.12, opaque.
std::array<CardImageSlot, kCardSlots> DefaultCardImages();

struct CardSettings {
  int32_t disp_w = 1920;
  int32_t disp_h = 1080;
  int32_t ratio_w = 0;  // explicit ratio label; 0: from the display size
  int32_t ratio_h = 0;
  int32_t pixel_scale = 1;
  double line_width = 1.0;
  int32_t grid_step = 100;
  int32_t circle_skip = 1;
  int32_t arrow_height = 60;
  double arrow_border = 1.0;
  bool show_frame = true;
  bool show_axes = true;
  bool show_axis_arrows = true;
  bool show_grid = true;
  bool show_grid_arrows = true;
  bool show_diagonals = true;
  bool show_diag_arrows = true;
  bool show_circles = true;
  bool monochrome = false;
  bool invert = false;
  CardColour bg{0.25, 0.25, 0.25};
  CardColour frame{1, 0, 1};
  CardColour axes{1, 0, 1};
  CardColour grid{1, 1, 1};
  CardColour arrow_fill{0, 0, 1};
  CardColour arrow_border_color{1, 1, 1};
  CardColour grid_arrow_fill{1, 0, 1};
  CardColour diag{0, 0, 1};
  std::array<CardColour, 3> circle{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  bool tint = true;
  CardColour text_color{1, 1, 1};
  double text_alpha = 1.0;
  double text_border = 2.0;  // outline width in pixels of a 1080-pixel-high card
  CardColour text_border_color{0, 0, 0};
  double text_scale = 0.7;
  // The name's size is name_height; the other labels' sizes are their own.
  CardLabel name{true, "Projector 01", 0.5, 0.5, 0.7, 1.0};
  CardLabel model{true, "", 0.5, 0.5, 0.08, 0.5};
  CardLabel lens{true, "", 0.5, 0.96, 0.035, 0.6};
  CardLabel res{true, "", 0.04, 0.96, 0.05, 1.0};
  CardLabel ratio{true, "", 0.96, 0.95, 0.05, 1.0};
  std::array<CardLabel, kCardSlots> custom_texts = DefaultCustomTexts();
  std::array<CardImageSlot, kCardSlots> images = DefaultCardImages();
};

}  // namespace common_drave::mire
