#include "mire/card_image.h"

#include <climits>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace common_drave::mire {
namespace {

// Whether the bytes, when they start as a PNG file, are a chain of chunks that each lie within
// the bytes. The decoder trusts a chunk's stated length and reserves it before reading, so a
// damaged length would ask for up to 4 GiB.
bool PngChunksFit(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return true;  // not a PNG file
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const uint64_t length = uint64_t(bytes[at]) << 24 | uint64_t(bytes[at + 1]) << 16 | uint64_t(bytes[at + 2]) << 8 |
                            uint64_t(bytes[at + 3]);
    if (length + 12 > bytes.size() - at) return false;
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
    at += std::size_t(length) + 12;
  }
  return false;  // no end chunk
}

}  // namespace

CardImage DecodeCardImage(std::span<const uint8_t> bytes, int64_t max_pixels) {
  CardImage image;
  if (bytes.empty() || bytes.size() > kMaxCardImageBytes || bytes.size() > std::size_t(INT_MAX)) return image;
  if (!PngChunksFit(bytes)) return image;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return image;
  if (w <= 0 || h <= 0 || int64_t(w) * int64_t(h) > max_pixels) return image;
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!pixels) return image;
  if (w > 0 && h > 0 && int64_t(w) * int64_t(h) <= max_pixels) {
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  }
  stbi_image_free(pixels);
  return image;
}

}  // namespace common_drave::mire
