#pragma once

// One-dimensional profiles made of stops, the fade profiles built from them,
// and the fade ramp picture of the cone fill.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/image_buffer.h"

namespace common_drave {

// Interpolation from a stop to the next one.
enum GradientMode : int32_t {
  kGradientHold = 0,        // the stop's value up to the next stop
  kGradientLinear = 1,      // linear after the pivot mapping
  kGradientSmoothstep = 2,  // smoothstep after the pivot mapping
  kGradientHoldLinear = 3,  // hold until the pivot, then linear
};

struct GradientStop {
  double position = 0.0;
  double value = 0.0;
  double pivot = 0.5;  // in [0, 1]
  int32_t mode = kGradientHold;  // any other value holds
};

// Maps [0, pivot] onto [0, 0.5] and [pivot, 1] onto [0.5, 1].
double PivotMap(double t, double pivot);

// The profile's value at x; the stops may come in any order (stops of equal
// position keep their list order). 0 for no stops.
double EvaluateGradient(std::span<const GradientStop> stops, double x);
// sample(x) at x = i / (count - 1) for i = 0 .. count - 1; none for a count
// of 1 or less.
template <typename Sample>
auto SampleEvenly(int32_t count, Sample sample) -> std::vector<decltype(sample(0.0))> {
  std::vector<decltype(sample(0.0))> samples;
  if (count <= 1) return samples;
  samples.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) samples.push_back(sample(static_cast<double>(i) / (count - 1)));
  return samples;
}

// EvaluateGradient clamped to [0, 1].
double EvaluateGradientClamped(std::span<const GradientStop> stops, double x);
// count clamped values at x = i / (count - 1); none for a count of 1 or less.
std::vector<double> SampleGradientEvenly(std::span<const GradientStop> stops, int32_t count);

// (0, 0.27, pivot 0.2476, linear) and (0.66, 0, pivot 0.5, linear).
std::vector<GradientStop> MakeDefaultFadeProfile();
// (0, start value, first pivot, linear) and (end position, 0, 0.5, linear).
std::vector<GradientStop> MakeTwoStopProfile(double start_value, double end_position, double first_pivot);

// x clamped to [0, 1] in whole percent, rounded half up; 0 for NaN.
int32_t PercentRounded(double x);

// 4 pixels wide, one white row per value, alpha = opacity (in whole percent)
// x value x 255, the values clamped to [0, 1]. The empty picture for no values.
RgbaImage MakeFadeRampImage(std::span<const double> values, double opacity);

}  // namespace common_drave
