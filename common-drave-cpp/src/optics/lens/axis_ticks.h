#pragma once

// Tick positions of the throw-ratio scale's axis. Every routine gives no
// ticks for a degenerate range and for non-finite ends.

#include <cstdint>
#include <vector>

namespace common_drave {

struct AxisTicks {
  std::vector<double> ticks;  // ascending
  double step = 0.0;          // 0 when the ticks are not evenly spaced
  int32_t decimals = 0;
};

// 1, 2, 3, 5 and 7 x 10^k within [0.999 a, 1.001 b], ascending; empty unless
// 0 < a < b.
std::vector<double> LogAxisTicks(double a, double b);

// Multiples of a 1, 2 or 5 x 10^k step of about an eighth of the range that
// lie strictly inside (a, b) by more than 5 % of a step, with the decimals the
// step needs (at least 1); all empty unless 0 < a < b.
AxisTicks EvenAxisTicks(double a, double b);

// min, the inner ticks (even ones up to a 3 : 1 range, logarithmic beyond)
// and max, sorted; the step and its decimals only for even ticks.
AxisTicks GraduateThrowRatioScale(double min, double max);

}  // namespace common_drave
