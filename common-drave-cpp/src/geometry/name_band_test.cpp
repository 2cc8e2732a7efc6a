/*
 * Exercises the fitting of a name into a band and the drawing of the band, using the shared test
 * font. FitTextRaster is called directly where the raster or the in-place shortening matters, and
 * FitBandText where the surviving text is enough. Since both must agree, several tests pick a
 * width and margin whose inner width equals the box of the direct call. The last test writes
 * pictures for a person to look at.
 */
#include "geometry/name_band.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "geometry/picture_test_support.h"
#include "mire/font_test_support.h"

namespace common_drave {
namespace {

using common_drave::testing::TestFontBytes;
using common_drave::testing::WritePicturePng;

// Height in rows from the first to the last row holding a pixel with coverage above 16, with blank
// rows between them counted too; 0 when no pixel passes.
int32_t InkRows(const mire::TextRaster& r) {
  int32_t first = -1, last = -1;
  for (int32_t j = 0; j < r.height; ++j) {
    for (int32_t i = 0; i < r.width; ++i) {
      if (r.coverage[static_cast<std::size_t>(j) * r.width + i] > 16) {
        if (first < 0) first = j;
        last = j;
        // One such pixel settles the row, so only the column loop is left.
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(RenderNameBand, SizesAndThePlainBand) {
  EXPECT_EQ(RenderNameBand("A", 7, 20, 2, TestFontBytes(), 4, 1, 2, 3).width, 0);
  // Each refused call misses one limit by a single pixel, and the 8 x 6 band below sits exactly on
  // both.
  EXPECT_EQ(RenderNameBand("A", 40, 5, 2, TestFontBytes(), 4, 1, 2, 3).width, 0);
  // Margins of 2 would leave 4 columns, but the inner width is raised to 8; the copy is then cut
  // to 8 - 2 = 6 columns so that it stays inside the row.
  EXPECT_EQ(RenderNameBand("A", 8, 6, 2, TestFontBytes(), 4, 1, 2, 3).width, 8);
  for (int32_t channels : {3, 4}) {
    const RgbaImage plain = RenderNameBand("Projector 01", 64, 16, 4, {}, channels, 10, 20, 30);
    ASSERT_EQ(plain.channels, channels);
    const RgbaImage solid = MakeSolidImage(64, 16, 10, 20, 30, 255, channels);
    EXPECT_EQ(plain.pixels, solid.pixels);
  }
}

TEST(RenderNameBand, TextInWhiteBetweenTheMarginsAlphaStaysOpaque) {
  const int32_t w = 200, h = 32, margin = 10;
  const RgbaImage band = RenderNameBand("Projector 01", w, h, margin, TestFontBytes(), 4, 40, 90, 160);
  ASSERT_EQ(band.width, w);
  int bright = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = band.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      ASSERT_EQ(p[3], 255);
      // The inner width is 200 - 2 * 10 = 180, so text may only touch columns 10 to 189 and the
      // margins keep the band's colour.
      if (x < margin || x >= w - margin) {
        ASSERT_EQ(p[0], 40) << x << "," << y;
        ASSERT_EQ(p[2], 160);
      }
      // The background is 40, 90, 160, so only pixels almost fully covered by the white text pass
      // in all three channels.
      if (p[0] > 240 && p[1] > 240 && p[2] > 240) ++bright;
    }
  }
  EXPECT_GT(bright, 100);
  EXPECT_EQ(FitBandText("Projector 01", w, h, margin, TestFontBytes()), "Projector 01");
}

TEST(FitTextRaster, LongTextLosesItsFrontUntilItsCapitalsReachHalfTheBand) {
  const std::string text = "Main hall, left facade projector number 12";
  const int32_t w = 240, h = 30;
  std::string shown = text;
  const std::optional<mire::TextRaster> fitted = FitTextRaster(shown, w, h, TestFontBytes());
  ASSERT_TRUE(fitted.has_value());
  const mire::TextRaster& raster = *fitted;
  EXPECT_LT(shown.size(), text.size());
  EXPECT_TRUE(EndsWith(text, shown)) << shown;
  // The font's cap height at the size drawn, not the ink of the letters shown.
  const int32_t target = h * 52 / 100;
  // The target is 30 * 52 / 100 = 15 rows after integer division.
  EXPECT_GE(raster.cap_height, target);
  EXPECT_GE(InkRows(raster), target);
  // One more leading character would have been drawn too small.
  std::string longer = text.substr(text.size() - shown.size() - 1);
  // Repeats the size FitTextRaster uses, 0.75 * 30 / 240 of the box width, because the comparison
  // only means something at the same style size. The text is plain ASCII, so one more byte is one
  // more character.
  mire::TextStyle style;
  style.text = longer;
  style.size = 0.75 * h / w;
  style.align_y = 0.5;
  style.opacity = 1.0;
  EXPECT_LT(mire::RasterizeTextInBox(style, w, h, TestFontBytes()).value().cap_height, target);
  // The added 2 * 5 columns are taken away again by the margins, which leaves the same 240-pixel
  // box as the direct call.
  EXPECT_EQ(FitBandText(text, w + 2 * 5, h, 5, TestFontBytes()), shown);
}

TEST(FitBandText, ANameThatFitsIsNeverShortened) {
  // Lowercase ink reaches about 41 % of the band: the fit is judged by the
  // font's capitals, so such names keep every letter.
  struct Case {
    const char* text;
    int32_t width, height;
  };
  // Low bands rely on the full-size rule. For 12 rows the target is 12 * 52 / 100 = 6, raised to
  // 9, while the unshrunk em is itself only 0.75 * 12 = 9 pixels; the demand is therefore limited
  // to the cap height at that em.
  for (const Case& c : {Case{"room", 480, 24}, Case{"room", 480, 40}, Case{"room", 480, 60}, Case{"room", 480, 100},
                        Case{"room", 120, 24}, Case{"ace", 200, 12}, Case{"a", 40, 6}, Case{"hall b", 300, 40},
                        Case{"...", 100, 20}, Case{"Projector 01", 480, 40}}) {
    EXPECT_EQ(FitBandText(c.text, c.width, c.height, 0, TestFontBytes()), c.text)
        << c.text << " " << c.width << " x " << c.height;
  }
  // A lowercase name too long for its band still loses its front.
  const std::string name = "salle principale cote gauche";
  const std::string shown = FitBandText(name, 120, 30, 0, TestFontBytes());
  EXPECT_LT(shown.size(), name.size());
  EXPECT_TRUE(EndsWith(name, shown));
}

TEST(FitTextRaster, OneCharacterIsNeverShortenedAndRemovalsStopAt127) {
  // Characters of one, two and three bytes. A fit that counted bytes would cut the longer two
  // apart instead of stopping.
  for (const std::string one : {"x", "\xC3\xA9", "\xE2\x82\xAC"}) {
    std::string text = one;
    EXPECT_TRUE(FitTextRaster(text, 400, 12, TestFontBytes()).has_value());
    EXPECT_EQ(text, one);
  }
  // The box is 200 pixels wide, so the first 100 characters go before any layout and count as
  // removals. The loop then takes 27 more, and the next attempt reaches the limit of 128 and
  // returns, leaving 173.
  std::string many(300, 'W');
  FitTextRaster(many, 200, 40, TestFontBytes());
  EXPECT_EQ(many.size(), 300u - 127u);
  EXPECT_EQ(FitBandText(std::string(300, 'W'), 200, 40, 0, TestFontBytes()).size(), 173u);
}

// The last case passes a margin whose double, 2^31, does not fit in 32 bits; the inner width has
// to be worked out in 64 bits before it is raised to 8.
TEST(FitBandText, RefusedSizesAndNoFont) {
  EXPECT_EQ(FitBandText("abc", 7, 20, 0, TestFontBytes()), "");
  EXPECT_EQ(FitBandText("abc", 40, 5, 0, TestFontBytes()), "");
  EXPECT_EQ(FitBandText("abc", 40, 20, 0, {}), "");
  // Margins wider than the band leave an inner width of 8.
  EXPECT_FALSE(FitBandText("abc", 40, 20, 1 << 30, TestFontBytes()).empty());
}

TEST(FitBandText, AVeryLongNameIsLaidOutOnlyAsFarAsTheBandCanShow) {
  // Each shown character needs a pixel column: a 100 000-character name in a
  // band 464 pixels wide inside its margins keeps at most its last 464.
  std::string name;
  while (name.size() < 100'000) name += "Projector " + std::to_string(name.size()) + ", ";
  name += "end";
  // The inner width is 480 - 2 * 8 = 464. Cutting the front already counts as far more than 127
  // removals, so the first raster tried is returned whatever its size.
  const std::string shown = FitBandText(name, 480, 40, 8, TestFontBytes());
  EXPECT_TRUE(EndsWith(name, shown));
  // The name is ASCII, so its size in bytes is its number of characters.
  EXPECT_LE(shown.size(), 464u);
  EXPECT_FALSE(shown.empty());
  std::string text = name;
  EXPECT_TRUE(FitTextRaster(text, 464, 40, TestFontBytes()).has_value());
  EXPECT_EQ(text, shown);
}

// The product 50 000 000 * 52 is 2 600 000 000, beyond a 32-bit int, so the target must be
// computed in 64 bits. The text then shrinks until the one-character rule stops it.
TEST(FitBandText, TallBandsComputeTheTargetWithoutOverflow) {
  // 52 % of 50 000 000 rows: a three-letter name 200 px wide cannot reach it.
  EXPECT_EQ(FitBandText("Abc", 200, 50'000'000, 0, TestFontBytes()), "c");
}

TEST(FitBandText, ArbitraryBytesKeepTheirEndAndNeverCrash) {
  std::mt19937 rng(17);
  for (int round = 0; round < 200; ++round) {
    std::string text(1 + rng() % 40, '\0');
    // The bytes need not form valid UTF-8. Stray continuation bytes simply go with the byte before
    // them, and a removal happens only when something remains after it, so the text cannot become
    // empty.
    for (char& c : text) c = static_cast<char>(rng());
    // The ranges start at the smallest accepted size, 8 x 6, so no round is refused.
    const int32_t w = 8 + rng() % 200, h = 6 + rng() % 40;
    const std::string shown = FitBandText(text, w, h, rng() % 8, TestFontBytes());
    ASSERT_FALSE(shown.empty());
    ASSERT_TRUE(EndsWith(text, shown));
    const RgbaImage band = RenderNameBand(text, w, h, rng() % 8, TestFontBytes(), 3, 0, 0, 0);
    ASSERT_EQ(band.pixels.size(), static_cast<std::size_t>(w) * h * 3);
  }
}

TEST(RenderNameBand, PicturesForReview) {
  // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
  // and the "ade" of the word would be read as part of it.
  const RgbaImage long_band = RenderNameBand(
      "Grande salle \xE2\x80\x94 projecteur de fa\xC3\xA7" "ade gauche n\xC2\xB0 12 (Talvo 20K)", 480, 40, 8,
      TestFontBytes(), 4, 40, 90, 160);
  ASSERT_TRUE(WritePicturePng("name_band_long.png", long_band));
  const RgbaImage short_band = RenderNameBand("Projector 01", 480, 40, 8, TestFontBytes(), 3, 150, 40, 40);
  ASSERT_TRUE(WritePicturePng("name_band_short.png", short_band));
  // A lowercase name, low and tall.
  ASSERT_TRUE(WritePicturePng("name_band_lowercase_24.png",
                              RenderNameBand("room", 240, 24, 8, TestFontBytes(), 3, 40, 120, 60)));
  ASSERT_TRUE(WritePicturePng("name_band_lowercase_100.png",
                              RenderNameBand("room", 480, 100, 8, TestFontBytes(), 3, 40, 120, 60)));
}

}  // namespace
}  // namespace common_drave
