#pragma once

// Summary figures over lux samples; a sample above 0 counts as lit.

#include <cstdint>
#include <span>

namespace common_drave {

struct LuxStatisticsResult {
  int32_t count = 0;
  int32_t lit_count = 0;
  double minimum = 0.0;
  double minimum_lit = 0.0;  // 0 when nothing is lit
  double maximum = 0.0;
  double mean = 0.0;
  double mean_lit = 0.0;    // 0 when nothing is lit
  double uniformity = 0.0;  // minimum_lit / maximum; 0 when maximum <= 0 or nothing is lit
  bool valid = false;       // false for no samples, the other fields then unset
};

LuxStatisticsResult LuxStatistics(std::span<const double> samples);

}  // namespace common_drave
