#pragma once

namespace common_drave {

// Bisection of a fraction in [0, 1] that starts from a fitting 0: the
// largest tested fraction at which `fits` holds after `steps` halvings, 0
// when none does.
template <typename Fits>
double BisectFraction(int steps, Fits fits) {
  double lo = 0.0;
  double hi = 1.0;
  for (int i = 0; i < steps; ++i) {
    const double mid = (lo + hi) / 2.0;
    if (fits(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// from + (to - from) x fraction; exactly `from` for a fraction of 0, also
// when `to` is not a number.
inline double Lerp(double from, double to, double fraction) {
  return fraction == 0.0 ? from : from + (to - from) * fraction;
}

}  // namespace common_drave
