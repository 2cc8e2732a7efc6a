/*
 * Evaluates a curve through a list of stops. Each evaluation sorts a copy by position, finds the
 * segment that holds x and blends its two end values by the left stop's mode and pivot. The
 * caller's list stays unchanged, and sampling repeats the copy and sort for every sample. The ramp
 * picture takes finished values and stores them as alpha rows.
 */
#include "geometry/gradient.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace common_drave {
namespace {

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Stable sort by position: insertion sort for short lists, merge sort above.
template <typename It>
void SortStops(It first, It last) {
  const auto by_position = [](const GradientStop& a, const GradientStop& b) {
    return a.position < b.position;
  };
  if (last - first > 32) {
    std::stable_sort(first, last, by_position);
    return;
  }
  for (It i = first + (first != last ? 1 : 0); i < last; ++i) {
    GradientStop stop = *i;
    It j = i;
    // The strict comparison stops the shift at an equal position, which keeps ties in list order.
    for (; j > first && by_position(stop, *(j - 1)); --j) *j = *(j - 1);
    *j = stop;
  }
}

double EvaluateSorted(std::span<const GradientStop> s, double x) {
  const std::size_t n = s.size();
  // k becomes the number of leading stops at or before x, so among tied stops the last one is the
  // left end.
  std::size_t k = 0;
  while (k < n && !(s[k].position > x)) ++k;
  // Before the first stop t turns negative, and every mode then yields the first value. Past the
  // last stop both ends are the same stop, which the equal-position test catches before the
  // division.
  if (k == 0) k = 1;
  const GradientStop& left = s[k - 1];
  const GradientStop& right = k < n ? s[k] : s[n - 1];
  if (left.position == right.position) return left.value;
  const double t = (x - left.position) / (right.position - left.position);
  const double span = right.value - left.value;
  switch (left.mode) {
    case kGradientLinear:
      return left.value + span * PivotMap(t, left.pivot);
    case kGradientSmoothstep: {
      const double m = PivotMap(t, left.pivot);
      // For m = 0.25 this is (3 - 0.5) * 0.0625 = 0.15625.
      const double s2 = m <= 0.0 ? 0.0 : m >= 1.0 ? 1.0 : (3.0 - 2.0 * m) * m * m;
      return left.value + span * s2;
    }
    case kGradientHoldLinear: {
      if (left.pivot > t) return left.value;
      const double f = left.pivot == 1.0 ? 1.0 : Clamp01((t - left.pivot) / (1.0 - left.pivot));
      return left.value + span * f;
    }
    default:
      return left.value;
  }
}

}  // namespace

double PivotMap(double t, double pivot) {
  if (t < pivot) {
    if (pivot == 0.0) return t < 0.0 ? 0.0 : 0.5;
    const double q = t / pivot;
    return q < 0.0 ? 0.0 : Clamp01(q) * 0.5;
  }
  // A pivot of 1 leaves no second half and would make the divisor below zero.
  if (1.0 - pivot == 0.0) return 1.0;
  const double q = (t - pivot) / (1.0 - pivot);
  return q < 0.0 ? 0.5 : Clamp01(q) * 0.5 + 0.5;
}

double EvaluateGradient(std::span<const GradientStop> stops, double x) {
  if (stops.empty()) return 0.0;
  // Short lists stay on the stack; 32 must not exceed the array's size.
  if (stops.size() <= 32) {
    std::array<GradientStop, 32> copy;
    std::copy(stops.begin(), stops.end(), copy.begin());
    SortStops(copy.begin(), copy.begin() + stops.size());
    return EvaluateSorted(std::span<const GradientStop>(copy.data(), stops.size()), x);
  }
  std::vector<GradientStop> copy(stops.begin(), stops.end());
  SortStops(copy.begin(), copy.end());
  return EvaluateSorted(copy, x);
}

double EvaluateGradientClamped(std::span<const GradientStop> stops, double x) {
  return Clamp01(EvaluateGradient(stops, x));
}

std::vector<double> SampleGradientEvenly(std::span<const GradientStop> stops, int32_t count) {
  return SampleEvenly(count, [stops](double x) { return EvaluateGradientClamped(stops, x); });
}

std::vector<GradientStop> MakeDefaultFadeProfile() {
  return {{0.0, 0.27, 0.2476, kGradientLinear}, {0.66, 0.0, 0.5, kGradientLinear}};
}

std::vector<GradientStop> MakeTwoStopProfile(double start_value, double end_position, double first_pivot) {
  return {{0.0, start_value, first_pivot, kGradientLinear}, {end_position, 0.0, 0.5, kGradientLinear}};
}

int32_t PercentRounded(double x) {
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (std::isnan(x)) return 0;
  return static_cast<int32_t>(Clamp01(x) * 100.0 + 0.5);
}

RgbaImage MakeFadeRampImage(std::span<const double> values, double opacity) {
  // The picture is 4 pixels wide, so this limit keeps MakeSolidImage from refusing the size and
  // leaving no pixels to write below.
  if (values.empty() || values.size() > static_cast<std::size_t>(kMaxImagePixels / 4)) return {};
  RgbaImage image = MakeSolidImage(4, static_cast<int32_t>(values.size()), 255, 255, 255, 0, 4);
  const double a = PercentRounded(opacity) / 100.0;
  for (std::size_t row = 0; row < values.size(); ++row) {
    const double v = std::isnan(values[row]) ? 0.0 : Clamp01(values[row]);
    const auto alpha = static_cast<uint8_t>(a * v * 255.0 + 0.5);
    for (int i = 0; i < 4; ++i) image.pixels[(row * 4 + i) * 4 + 3] = alpha;
  }
  return image;
}

}  // namespace common_drave
