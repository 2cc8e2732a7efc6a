#include "geometry/colour.h"

#include <algorithm>
#include <cmath>

namespace common_drave {

double SRGBToLinearExact(double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  if (x <= 0.04045) return x / 12.92;
  return std::pow((x + 0.055) / 1.055, 2.4);
}

RgbColour SampleColourRamp(std::span<const RgbColour> ramp, double t) {
  if (ramp.empty()) return {0.5, 0.5, 0.5};
  t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
  const std::size_t last = ramp.size() - 1;
  const double a = t * static_cast<double>(last);
  const std::size_t i = std::min(static_cast<std::size_t>(a), last);
  const double f = a - static_cast<double>(i);
  const RgbColour& c0 = ramp[i];
  const RgbColour& c1 = ramp[std::min(i + 1, last)];
  return {c0[0] * (1.0 - f) + c1[0] * f, c0[1] * (1.0 - f) + c1[1] * f, c0[2] * (1.0 - f) + c1[2] * f};
}

bool AccumulateRampColour(std::array<float, 3>& colour, std::span<const RampSample> samples,
                          std::span<const RgbColour> ramp, double minimum, double range,
                          float strength, bool keep_non_positive, bool gamma) {
  float total = 0.0f;
  std::array<float, 3> sum{0.0f, 0.0f, 0.0f};
  for (const RampSample& sample : samples) {
    const float w = std::min(sample.weight / 256.0f, 1.0f);
    if (!(w > 0.0f)) continue;
    if (!(sample.value > 0.0) && !keep_non_positive) continue;
    const RgbColour c = SampleColourRamp(ramp, (sample.value - minimum) / range);
    for (int ch = 0; ch < 3; ++ch) {
      float v = static_cast<float>(c[ch]);
      if (gamma) v = v > 0.0f ? std::pow(v, 2.2f) : 0.0f;
      sum[ch] += w * v;
    }
    total += w;
  }
  if (!(total > 0.0f)) return false;
  const float keep = 1.0f - std::min(total, 1.0f) * strength;
  for (int ch = 0; ch < 3; ++ch) colour[ch] = colour[ch] * keep + sum[ch] * strength;
  return true;
}

}  // namespace common_drave
