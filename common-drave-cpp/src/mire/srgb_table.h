#pragma once

#include <cstdint>

// The sRGB decoding by table, as the test card's output converts its colours.

namespace common_drave::mire {

inline constexpr int kSRGBTableSize = 1024;

// The linear value of the value clamped into [0, 1] (NaN as 0), from a table
// of 1024 entries built once: entry floor(value x 1023 + 0.5).
double SRGBToLinear(double value);

// The sRGB encoding of the linear value clamped into [0, 1] (NaN as 0), from
// a table of 4097 entries built once, interpolated linearly (within 2e-5 of
// the exact encoding).
double LinearToSRGB(double value);

// The 8-bit sRGB encoding of the linear value clamped into [0, 1] (NaN as 0),
// from a table of 65536 entries built once.
uint8_t LinearToSRGBByte(double value);

}  // namespace common_drave::mire
