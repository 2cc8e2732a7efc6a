/*
 * Doubles or halves a card's line sizes for a quad-pixel model, holding each result in its range
 * even when the input is not finite.
 */
#include "mire/card_line_style.h"

#include <algorithm>
#include <cmath>

namespace common_drave::mire {

namespace {

int RoundedInto(double v, int lo, int hi) {
  // NaN fails v > 0 and gives lo, as negative infinity does.
  if (!std::isfinite(v)) return v > 0 ? hi : lo;
  // Halves round away from zero: 9 x 0.5 = 4.5 becomes 5.
  return int(std::clamp(std::round(v), double(lo), double(hi)));
}

double Into(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : (v > 0 ? hi : lo); }

}  // namespace

CardLineStyle ScaleTextStyle(const CardLineStyle& style, bool quad_pixel_on, bool quad_pixel_supported) {
  if (!quad_pixel_supported) return style;
  const double f = quad_pixel_on ? 2.0 : 0.5;
  CardLineStyle out;
  out.line_width = Into(style.line_width * f, 0.25, 64.0);
  out.grid_step = RoundedInto(style.grid_step * f, 4, 4096);
  out.arrow_height = RoundedInto(style.arrow_height * f, 4, 1024);
  out.arrow_border = Into(style.arrow_border * f, 0.0, 32.0);
  return out;
}

}  // namespace common_drave::mire
