// The editor's canvas, read back from its pixels: rectangles, outlines, dashes, lines and
// gradients land on exactly the pixels they name, the clip stack limits them, text styles
// measure their calibrated widths, and scaled pictures are cropped and cached.
#include "report/pages/report_canvas.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema_testing.h"

namespace talvo {
namespace {

const RbColor kBlack{0, 0, 0};
const RbColor kWhite{1, 1, 1};

// The surface's red channel as rows of '#' (above 128) and '.'.
std::vector<std::string> Picture(RbCanvas& canvas) {
  // Takes a new bitmap from the canvas, which ends the life of any bitmap pointer a test got
  // earlier. Without a bitmap the result has no rows.
  const cinema::BaseBitmap* bitmap = canvas.GetBitmap();
  std::vector<std::string> rows;
  if (!bitmap) return rows;
  for (cinema::Int32 y = 0; y < bitmap->GetBh(); ++y) {
    std::string row;
    for (cinema::Int32 x = 0; x < bitmap->GetBw(); ++x) {
      cinema::Int32 r, g, b;
      bitmap->GetPixel(x, y, &r, &g, &b);
      row += r > 128 ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// The white pixels of the picture: their bounding box and their count.
struct Painted {
  RbPixelRect box;
  int count = 0;
};
// Gives the box and the count together: the box alone would not show holes, and the count alone
// would not show a shift.
Painted PaintedPixels(RbCanvas& canvas) {
  Painted p;
  const std::vector<std::string> rows = Picture(canvas);
  // Starts inside out, with the minimum far beyond the surfaces used here, so the first white
  // pixel sets all four sides.
  p.box = {1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x)
      if (rows[y][x] == '#') {
        ++p.count;
        p.box = {std::min(p.box.x1, x), std::min(p.box.y1, y), std::max(p.box.x2, x), std::max(p.box.y2, y)};
      }
  // Back to the default empty rectangle, so that a case expecting nothing can compare with {}.
  if (p.count == 0) p.box = {};
  return p;
}

// The host is reset before and after each test, so switched-on failures do not carry over to the
// next one. The canvas is a member and outlives TearDown.
class ReportCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { cinema::testing::ResetHost(); }
  void TearDown() override { cinema::testing::ResetHost(); }
  // A black surface of the size, drawing.
  void Start(int w, int h) {
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(canvas.Begin(w, h));
    // Begin at an unchanged size keeps the old pixels, so the black has to be painted each time
    // for the counts to mean anything.
    canvas.FillRect(0, 0, w, h, kBlack);
  }
  RbCanvas canvas;
};

// A size of zero is raised to 1 x 1, so even a collapsed view gets a surface to work with.
TEST_F(ReportCanvasTest, BeginMakesASurfaceOfAtLeastOnePixel) {
  ASSERT_TRUE(canvas.Begin(0, 0));
  EXPECT_EQ(canvas.Width(), 1);
  EXPECT_EQ(canvas.Height(), 1);
  ASSERT_NE(canvas.GetSurface(), nullptr);
  EXPECT_EQ(canvas.GetSurface()->GetBw(), 1);
  canvas.End();
  ASSERT_TRUE(canvas.Begin(30, 20));
  EXPECT_EQ(canvas.GetBitmap()->GetBw(), 30);
  EXPECT_EQ(canvas.GetBitmap()->GetBh(), 20);
  canvas.FillRect(0, 0, 30, 20, kWhite);
  canvas.End();
  // The same size keeps the surface and its pixels; another size starts a new one.
  ASSERT_TRUE(canvas.Begin(30, 20));
  // All 30 x 20 pixels painted before End are still white.
  EXPECT_EQ(PaintedPixels(canvas).count, 600);
  ASSERT_TRUE(canvas.Begin(30, 21));
  EXPECT_EQ(PaintedPixels(canvas).count, 0);
}

TEST_F(ReportCanvasTest, WithoutACalibrationSurfaceTheDefaultsStayAndTheRatioStillMatchesTheWidths) {
  cinema::testing::Failures failures;
  failures.allocation_countdown = 3;  // the surface, its pixels, then the calibration's surface
  cinema::testing::SetFailures(failures);
  ASSERT_TRUE(canvas.Begin(10, 10));
  cinema::testing::SetFailures({});
  EXPECT_NE(canvas.FontReport().find("font Paper: family 'dejavu sans' style 'book' display 'dejavu sans' scale "
                                     "1.000 ink ascent 0.900\n"),
            std::string::npos)
      << canvas.FontReport();
  EXPECT_EQ(canvas.InkAscent(Ui), 0.9);
  // At size 20 the expected width is 20 / 100 of the sample width. It is met without a calibrated
  // scale because the ratio found in SelectStyle takes up the whole difference.
  for (int style = 0; style < kRbTextStyleCount; ++style)
    EXPECT_NEAR(canvas.MeasureText(kRbSampleText, style, 20), RbTextStyles()[style].sample_width / 5, 1e-6);
}

// The editor begins its canvas again at every redraw, at the same size: the surface's record of
// what was drawn holds that redraw alone, however many came before.
TEST_F(ReportCanvasTest, ARedrawAtTheSameSizeRecordsOnlyItsOwnDrawing) {
  // Three rounds, because a record that grows would still look right in the first one.
  for (int redraw = 0; redraw < 3; ++redraw) {
    ASSERT_TRUE(canvas.Begin(30, 20));
    canvas.FillRect(0, 0, 10, 10, kWhite);
    canvas.FillRect(10, 0, 10, 10, kBlack);
    canvas.End();
    // The clip the canvas sets as it begins, then two fills, each a colour and a rectangle.
    EXPECT_EQ(canvas.GetSurface()->GetOps().size(), 5u) << "redraw " << redraw;
  }
}

TEST_F(ReportCanvasTest, BeginFailsWhenTheHostRefusesTheSurface) {
  cinema::testing::Failures failures;
  failures.all_allocations = true;
  cinema::testing::SetFailures(failures);
  EXPECT_FALSE(canvas.Begin(10, 10));
  // A surface that could not be made must leave no bitmap to hand out.
  EXPECT_EQ(canvas.GetBitmap(), nullptr);
  cinema::testing::SetFailures({});
  // The refusal is not remembered: the same call succeeds once the host allocates again.
  EXPECT_TRUE(canvas.Begin(10, 10));
}

// Edges are rounded separately. For 2.5 with width 4 they go to 3 and 7, which is columns 3 to 6;
// for 3.49 with height 2 they go to 3 and 5, rows 3 and 4.
TEST_F(ReportCanvasTest, FillRectFillsTheRoundedPixelRectangle) {
  struct Case {
    double x, y, w, h;
    RbPixelRect pixels;  // empty: nothing drawn
  };
  const Case cases[] = {
      {10.2, 0, 0.2, 5, {}},              // both edges round to 10
      {10.4, 0, 0.2, 5, {10, 0, 10, 4}},  // one column
      {2.5, 3.49, 4, 2, {3, 3, 6, 4}},
      {-3, -3, 5, 5, {0, 0, 1, 1}},  // cut at the surface
      {5, 5, -2, 3, {}},
      {5, 5, 3, 0, {}},
  };
  for (const Case& c : cases) {
    Start(20, 12);
    canvas.FillRect(c.x, c.y, c.w, c.h, kWhite);
    const Painted p = PaintedPixels(canvas);
    EXPECT_EQ(p.box, c.pixels) << c.x << " " << c.y << " " << c.w << " " << c.h;
    // The count must equal the area of the expected box, which rules out holes inside it.
    const int area = c.pixels.Empty() ? 0 : (c.pixels.x2 - c.pixels.x1 + 1) * (c.pixels.y2 - c.pixels.y1 + 1);
    EXPECT_EQ(p.count, area);
    canvas.End();
  }
}

TEST_F(ReportCanvasTest, StrokeRectDrawsFourBandsOfTheRoundedLineWidth) {
  Start(12, 9);
  // A line width of 2.4 rounds to 2. The box covers columns 1 to 10 and rows 1 to 7, which leaves
  // three rows for the side bands.
  canvas.StrokeRect(1, 1, 10, 7, kWhite, 2.4);
  EXPECT_EQ(Picture(canvas), (std::vector<std::string>{
                                 "............",
                                 ".##########.",
                                 ".##########.",
                                 ".##......##.",
                                 ".##......##.",
                                 ".##......##.",
                                 ".##########.",
                                 ".##########.",
                                 "............",
                             }));
  canvas.End();
  Start(6, 4);
  canvas.StrokeRect(0, 0, 6, 4, kWhite, 0.2);  // at least one pixel
  EXPECT_EQ(Picture(canvas), (std::vector<std::string>{"######", "#....#", "#....#", "######"}));
}

TEST_F(ReportCanvasTest, DashedRectAlternatesDashesAndGapsAlongEachEdge) {
  Start(11, 7);
  // A dash of 0.3 rounds to 0 and is raised to 1, without which the dashes would never advance.
  canvas.DashedRect(0, 0, 11, 7, kWhite, 0.3);  // 1 pixel on, 1 off
  EXPECT_EQ(Picture(canvas), (std::vector<std::string>{
                                 "#.#.#.#.#.#",
                                 "...........",
                                 "#.........#",
                                 "...........",
                                 "#.........#",
                                 "...........",
                                 "#.#.#.#.#.#",
                             }));
  canvas.End();
  Start(11, 7);
  // A dash of 2: along the top and bottom it covers columns 0-1, 4-5 and 8-9, and down the sides
  // rows 0-1 and 4-5. Both directions start at the top left, so the bottom right corner falls in a
  // gap.
  canvas.DashedRect(0, 0, 11, 7, kWhite, 2.2);
  EXPECT_EQ(Picture(canvas), (std::vector<std::string>{
                                 "##..##..###",  // the right edge's first dash takes the corner
                                 "#.........#",
                                 "...........",
                                 "...........",
                                 "#.........#",
                                 "#.........#",
                                 "##..##..##.",
                             }));
}

TEST_F(ReportCanvasTest, EmptyRectanglesDrawNothing) {
  Start(10, 10);
  canvas.StrokeRect(3, 3, 0, 0, kWhite, 1);
  canvas.DashedRect(3, 3, 0.4, 5, kWhite, 1);
  canvas.DashedRect(3, 3, 5, -1, kWhite, 1);
  canvas.FillRect(3, 3, 0.3, 4, kWhite);
  EXPECT_EQ(PaintedPixels(canvas).count, 0);
}

TEST_F(ReportCanvasTest, LinesAndGradients) {
  Start(20, 16);
  canvas.DrawLine(2, 2, 8, 2, kWhite, 1);     // the host's one-pixel line
  // The squares start at 5 - 1.5 = 3.5 and end at 15 + 1.5 = 16.5, which round to columns 4 to 16,
  // so the thick line reaches past both of its ends.
  canvas.DrawLine(5, 10, 15, 10, kWhite, 3);  // squares of side 3 along the line
  const std::vector<std::string> rows = Picture(canvas);
  EXPECT_EQ(rows[2], "..#######...........");
  for (int y : {9, 10, 11}) EXPECT_EQ(rows[y], "....#############...") << y;
  EXPECT_EQ(rows[8], "....................");
  EXPECT_EQ(rows[12], "....................");
  canvas.End();

  Start(4, 8);
  // The top of 1.4 rounds to row 1, and the five rows take steps of a quarter: 0.25 x 255 + 0.5 =
  // 64.25 gives 64, and 0.75 gives 191.
  canvas.FillGradient(0, 1.4, 4, 5, kBlack, {1, 0.5, 0});
  const cinema::BaseBitmap* bitmap = canvas.GetBitmap();
  const int expected_red[] = {0, 0, 64, 128, 191, 255, 0, 0};  // rows 1 to 5 from top to bottom
  for (int y = 0; y < 8; ++y) {
    cinema::Int32 r, g, b;
    bitmap->GetPixel(2, y, &r, &g, &b);
    EXPECT_EQ(r, expected_red[y]) << y;
  }
  // A height of 1.2 rounds to one row, too few to blend, so the bottom colour is not used.
  canvas.FillGradient(0, 7, 4, 1.2, kWhite, kBlack);  // one row of the top colour
  EXPECT_EQ(Picture(canvas)[7], "####");
}

TEST_F(ReportCanvasTest, TheClipStackLimitsDrawingToTheIntersectionOfItsBoxes) {
  Start(20, 20);
  canvas.PushClip(5, 5, 10, 10);
  // Starts at column 10 after rounding and reaches beyond the first clip on the other sides, so
  // the rest of the bounds come from the box below it.
  canvas.PushClip(10.4, 0, 20, 20);
  EXPECT_EQ(canvas.ClipStack().back(), (RbPixelRect{10, 5, 14, 14}));
  canvas.FillRect(0, 0, 20, 20, kWhite);
  Painted p = PaintedPixels(canvas);
  EXPECT_EQ(p.box, (RbPixelRect{10, 5, 14, 14}));
  // 5 columns by 10 rows.
  EXPECT_EQ(p.count, 50);

  canvas.PopClip();
  canvas.FillRect(0, 0, 20, 20, kWhite);
  EXPECT_EQ(PaintedPixels(canvas).box, (RbPixelRect{5, 5, 14, 14}));

  // A box outside the one below it lets nothing through.
  canvas.FillRect(0, 0, 20, 20, kBlack);
  // Covers pixels 16 to 18, while the clip below it ends at 14.
  canvas.PushClip(16, 16, 3, 3);
  EXPECT_TRUE(canvas.ClipStack().back().Empty());
  canvas.FillRect(0, 0, 20, 20, kWhite);
  EXPECT_EQ(PaintedPixels(canvas).count, 0);

  // Popping more than was pushed leaves the whole surface.
  canvas.PopClip();
  canvas.PopClip();
  canvas.PopClip();
  EXPECT_TRUE(canvas.ClipStack().empty());
  canvas.PushClip(-5, -5, 10, 10);
  // The box runs from -5 to 4 and is cut at the surface, even with no other clip on the stack.
  EXPECT_EQ(canvas.ClipStack().back(), (RbPixelRect{0, 0, 4, 4}));
  canvas.PopClip();
  canvas.FillRect(0, 0, 20, 20, kWhite);
  // The full 20 x 20: popping the last clip has to set the host's clip back to the whole surface,
  // not just empty the stack.
  EXPECT_EQ(PaintedPixels(canvas).count, 400);

  // Begin starts without clips.
  canvas.PushClip(0, 0, 2, 2);
  canvas.End();
  ASSERT_TRUE(canvas.Begin(20, 20));
  EXPECT_TRUE(canvas.ClipStack().empty());
}

// No Begin here: the first measurement opens the canvas by itself, and with it resolves the fonts.
// The tolerance is a thousandth of the width.
TEST_F(ReportCanvasTest, EveryStyleMeasuresTheSampleTextAtItsCalibratedWidth) {
  const auto& styles = RbTextStyles();
  for (int style = 0; style < kRbTextStyleCount; ++style) {
    for (double size : {100.0, 12.5, 7.0}) {
      const double expected = styles[style].sample_width * size / 100;
      EXPECT_NEAR(canvas.MeasureText(kRbSampleText, style, size), expected, expected * 1e-3)
          << styles[style].name << " " << size;
    }
  }
  // Measuring outside a drawing leaves the canvas not drawing: drawing calls do nothing.
  canvas.FillRect(0, 0, 1, 1, kWhite);
  EXPECT_EQ(PaintedPixels(canvas).count, 0);
}

// The size cache grows by one entry per size in hundredths, and each style has its own cache, so
// the entry for Ui does not count for Paper.
TEST_F(ReportCanvasTest, SizesWithinOneHundredthShareTheCachedFontSize) {
  ASSERT_TRUE(canvas.Begin(10, 10));
  const double at10 = canvas.MeasureText("Projector 01", Paper, 10);
  EXPECT_EQ(canvas.SizeCacheSize(Paper), 1u);
  // Less than 0.01 from the selected size, so the font stays as it is and the width is identical,
  // not just close.
  EXPECT_EQ(canvas.MeasureText("Projector 01", Paper, 10.004), at10);
  EXPECT_EQ(canvas.MeasureText("Projector 01", Paper, 10), at10);
  EXPECT_EQ(canvas.SizeCacheSize(Paper), 1u);
  // Rounds to key 1002, not 1000, and so needs a search of its own.
  canvas.MeasureText("Projector 01", Paper, 10.02);
  EXPECT_EQ(canvas.SizeCacheSize(Paper), 2u);
  canvas.MeasureText("Projector 01", Ui, 10);
  EXPECT_EQ(canvas.SizeCacheSize(Ui), 1u);
  // Ui was selected in between, so this goes through the cache and not the early return. The
  // stored size and ratio must give the same width as the first search.
  EXPECT_EQ(canvas.MeasureText("Projector 01", Paper, 10), at10);
  EXPECT_EQ(canvas.SizeCacheSize(Paper), 2u);
}

// Ties the calibrated ascent to the drawing: the letter stands on the row just above the baseline,
// whichever font the style got. The tolerance of one row allows for rounding.
TEST_F(ReportCanvasTest, TextSitsOnItsBaseline) {
  Start(120, 60);
  for (int style : {Ui, Paper}) {
    canvas.FillRect(0, 0, 120, 60, kBlack);
    const double end = canvas.DrawText(10, 45, "H", style, 30, kWhite);
    // The advance that DrawText returns has to agree with MeasureText, or text laid out by
    // measuring would drift from what is drawn.
    EXPECT_NEAR(end - 10, canvas.MeasureText("H", style, 30), 1e-9);
    const Painted p = PaintedPixels(canvas);
    EXPECT_NEAR(p.box.y2, 44, 1) << style;  // the last row of ink just above the baseline
    EXPECT_NEAR(p.box.x1, 10, 3) << style;
    EXPECT_GT(canvas.InkAscent(style), 0.5);
  }
  // Empty text returns x unchanged and selects no font.
  EXPECT_EQ(canvas.DrawText(7, 20, "", Ui, 12, kWhite), 7);
  // Worked from the style's fixed ascent and descent, not from the host's font: 10.8 + 2.5 = 13.3
  // for Ui at size 10.
  EXPECT_DOUBLE_EQ(canvas.BaselineFor(10, 20, Ui, 10), 10 + (20 - 13.3) / 2 + 10.8);
  EXPECT_DOUBLE_EQ(canvas.BaselineFor(0, 10, Paper, 10), (10 - 11.2) / 2 + 9.1);
}

// None of the searches matches the fonts this host lists, so all five styles end with the default
// font while still getting a scale and an ascent of their own.
TEST_F(ReportCanvasTest, WithoutTheListedFamiliesEveryStyleUsesTheDefaultFont) {
  ASSERT_TRUE(canvas.Begin(1, 1));
  const std::string report = canvas.FontReport();
  for (const char* name : {"Ui", "UiSemibold", "UiBold", "Paper", "PaperBold"}) {
    const std::regex line(std::string("(^|\n)font ") + name +
                          ": family 'dejavu sans' style 'book' display 'dejavu sans' scale [0-9]\\.[0-9]{3} ink "
                          "ascent [0-9]\\.[0-9]{3}\n");
    EXPECT_TRUE(std::regex_search(report, line)) << name << "\n" << report;
  }
  EXPECT_NE(report.find("  font list entries: 2"), std::string::npos) << report;
  // No listed family passes the filter of the report, so only the total appears.
  EXPECT_EQ(report.find("listed:"), std::string::npos);
}

struct PictureFixture : ReportCanvasTest {
  // 400 x 300: columns 0-59 white, the rest black.
  void SetUp() override {
    // The base resets the host first; the picture is allocated after that.
    ReportCanvasTest::SetUp();
    picture = cinema::BaseBitmap::Alloc();
    ASSERT_EQ(picture->Init(400, 300), cinema::kImageOk);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 60; ++x) picture->SetPixel(x, y, 255, 255, 255);
  }
  void TearDown() override {
    // Cached entries are found by the picture's address, so they go before the picture is freed.
    canvas.ClearPictureCache();
    cinema::BaseBitmap::Free(picture);
    ReportCanvasTest::TearDown();
  }
  // The blits are read from the surface's record of operations, which shows the source offsets
  // that the pixels alone would not.
  std::vector<cinema::ClipBitmapOp> Blits() const {
    std::vector<cinema::ClipBitmapOp> blits;
    for (const cinema::ClipMapOp& op : canvas.GetSurface()->GetOps())
      if (auto* blit = std::get_if<cinema::ClipBitmapOp>(&op)) blits.push_back(*blit);
    return blits;
  }
  cinema::BaseBitmap* picture = nullptr;
};

TEST_F(PictureFixture, APictureCoversItsBoxCentredAndCropped) {
  Start(140, 120);
  canvas.DrawPicture(picture, 10, 5, 100, 100);
  // Scaled to 133 x 100, the middle 100 columns from column 16.
  ASSERT_EQ(Blits().size(), 1u);
  // Target place and size first, then the cut from the scaled picture: 400 / 3 rounds to 133, and
  // (133 - 100) / 2 gives 16.
  EXPECT_EQ(Blits()[0], (cinema::ClipBitmapOp{10, 5, 100, 100, 16, 0, 100, 100}));
  const std::vector<std::string> rows = Picture(canvas);
  // White reaches column 60 x 133 / 400 = 19.95 of the scaled picture: box columns 0-3.
  EXPECT_EQ(rows[50].substr(8, 8), "..####..");
  // The 20 white columns lose 16 to the crop. The remaining 4 land on 10 to 13, over the full
  // height of the box.
  EXPECT_EQ(PaintedPixels(canvas).box, (RbPixelRect{10, 5, 13, 104}));
}

TEST_F(PictureFixture, AScaledPictureIsReusedUntilTheCacheIsCleared) {
  Start(140, 120);
  canvas.DrawPicture(picture, 0, 0, 100, 100);
  // The height of 100.1 gives 133.47 x 100.1, which rounds to 133 x 100 again. The position is not
  // part of the key.
  canvas.DrawPicture(picture, 20, 10, 100, 100.1);  // the same scaled size
  EXPECT_EQ(canvas.PictureCacheSize(), 1u);
  canvas.DrawPicture(picture, 0, 0, 40, 30);
  EXPECT_EQ(canvas.PictureCacheSize(), 2u);
  canvas.ClearPictureCache();
  EXPECT_EQ(canvas.PictureCacheSize(), 0u);

  // More than 48 entries: the cache starts again before the next one.
  for (int w = 1; w <= 49; ++w) canvas.DrawPicture(picture, 0, 0, w + 0.0, 1);
  // Each width from 1 to 49 scales to a different size, so each adds an entry. The limit is tested
  // before adding, which lets the count reach 49.
  EXPECT_EQ(canvas.PictureCacheSize(), 49u);
  canvas.DrawPicture(picture, 0, 0, 60, 1);
  EXPECT_EQ(canvas.PictureCacheSize(), 1u);
}

// Four calls are turned away before any scaling: no picture, a picture without pixels, and boxes
// less than one pixel wide or high. The last one gets as far as making the scaled copy.
TEST_F(PictureFixture, PicturesThatCannotBeDrawnOrScaledLeaveNoTrace) {
  Start(50, 50);
  cinema::BaseBitmap* empty = cinema::BaseBitmap::Alloc();
  canvas.DrawPicture(nullptr, 0, 0, 10, 10);
  canvas.DrawPicture(empty, 0, 0, 10, 10);
  canvas.DrawPicture(picture, 0, 0, 0.9, 10);
  canvas.DrawPicture(picture, 0, 0, 10, 0.5);
  cinema::testing::Failures failures;
  // The next allocation fails, which is the scaled bitmap's. Nothing may be cached then, or later
  // draws would find an unusable entry.
  failures.allocation_countdown = 1;
  cinema::testing::SetFailures(failures);
  canvas.DrawPicture(picture, 0, 0, 10, 10);
  cinema::testing::SetFailures({});
  EXPECT_EQ(canvas.PictureCacheSize(), 0u);
  EXPECT_TRUE(Blits().empty());
  cinema::BaseBitmap::Free(empty);
}

// Origin (10, 4) and scale 2 put an item at (10 + 2x, 4 + 2y) with its sizes doubled, so the first
// rectangle covers columns 12 to 17 and rows 6 to 9.
TEST_F(PictureFixture, PaintItemsDrawsEachKindScaledFromTheOrigin) {
  std::vector<RbPageItem> items(5);
  items[0] = {.kind = RbItemKind::FilledRect, .x = 1, .y = 1, .w = 3, .h = 2, .colour = kWhite};
  // Its line width is 0.4 after scaling, and the painter raises it to one pixel.
  items[1] = {.kind = RbItemKind::Rule, .x = 1, .y = 10, .w = 5, .colour = kWhite, .line_width = 0.2};
  // Clipped to its box plus one pixel.
  items[2] = {.kind = RbItemKind::FilledRect,
              .x = 10,
              .y = 1,
              .w = 20,
              .h = 20,
              .colour = kWhite,
              .clip = true,
              .clip_x = 10,
              .clip_y = 1,
              .clip_w = 2,
              .clip_h = 2};
  items[3] = {.kind = RbItemKind::TextRun, .x = 2, .y = 20, .text = "Room", .font_size = 5, .bold = true};
  items[4] = {.kind = RbItemKind::Image, .x = 20, .y = 10, .w = 8, .h = 6, .block_id = 7, .frame_index = 2};
  Start(80, 60);
  std::vector<std::pair<int, int>> asked;
  // Records what the painter asks for, to show that the block and the frame reach the source once,
  // in that order, and only for the image.
  canvas.PaintItems(items, 10, 4, 2, [&](int block, int frame) {
    asked.emplace_back(block, frame);
    return picture;
  });
  const std::vector<std::string> rows = Picture(canvas);
  EXPECT_EQ(rows[6].substr(10, 10), "..######..");  // x 12-17
  EXPECT_EQ(rows[9].substr(10, 10), "..######..");  // y 6-9
  EXPECT_EQ(rows[10].substr(10, 10), "..........");
  EXPECT_EQ(rows[24].substr(10, 14), "..##########..");  // one pixel high
  EXPECT_EQ(rows[25].substr(10, 14), "..............");
  for (int y : {6, 10}) EXPECT_EQ(rows[y].substr(28, 8), "..#####.") << y;  // 30 to 30 + 4 + 1
  EXPECT_EQ(rows[11].substr(28, 8), "........");
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{7, 2}}));
  ASSERT_EQ(Blits().size(), 1u);
  // 10 + 2 x 20 = 50 across and 4 + 2 x 10 = 24 down.
  EXPECT_EQ(Blits()[0].x, 50);
  EXPECT_EQ(Blits()[0].y, 24);
  bool text_found = false;
  for (const cinema::ClipMapOp& op : canvas.GetSurface()->GetOps())
    if (auto* text = std::get_if<cinema::ClipTextOp>(&op)) {
      text_found = true;
      EXPECT_EQ(text->text, "Room");
      EXPECT_EQ(text->x, 14);
      // The baseline is at 4 + 2 x 20 = 44 and the size is 10. The ascent has to be that of
      // PaperBold, as the item is bold.
      EXPECT_EQ(text->y, RbRound(44 - 10 * canvas.InkAscent(PaperBold)));
    }
  EXPECT_TRUE(text_found);
  // The clip is gone afterwards.
  canvas.FillRect(0, 0, 80, 60, kWhite);
  // White reaches every pixel, so the third item's clip was popped and the stack is empty again.
  EXPECT_EQ(PaintedPixels(canvas).count, 80 * 60);
  // Without a picture source images are left out.
  canvas.PaintItems({items[4]}, 0, 0, 1, nullptr);
  // Still the one blit from the first painting.
  EXPECT_EQ(Blits().size(), 1u);
}

}  // namespace
}  // namespace talvo
