#pragma once

// Small rules of the beam's depth test and of weighted colour samples.

#include "mathematics/vector3d.h"

namespace common_drave {

// A colour (or any three values) with a coverage weight.
struct WeightedSample {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double weight = 0.0;
};

// Whether depth a lies more than 2 % (at least 0.01) in front of the reference b;
// false when a is not below 1e9 or b is not positive.
bool IsBeforeLensGap(double a, double b);
// max(0.01, 0.02 max(x, 0)).
double DepthMarginFor(double x);
// (positive ? x : -x) > 0.001.
bool SignedExceeds(double x, bool positive);
// 0 when not a; else 3 when not c; else 2 when d; else 1 when b; else 3.
int PickStatusFromFlags(bool a, bool b, bool c, bool d);
// Adds the sample weighted by its weight (negative weights count as 0).
WeightedSample AccumulateWeighted(const WeightedSample& sum, const WeightedSample& sample);
double ClampedWeight(const WeightedSample& record);
// sum + (1 - clamped weight) background.
Vector3D CompositeOverBackground(const WeightedSample& sum, const Vector3D& background);

}  // namespace common_drave
