#pragma once

// The sRGB decoding and encoding by tables, as the test card's output converts
// its colours. Inline: they run three times for every sample of a render.

#include <array>
#include <cstddef>
#include <cstdint>

namespace common_drave::mire {

inline constexpr int kSRGBTableSize = 1024;
inline constexpr int kSRGBEncodeSteps = 4096;
inline constexpr std::size_t kSRGBByteSteps = 65535;

namespace detail {
// The tables, each built once on first use.
const std::array<double, kSRGBTableSize>& SRGBDecodeTable();
const std::array<double, kSRGBEncodeSteps + 1>& SRGBEncodeTable();
const std::array<uint8_t, kSRGBByteSteps + 1>& SRGBByteTable();
// The value clamped into [0, 1], NaN as 0.
inline double Unit(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }
}  // namespace detail

// The linear value of the value clamped into [0, 1] (NaN as 0), from a table
// of 1024 entries built once: entry floor(value x 1023 + 0.5).
inline double SRGBToLinear(double value) {
  return detail::SRGBDecodeTable()[static_cast<int>(detail::Unit(value) * (kSRGBTableSize - 1) + 0.5)];
}

// The sRGB encoding of the linear value clamped into [0, 1] (NaN as 0), from
// a table of 4097 entries built once, interpolated linearly (within 2e-5 of
// the exact encoding).
inline double LinearToSRGB(double value) {
  const auto& t = detail::SRGBEncodeTable();
  const double v = detail::Unit(value) * kSRGBEncodeSteps;
  const int i = v < kSRGBEncodeSteps - 1 ? static_cast<int>(v) : kSRGBEncodeSteps - 1;
  return t[i] + (t[i + 1] - t[i]) * (v - i);
}

// The 8-bit sRGB encoding of the linear value clamped into [0, 1] (NaN as 0),
// from a table of 65536 entries built once.
inline uint8_t LinearToSRGBByte(double value) {
  return detail::SRGBByteTable()[static_cast<std::size_t>(detail::Unit(value) * double(kSRGBByteSteps) + 0.5)];
}

}  // namespace common_drave::mire
