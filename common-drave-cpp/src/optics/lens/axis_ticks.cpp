#include "optics/lens/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace common_drave {
namespace {

bool IsTickRange(double a, double b) { return std::isfinite(a) && std::isfinite(b) && a > 0.0 && a < b; }

int32_t StepDecimals(double step) {
  return std::max(static_cast<int32_t>(std::ceil(-std::log10(step) - 1e-6)), 1);
}

// A step is at least an eighth of the range, so about nine multiples reach b;
// the bound only matters where k x step no longer changes with k.
constexpr int kMaxEvenSteps = 64;

}  // namespace

std::vector<double> LogAxisTicks(double a, double b) {
  std::vector<double> ticks;
  if (!IsTickRange(a, b)) return ticks;
  const double lo = 0.999 * a;
  const double hi = 1.001 * b;  // may overflow near the largest double; decades past it are skipped
  const int k_first = static_cast<int>(std::floor(std::log10(a)));
  const int k_last = static_cast<int>(std::ceil(std::log10(b)));
  for (int k = k_first; k <= k_last; ++k) {
    const double decade = std::pow(10.0, k);
    for (const double m : {1.0, 2.0, 3.0, 5.0, 7.0}) {
      const double e = m * decade;
      if (std::isfinite(e) && e >= lo && e <= hi) ticks.push_back(e);
    }
  }
  return ticks;
}

AxisTicks EvenAxisTicks(double a, double b) {
  AxisTicks result;
  if (!IsTickRange(a, b)) return result;
  const double raw = (b - a) * 0.125;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double n = raw / mag;
  const double step = (n <= 1.0 ? 1.0 : n <= 2.0 ? 2.0 : n <= 5.0 ? 5.0 : 10.0) * mag;
  // A range too narrow for its eighth to be represented has no step.
  if (!(step > 0.0) || !std::isfinite(step)) return result;

  const double k_first = std::ceil(a / step);
  const double margin = 0.05 * step;
  for (int i = 0; i < kMaxEvenSteps; ++i) {
    const double g = (k_first + i) * step;
    if (g >= b) break;
    const bool inside = a + margin < g && g < b - margin;
    if (inside && (result.ticks.empty() || g > result.ticks.back())) result.ticks.push_back(g);
  }
  result.step = step;
  result.decimals = StepDecimals(step);
  return result;
}

AxisTicks GraduateThrowRatioScale(double min, double max) {
  AxisTicks result;
  if (!std::isfinite(min) || !std::isfinite(max)) return result;
  result.ticks.push_back(min);
  if (max <= 3.0 * min) {
    const AxisTicks even = EvenAxisTicks(min, max);
    result.ticks.insert(result.ticks.end(), even.ticks.begin(), even.ticks.end());
    result.step = even.step;
  } else {
    const std::vector<double> log_ticks = LogAxisTicks(min, max);
    result.ticks.insert(result.ticks.end(), log_ticks.begin(), log_ticks.end());
  }
  result.ticks.push_back(max);
  std::sort(result.ticks.begin(), result.ticks.end());
  result.decimals = result.step > 0.0 ? StepDecimals(result.step) : 0;
  return result;
}

}  // namespace common_drave
