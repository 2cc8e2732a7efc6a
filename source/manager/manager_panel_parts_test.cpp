// The manager panels' parts that stand alone: the white icons made from a source icon's
// coverage, and the summary bar's pairs and surface figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cinema/dialog.h"
#include "manager/projector_manager_areas.h"
#include "module_fixture.h"
#include "projector/viewport/white_icon_bitmap.h"
#include "ui/drawn_text.h"

namespace talvo {
namespace {

using namespace cinema;

// A 4 x 4 source: covered on its left half (alpha, or a bright channel without alpha), bare
// on its right half.
BitmapPtr HalfCovered(bool alpha, Int32 covered) {
  // The result is null if allocation, initialising or adding the alpha channel fails, so a caller
  // must check it before use.
  BitmapPtr bmp(BaseBitmap::Alloc());
  if (!bmp || bmp->Init(4, 4, 24) != kImageOk || (alpha && !bmp->AddAlphaChannel())) return nullptr;
  for (Int32 y = 0; y < 4; ++y)
    for (Int32 x = 0; x < 4; ++x) {
      const Int32 v = x < 2 ? covered : 0;
      if (alpha) {
        bmp->SetPixel(x, y, 10, 20, 30);  // the colour plays no part
        bmp->SetAlphaPixel(x, y, v);
      } else {
        // With covered = 200 the left pixels are (0, 200, 100). Red stays 0, so code that looked
        // at red alone would find no coverage.
        bmp->SetPixel(x, y, 0, v, v / 2);  // the brightest channel counts
      }
    }
  return bmp;
}

// Coverage is relative to the fullest cell: an alpha of 128 comes out as 255, and a single cell
// that averages covered and bare halves is itself the fullest, so it is 255 too. With no coverage
// there is nothing to scale by, and no icon is expected.
TEST(WhiteIconBitmapTest, WhiteWithTheSourcesCoverageScaledToItsFullestCell) {
  struct Case {
    const char* what;
    bool alpha;
    Int32 covered, size;
    std::vector<Int32> alphas;  // row 0 of the result; empty: no icon
  } cases[] = {
      {"alpha source", true, 255, 2, {255, 0}},
      {"half alpha is scaled up to full", true, 128, 2, {255, 0}},
      {"brightest channel without alpha", false, 200, 2, {255, 0}},
      {"one cell averages both halves", true, 255, 1, {255}},
      {"larger than the source", true, 255, 8, {255, 255, 255, 255, 0, 0, 0, 0}},
      {"no coverage at all", true, 0, 2, {}},
      {"size 0", true, 255, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BitmapPtr source = HalfCovered(c.alpha, c.covered);
    ASSERT_NE(source, nullptr);
    const BitmapPtr icon = MakeWhiteIconBitmap(source.get(), c.size);
    // An empty list of alphas stands for a null result, so both directions are checked: an icon
    // where none is due fails as well as a missing one.
    ASSERT_EQ(icon == nullptr, c.alphas.empty());
    if (!icon) continue;
    ASSERT_EQ(icon->GetBw(), c.size);
    ASSERT_EQ(icon->GetBh(), c.size);
    ASSERT_TRUE(icon->HasAlpha());
    for (Int32 x = 0; x < c.size; ++x) {
      Int32 r = 0, g = 0, b = 0;
      icon->GetPixel(x, 0, &r, &g, &b);
      EXPECT_EQ((std::vector<Int32>{r, g, b}), (std::vector<Int32>{255, 255, 255})) << x;
      EXPECT_EQ(icon->GetAlphaPixel(x, 0), c.alphas[std::size_t(x)]) << x;
      // The source varies only from left to right, so the bottom row must repeat the top one.
      EXPECT_EQ(icon->GetAlphaPixel(x, c.size - 1), c.alphas[std::size_t(x)]) << "rows alike, " << x;
    }
  }
  EXPECT_EQ(MakeWhiteIconBitmap(nullptr, 8), nullptr);
}

// Hosts the bar in a real dialog, so that it has a width and a font to measure with before Paint
// is called. The width is the only thing the cases vary in the layout.
class SummaryBarDialog : public GeDialog {
 public:
  explicit SummaryBarDialog(Int32 width) : width_(width) {}
  bool CreateLayout() override {
    AddUserArea(1, 0, width_, 24);
    return AttachUserArea(bar, 1);
  }
  ManagerSummaryBar bar;

 private:
  Int32 width_;
};

// The bar shows its pairs (labels dimmed, values bright, hairlines between) and the surface
// figure, as many as fit before the right margin.
TEST(ManagerSummaryBarTest, PairsAndTheSurfaceAsFarAsTheyFit) {
  cinema::testing::ResetHost();
  struct Case {
    const char* what;
    Int32 width;
    bool approximate;
    std::vector<std::string> texts;
  } cases[] = {
      {"wide enough for everything", 500, true, {"Projectors", "2", "Lumens", "12000", "~12.3 m\u00b2"}},
      {"an exact surface has no tilde", 500, false, {"Projectors", "2", "Lumens", "12000", "12.3 m\u00b2"}},
      {"at its least width the surface no longer fits", 260, true, {"Projectors", "2", "Lumens", "12000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SummaryBarDialog dialog(c.width);
    ASSERT_TRUE(dialog.Open(kDialogAsync, 1));
    ManagerSummaryBar& bar = dialog.bar;
    Int32 w = 0, h = 0;
    ASSERT_TRUE(bar.GetMinSize(w, h));
    EXPECT_EQ((std::pair{w, h}), (std::pair{260, 24}));
    bar.pairs = {{"Projectors", "2"}, {"Lumens", "12000"}};
    // The figure has more decimals than are shown, so the expected 12.3 also checks the rounding
    // to one place.
    bar.surface = 12.345;
    bar.surfaceApproximate = c.approximate;
    bar.Paint();
    const AreaDrawList& list = bar.GetDrawList();
    EXPECT_EQ(list.Texts(), c.texts);
    const std::vector<AreaTextOp> texts = list.All<AreaTextOp>();
    for (const AreaTextOp& t : texts) {
      EXPECT_EQ(t.colour, t.text == "Projectors" || t.text == "Lumens" ? bar.palette.textDim : bar.palette.textBright)
          << t.text;
      // The same right margin as the bar's own fit test: no text may end beyond it.
      EXPECT_LE(t.x + MeasureTextWidth(&bar, t.text), bar.GetWidth() - bar.EmUnits(10)) << t.text;
    }
    const std::vector<AreaRectOp> rects = list.All<AreaRectOp>();
    ASSERT_FALSE(rects.empty());
    // The background must be the first rectangle, or it would cover what was drawn before it.
    EXPECT_EQ(rects.front().colour, bar.palette.sunken);
    const std::vector<AreaLineOp> lines = list.All<AreaLineOp>();
    // Only vertical lines count; the hairline along the top edge is horizontal and is left out.
    const auto separators = std::count_if(lines.begin(), lines.end(), [](const AreaLineOp& l) { return l.x1 == l.x2; });
    // A pair gives two texts and the surface one. Five texts make 2 + 1 = 3 pieces and so 2
    // separators; four texts make 2 pieces and 1 separator.
    EXPECT_EQ(separators, Int32(c.texts.size() / 2 + c.texts.size() % 2) - 1) << "one between each two shown pieces";
    dialog.Close();
  }
  cinema::testing::ResetHost();
}

}  // namespace
}  // namespace talvo
