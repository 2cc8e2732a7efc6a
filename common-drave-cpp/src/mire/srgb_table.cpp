#include "mire/srgb_table.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "optics/display_colours.h"

namespace common_drave::mire {

double SRGBToLinear(double value) {
  static const std::array<double, kSRGBTableSize> table = [] {
    std::array<double, kSRGBTableSize> t{};
    for (int i = 0; i < kSRGBTableSize; ++i) t[i] = SrgbToLinearClamped(i / double(kSRGBTableSize - 1));
    return t;
  }();
  const double v = value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;  // NaN as 0
  return table[static_cast<int>(v * (kSRGBTableSize - 1) + 0.5)];
}

double LinearToSRGB(double value) {
  constexpr int kSteps = 4096;
  static const std::array<double, kSteps + 1> table = [] {
    std::array<double, kSteps + 1> t{};
    for (int i = 0; i <= kSteps; ++i) t[i] = LinearToSrgbClamped(double(i) / kSteps);
    return t;
  }();
  const double v = (value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0) * kSteps;  // NaN as 0
  const int i = std::min(static_cast<int>(v), kSteps - 1);
  return table[i] + (table[i + 1] - table[i]) * (v - i);
}

uint8_t LinearToSRGBByte(double value) {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<uint8_t>(std::lround(LinearToSrgbClamped(double(i) / 65535.0) * 255.0));
    return t;
  }();
  const double v = value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;  // NaN as 0
  return table[static_cast<std::size_t>(v * 65535.0 + 0.5)];
}

}  // namespace common_drave::mire
