/*
 * Builds pictures as plain byte vectors. MakeSolidImage checks the size, settles the channel count
 * and fills every pixel; the mask and the grey conversion start from its result and overwrite only
 * alpha or only colour. Unusable input gives a default RgbaImage with size 0 and no pixels, so
 * callers can detect refusal by the width.
 */
#include "geometry/image_buffer.h"

#include <algorithm>

namespace common_drave {
namespace {

int32_t ChannelCount(int32_t asked) { return asked == 3 ? 3 : 4; }

bool UsableSize(int32_t width, int32_t height) {
  // The product is formed in 64 bits, since 2^20 x 2^20 would overflow 32.
  return width > 0 && height > 0 && int64_t{width} * height <= kMaxImagePixels;
}

}  // namespace

RgbaImage MakeSolidImage(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alpha, int32_t channels) {
  RgbaImage image;
  if (!UsableSize(width, height)) return image;
  image.width = width;
  image.height = height;
  image.channels = ChannelCount(channels);
  const std::size_t count = static_cast<std::size_t>(width) * height;
  image.pixels.resize(count * image.channels);
  uint8_t* p = image.pixels.data();
  for (std::size_t i = 0; i < count; ++i) {
    *p++ = red;
    *p++ = green;
    *p++ = blue;
    if (image.channels == 4) *p++ = alpha;
  }
  return image;
}

uint8_t DefaultIconAlpha() { return 77; }

RgbaImage MakeWhiteIcon() { return MakeSolidImage(4, 4, 255, 255, 255, DefaultIconAlpha(), 4); }

RgbaImage MakeScreenFillTile(int32_t channels) { return MakeSolidImage(8, 8, 38, 39, 47, 255, channels); }

int32_t TextureSizeFor(int32_t n) {
  // For n = 100 the size goes 8, 16, 32, 64, 128.
  int32_t size = 8;
  while (size < n && size < 4096) size *= 2;
  return size;
}

RgbaImage MakeCoverageMask(std::span<const uint8_t> grid, int32_t grid_width, int32_t grid_height,
                           int32_t n) {
  // Dividing the length by the width avoids a product that could overflow; the width is tested
  // first, so the divisor is positive.
  if (grid.empty() || n <= 0 || grid_width <= 0 || grid_height <= 0 || !UsableSize(n, n) ||
      grid.size() / static_cast<std::size_t>(grid_width) < static_cast<std::size_t>(grid_height)) {
    return {};
  }
  const int64_t gw = grid_width, gh = grid_height;
  std::vector<uint8_t> levels(static_cast<std::size_t>(n) * n);
  uint8_t highest = 0;
  for (int64_t r = 0; r < n; ++r) {
    // Output row r covers source rows r0 up to but not including r1. With 4 source rows and n = 2
    // these are 0 to 2 and 2 to 4. When n exceeds the grid, r0 + 1 still gives one row, so the
    // average never divides by zero. Columns work alike.
    const int64_t r0 = std::min(gh * r / n, gh - 1);
    const int64_t r1 = std::min(std::max(gh * (r + 1) / n, r0 + 1), gh);
    for (int64_t c = 0; c < n; ++c) {
      const int64_t c0 = std::min(gw * c / n, gw - 1);
      const int64_t c1 = std::min(std::max(gw * (c + 1) / n, c0 + 1), gw);
      uint64_t sum = 0;
      for (int64_t y = r0; y < r1; ++y) {
        for (int64_t x = c0; x < c1; ++x) sum += grid[static_cast<std::size_t>(y * gw + x)];
      }
      const auto level = static_cast<uint8_t>(sum / static_cast<uint64_t>((r1 - r0) * (c1 - c0)));
      levels[static_cast<std::size_t>(r * n + c)] = level;
      highest = std::max(highest, level);
    }
  }
  // Averages are truncated, so a faint grid can also end here: a single 1 in a cell of four bytes
  // averages to 0. The return also protects the division by highest.
  if (highest == 0) return {};
  RgbaImage image = MakeSolidImage(n, n, 255, 255, 255, 0, 4);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    image.pixels[i * 4 + 3] = static_cast<uint8_t>(std::min(levels[i] * 255 / highest, 255));
  }
  return image;
}

RgbaImage GrayToRgbImage(const ByteImage& gray, int32_t channels, bool flip) {
  if (!UsableSize(gray.width, gray.height) ||
      gray.pixels.size() / static_cast<std::size_t>(gray.width) < static_cast<std::size_t>(gray.height)) {
    return {};
  }
  RgbaImage image = MakeSolidImage(gray.width, gray.height, 0, 0, 0, 255, channels);
  const std::size_t w = static_cast<std::size_t>(gray.width);
  for (int32_t row = 0; row < gray.height; ++row) {
    // Only the row order changes with flip; pixels within a row keep their order.
    const int32_t source = flip ? gray.height - 1 - row : row;
    const uint8_t* s = gray.pixels.data() + source * w;
    uint8_t* d = image.pixels.data() + row * w * image.channels;
    for (std::size_t i = 0; i < w; ++i, d += image.channels) d[0] = d[1] = d[2] = s[i];
  }
  return image;
}

}  // namespace common_drave
