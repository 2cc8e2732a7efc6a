#pragma once

// The change detectors' one mixing step, and how values enter it.

#include <bit>
#include <cstdint>

namespace common_drave {

inline constexpr uint64_t kHashCombineSeed = 0x14650FB0739D0383ull;

// h = (h XOR v) * 0x100000001B3 + 0x9E3779B97F4A7C15, modulo 2^64.
constexpr uint64_t HashCombine(uint64_t h, uint64_t v) {
  return (h ^ v) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
}
constexpr uint64_t HashCombine(uint64_t h, bool v) { return HashCombine(h, uint64_t(v ? 1 : 2)); }
inline uint64_t HashCombine(uint64_t h, double v) { return HashCombine(h, std::bit_cast<uint64_t>(v)); }
inline uint64_t HashCombine(uint64_t h, const void* p) {
  return HashCombine(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
}

}  // namespace common_drave
