/*
 * Hashes a byte range one byte at a time, and renders that hash as fixed-width text.
 */
#include "geometry/fnv1a.h"

namespace common_drave {

uint64_t Fnv1a64(const void* bytes, std::size_t length) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint64_t hash = kFnv1a64Basis;
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= p[i];
    hash *= kFnv1a64Prime;
  }
  return hash;
}

std::string Fnv1a64Hex(const void* bytes, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const uint64_t hash = Fnv1a64(bytes, length);
  std::string text(16, '0');
  // The shift falls from 60 to 0, so the top four bits come first.
  for (int i = 0; i < 16; ++i) text[i] = kDigits[(hash >> (60 - 4 * i)) & 0xF];
  return text;
}

}  // namespace common_drave
