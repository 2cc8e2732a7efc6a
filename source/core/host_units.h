// Lengths between the calculation library's metres and the host's centimetre parameters.
#pragma once

#include <cmath>

namespace talvo {

inline constexpr double kCmPerM = 100.0;
inline constexpr double kMPerCm = 0.01;

// A metre length as a centimetre parameter value: x 100, rounded to 1e-6.
inline double RoundedCentimetres(double metres) { return std::round(metres * 100 * 1e6) / 1e6; }

}  // namespace talvo
