#include "mire/card_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace common_drave::mire {
namespace {

// A picture of w x h pixels, f(x, y) giving each pixel's red (green and blue 0).
template <class F>
CardPicture Picture(int32_t w, int32_t h, F f) {
  CardPicture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(std::size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &p.rgba[(std::size_t(y) * w + x) * 4];
      q[0] = f(x, y);
      q[3] = 255;
    }
  return p;
}

TEST(CardSamplerTest, PixelCentresGiveThePixelsForFootprintsUpToAPixel) {
  const CardSampler s(Picture(37, 21, [](int32_t x, int32_t y) { return uint8_t((x * 7 + y * 13) % 256); }));
  EXPECT_EQ(s.CardWidth(), 37);
  EXPECT_EQ(s.CardHeight(), 21);
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 37; ++x)
      for (double filter : {0.0, 0.5, 1.0}) {
        const auto c = s.Sample(x + 0.5, y + 0.5, filter);
        ASSERT_FLOAT_EQ(c[0], ((x * 7 + y * 13) % 256) / 255.0f) << x << "," << y;
        ASSERT_EQ(c[1], 0.0f);
      }
}

TEST(CardSamplerTest, WideFootprintsAverageAndEdgesClamp) {
  const CardSampler checker(Picture(64, 64, [](int32_t x, int32_t y) { return uint8_t((x + y) % 2 ? 255 : 0); }));
  for (double filter : {2.0, 4.0, 8.0, 23.0})
    EXPECT_NEAR(checker.Sample(31.3, 17.8, filter)[0], 0.5f, 0.01f) << filter;
  const CardSampler flat(Picture(50, 30, [](int32_t, int32_t) { return uint8_t(77); }));
  for (double filter : {0.0, 3.0, 100.0, 1e9}) EXPECT_FLOAT_EQ(flat.Sample(10, 10, filter)[0], 77 / 255.0f);
  const CardSampler ramp(Picture(10, 10, [](int32_t x, int32_t) { return uint8_t(x * 20); }));
  EXPECT_FLOAT_EQ(ramp.Sample(-50, 5, 0)[0], 0.0f);
  EXPECT_FLOAT_EQ(ramp.Sample(500, 5, 0)[0], 180 / 255.0f);
  EXPECT_EQ(ramp.Sample(std::nan(""), 5, 0)[0], 0.0f);
  EXPECT_EQ(CardSampler().Sample(1, 1, 1)[0], 0.0f);
}

// The second level: each pixel the rounded mean of its 2 x 2 pixels of the picture, the last
// row and column counted twice where the picture has an odd size.
TEST(CardSamplerTest, EachLevelIsTheRoundedMeanOfFourPixelsOfTheOneBefore) {
  auto red = [](int32_t x, int32_t y) { return uint8_t((x * 97 + y * 31 + x * y) % 256); };
  for (const auto& [w, h] : {std::pair{1, 1}, {1, 5}, {5, 1}, {7, 4}, {6, 7}, {2, 2}}) {
    const CardSampler s(Picture(w, h, red));
    for (int32_t j = 0; j < std::max(1, (h + 1) / 2); ++j)
      for (int32_t i = 0; i < std::max(1, (w + 1) / 2); ++i) {
        const int32_t x0 = std::min(2 * i, w - 1), x1 = std::min(2 * i + 1, w - 1);
        const int32_t y0 = std::min(2 * j, h - 1), y1 = std::min(2 * j + 1, h - 1);
        const int mean = (red(x0, y0) + red(x1, y0) + red(x0, y1) + red(x1, y1) + 2) / 4;
        // A footprint of two pixels reads the second level alone, here at its pixel's centre.
        EXPECT_FLOAT_EQ(s.Sample(2 * i + 1, 2 * j + 1, 2.0)[0], mean / 255.0f) << w << "x" << h << " at " << i << ", " << j;
      }
  }
}

// A sampler that keeps only its coarse levels answers the footprints of those levels as the
// whole pyramid does, bit for bit, and finer ones from its finest level; CardSampleLevel names
// the finest level a footprint reads.
TEST(CardSamplerTest, ASamplerOfCoarseLevelsAnswersTheirFootprintsAsTheWholePyramid) {
  auto noise = [](int32_t x, int32_t y) { return uint8_t((x * 73 + y * 151 + x * y * 7) % 251); };
  CardPicture picture = Picture(300, 170, noise);
  picture.scale = 0.75;  // 400 x 226.7 card pixels
  const CardSampler whole(picture);
  for (std::size_t first : {1u, 2u, 5u}) {
    const CardSampler coarse(picture, first);
    EXPECT_EQ(coarse.FirstLevel(), first);
    EXPECT_LT(coarse.Bytes(), whole.Bytes() / (first == 1 ? 3 : 12));
    EXPECT_EQ(coarse.CardWidth(), whole.CardWidth());
    int compared = 0;
    for (double filter : {0.0, 1.0, 2.0, 2.7, 3.0, 5.5, 8.0, 11.0, 21.3, 42.0, 90.0, 400.0, 1e6}) {
      const std::size_t level = CardSampleLevel(picture, filter);
      for (double x = -3.1; x < 410; x += 13.7)
        for (double y = 0.4; y < 230; y += 11.3) {
          const auto got = coarse.Sample(x, y, filter);
          // Finer footprints read the first level alone: the footprint of that level exactly.
          const auto want = whole.Sample(x, y, level >= first ? filter : double(1 << first) / picture.scale);
          ASSERT_EQ(got, want) << "first level " << first << ", filter " << filter << " at " << x << ", " << y;
          ++compared;
        }
    }
    EXPECT_GT(compared, 5000);
  }
  // The levels of the footprints: 0 up to a picture pixel, then log2 of the footprint.
  struct Case {
    double filter;
    std::size_t level;
  };
  for (const Case& c : {Case{0, 0}, Case{1.3, 0}, Case{2.0, 0}, Case{2.66, 0}, Case{2.67, 1}, Case{5.4, 2},
                        Case{1e9, 9}, Case{std::nan(""), 0}})
    EXPECT_EQ(CardSampleLevel(picture, c.filter), c.level) << c.filter;
}

// One footprint worked out once serves every point: a 4 x 4 picture, columns 0-1 at 0 and
// 2-3 at 200, has the levels 2 x 2 (0 | 200) and 1 x 1 (100).
TEST(CardSamplerTest, AFootprintWorkedOutOnceServesEveryPoint) {
  const CardSampler s(Picture(4, 4, [](int32_t x, int32_t) { return uint8_t(x < 2 ? 0 : 200); }));
  // Footprint 2: log2 2 = 1, the second level alone; its pixel centres lie at card 1 and 3.
  const CardSampler::Footprint two = s.FootprintOf(2.0);
  EXPECT_FLOAT_EQ(s.Sample(two, 1, 1)[0], 0.0f);
  EXPECT_FLOAT_EQ(s.Sample(two, 3, 1)[0], 200 / 255.0f);
  // Footprint 3: frexp gives 0.75 x 2^2, so lod = 1 + (2 x 0.75 - 1) = 1.5: halfway between the
  // second level (0 or 200) and the third (100): 50 and 150.
  const CardSampler::Footprint three = s.FootprintOf(3.0);
  EXPECT_FLOAT_EQ(s.Sample(three, 1, 1)[0], 50 / 255.0f);
  EXPECT_FLOAT_EQ(s.Sample(three, 3, 1)[0], 150 / 255.0f);
  EXPECT_FLOAT_EQ(s.Sample(1, 1, 3.0)[0], 50 / 255.0f);
  EXPECT_EQ(s.Sample(three, std::nan(""), 1)[0], 0.0f);
  // A footprint of a larger picture's coarse levels (64 x 64 has seven), which this one lacks: black.
  const CardSampler large(Picture(64, 64, [](int32_t, int32_t) { return uint8_t(255); }));
  EXPECT_EQ(s.Sample(large.FootprintOf(1e6), 1, 1)[0], 0.0f);
  EXPECT_FLOAT_EQ(large.Sample(large.FootprintOf(1e6), 1, 1)[0], 1.0f);
  // One of the fine levels that a sampler kept from its third level on has freed: black too.
  const CardSampler coarse(Picture(64, 64, [](int32_t, int32_t) { return uint8_t(255); }), 3);
  EXPECT_EQ(coarse.Sample(large.FootprintOf(1.0), 10, 10)[0], 0.0f);
  EXPECT_FLOAT_EQ(coarse.Sample(coarse.FootprintOf(1.0), 10, 10)[0], 1.0f);
}

}  // namespace
}  // namespace common_drave::mire
