#include "mire/card_image.h"

#include <algorithm>
#include <climits>
#include <cstdint>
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

// Whether the bytes, when they start as a JPEG file, hold no Huffman table of more than 256
// codes. The decoder writes a table's code lengths and symbols into arrays of 257 and 256 entries
// without checking the counts against them.
bool JpegHuffmanTablesFit(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 0xff || bytes[1] != 0xd8) return true;  // not a JPEG file
  std::size_t at = 2;
  while (at + 1 < bytes.size()) {
    if (bytes[at] != 0xff) {  // entropy-coded data: on to the next marker
      ++at;
      continue;
    }
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xff || marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      ++at;  // a fill byte, a stuffed zero or a marker without a segment
      continue;
    }
    if (marker == 0xd9) return true;  // end of image
    if (at + 4 > bytes.size()) return true;
    const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (marker == 0xc4) {
      // Tables follow one another while the segment's length lasts; the decoder reads a table's
      // counts even where they run past the segment (bytes past the file read as 0).
      const auto byte_at = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : uint8_t{0}; };
      std::size_t table = at + 4;
      for (int64_t left = int64_t(length) - 2; left > 0;) {
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += byte_at(table + i);
        if (codes > 256) return false;
        table += 17 + codes;
        left -= int64_t(17 + codes);
      }
    }
    at = std::max(at + 2, at + 2 + length);
  }
  return true;
}

}  // namespace

CardImage DecodeCardImage(std::span<const uint8_t> bytes, int64_t max_pixels) {
  CardImage image;
  if (bytes.empty() || bytes.size() > kMaxCardImageBytes || bytes.size() > std::size_t(INT_MAX)) return image;
  if (!PngChunksFit(bytes) || !JpegHuffmanTablesFit(bytes)) return image;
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
