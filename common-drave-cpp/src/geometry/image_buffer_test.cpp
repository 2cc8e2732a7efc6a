/*
 * Tests the solid fills, the fixed pictures, the texture size, the coverage mask and the grey
 * conversion. Small inputs with fully listed output bytes pin down rounding, channel order and row
 * order. Refused input is checked through one shared helper, which expects the default picture in
 * every field.
 */
#include "geometry/image_buffer.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

// Channels must be 4 here even when 3 were asked, because a refused size returns before the
// channel count is set.
bool IsEmptyPicture(const RgbaImage& image) {
  return image.width == 0 && image.height == 0 && image.channels == 4 && image.pixels.empty();
}

TEST(MakeSolidImage, SizesAndChannels) {
  struct Case {
    int32_t w, h, channels;
    int32_t want_channels;
    std::size_t bytes;
  };
  // Asking for 7 or 0 channels gives 4. The last size has 2^40 pixels, far above the limit, and
  // its product does not fit in 32 bits.
  const Case cases[] = {
      {2, 3, 4, 4, 24}, {2, 3, 3, 3, 18}, {2, 3, 7, 4, 24}, {2, 3, 0, 4, 24},
      {0, 3, 3, 4, 0},  {3, 0, 4, 4, 0},  {-1, 3, 4, 4, 0}, {1 << 20, 1 << 20, 4, 4, 0},
  };
  for (const Case& c : cases) {
    const RgbaImage image = MakeSolidImage(c.w, c.h, 10, 20, 30, 40, c.channels);
    EXPECT_EQ(image.channels, c.want_channels) << c.w << "x" << c.h << " ch " << c.channels;
    EXPECT_EQ(image.pixels.size(), c.bytes) << c.w << "x" << c.h;
    if (c.bytes == 0) {
      EXPECT_TRUE(IsEmptyPicture(image));
      continue;
    }
    // Stepping by the picture's own channel count keeps i on the red byte for both layouts.
    for (std::size_t i = 0; i < image.pixels.size(); i += image.channels) {
      ASSERT_EQ(image.pixels[i], 10);
      ASSERT_EQ(image.pixels[i + 1], 20);
      ASSERT_EQ(image.pixels[i + 2], 30);
      if (image.channels == 4) {
        ASSERT_EQ(image.pixels[i + 3], 40);
      }
    }
  }
}

TEST(DefaultPictures, WhiteIconAndScreenTile) {
  EXPECT_EQ(DefaultIconAlpha(), 77);
  const RgbaImage icon = MakeWhiteIcon();
  EXPECT_EQ(icon.width, 4);
  EXPECT_EQ(icon.height, 4);
  EXPECT_EQ(icon.channels, 4);
  for (std::size_t i = 0; i < icon.pixels.size(); i += 4) {
    EXPECT_EQ((std::vector<uint8_t>(icon.pixels.begin() + i, icon.pixels.begin() + i + 4)),
              (std::vector<uint8_t>{255, 255, 255, 77}));
  }
  // 8 x 8 pixels take 192 bytes with 3 channels and 256 with 4; asking for 1 channel falls back to
  // 4.
  EXPECT_EQ(MakeScreenFillTile(3).pixels.size(), 192u);
  EXPECT_EQ(MakeScreenFillTile(4).pixels.size(), 256u);
  EXPECT_EQ(MakeScreenFillTile(1).pixels.size(), 256u);
  const RgbaImage tile = MakeScreenFillTile(4);
  EXPECT_EQ((std::vector<uint8_t>(tile.pixels.begin(), tile.pixels.begin() + 4)),
            (std::vector<uint8_t>{38, 39, 47, 255}));
}

TEST(TextureSizeFor, PowersOfTwoFrom8To4096) {
  const std::pair<int32_t, int32_t> cases[] = {{INT_MIN, 8}, {0, 8},       {8, 8},       {9, 16},
                                               {100, 128},   {4096, 4096}, {5000, 4096}, {INT_MAX, 4096}};
  // Values of 8 or less, negative ones included, never enter the doubling, and large ones stop at
  // 4096, so the size cannot overflow.
  for (auto [n, size] : cases) EXPECT_EQ(TextureSizeFor(n), size) << n;
}

// Collects every fourth byte starting at 3, so it suits 4-channel pictures only.
std::vector<uint8_t> Alphas(const RgbaImage& image) {
  std::vector<uint8_t> a;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) a.push_back(image.pixels[i]);
  return a;
}

TEST(MakeCoverageMask, CellsAverageTheGridAndScaleToTheHighest) {
  const std::vector<uint8_t> zero(16, 0);
  EXPECT_TRUE(IsEmptyPicture(MakeCoverageMask(zero, 4, 4, 4)));
  EXPECT_TRUE(IsEmptyPicture(MakeCoverageMask({}, 4, 4, 4)));
  // The only non-zero byte is 9 at index 5. As the highest cell it scales to 9 * 255 / 9 = 255,
  // whatever its own size.
  const std::vector<uint8_t> one = {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(IsEmptyPicture(MakeCoverageMask(one, 4, 4, 0)));
  EXPECT_TRUE(IsEmptyPicture(MakeCoverageMask(one, 4, 0, 4)));
  EXPECT_TRUE(IsEmptyPicture(MakeCoverageMask(one, 4, 5, 4)));  // grid shorter than its size

  const RgbaImage exact = MakeCoverageMask(one, 4, 4, 4);
  ASSERT_EQ(exact.width, 4);
  std::vector<uint8_t> want(16, 0);
  want[5] = 255;
  EXPECT_EQ(Alphas(exact), want);
  for (std::size_t i = 0; i < exact.pixels.size(); i += 4) EXPECT_EQ(exact.pixels[i], 255);

  // 4 x 4 into 2 x 2: averages 10, 20, 30, 40 (integer), scaled by 255 / 40.
  const std::vector<uint8_t> grid = {10, 10, 20, 20, 10, 10, 20, 21, 30, 30, 40, 40, 30, 30, 40, 40};
  // The cell holding 21 sums to 81 and truncates to 20. The scaled values truncate too: 10 * 255 /
  // 40 = 63 and 20 * 255 / 40 = 127.
  EXPECT_EQ(Alphas(MakeCoverageMask(grid, 4, 4, 2)), (std::vector<uint8_t>{63, 127, 191, 255}));
  // 2 x 1 into 4 x 4: every cell takes at least one source byte.
  const std::vector<uint8_t> pair = {0, 200};
  // Each source column fills two output columns, and the single source row serves all four output
  // rows.
  EXPECT_EQ(Alphas(MakeCoverageMask(pair, 2, 1, 4)),
            (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
}

TEST(GrayToRgbImage, RepeatsGreyAndFlipsRows) {
  const ByteImage gray{2, 2, {1, 2, 3, 4}};
  const RgbaImage plain = GrayToRgbImage(gray, 3, false);
  EXPECT_EQ(plain.channels, 3);
  EXPECT_EQ(plain.pixels, (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
  // The flip moves the second source row to the top, while 3 still comes before 4 within it.
  const RgbaImage flipped = GrayToRgbImage(gray, 4, true);
  EXPECT_EQ(flipped.pixels,
            (std::vector<uint8_t>{3, 3, 3, 255, 4, 4, 4, 255, 1, 1, 1, 255, 2, 2, 2, 255}));
  // Three bytes hold only one full row of width 2, which is short of the height 2.
  EXPECT_TRUE(IsEmptyPicture(GrayToRgbImage(ByteImage{2, 2, {1, 2, 3}}, 4, false)));
  // A width of 0 must be refused before the length is divided by it.
  EXPECT_TRUE(IsEmptyPicture(GrayToRgbImage(ByteImage{0, 2, {}}, 4, false)));
}

}  // namespace
}  // namespace common_drave
