/*
 * Turns a position in [0, 1] into a colour by easing between neighbouring stops, and settles the
 * lux bounds to use. Both are pure calculations with no shared state, and nothing here converts a
 * lux value into a position.
 */
#include "optics/light/luma_gradient.h"

#include <cmath>

namespace common_drave {
namespace {

Colour ColourOf(const LumaGradientStop& stop) { return {stop.r, stop.g, stop.b}; }

}  // namespace

std::vector<LumaGradientStop> MakeDefaultLumaGradient() {
  constexpr double k = 1.0 / 255.0;
  return {
      {0.00, 74 * k, 29 * k, 11 * k},
      {0.25, 224 * k, 32 * k, 58 * k},
      {0.50, 255 * k, 90 * k, 31 * k},
      {0.75, 255 * k, 176 * k, 32 * k},
      {1.00, 255 * k, 243 * k, 221 * k},
  };
}

Colour SampleGradientStops(std::span<const LumaGradientStop> stops, double x) {
  if (stops.empty()) return {0.5, 0.5, 0.5};
  // NaN is tested first because every comparison with it is false, so it would pass through the
  // clamp unchanged.
  const double a = std::isnan(x) ? 1.0 : x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x;
  if (a <= stops.front().position) return ColourOf(stops.front());
  if (a >= stops.back().position) return ColourOf(stops.back());
  for (std::size_t i = 1; i < stops.size(); ++i) {
    // Stops at the first position not below a, so at 0.5 with two stops there, the earlier one is
    // q and s is 1.
    if (stops[i].position < a) continue;
    const LumaGradientStop& p = stops[i - 1];
    const LumaGradientStop& q = stops[i];
    const double span = q.position - p.position;
    if (span <= 0.0) return ColourOf(p);
    double s = (a - p.position) / span;
    s = s * s * (3.0 - 2.0 * s);
    return {p.r + (q.r - p.r) * s, p.g + (q.g - p.g) * s, p.b + (q.b - p.b) * s};
  }
  return ColourOf(stops.back());
}

LumaRange ResolveLumaRange(double auto_peak, double min_lux, double max_lux, bool auto_range) {
  LumaRange range{min_lux, auto_range && auto_peak > 0.0 ? auto_peak : max_lux};
  // A peak of 5 over a minimum of 10 gives 10 to 11, so high stays above low.
  if (range.low >= range.high) range.high = range.low + 1.0;
  return range;
}

}  // namespace common_drave
