/*
 * Fills the three tables behind the inline conversions, each in a static local, which C++
 * initialises once even when threads arrive together.
 */
#include "mire/srgb_table.h"

#include <cmath>

#include "optics/display_colours.h"

namespace common_drave::mire::detail {

const std::array<double, kSRGBTableSize>& SRGBDecodeTable() {
  static const std::array<double, kSRGBTableSize> table = [] {
    std::array<double, kSRGBTableSize> t{};
    for (int i = 0; i < kSRGBTableSize; ++i) t[i] = SrgbToLinearClamped(i / double(kSRGBTableSize - 1));
    return t;
  }();
  return table;
}

const std::array<double, kSRGBEncodeSteps + 1>& SRGBEncodeTable() {
  static const std::array<double, kSRGBEncodeSteps + 1> table = [] {
    std::array<double, kSRGBEncodeSteps + 1> t{};
    // Entry 4096 holds the value for 1.0, so interpolating up from entry 4095 still has an upper
    // neighbour.
    for (int i = 0; i <= kSRGBEncodeSteps; ++i) t[i] = LinearToSrgbClamped(double(i) / kSRGBEncodeSteps);
    return t;
  }();
  return table;
}

const std::array<uint8_t, kSRGBByteSteps + 1>& SRGBByteTable() {
  static const std::array<uint8_t, kSRGBByteSteps + 1> table = [] {
    std::array<uint8_t, kSRGBByteSteps + 1> t{};
    // Bytes are rounded to the nearest, so 0.5 of a step goes up instead of being cut.
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<uint8_t>(std::lround(LinearToSrgbClamped(double(i) / double(kSRGBByteSteps)) * 255.0));
    return t;
  }();
  return table;
}

}  // namespace common_drave::mire::detail
