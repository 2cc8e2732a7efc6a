#pragma once

// Lens-shift travel of a custom projector, the outline its picture sweeps,
// clamping into the travel, and the precision at which shifts are shown.
//
// A shift (h, v) is in picture widths: the picture's centre moves h widths
// right and v widths up. The unshifted picture is centred at the origin,
// 1 wide and `aspect` (matrix V / matrix H) high. Displayed shifts are
// percentages of the half picture.

#include <cstdint>
#include <vector>

#include "mathematics/point2d.h"

namespace common_drave {

// Largest shift in each direction (picture widths, never negative).
struct ShiftTravel {
  double up = 0.0;
  double down = 0.0;
  double left = 0.0;
  double right = 0.0;
  double aspect = 1.0;
};

// x floored at 0 (not-a-number gives 0); values above 10 are percents.
double PercentOrFraction(double x);

// Travel inputs are relative to half the picture, as fractions or percents.
ShiftTravel CustomShiftTravelRaw(double up_frac, double down_frac, double left_frac, double right_frac,
                                 std::int32_t matrix_h, std::int32_t matrix_v);

// The 8-point outline (counter-clockwise) swept by the picture over the
// travel diamond, grown outward by 1e-7.
std::vector<Point2D> CustomShiftZone(const ShiftTravel& t);

// Clamps (h, v) into the travel diamond, whose corners are the four limits.
void HoldCustomShiftInZone(const ShiftTravel& t, double& h, double& v);

double ClampShiftAxis(const ShiftTravel& t, bool horizontal, double x);

// x rounded toward zero to a multiple of step; a value within 0.5 % of a
// step short of the next multiple goes out to it.
double RoundToStep(double x, double step);

// (h, v) rounded to 0.01 % of the half picture on both axes.
Point2D SnapShiftPairToDisplayPrecision(double h, double v, double aspect);

double ShiftDisplayScale(bool horizontal, std::int32_t matrix_h, std::int32_t matrix_v);
double ShiftDisplayValue(double x, bool horizontal, std::int32_t matrix_h, std::int32_t matrix_v);
double ShiftDisplayFraction(double x, bool horizontal, std::int32_t matrix_h, std::int32_t matrix_v);

}  // namespace common_drave
