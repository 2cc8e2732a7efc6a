// Font fallback in clip map text: characters DejaVu Sans lacks come from an installed font that
// has them, for drawing and measuring alike; text DejaVu Sans covers is drawn as it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"

namespace cinema {
namespace {

constexpr const char* kArrow = "\u2913";     // DejaVu Sans lacks it; DejaVu Serif has it
constexpr const char* kNowhere = "\U0010FFFD";  // no installed font has it

struct TextPicture {
  Int32 width = 0;               // GetTextWidth
  Int32 ink = 0;                 // pixels with alpha
  Int32 left = 0, right = -1;    // ink columns
  Int32 top = 0, bottom = -1;    // ink rows
  UInt64 hash = 0xcbf29ce484222325ull;  // FNV-1a over every pixel's straight RGBA
  std::vector<bool> inked;
  bool At(Int32 x, Int32 y) const;
};

constexpr Int32 kW = 400, kH = 60, kX = 3, kY = 4;

bool TextPicture::At(Int32 x, Int32 y) const { return x >= 0 && x < kW && y >= 0 && y < kH && inked[y * kW + x]; }

// The text drawn in white at (kX, kY) on a clear kW x kH map.
TextPicture Draw(const char* text, Float size, bool bold) {
  TextPicture p;
  GeClipMap* m = GeClipMap::Alloc();
  EXPECT_EQ(m->Init(kW, kH), kImageOk);
  m->SetFontSize(size);
  m->SetFontBold(bold);
  p.width = m->GetTextWidth(text);
  m->BeginDraw();
  m->SetColor(255, 255, 255);
  m->TextAt(kX, kY, text);
  m->EndDraw();
  p.inked.assign(kW * kH, false);
  p.left = kW, p.top = kH;
  for (Int32 y = 0; y < kH; ++y) {
    for (Int32 x = 0; x < kW; ++x) {
      Int32 c[4];
      m->GetPixelRGBA(x, y, &c[0], &c[1], &c[2], &c[3]);
      for (Int32 v : c) p.hash = (p.hash ^ UInt32(v)) * 0x100000001b3ull;
      if (!c[3]) continue;
      p.inked[y * kW + x] = true;
      ++p.ink;
      p.left = std::min(p.left, x), p.right = std::max(p.right, x);
      p.top = std::min(p.top, y), p.bottom = std::max(p.bottom, y);
    }
  }
  GeClipMap::Free(m);
  return p;
}

// Pictures and widths recorded before fallback existed (cairo 1.16, DejaVu 2.37): text the font
// covers, characters no font has (DejaVu Sans's missing-glyph box), and bytes that are not UTF-8.
TEST(FontFallback, TextTheFontCoversDrawsAndMeasuresAsBefore) {
  struct Case {
    const char* text;
    Float size;
    bool bold;
    Int32 width, ink;
    UInt64 hash;
  } cases[] = {
      {"Projector 01", 12, false, 73, 346, 0x49d6d2eb1c6105eeull},
      {"Lens shift \u2014 0,25 \u00d7 1,5 m\u00b2", 14, false, 189, 789, 0x2da957e877e9935aull},
      {"Bold text", 40, true, 206, 3195, 0xc39027dd407e257eull},
      {"\u00c4\u00d6\u00dc \u00e4\u00f6\u00fc \u00df \u20ac \u2191\u2193", 10, true, 90, 465, 0x9ac3942f7951f458ull},
      {"\U0010FFFD", 30, false, 19, 228, 0x3c47f58f230c360dull},
      {"A\U0010FFFDB", 20, true, 43, 427, 0x397338e4bd675294ull},
      {"\xff\xfe bad", 12, false, 0, 0, 0x5eac53d274f9ef25ull},
  };
  for (const Case& c : cases) {
    const TextPicture p = Draw(c.text, c.size, c.bold);
    EXPECT_EQ(p.width, c.width) << c.text;
    EXPECT_EQ(p.ink, c.ink) << c.text;
    EXPECT_EQ(p.hash, c.hash) << c.text;
  }
}

TEST(FontFallback, CharacterTheFontLacksDrawsAsItsGlyph) {
  for (const bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "regular");
    const TextPicture arrow = Draw(kArrow, 40, bold), box = Draw(kNowhere, 40, bold);
    EXPECT_GT(arrow.width, box.width);
    ASSERT_GT(arrow.ink, 40);
    EXPECT_NE(arrow.hash, box.hash);
    // Ink within the glyph's box: from the pen position to the advance, below the top.
    EXPECT_GE(arrow.left, kX);
    EXPECT_LE(arrow.right, kX + arrow.width);
    EXPECT_GE(arrow.top, kY);
    // An arrow, not an outline: its stem runs down the middle, where the box is hollow.
    const Int32 mid_x = (arrow.left + arrow.right) / 2, mid_y = (arrow.top + arrow.bottom) / 2;
    EXPECT_TRUE(arrow.At(mid_x, mid_y) || arrow.At(mid_x - 1, mid_y) || arrow.At(mid_x + 1, mid_y));
    const Int32 box_x = (box.left + box.right) / 2, box_y = (box.top + box.bottom) / 2;
    EXPECT_FALSE(box.At(box_x, box_y));
  }
}

TEST(FontFallback, MeasuringAndDrawingAgreeOnTheAdvance) {
  struct Case {
    const char* before;  // drawn ahead of a closing bar
    Float size;
    bool bold;
  } cases[] = {
      {"\u2913\u2913\u2913\u2913", 30, false},
      {"A\u2913B\u2913", 24, true},
      {"\u2913 PAGE BREAK", 10, true},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.before) + "|";
    const TextPicture head = Draw(c.before, c.size, c.bold), whole = Draw(text.c_str(), c.size, c.bold);
    // The bar is drawn where measuring puts the end of the text before it.
    EXPECT_GE(whole.right, kX + head.width - 1) << c.before;
    EXPECT_LT(whole.right, kX + whole.width) << c.before;
  }
  // Runs in either font add up to the whole.
  for (const bool bold : {false, true}) {
    const Int32 parts = Draw("A", 24, bold).width + Draw(kArrow, 24, bold).width + Draw("B", 24, bold).width;
    const Int32 whole = Draw("A\u2913B", 24, bold).width;
    EXPECT_LE(whole, parts);
    EXPECT_GE(whole, parts - 2);
  }
}

TEST(FontFallback, CharacterNoFontHasStaysABoxBetweenFallbacks) {
  const Int32 arrow = Draw(kArrow, 20, false).width, box = Draw(kNowhere, 20, false).width;
  const std::string text = std::string(kArrow) + kNowhere + kArrow;
  const TextPicture p = Draw(text.c_str(), 20, false);
  EXPECT_LE(p.width, 2 * arrow + box);
  EXPECT_GE(p.width, 2 * arrow + box - 2);
  EXPECT_GT(p.ink, Draw(kNowhere, 20, false).ink);
  EXPECT_LE(p.right, kX + p.width);
}

TEST(FontFallback, ThreadsMeasureAlike) {
  std::vector<Int32> widths(4, 0);
  std::vector<std::thread> threads;
  for (Int32& w : widths)
    threads.emplace_back([&w] {
      GeClipMap* m = GeClipMap::Alloc();
      m->SetFontSize(18);
      for (int i = 0; i < 20; ++i) w = std::max(w, m->GetTextWidth("\u2913\u21a7\u2b73 x"));
      GeClipMap::Free(m);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_GT(widths[0], 0);
  EXPECT_EQ(std::count(widths.begin(), widths.end(), widths[0]), 4);
}

}  // namespace
}  // namespace cinema
