/*
 * Stateless rules for the beam's shadow test and for blending weighted colours: samples are folded
 * one by one into a weighted sum, which is then laid over a background.
 */
#include "optics/light/beam_samples.h"

#include <algorithm>

namespace common_drave {

bool IsBeforeLensGap(double a, double b) {
  // Written as negated comparisons so that a NaN in either depth also gives false.
  if (!(a < 1e9) || !(b > 0.0)) return false;
  return a < b - std::max(0.01, 0.02 * b);
}

double DepthMarginFor(double x) { return std::max(0.01, 0.02 * std::max(x, 0.0)); }

bool SignedExceeds(double x, bool positive) { return (positive ? x : -x) > 0.001; }

int PickStatusFromFlags(bool a, bool b, bool c, bool d) {
  if (!a) return 0;
  if (!c) return 3;
  if (d) return 2;
  if (b) return 1;
  return 3;
}

WeightedSample AccumulateWeighted(const WeightedSample& sum, const WeightedSample& sample) {
  const double w = std::max(sample.weight, 0.0);
  return {sum.x + w * sample.x, sum.y + w * sample.y, sum.z + w * sample.z, sum.weight + w};
}

double ClampedWeight(const WeightedSample& record) { return std::clamp(record.weight, 0.0, 1.0); }

Vector3D CompositeOverBackground(const WeightedSample& sum, const Vector3D& background) {
  const double k = 1.0 - ClampedWeight(sum);
  // The sum's colour already carries its weights, so only the background is scaled.
  return {sum.x + k * background.x, sum.y + k * background.y, sum.z + k * background.z};
}

}  // namespace common_drave
