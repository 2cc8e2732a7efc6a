#pragma once

// Pictures shown on a test card (the user's image slots, database textures):
// decoded from untrusted bytes with a pixel cap.

#include <cstdint>
#include <span>
#include <vector>

namespace common_drave::mire {

// Decoded pictures above this many pixels are refused.
inline constexpr int64_t kMaxCardImagePixels = int64_t{1} << 24;
// Encoded pictures above this many bytes are refused.
inline constexpr std::size_t kMaxCardImageBytes = std::size_t{64} << 20;

struct CardImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, row-major from the top
  bool Empty() const { return width <= 0 || height <= 0; }
};

// A PNG or JPEG picture as RGBA. The empty picture for no bytes, more than
// kMaxCardImageBytes, a damaged or unknown format (a PNG chunk reaching past
// the end among them), a side above 16384 or more than max_pixels pixels
// (checked before the pixels are decoded).
CardImage DecodeCardImage(std::span<const uint8_t> bytes, int64_t max_pixels = kMaxCardImagePixels);

}  // namespace common_drave::mire
