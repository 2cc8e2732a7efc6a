#pragma once

// The library's two picture records and the small pictures built from them:
// solid fills, the default icon and screen tile, coverage masks, grey to
// colour, and the power-of-two texture size.

#include <cstdint>
#include <span>
#include <vector>

namespace common_drave {

// Pictures above this many pixels are refused (the empty picture).
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

// Row-major from the top row; channel order red, green, blue (alpha).
struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 4;  // 3 or 4
  std::vector<uint8_t> pixels;  // width x height x channels bytes
};

// One byte per pixel, row-major.
struct ByteImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Every pixel the colour (alpha only with 4 channels); channels are 3 when 3
// is asked, else 4. The empty picture for a non-positive or oversized size.
RgbaImage MakeSolidImage(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alpha, int32_t channels);

// The alpha of the white icon: 77.
uint8_t DefaultIconAlpha();
// 4 x 4, 4 channels, every pixel (255, 255, 255, DefaultIconAlpha()).
RgbaImage MakeWhiteIcon();
// 8 x 8, every pixel (38, 39, 47), alpha 255 with 4 channels.
RgbaImage MakeScreenFillTile(int32_t channels);

// The power of two from 8 to 4096: 8 doubled while below n and below 4096.
int32_t TextureSizeFor(int32_t n);

// An n x n white picture whose alpha follows the grid's cell averages,
// scaled so that the highest cell is 255. The empty picture for no data, a
// grid shorter than width x height, n of 0 or less, an empty grid or an
// all-zero grid.
RgbaImage MakeCoverageMask(std::span<const uint8_t> grid, int32_t grid_width, int32_t grid_height,
                           int32_t n);

// The grey picture repeated in red, green and blue (alpha 255 with 4
// channels); with flip, output row i takes source row height - 1 - i. The
// empty picture when the grey picture is empty or shorter than its size.
RgbaImage GrayToRgbImage(const ByteImage& gray, int32_t channels, bool flip);

}  // namespace common_drave
