/*
 * Makes one pass over the samples, keeping totals for the whole set and for the lit samples apart,
 * then derives the means and the uniformity ratio after the loop. Empty input returns early with
 * the result's defaults.
 */
#include "optics/light/lux_statistics.h"

#include <algorithm>
#include <limits>

namespace common_drave {

LuxStatisticsResult LuxStatistics(std::span<const double> samples) {
  LuxStatisticsResult result;
  if (samples.empty()) return result;

  double sum = 0.0;
  double lit_sum = 0.0;
  int64_t lit = 0;
  // Starts at infinity so the first finite lit sample replaces it; it is copied to the result only
  // when something was lit.
  double minimum_lit = std::numeric_limits<double>::infinity();
  result.minimum = samples.front();
  result.maximum = samples.front();
  for (const double v : samples) {
    result.minimum = std::min(result.minimum, v);
    result.maximum = std::max(result.maximum, v);
    sum += v;
    if (v > 0.0) {
      ++lit;
      lit_sum += v;
      minimum_lit = std::min(minimum_lit, v);
    }
  }
  const auto count = static_cast<double>(samples.size());
  // The reported count is capped at the int32_t maximum, while the mean divides by the full size.
  result.count = static_cast<int32_t>(std::min<std::size_t>(samples.size(), std::numeric_limits<int32_t>::max()));
  result.lit_count = static_cast<int32_t>(std::min<int64_t>(lit, std::numeric_limits<int32_t>::max()));
  result.mean = sum / count;
  if (lit > 0) {
    result.minimum_lit = minimum_lit;
    result.mean_lit = lit_sum / static_cast<double>(lit);
  }
  result.uniformity = result.maximum > 0.0 && lit > 0 ? result.minimum_lit / result.maximum : 0.0;
  result.valid = true;
  return result;
}

}  // namespace common_drave
