#pragma once

// The luma map's colour gradient and the lux range it spans.

#include <span>
#include <vector>

#include "optics/colour.h"

namespace common_drave {

struct LumaGradientStop {
  double position = 0.0;
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

// Dark red through red, orange and amber to a warm white, at 0, 0.25, 0.5,
// 0.75 and 1.
std::vector<LumaGradientStop> MakeDefaultLumaGradient();

// The colour at x (clamped to [0, 1]; NaN counts as 1) of stops in ascending
// position, blended with smoothstep between neighbours; grey for no stops.
Colour SampleGradientStops(std::span<const LumaGradientStop> stops, double x);

struct LumaRange {
  double low = 0.0;
  double high = 0.0;
};

// low = min_lux; high = auto_peak when auto_range and auto_peak > 0, else
// max_lux; high = low + 1 when low >= high.
LumaRange ResolveLumaRange(double auto_peak, double min_lux, double max_lux, bool auto_range);

}  // namespace common_drave
