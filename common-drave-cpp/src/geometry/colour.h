#pragma once

// Colour conversion and the colour ramps of the lighting analysis.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "optics/colour.h"
#include "optics/light/luma_gradient.h"

namespace common_drave {

// The sRGB decoding of IEC 61966-2-1, clamped: 0 at or below 0, 1 at or above 1.
double SRGBToLinearExact(double x);

// The ramp's colours evenly spaced over [0, 1], blended linearly at t (clamped;
// NaN counts as 1). Mid grey for an empty ramp.
Colour SampleColourRamp(std::span<const Colour> ramp, double t);

// count colours of the luma gradient at x = i / (count - 1); none for a count of 1 or less.
std::vector<Colour> SampleColourGradientEvenly(std::span<const LumaGradientStop> gradient, int32_t count);

// One measured value with its weight (256 = full weight).
struct RampSample {
  double value = 0.0;
  float weight = 0.0f;
};

// Blends the weighted ramp colours of the samples into the colour:
// each channel becomes channel x (1 - min(W, 1) x strength) + S x strength,
// W being the sum of the weights (each min(weight / 256, 1)) and S the
// weighted sum of the ramp colours at (value - minimum) / range (raised to
// 2.2 with the gamma flag). Samples of weight 0 or less are skipped, and so
// are values of 0 or less unless keep_non_positive is set. False, colour
// unchanged, when no weight is left. Single precision, no allocation.
bool AccumulateRampColour(std::array<float, 3>& colour, std::span<const RampSample> samples,
                          std::span<const Colour> ramp, double minimum, double range, float strength,
                          bool keep_non_positive, bool gamma);

}  // namespace common_drave
