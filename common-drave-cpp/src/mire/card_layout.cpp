/*
 * Turns stored card settings into drawable sizes and rescales the line sizes for quad-pixel
 * models. Both public functions bound their inputs through the small helpers above them, so a NaN
 * or infinite size does not reach the results they compute.
 */
#include "mire/card_layout.h"

#include <algorithm>
#include <cmath>

namespace common_drave::mire {
namespace {

// Positive infinity gives the minimum here, whereas Within turns it into the upper limit.
double AtLeast(double v, double minimum) { return std::isfinite(v) ? std::max(v, minimum) : minimum; }

// NaN counts as the lower limit; infinities are clamped.
double Within(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// Clamping comes first, so lround and the cast only see values between lo and hi.
int32_t RoundedWithin(double v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::lround(Within(v, lo, hi)));
}

}  // namespace

CardLayout MakeCardLayout(const CardSettings& c) {
  const double s = std::clamp(c.pixel_scale, 1, 4);
  CardLayout l;
  l.width = std::max(c.disp_w, 1);
  l.height = std::max(c.disp_h, 1);
  // The minimum applies before the scale: a width of 0.1 at scale 3 gives 0.25 x 3 = 0.75.
  l.line_width = AtLeast(c.line_width, 0.25) * s;
  l.grid_step = std::max(c.grid_step, 4) * s;
  l.circle_skip = std::max(c.circle_skip, 0);
  l.arrow_height = std::max(c.arrow_height, 4) * s;
  l.arrow_border = AtLeast(c.arrow_border, 0.0) * s;
  // The painter indexes both arrays by position, so their order must match its enums.
  l.shows = {c.show_frame,       c.show_axes,      c.show_axis_arrows, c.show_grid,
             c.show_grid_arrows, c.show_diagonals, c.show_diag_arrows, c.show_circles};
  l.colours = {c.bg,   c.frame,     c.axes,      c.grid,     c.arrow_fill, c.arrow_border_color,
               c.grid_arrow_fill, c.diag, c.circle[0], c.circle[1], c.circle[2]};
  return l;
}

CardLineSettings ScaleTextStyle(const CardLineSettings& in, bool quad_pixel_on, bool model_supports_quad_pixel) {
  if (!model_supports_quad_pixel) return in;
  const double f = quad_pixel_on ? 2.0 : 0.5;
  CardLineSettings out;
  out.line_width = Within(in.line_width * f, 0.25, 64.0);
  out.grid_step = RoundedWithin(in.grid_step * f, 4, 4096);
  out.arrow_height = RoundedWithin(in.arrow_height * f, 4, 1024);
  out.arrow_border = Within(in.arrow_border * f, 0.0, 32.0);
  return out;
}

}  // namespace common_drave::mire
