#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace common_drave {

// The system's 64-bit FNV-1a variant. Its offset basis is 1469598103934665603
// (0x14650fb0739d0383), not the published 0xcbf29ce484222325: content digests
// and change signatures depend on this exact value.
inline constexpr uint64_t kFnv1a64Basis = 0x14650fb0739d0383ull;
inline constexpr uint64_t kFnv1a64Prime = 0x100000001b3ull;

uint64_t Fnv1a64(const void* bytes, std::size_t length);

// The hash as 16 lower-case hexadecimal digits, most significant first.
std::string Fnv1a64Hex(const void* bytes, std::size_t length);

}  // namespace common_drave
