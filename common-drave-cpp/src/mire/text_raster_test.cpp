/*
 * Checks the rasteriser and the blend with the font that TestFontBytes loads: refused input, fonts
 * damaged in one place, layout, outline width, drawing on several threads, random text and exact
 * blended bytes. Positions are judged by ink, the rectangle of layer pixels above a threshold, so
 * those checks allow a few pixels of tolerance. The tests share the process-wide glyph cache, so
 * one test may be given layers that another made.
 */
#include "mire/text_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mire/font_tables.h"
#include "mire/font_test_support.h"

namespace common_drave::mire {
namespace {

using common_drave::testing::TestFontBytes;

// Placed at the left and centred in height, with no outline; tests change single fields from
// there.
TextStyle WhiteText(std::string text, double size) {
  TextStyle style;
  style.text = std::move(text);
  style.size = size;
  style.align_y = 0.5;
  style.opacity = 1.0;
  style.color = {1.0, 1.0, 1.0};
  return style;
}

// Ink rectangle of a layer in box coordinates: pixels above the threshold.
struct Ink {
  // The limits start reversed, so the first pixel found sets all four. With no pixel, x1 stays -1
  // and any() is false.
  int x0 = std::numeric_limits<int>::max(), y0 = std::numeric_limits<int>::max();
  int x1 = -1, y1 = -1;  // inclusive
  bool any() const { return x1 >= 0; }
};

// The default threshold passes over the faintest anti-aliased pixels; 127 instead finds the edge
// at half coverage.
Ink InkOf(const TextRaster& r, const std::vector<uint8_t>& layer, int threshold = 16) {
  Ink ink;
  for (int j = 0; j < r.height; ++j) {
    for (int i = 0; i < r.width; ++i) {
      if (layer[static_cast<std::size_t>(j) * r.width + i] > threshold) {
        // Layer indices start at the raster's corner, so r.x and r.y turn them into box
        // coordinates.
        ink.x0 = std::min(ink.x0, r.x + i), ink.x1 = std::max(ink.x1, r.x + i);
        ink.y0 = std::min(ink.y0, r.y + j), ink.y1 = std::max(ink.y1, r.y + j);
      }
    }
  }
  return ink;
}

// TestFontBytes gives an empty vector when the file cannot be opened; this shows that cause by
// itself, apart from the drawing failures it would bring.
TEST(RasterizeTextInBox, FontIsAvailable) { ASSERT_GT(TestFontBytes().size(), 100000u); }

TEST(RasterizeTextInBox, RefusesWhatCannotBeDrawn) {
  const std::vector<uint8_t>& font = TestFontBytes();
  // The records at the front survive, but they describe a file of more than 100000 bytes.
  std::vector<uint8_t> truncated(font.begin(), font.begin() + 4096);
  std::vector<uint8_t> garbage(4096, 0xAB);
  std::vector<uint8_t> huge_table = font;  // first table record claims 4 GiB
  // The first record starts at byte 12 and its length lies 12 bytes further in, so bytes 24 to 27
  // are set.
  huge_table[12 + 12] = huge_table[12 + 13] = huge_table[12 + 14] = huge_table[12 + 15] = 0xFF;
  std::vector<uint8_t> oversized = font;  // a readable font padded beyond the size cap
  // One byte above the cap, with the font itself unchanged, so only the size check can refuse it.
  oversized.resize(kMaxFontBytes + 1, 0);
  const std::vector<uint8_t> none;
  struct Case {
    const char* name;
    TextStyle style;
    int32_t w, h;
    const std::vector<uint8_t>* font;
  };
  TextStyle ok = WhiteText("Abc", 0.2);
  // Changes one field of a copy of a style that works, so each case has a single reason to fail.
  auto with = [&](auto change) {
    TextStyle s = ok;
    change(s);
    return s;
  };
  // The cases stop at different checks: a NaN placement passes the first one and fails the range
  // test on left. The last asks for an em of 2^20 px, and even after the fit its raster is far
  // above kMaxRasterPixels.
  const Case cases[] = {
      {"empty text", with([](TextStyle& s) { s.text.clear(); }), 200, 50, &font},
      {"zero opacity", with([](TextStyle& s) { s.opacity = 0.0; }), 200, 50, &font},
      {"negative opacity", with([](TextStyle& s) { s.opacity = -1.0; }), 200, 50, &font},
      {"NaN opacity", with([](TextStyle& s) { s.opacity = std::nan(""); }), 200, 50, &font},
      {"zero size", with([](TextStyle& s) { s.size = 0.0; }), 200, 50, &font},
      {"infinite size", with([](TextStyle& s) { s.size = INFINITY; }), 200, 50, &font},
      {"NaN placement", with([](TextStyle& s) { s.align_x = std::nan(""); }), 200, 50, &font},
      {"no font", ok, 200, 50, &none},
      {"garbage font", ok, 200, 50, &garbage},
      {"truncated font", ok, 200, 50, &truncated},
      {"table beyond the bytes", ok, 200, 50, &huge_table},
      {"font file above the size cap", ok, 200, 50, &oversized},
      {"zero width", ok, 0, 50, &font},
      {"negative height", ok, 200, -5, &font},
      {"raster too large", with([](TextStyle& s) { s.size = 1.0; }), 1 << 20, 1 << 20, &font},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(RasterizeTextInBox(c.style, c.w, c.h, *c.font).has_value()) << c.name;
  }
  // The unchanged style does draw, so the refusals above come from the changes.
  EXPECT_TRUE(RasterizeTextInBox(ok, 200, 50, font).has_value());
}

// Byte access to a copy of the test font, for damaging it in one place.
struct FontCopy {
  std::vector<uint8_t> bytes = TestFontBytes();

  // Font files store numbers big-endian, the high byte first, whatever the machine's own order.
  uint32_t U16(std::size_t at) const { return uint32_t{bytes[at]} << 8 | bytes[at + 1]; }
  uint32_t U32(std::size_t at) const { return U16(at) << 16 | U16(at + 2); }
  void Put16(std::size_t at, uint32_t v) {
    bytes[at] = static_cast<uint8_t>(v >> 8);
    bytes[at + 1] = static_cast<uint8_t>(v);
  }
  void Put32(std::size_t at, uint32_t v) {
    Put16(at, v >> 16);
    Put16(at + 2, v & 0xFFFF);
  }
  // The directory record of a table.
  std::size_t Record(const char* tag) const {
    // Byte 4 holds the table count, and the 16-byte records follow the 12-byte header: record 2
    // starts at 44.
    for (std::size_t t = 0; t < U16(4); ++t) {
      if (std::equal(tag, tag + 4, bytes.begin() + 12 + 16 * t)) return 12 + 16 * t;
    }
    // A missing table marks the test as failed, but the caller carries on with offset 0.
    ADD_FAILURE() << "no table " << tag;
    return 0;
  }
  // A record holds the tag, the checksum, the offset and the length, 4 bytes each.
  std::size_t Table(const char* tag) const { return U32(Record(tag) + 8); }
  std::size_t Length(const char* tag) const { return U32(Record(tag) + 12); }
  // Where the outline of a code point's glyph starts.
  std::size_t Outline(char32_t code_point) const {
    // Reads the undamaged font, so the position stays right after the copy's tables have been
    // changed. The code point's glyph must have an outline, as the result is used unchecked.
    const std::optional<FontTables> tables = FontTables::Read(TestFontBytes(), 0);
    return tables->GlyphData(tables->GlyphOf(code_point))->offset;
  }
};

TEST(RasterizeTextInBox, DamagedFontsGiveNoRaster) {
  // "Abc" and two composite glyphs (each an accent over a base glyph).
  const TextStyle style = WhiteText("Abc\xC3\x84\xC3\xA9", 0.2);
  // The style has to draw with the intact font, or the refusals below would prove nothing.
  ASSERT_TRUE(RasterizeTextInBox(style, 300, 60, TestFontBytes()).has_value());
  struct Case {
    const char* name;
    void (*damage)(FontCopy&);
  };
  // A glyph starts with a 10-byte header whose first two bytes are the contour count. In a simple
  // glyph the contour ends follow, 2 bytes each, then the instruction length: for the one contour
  // of "c" that length is at 12. For "A", byte 12 is the second contour's end, and 0 puts it below
  // the first.
  const Case cases[] = {
      {"loca entries past the end of the file",
       [](FontCopy& f) {
         const std::optional<FontTables> t = FontTables::Read(f.bytes, 0);
         const std::size_t entry = f.Table("loca") + 4 * t->GlyphOf(U'A');  // long entries
         // A glyph's outline runs from its own entry to the next one, 4 bytes each here, so both
         // ends are moved past the file.
         f.Put32(entry, static_cast<uint32_t>(f.bytes.size()) + 1000);
         f.Put32(entry + 4, static_cast<uint32_t>(f.bytes.size()) + 2000);
       }},
      {"a glyph whose loca entries run backwards",
       [](FontCopy& f) {
         const std::optional<FontTables> t = FontTables::Read(f.bytes, 0);
         const std::size_t entry = f.Table("loca") + 4 * t->GlyphOf(U'b');  // long entries
         // The end now lies 2 bytes before the start.
         f.Put32(entry + 4, f.U32(entry) - 2);
       }},
      {"a contour count beyond the glyph", [](FontCopy& f) { f.Put16(f.Outline(U'A'), 0x7FFF); }},
      {"instructions beyond the glyph",
       [](FontCopy& f) { f.Put16(f.Outline(U'c') + 10 + 2 * 1, 0xFFFF); }},  // one contour
      {"contour ends that fall", [](FontCopy& f) { f.Put16(f.Outline(U'A') + 12, 0); }},
      {"a composite glyph that contains itself",
       [](FontCopy& f) {
         const std::optional<FontTables> t = FontTables::Read(f.bytes, 0);
         // In a composite glyph the component's flags are at 10 and its glyph index at 12.
         // Pointing it at itself would make an unchecked reader recurse without end.
         f.Put16(f.Outline(U'\u00C4') + 12, t->GlyphOf(U'\u00C4'));
       }},
      {"a component placed by matching points", [](FontCopy& f) { f.Put16(f.Outline(U'\u00E9') + 10, 0x0000); }},
      {"a component moved out of the 16-bit range",
       [](FontCopy& f) {
         const std::size_t g = f.Outline(U'\u00C4');
         f.Put16(g + 10, 0x0003);  // word offsets, no further component
         // With word offsets, x is at 14 and y at 16. A shift of 32767 takes any point with a
         // positive coordinate out of the 16-bit range.
         f.Put16(g + 14, 0x7FFF);
         f.Put16(g + 16, 0x7FFF);
       }},
      {"a character map subtable beyond the file",
       [](FontCopy& f) {
         // The encoding records start at 4, take 8 bytes each and end with the subtable's offset.
         // All of them are damaged, so no other subtable can be used instead.
         for (std::size_t i = 0; i < f.U16(f.Table("cmap") + 2); ++i) f.Put32(f.Table("cmap") + 4 + 8 * i + 4, 0xFFFFFF00u);
       }},
      {"encoding records beyond the character map", [](FontCopy& f) { f.Put16(f.Table("cmap") + 2, 0xFFFF); }},
      {"no long horizontal metrics", [](FontCopy& f) { f.Put16(f.Table("hhea") + 34, 0); }},
      {"more glyphs than loca and hmtx hold", [](FontCopy& f) { f.Put16(f.Table("maxp") + 4, 0xFFFF); }},
      {"an unknown loca format", [](FontCopy& f) { f.Put16(f.Table("head") + 50, 2); }},
      {"no glyf table (outlines in CFF)", [](FontCopy& f) { f.bytes[f.Record("glyf") + 3] = 'F'; }},
      {"a head table too short", [](FontCopy& f) { f.Put32(f.Record("head") + 12, 20); }},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so damage does not add up.
    FontCopy damaged;
    c.damage(damaged);
    EXPECT_FALSE(RasterizeTextInBox(style, 300, 60, damaged.bytes).has_value()) << c.name;
  }

  // Kerning is optional: a damaged GPOS lookup list only loses the kerning.
  FontCopy kerning;
  // Bytes 8 and 9 of GPOS hold the offset of the lookup list.
  kerning.Put16(kerning.Table("GPOS") + 8, 0xFFF0);
  EXPECT_TRUE(RasterizeTextInBox(style, 300, 60, kerning.bytes).has_value());
}

TEST(RasterizeTextInBox, LayersMatchTheRasterAndStayInsideTheBox) {
  TextStyle style = WhiteText("Projector 01", 0.1);
  // Out-of-range colours and opacity are clamped, not refused: 2.0 becomes 1, -1.0 becomes 0 and
  // the opacity 3.0 becomes 1.
  style.color = {2.0, -1.0, 0.5};
  style.opacity = 3.0;
  const std::optional<TextRaster> drawn = RasterizeTextInBox(style, 400, 60, TestFontBytes());
  ASSERT_TRUE(drawn.has_value());
  const TextRaster& r = *drawn;
  EXPECT_GE(r.x, 0);
  EXPECT_GE(r.y, 0);
  EXPECT_LE(r.x + r.width, 400);
  EXPECT_LE(r.y + r.height, 60);
  EXPECT_EQ(r.coverage.size(), static_cast<std::size_t>(r.width) * r.height);
  // Without an outline the layer is left empty, not filled with zeros.
  EXPECT_TRUE(r.outline.empty());
  EXPECT_EQ(r.color, (std::array<double, 3>{1.0, 0.0, 0.5}));
  EXPECT_EQ(r.opacity, 1.0);
  const Ink ink = InkOf(r, r.coverage);
  ASSERT_TRUE(ink.any());
  // The font's capitals (the top of its "H", 1493 of 2048 units) at the 40 px em.
  EXPECT_DOUBLE_EQ(r.em, 40.0);
  // About 29.16 px. The em is exactly 0.1 x 400, which shows that the line fitted without
  // shrinking.
  EXPECT_NEAR(r.cap_height, 40.0 * 1493 / 2048, 1e-4);
  // 40 px em: capitals about 29 px tall, the j descends below the baseline.
  EXPECT_NEAR(ink.y1 - ink.y0 + 1, 0.93 * 40, 4);
  // The middle of the 60 px box, loosely: the line is centred by the font's ascent and descent,
  // not by the ink of these letters.
  EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 30.0, 4);
}

TEST(RasterizeTextInBox, LongTextShrinksToTheBoxWidthInsteadOfBeingCut) {
  const std::string text = "A rather long projector name that cannot fit";
  const std::optional<TextRaster> drawn = RasterizeTextInBox(WhiteText(text, 0.1), 300, 40, TestFontBytes());
  ASSERT_TRUE(drawn.has_value());
  const TextRaster& full = *drawn;
  const Ink ink = InkOf(full, full.coverage);
  ASSERT_TRUE(ink.any());
  // Ink close to both sides shows that the line was scaled to the full 300 px, and not cut or made
  // smaller than needed.
  EXPECT_LE(ink.x0, 3);
  EXPECT_GE(ink.x1, 290);
  EXPECT_LT(ink.y1 - ink.y0 + 1, 20);  // far below the 30 px a fitting text would reach
  const TextRaster one = RasterizeTextInBox(WhiteText("t", 0.1), 300, 40, TestFontBytes()).value();
  // One "t" fits at the full 30 px em, and is taller than the whole shrunken line.
  EXPECT_GT(InkOf(one, one.coverage).y1 - InkOf(one, one.coverage).y0, ink.y1 - ink.y0);
}

TEST(RasterizeTextInBox, PlacementMovesTheLineAcrossTheBox) {
  // Below any possible centre, so the first placement passes and each later one must lie further
  // right.
  double previous = -1.0;
  for (double align : {0.0, 0.5, 1.0}) {
    TextStyle style = WhiteText("Mid", 0.1);
    style.align_x = align;
    const std::optional<TextRaster> drawn = RasterizeTextInBox(style, 500, 80, TestFontBytes());
    ASSERT_TRUE(drawn.has_value());
    const TextRaster& r = *drawn;
    const Ink ink = InkOf(r, r.coverage);
    const double centre = (ink.x0 + ink.x1) / 2.0;
    EXPECT_GT(centre, previous);
    previous = centre;
    if (align == 0.5) {
      // The tolerance covers the blank margins beside the first and last letters.
      EXPECT_NEAR(centre, 250.0, 5.0);
    }
    if (align == 1.0) {
      EXPECT_GT(ink.x1, 490);
    }
  }
  TextStyle shifted = WhiteText("Mid", 0.1);
  // A shift of 1000 px in a 500 px box. The result is a raster without pixels, so a value is still
  // expected.
  shifted.offset_x = 2.0;  // entirely right of the box
  const std::optional<TextRaster> drawn_outside = RasterizeTextInBox(shifted, 500, 80, TestFontBytes());
  ASSERT_TRUE(drawn_outside.has_value());
  const TextRaster& outside = *drawn_outside;
  EXPECT_FALSE(InkOf(outside, outside.coverage).any());
}

TEST(RasterizeTextInBox, OutlineSurroundsTheGlyphsByItsWidth) {
  TextStyle style = WhiteText("HI", 0.2);
  style.align_x = 0.5;
  style.outline = 0.1;  // 8 px at an 80 px em
  style.outline_color = {0.0, 0.0, 0.0};
  const std::optional<TextRaster> drawn = RasterizeTextInBox(style, 400, 120, TestFontBytes());
  ASSERT_TRUE(drawn.has_value());
  const TextRaster& r = *drawn;
  ASSERT_EQ(r.outline.size(), r.coverage.size());
  // At 127 both layers are measured at half strength, the point the outline reaches at its nominal
  // width of 8 px.
  const Ink glyphs = InkOf(r, r.coverage, 127);
  const Ink outline = InkOf(r, r.outline, 127);
  ASSERT_TRUE(glyphs.any() && outline.any());
  EXPECT_NEAR(glyphs.x0 - outline.x0, 8, 1.5);
  EXPECT_NEAR(outline.x1 - glyphs.x1, 8, 1.5);
  EXPECT_NEAR(glyphs.y0 - outline.y0, 8, 1.5);
  EXPECT_NEAR(outline.y1 - glyphs.y1, 8, 1.5);
  // Inside the glyphs the outline is solid too, so no halo shows through.
  for (std::size_t k = 0; k < r.coverage.size(); ++k) {
    if (r.coverage[k] == 255) {
      ASSERT_EQ(r.outline[k], 255) << k;
    }
  }
}

// Glyph layers are kept between calls and shared by threads: rasters drawn again, on eight
// threads at once, are those of the first drawing, with and without outlines, at many sizes.
TEST(RasterizeTextInBox, RastersDrawnAgainOnManyThreadsAreTheFirstOnes) {
  std::vector<TextStyle> styles;
  for (int k = 0; k < 24; ++k) {
    // Different digits and sizes ask for many glyphs at many scales, and the accented letter adds
    // a composite glyph.
    TextStyle style = WhiteText("Projector " + std::to_string(1000 + 37 * k) + " \u00e9", 0.04 + 0.01 * k);
    style.outline = k % 2 ? 0.08 : 0.0;
    style.outline_color = {0.0, 0.0, 0.0};
    styles.push_back(style);
  }
  std::vector<TextRaster> first;
  for (const TextStyle& style : styles) {
    const std::optional<TextRaster> r = RasterizeTextInBox(style, 400, 60, TestFontBytes());
    ASSERT_TRUE(r.has_value());
    first.push_back(*r);
  }
  // One counter for each thread, so the threads write to separate elements and need no lock.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < styles.size(); ++k) {
          // Each thread starts at a different style, so different glyphs are looked up at the same
          // time. A refused drawing becomes an empty raster and counts as a mismatch.
          const TextRaster r = RasterizeTextInBox(styles[(k + t) % styles.size()], 400, 60, TestFontBytes())
                                   .value_or(TextRaster{});
          const TextRaster& f = first[(k + t) % styles.size()];
          if (r.x != f.x || r.y != f.y || r.width != f.width || r.height != f.height || r.coverage != f.coverage ||
              r.outline != f.outline)
            ++mismatches[std::size_t(t)];
        }
    });
  // The counters may be read only after all threads have ended.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(RasterizeTextInBox, ArbitraryBytesNeverCrashAndStayInsideTheBox) {
  // The fixed seed repeats the same inputs on each run, so the round number in a failure is enough
  // to find its case.
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    // One to 16 bytes of any value, so the text is never empty but is often invalid UTF-8.
    std::string text(1 + rng() % 16, '\0');
    for (char& c : text) c = static_cast<char>(rng());
    // Sizes run from 0.05 to 0.545, and the outline is 0, 0.05 or 0.1.
    TextStyle style = WhiteText(text, 0.05 + (rng() % 100) / 200.0);
    style.outline = (rng() % 3) * 0.05;
    const int32_t w = 1 + rng() % 300, h = 1 + rng() % 80;
    const std::optional<TextRaster> drawn = RasterizeTextInBox(style, w, h, TestFontBytes());
    // Text, size, opacity and box are all positive or non-empty here, so a raster is due even for
    // a box of 1 x 1.
    ASSERT_TRUE(drawn.has_value()) << round;
    const TextRaster& r = *drawn;
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.width, w);
    EXPECT_LE(r.y + r.height, h);
    EXPECT_EQ(r.coverage.size(), static_cast<std::size_t>(r.width) * r.height);
  }
}

// One row of three pixels, starting a column left of the buffer: text only at -1, outline only at
// 0, and both at 1.
TextRaster HandRaster() {
  TextRaster r;
  r.x = -1;
  r.y = 0;
  r.width = 3;
  r.height = 1;
  r.coverage = {255, 0, 255};
  r.outline = {0, 255, 255};
  r.color = {1.0, 1.0, 1.0};
  r.outline_color = {1.0, 0.0, 0.0};
  r.opacity = 1.0;
  return r;
}

TEST(BlendTextRasterIntoRgba, OutlineThenCoverageWithOpacityClippedToTheBuffer) {
  std::vector<uint8_t> rgba = {0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9};  // 3 x 1, third column untouched
  BlendTextRasterIntoRgba(HandRaster(), rgba, 3, 1);
  // Column -1 lies outside; column 0 gets the outline only, column 1 outline then text.
  EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 0, 0, 255, 255, 255, 255, 255, 9, 9, 9, 9}));

  TextRaster half = HandRaster();
  half.opacity = 0.5;
  std::vector<uint8_t> grey(12, 0);
  // In column 1 the red outline first gives 128, 0, 0 with alpha 128. White at half strength then
  // moves each value halfway to 255: 128 to 192, 0 to 128, and alpha to 192.
  BlendTextRasterIntoRgba(half, grey, 3, 1);
  // Column 0: red outline at half strength; column 1: then white at half strength.
  EXPECT_EQ(grey, (std::vector<uint8_t>{128, 0, 0, 128, 192, 128, 128, 192, 0, 0, 0, 0}));
}

TEST(BlendTextRasterIntoRgba, ChangesNothingForRefusedInput) {
  TextRaster short_layer = HandRaster();
  // Two bytes for three pixels. The outline layer is still complete, yet nothing may be drawn, as
  // coverage is checked before either layer.
  short_layer.coverage.pop_back();
  struct Case {
    const char* name;
    TextRaster raster;
    int32_t w, h;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"zero width", HandRaster(), 0, 1, 12},
      {"negative height", HandRaster(), 3, -1, 12},
      {"buffer too small", HandRaster(), 3, 1, 11},
      {"coverage shorter than the raster", short_layer, 3, 1, 12},
  };
  for (const Case& c : cases) {
    // Filled with 7, a value the blend would change, so a stray write shows.
    std::vector<uint8_t> rgba(c.bytes, 7);
    BlendTextRasterIntoRgba(c.raster, rgba, c.w, c.h);
    EXPECT_EQ(rgba, std::vector<uint8_t>(c.bytes, 7)) << c.name;
  }
}

}  // namespace
}  // namespace common_drave::mire
