/*
 * Turns travel limits into picture widths, holds shifts within them and rounds shifts for display.
 * CustomShiftTravelRaw fills the ShiftTravel that the zone and clamping functions read. Stepping
 * and display share one rounding toward zero, and no state is kept between calls.
 */
#include "optics/shift/lens_shift_limits.h"

#include <cmath>

namespace common_drave {
namespace {

// Rounds q to a whole number toward zero, moving values within 0.005 of the
// next whole number out to it.
double CutTowardZero(double q) { return q >= 0.0 ? std::floor(q + 0.005) : std::ceil(q - 0.005); }

}  // namespace

double PercentOrFraction(double x) {
  // The comparison is false for not-a-number, which therefore becomes 0.
  x = x > 0.0 ? x : 0.0;
  // 50 becomes 0.5, while 10 itself is still taken as a fraction.
  return x > 10.0 ? x / 100.0 : x;
}

ShiftTravel CustomShiftTravelRaw(double up_frac, double down_frac, double left_frac, double right_frac,
                                 std::int32_t matrix_h, std::int32_t matrix_v) {
  const double a = (matrix_v >= 2 ? static_cast<double>(matrix_v) : 1.0) /
                   (matrix_h >= 2 ? static_cast<double>(matrix_h) : 1.0);
  ShiftTravel t;
  // Half a picture height is a * 0.5 widths: 50 % up at aspect 0.5 gives 0.5 * 0.5 * 0.5 = 0.125.
  t.up = PercentOrFraction(up_frac) * a * 0.5;
  t.down = PercentOrFraction(down_frac) * a * 0.5;
  t.left = PercentOrFraction(left_frac) * 0.5;
  t.right = PercentOrFraction(right_frac) * 0.5;
  t.aspect = a;
  return t;
}

std::vector<Point2D> CustomShiftZone(const ShiftTravel& t) {
  constexpr double e = 1e-7;
  const double b = t.aspect / 2.0;
  return {
      {-0.5, -(t.down + b) - e},
      {0.5, -(t.down + b) - e},
      {t.right + 0.5 + e, -b},
      {t.right + 0.5 + e, b},
      {0.5, b + t.up + e},
      {-0.5, b + t.up + e},
      {-(t.left + 0.5) - e, b},
      {-(t.left + 0.5) - e, -b},
  };
}

void HoldCustomShiftInZone(const ShiftTravel& t, double& h, double& v) {
  h = ClampShiftAxis(t, true, h);
  v = ClampShiftAxis(t, false, v);
  const double eh = h >= 0.0 ? t.right : t.left;
  const double ev = v >= 0.0 ? t.up : t.down;
  // The shares of travel used on both axes may add up to 1. With limits of 0.5, the shift (0.5,
  // 0.5) gives s = 2 and is scaled to (0.25, 0.25), keeping its direction.
  const double s = (eh > 1e-12 ? std::fabs(h) / eh : 0.0) + (ev > 1e-12 ? std::fabs(v) / ev : 0.0);
  if (s > 1.000000001) {
    h /= s;
    v /= s;
  }
}

double ClampShiftAxis(const ShiftTravel& t, bool horizontal, double x) {
  const double upper = horizontal ? t.right : t.up;
  const double lower = horizontal ? -t.left : -t.down;
  if (x > upper) return upper;
  if (x < lower) return lower;
  return x;
}

double RoundToStep(double x, double step) {
  if (step <= 1e-12) return x;
  return CutTowardZero(x / step) * step;
}

Point2D SnapShiftPairToDisplayPrecision(double h, double v, double aspect) {
  return {RoundToStep(h, 5e-5), RoundToStep(v, aspect > 1e-6 ? aspect * 5e-5 : 5e-5)};
}

double ShiftDisplayScale(bool horizontal, std::int32_t matrix_h, std::int32_t matrix_v) {
  if (horizontal) return 2.0;
  if (matrix_h > 0 && matrix_v > 0) return 2.0 * matrix_h / matrix_v;
  return 1.0;
}

double ShiftDisplayFraction(double x, bool horizontal, std::int32_t matrix_h, std::int32_t matrix_v) {
  // Counts steps of 0.01 %: a horizontal 0.25 gives 2 * 0.25 / 1e-4 = 5000, shown as 50 %.
  const double q = ShiftDisplayScale(horizontal, matrix_h, matrix_v) * x / 1e-4;
  return CutTowardZero(q) * 1e-4;
}

double ShiftDisplayValue(double x, bool horizontal, std::int32_t matrix_h, std::int32_t matrix_v) {
  return ShiftDisplayFraction(x, horizontal, matrix_h, matrix_v) * 100.0;
}

}  // namespace common_drave
