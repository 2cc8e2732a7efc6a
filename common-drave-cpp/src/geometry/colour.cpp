/*
 * Turns numbers into colours: a position in [0, 1] is looked up in a ramp, and measured samples
 * are mapped onto that ramp and mixed into an existing colour. AccumulateRampColour sends each
 * usable sample through SampleColourRamp, which does the clamping. The functions keep no state
 * between calls.
 */
#include "geometry/colour.h"

#include <algorithm>
#include <cmath>

#include "geometry/gradient.h"
#include "optics/display_colours.h"

namespace common_drave {

double SRGBToLinearExact(double x) { return SrgbToLinearClamped(x); }

Colour SampleColourRamp(std::span<const Colour> ramp, double t) {
  if (ramp.empty()) return {0.5, 0.5, 0.5};
  t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
  const std::size_t last = ramp.size() - 1;
  const double a = t * static_cast<double>(last);
  // At t = 1, i is last and f is 0, and the capped neighbour index below stays inside the ramp.
  // With 3 colours, t = 0.75 gives a = 1.5, i = 1, f = 0.5.
  const std::size_t i = std::min(static_cast<std::size_t>(a), last);
  const double f = a - static_cast<double>(i);
  const Colour& c0 = ramp[i];
  const Colour& c1 = ramp[std::min(i + 1, last)];
  return {c0.r * (1.0 - f) + c1.r * f, c0.g * (1.0 - f) + c1.g * f, c0.b * (1.0 - f) + c1.b * f};
}

std::vector<Colour> SampleColourGradientEvenly(std::span<const LumaGradientStop> gradient, int32_t count) {
  return SampleEvenly(count, [gradient](double x) { return SampleGradientStops(gradient, x); });
}

bool AccumulateRampColour(std::array<float, 3>& colour, std::span<const RampSample> samples,
                          std::span<const Colour> ramp, double minimum, double range, float strength,
                          bool keep_non_positive, bool gamma) {
  float total = 0.0f;
  std::array<float, 3> sum{0.0f, 0.0f, 0.0f};
  for (const RampSample& sample : samples) {
    const float w = std::min(sample.weight / 256.0f, 1.0f);
    // The negated test also skips a NaN weight.
    if (!(w > 0.0f)) continue;
    if (!(sample.value > 0.0) && !keep_non_positive) continue;
    const Colour c = SampleColourRamp(ramp, (sample.value - minimum) / range);
    const std::array<float, 3> channels{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
    for (int ch = 0; ch < 3; ++ch) {
      float v = channels[ch];
      if (gamma) v = v > 0.0f ? std::pow(v, 2.2f) : 0.0f;
      sum[ch] += w * v;
    }
    total += w;
  }
  if (!(total > 0.0f)) return false;
  // Only the keep factor caps total; sum is not divided by it, so overlapping full samples add up.
  const float keep = 1.0f - std::min(total, 1.0f) * strength;
  for (int ch = 0; ch < 3; ++ch) colour[ch] = colour[ch] * keep + sum[ch] * strength;
  return true;
}

}  // namespace common_drave
