/*
 * Turns a throw ratio, or the middle of a window of ratios, into a display colour. The ratio is
 * placed on a logarithmic scale and blended linearly between two neighbouring rows of a fixed
 * table. The gauge colour then weights and fades that result channel by channel.
 */
#include "optics/lens/throw_ratio_colour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace common_drave {
namespace {

struct RampRow {
  double position;
  Colour colour;
};

constexpr std::array<RampRow, 5> kThrowRatioRamp = {{
    {0.00, {0.26, 0.45, 0.95}},
    {0.28, {0.22, 0.72, 0.85}},
    {0.50, {0.45, 0.80, 0.45}},
    {0.72, {0.95, 0.68, 0.28}},
    {1.00, {0.90, 0.30, 0.30}},
}};

}  // namespace

Colour ThrowRatioSpectralColor(double ratio) {
  double t = (std::log(std::max(ratio, 1e-4)) - std::log(0.3)) / (std::log(15.0) - std::log(0.3));
  if (t < 0.0) t = 0.0;
  if (t > 1.0) t = 1.0;

  // The limits repeat the positions in kThrowRatioRamp, so moving a row means changing both. lo
  // stops at 3 because row lo + 1 is read too.
  std::size_t lo = 3;
  if (t <= 0.28) {
    lo = 0;
  } else if (t <= 0.5) {
    lo = 1;
  } else if (t <= 0.72) {
    lo = 2;
  }
  const RampRow& a = kThrowRatioRamp[lo];
  const RampRow& b = kThrowRatioRamp[lo + 1];
  const double f = b.position > a.position ? (t - a.position) / (b.position - a.position) : 0.0;
  return {a.colour.r + (b.colour.r - a.colour.r) * f, a.colour.g + (b.colour.g - a.colour.g) * f,
          a.colour.b + (b.colour.b - a.colour.b) * f};
}

double LensWindowMidTr(double min, double max) {
  if (min > 0.0 && max > 0.0) return std::sqrt(min * max);
  if (min > 0.0) return min;
  return max;
}

Colour ThrowRatioGaugeColor(double min, double max, bool selected, bool marked, double fade) {
  const double f = std::max(std::min(fade, 1.0), 0.0);
  const Colour c = ThrowRatioSpectralColor(LensWindowMidTr(min, max));
  const double w = selected ? 1.0 : (marked ? 0.8 : 0.45);
  // Fade lifts the weight itself before it lightens the channel: an unmarked bar at full fade gets
  // 0.55 * 0.6 + 0.45 = 0.78.
  const double a = (1.0 - w) * 0.6 * f + w;
  auto channel = [&](double value) {
    const double v = a * value;
    return (1.0 - v) * 0.35 * f + v;
  };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

}  // namespace common_drave
