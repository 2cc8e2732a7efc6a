// Clip maps: shapes land on their pixels, text measures and draws where it says, pixels and
// bitmaps read back straight colours, and the calls are recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema/container.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

struct Rgba {
  Int32 r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
// Lets a failed EXPECT_EQ print the colours as numbers.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba At(const GeClipMap* map, Int32 x, Int32 y) {
  Rgba c{};
  map->GetPixelRGBA(x, y, &c.r, &c.g, &c.b, &c.a);
  return c;
}

// Frees the map in the destructor, so it is released even when a failed ASSERT leaves the test
// early.
struct ClipMapHolder {
  ClipMapHolder() : map(GeClipMap::Alloc()) {}
  ~ClipMapHolder() { GeClipMap::Free(map); }
  GeClipMap* map;
};

// The value of a pixel that nothing has drawn on; At also returns it for coordinates outside the
// map.
constexpr Rgba kClear{0, 0, 0, 0};

// Draws one of each shape, probes pixels just inside and just outside their edges, then compares
// the whole log.
TEST(GeClipMap, ShapesLandOnTheirPixels) {
  ClipMapHolder h;
  GeClipMap* m = h.map;
  ASSERT_EQ(m->Init(64, 32, 32), kImageOk);
  m->BeginDraw();
  m->SetColor(255, 0, 0);
  m->FillRect(2, 3, 5, 6);  // corners included
  m->SetColor(0, 0, 255, 255);
  m->Line(10, 1, 20, 1);
  m->SetColor(0, 255, 0);
  // The box gives a circle of radius 10 around (40, 10), so its centre is filled while the box
  // corner (30, 0) stays clear.
  m->FillEllipse(30, 0, 49, 19);
  const Float px[3] = {52, 62, 52}, py[3] = {20, 20, 30};
  // The slanted edge runs along x + y = 82: (53, 22) adds up to 75 and is inside, (61, 29) adds up
  // to 90 and is outside.
  m->FillPolygon(3, px, py);
  m->EndDraw();
  struct Case {
    Int32 x, y;
    Rgba expected;
  } cases[] = {{2, 3, {255, 0, 0, 255}}, {5, 6, {255, 0, 0, 255}}, {6, 6, kClear},   {1, 3, kClear},
               {10, 1, {0, 0, 255, 255}}, {20, 1, {0, 0, 255, 255}}, {15, 2, kClear}, {40, 10, {0, 255, 0, 255}},
               {30, 0, kClear},          {53, 22, {0, 255, 0, 255}}, {61, 29, kClear}};
  for (const Case& c : cases) EXPECT_EQ(At(m, c.x, c.y), c.expected) << c.x << ", " << c.y;
  // Colours set without an alpha are logged with 255, and coordinates are logged as passed.
  // BeginDraw and EndDraw leave no entries.
  const std::vector<ClipMapOp> expected = {ClipColorOp{255, 0, 0, 255}, ClipRectOp{2, 3, 5, 6},
                                           ClipColorOp{0, 0, 255, 255}, ClipLineOp{10, 1, 20, 1},
                                           ClipColorOp{0, 255, 0, 255}, ClipEllipseOp{30, 0, 49, 19},
                                           ClipPolygonOp{{52, 62, 52}, {20, 20, 30}}};
  EXPECT_EQ(m->GetOps(), expected);
}

// A line of one pixel (both ends the same) sets that pixel: drawn edges made of such pieces
// (the sides of a rounded button, one row at a time) keep every pixel; lines of two pixels
// in each direction set both ends and nothing beside them.
TEST(GeClipMap, ShortLinesSetEveryPixelFromEndToEnd) {
  // The two-pixel lines run in both directions, since the order of the ends must not change the
  // result. The single points include the map's first and last pixel.
  struct Case {
    Int32 x1, y1, x2, y2;
    std::vector<std::pair<Int32, Int32>> pixels;
  } cases[] = {
      {3, 4, 3, 4, {{3, 4}}},
      {3, 4, 4, 4, {{3, 4}, {4, 4}}},
      {4, 4, 3, 4, {{3, 4}, {4, 4}}},
      {3, 4, 3, 5, {{3, 4}, {3, 5}}},
      {3, 5, 3, 4, {{3, 4}, {3, 5}}},
      {0, 0, 0, 0, {{0, 0}}},
      {7, 7, 7, 7, {{7, 7}}},
  };
  for (const Case& c : cases) {
    // A new map for each case keeps pixels of one line from being counted for the next.
    ClipMapHolder h;
    ASSERT_EQ(h.map->Init(8, 8), kImageOk);
    h.map->BeginDraw();
    h.map->SetColor(255, 255, 255);
    h.map->Line(c.x1, c.y1, c.x2, c.y2);
    h.map->EndDraw();
    for (Int32 y = 0; y < 8; ++y)
      for (Int32 x = 0; x < 8; ++x) {
        // Each of the 64 pixels is checked, so a stray neighbour fails the test as surely as a
        // missing end.
        const bool on = std::find(c.pixels.begin(), c.pixels.end(), std::pair{x, y}) != c.pixels.end();
        const Rgba expected = on ? Rgba{255, 255, 255, 255} : kClear;
        EXPECT_EQ(At(h.map, x, y), expected)
            << "line " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2 << " at " << x << ", " << y;
      }
  }
}

TEST(GeClipMap, DrawingOutsideBeginAndEndIsIgnored) {
  ClipMapHolder h;
  ASSERT_EQ(h.map->Init(8, 8), kImageOk);
  // No BeginDraw came before, so there is no context and the surface stays clear.
  h.map->FillRect(0, 0, 7, 7);
  EXPECT_EQ(At(h.map, 3, 3), kClear);
  EXPECT_EQ(h.map->Init(0, 8), kImageWrongType);
  // Only 24 and 32 bits are accepted.
  EXPECT_EQ(h.map->Init(8, 8, 16), kImageWrongType);
}

TEST(GeClipMap, TextMeasuresAndDrawsWithinItsBox) {
  ClipMapHolder h;
  GeClipMap* m = h.map;
  ASSERT_EQ(m->Init(200, 40), kImageOk);
  m->SetFontSize(14);
  const Int32 w = m->GetTextWidth("Projector 01");
  const Int32 th = m->GetTextHeight();
  // Ranges instead of exact widths, because the metrics come from the installed font.
  EXPECT_GT(w, 60);
  EXPECT_LT(w, 120);
  EXPECT_GT(m->GetTextWidth("Projector 011"), w);
  EXPECT_EQ(m->GetTextWidth(""), 0);
  EXPECT_GE(th, 14);
  EXPECT_LE(th, 20);
  m->BeginDraw();
  m->SetColor(255, 255, 255);
  m->TextAt(10, 5, "Projector 01");
  m->EndDraw();
  Int32 inside = 0, outside = 0;
  for (Int32 y = 0; y < 40; ++y)
    for (Int32 x = 0; x < 200; ++x)
      if (At(m, x, y).a > 0) (x >= 10 && x <= 10 + w && y >= 5 && y <= 5 + th ? inside : outside)++;
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}

TEST(GeClipMap, FontListDescribesTheFacesItDraws) {
  BaseContainer tree;
  ASSERT_TRUE(GeClipMap::EnumerateFonts(&tree));
  std::vector<std::string> names;
  // The outer entries are families and the inner ones their faces, in id order, which fixes the
  // order of the expected names.
  for (const auto& [id, group] : tree.Entries())
    for (const auto& [font_id, font] : group.GetContainer()->Entries())
      names.push_back(GeClipMap::GetFontName(font.GetContainer(), kFontNameFamily).GetUtf8() + "/" +
                      GeClipMap::GetFontName(font.GetContainer(), kFontNameStyle).GetUtf8() + "/" +
                      GeClipMap::GetFontName(font.GetContainer(), kFontNameDisplay).GetUtf8());
  EXPECT_EQ(names, (std::vector<std::string>{"DejaVu Sans/Book/DejaVu Sans", "DejaVu Sans/Bold/DejaVu Sans Bold"}));

  ClipMapHolder h;
  GeClipMap* m = h.map;
  ASSERT_EQ(m->Init(8, 8), kImageOk);
  // Group 0 is the family and entry 1 in it the Bold face.
  BaseContainer regular, bold = tree.GetContainer(0).GetContainer(1);
  ASSERT_TRUE(GeClipMap::GetDefaultFont(&regular));
  ASSERT_TRUE(m->SetFont(&regular, 40));
  const Int32 regular_width = m->GetTextWidth("Bold text");
  ASSERT_TRUE(m->SetFont(&bold, 40));
  EXPECT_EQ(m->GetFontSize(), 40);
  EXPECT_GT(m->GetTextWidth("Bold text"), regular_width);

  // A font the host does not have leaves the font as it was.
  BaseContainer other;
  // The style exists on the host but the family does not, so a match on style alone would wrongly
  // succeed here.
  other.SetString(kFontDescFamily, "Arial");
  other.SetString(kFontDescStyle, "Bold");
  EXPECT_FALSE(m->SetFont(&other, 10));
  EXPECT_FALSE(m->SetFont(nullptr, 10));
  // Still 40: the refused calls asked for 10 and must not have applied it.
  EXPECT_EQ(m->GetFontSize(), 40);
  EXPECT_EQ(GeClipMap::GetFontName(&other, 7).GetUtf8(), "");
}

TEST(GeClipMap, PixelsAndBitmapsKeepStraightColours) {
  ClipMapHolder h;
  GeClipMap* m = h.map;
  ASSERT_EQ(m->Init(8, 8), kImageOk);
  m->SetPixelRGBA(1, 2, 38, 39, 47, 255);
  // Stored premultiplied, so 200 becomes 100 and reads back as 199; hence the tolerance for the
  // colours below, while alpha stays exact.
  m->SetPixelRGBA(3, 4, 200, 100, 50, 128);
  m->SetPixelRGBA(9, 9, 1, 2, 3, 4);  // outside: ignored
  EXPECT_EQ(At(m, 1, 2), (Rgba{38, 39, 47, 255}));
  const Rgba half = At(m, 3, 4);
  EXPECT_NEAR(half.r, 200, 2);
  EXPECT_NEAR(half.g, 100, 2);
  EXPECT_EQ(half.a, 128);
  EXPECT_EQ(At(m, 9, 9), kClear);
  BaseBitmap* bmp = m->GetBitmap();
  ASSERT_NE(bmp, nullptr);
  Int32 r, g, b;
  bmp->GetPixel(1, 2, &r, &g, &b);
  EXPECT_EQ(std::vector<Int32>({r, g, b, bmp->GetAlphaPixel(1, 2)}), std::vector<Int32>({38, 39, 47, 255}));
  // A pixel that was not written stays transparent in the bitmap as well.
  EXPECT_EQ(bmp->GetAlphaPixel(0, 0), 0);
  // The way back: a map made from the bitmap must show the same opaque colour.
  ClipMapHolder copy;
  ASSERT_EQ(copy.map->Init(bmp), kImageOk);
  EXPECT_EQ(At(copy.map, 1, 2), (Rgba{38, 39, 47, 255}));
  BaseBitmap::Free(bmp);
}

TEST(GeClipMap, AllocationFailures) {
  testing::ResetHost();
  // A countdown of 1 makes the next allocation check fail and then runs out, so the holder below
  // gets its map.
  testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(GeClipMap::Alloc(), nullptr);
  ClipMapHolder h;
  testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(h.map->Init(8, 8), kImageOutOfMemory);
  // Clears the failure settings so that later tests do not inherit them.
  testing::ResetHost();
}

}  // namespace
}  // namespace cinema
