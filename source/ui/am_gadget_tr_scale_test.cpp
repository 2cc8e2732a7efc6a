/*
 * Checks the throw-ratio scale at two levels: the record's rules, the axis arithmetic and the text
 * filters by direct calls, and the drawing through a dialog whose area is painted and whose
 * recorded draw list is then searched. ScaleDialog fixes the area's width, so expected pixels can
 * be computed again with MakeTrScaleAxis and TrScaleRatioToX at that same width. The drawing tests
 * hand a record to TrScaleDrawing::Paint and pick operations out of the list by their coordinates
 * or their order, so moving a row or reordering the draws breaks them.
 */
#include "ui/am_gadget_tr_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cinema/dialog.h"
#include "cinema/hyperfile.h"
#include "cinema/user_area.h"
#include "cinema_testing.h"
#include "optics/lens/axis_ticks.h"
#include "ui/am_gadgets.h"
#include "ui/typed_decimal.h"

namespace cinema {
namespace {

using talvo::TrScaleData;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The remaining fields keep their defaults; with a band_count of 0 the record has no lens windows,
// which leaves an axis to test on its own.
TrScaleData Scale(double value, double low, double high) {
  TrScaleData d;
  d.ratio = value;
  d.scale_min = low;
  d.scale_max = high;
  return d;
}

TEST(TrScaleRules, CompareIsZeroOnlyForEqualRecordsAndElseFollowsTheRatio) {
  // Through the data type's registered class, as the host compares values.
  testing::ResetHost();
  ASSERT_TRUE(talvo::RegisterAmGadgets());
  TrScaleData a, b;
  EXPECT_EQ(CompareCustomData(a, b), 0);
  b.ratio = 1.5;
  EXPECT_EQ(CompareCustomData(a, b), -1);
  EXPECT_EQ(CompareCustomData(b, a), 1);
  // A difference elsewhere with equal ratios gives 1 either way round.
  TrScaleData c;
  c.SetLensName("ZX-2");
  EXPECT_EQ(CompareCustomData(a, c), 1);
  EXPECT_EQ(CompareCustomData(c, a), 1);
  // Bands beyond the count in use do not count.
  TrScaleData d, e;
  d.band_count = e.band_count = 1;
  e.bands[3].red = 0.2;
  EXPECT_EQ(CompareCustomData(d, e), 0);
  e.bands[0].kind = 1;
  EXPECT_EQ(CompareCustomData(d, e), 1);
}

TEST(TrScaleRules, TheSceneFileKeepsTheRatioAlone) {
  TrScaleData d = Scale(1.37, 0.8, 2.4);
  d.editable = 1;
  d.band_count = 2;
  d.SetLensName("ZX-2");
  HyperFile file;
  ASSERT_TRUE(d.Write(file));
  ASSERT_EQ(file.Values().size(), 1u);
  TrScaleData read;
  ASSERT_TRUE(read.Read(file, 0));
  EXPECT_EQ(read.ratio, 1.37);
  EXPECT_EQ(read.scale_min, 0.5);  // the rest waits for the projector
  EXPECT_EQ(read.band_count, 0);
  EXPECT_TRUE(read.lens_name.empty());
  HyperFile empty;
  TrScaleData skipped;
  // Level -1 succeeds without needing a value, while level 0 wants a ratio, fails on the empty
  // file and leaves the default 1.0 in place.
  EXPECT_TRUE(skipped.Read(empty, -1));
  EXPECT_EQ(skipped.ratio, 1.0);
  EXPECT_FALSE(skipped.Read(empty, 0));
  EXPECT_EQ(skipped.ratio, 1.0);
}

TEST(TrScaleRules, ALongLensNameIsCutBeforeACharacterThatWouldNotFit) {
  TrScaleData d;
  d.SetLensName(std::string(62, 'a') + "\xC3\xA9" + "z");  // "é" would take bytes 62 and 63
  EXPECT_EQ(d.lens_name, std::string(62, 'a'));
  // 61 bytes and the two of "é" make 63, the most the name holds, so the "é" stays whole and the z
  // goes. With 62 bytes before it the "é" would end at 64 and is dropped entire, as half a
  // character would be invalid UTF-8.
  d.SetLensName(std::string(61, 'a') + "\xC3\xA9" + "z");
  EXPECT_EQ(d.lens_name, std::string(61, 'a') + "\xC3\xA9");
}

TEST(TrScaleRules, TheAxisMapsRatiosLogarithmicallyOntoTheSpan) {
  const TrScaleData d = Scale(1, 0.5, 2);
  const TrScaleAxis axis = MakeTrScaleAxis(d, 220);
  // 220 less 10 pixels at each side. ln 1 lies halfway between ln 0.5 and ln 2, so ratio 1 lands
  // at 10 + 200 / 2 = 110.
  EXPECT_DOUBLE_EQ(axis.span, 200);
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, 0.5), 10);
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, 1), 110);  // the geometric middle
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, 2), 210);
  // Ratios beyond the ends, and a NaN, are held at an end of the axis instead of leaving the area.
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, 9), 210);
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, -1), 10);
  EXPECT_DOUBLE_EQ(TrScaleRatioToX(axis, kNaN), 10);
  for (double x : {10.0, 47.0, 110.0, 163.0, 210.0})
    EXPECT_NEAR(TrScaleRatioToX(axis, TrScaleXToRatio(axis, d, x)), x, 1e-9) << x;
  EXPECT_DOUBLE_EQ(TrScaleXToRatio(axis, d, -50), 0.5);
  EXPECT_DOUBLE_EQ(TrScaleXToRatio(axis, d, 500), 2);
}

// The span has a floor of 1 and the logarithms are forced apart, so that mapping either way has no
// zero span or zero logarithmic range to divide by.
TEST(TrScaleRules, DegenerateAxes) {
  // 21 pixels or fewer: the whole axis on x 10 to 11.
  EXPECT_DOUBLE_EQ(MakeTrScaleAxis(Scale(1, 0.5, 2), 21).span, 1);
  EXPECT_DOUBLE_EQ(MakeTrScaleAxis(Scale(1, 0.5, 2), 22).span, 2);
  // A low end at or below 0 counts as 1e-6; a high end at or below it as low x 1.0001.
  const TrScaleAxis zero = MakeTrScaleAxis(Scale(1, 0, 2), 220);
  EXPECT_DOUBLE_EQ(zero.lowLog, std::log(1e-6));
  const TrScaleAxis flat = MakeTrScaleAxis(Scale(1, 1.5, 1.0), 220);
  // High 1.0 lies below low 1.5, so the high end becomes 1.5 x 1.0001; in logarithms the distance
  // is ln 1.0001 whatever the low end is.
  EXPECT_NEAR(flat.highLog - flat.lowLog, std::log(1.0001), 1e-12);
  // Ends that are no finite numbers still give finite positions.
  for (const TrScaleData& d : {Scale(1, kNaN, 2), Scale(1, 0.5, kInf), Scale(kInf, kInf, kInf)}) {
    const TrScaleAxis a = MakeTrScaleAxis(d, 220);
    EXPECT_TRUE(std::isfinite(TrScaleRatioToX(a, d.ratio)));
  }
}

TEST(TrScaleRules, TypedAndPastedTextKeepDigitsAndOneSeparator) {
  EXPECT_EQ(TrScaleTypedText("1", "2"), "2");
  EXPECT_EQ(TrScaleTypedText("1", ","), ",");
  EXPECT_EQ(TrScaleTypedText("1.2", ","), "");
  EXPECT_EQ(TrScaleTypedText("1", "-"), "");
  EXPECT_EQ(TrScaleTypedText("1", "x"), "");
  EXPECT_EQ(TrScaleTypedText("1", ""), "");
  // The full stop comes first and is kept; the later comma is dropped with the letters. In the
  // next case the text already has its separator, so 1.5 adds only 15.
  EXPECT_EQ(TrScalePastedText("", "ab1c.2,5d"), "1.25");
  EXPECT_EQ(TrScalePastedText("3,", "1.5"), "15");
  EXPECT_EQ(TrScalePastedText("", "12345678901234567890"), "1234567890123456");
  EXPECT_EQ(TrScalePastedText("", "none"), "");
  // Nothing more once the text is as long as the box takes.
  EXPECT_EQ(TrScaleTypedText(std::string(kTypedDecimalMaxLength, '1'), "2"), "");
  EXPECT_EQ(TrScaleTypedText(std::string(kTypedDecimalMaxLength - 1, '1'), "2"), "2");
  EXPECT_EQ(TrScalePastedText(std::string(kTypedDecimalMaxLength - 3, '1'), "98765"), "987");
}

class ScaleDialog : public GeDialog {
 public:
  explicit ScaleDialog(Int32 width) : width_(width) {}
  bool CreateLayout() override {
    GroupBorderSpace(0, 0, 0, 0);
    AddUserArea(1000, kLayoutFillWidth | kLayoutFillHeight, width_, 72);
    return AttachUserArea(area, 1000);
  }
  TrScaleArea area;

 private:
  Int32 width_;
};

TrScaleData ThreeLenses() {
  TrScaleData d = Scale(1.42, 0.8, 4.0);
  d.editable = 1;
  d.band_count = 3;
  // Fields in order: window ends, red, green, blue, kind. Kind 1 marks the current lens, here the
  // middle window, which also contains the ratio 1.42.
  d.bands[0] = {0.8, 1.2, 0.2, 0.4, 1.0, 0};
  d.bands[1] = {1.2, 2.0, 0.2, 0.9, 0.3, 1};
  d.bands[2] = {2.0, 3.9, 1.0, 0.6, 0.1, 0};
  d.SetLensName("ZX-2 Standard zoom");
  return d;
}

class TrScaleDrawing : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetHost(); }
  // SetValue comes before Open so that the first paint has the record. The list holds the latest
  // paint only, so read what is needed from it before painting again.
  const AreaDrawList& Paint(ScaleDialog& dlg, const TrScaleData& d, bool mixed = false) {
    dlg.area.SetValue(d, mixed);
    EXPECT_TRUE(dlg.Open(kDialogAsync, 1, 0, 0));
    dlg.area.Paint();
    return dlg.area.GetDrawList();
  }
  // The filled rectangles of the band row (y 35 to 45).
  static std::vector<AreaRectOp> Bands(const AreaDrawList& list) {
    std::vector<AreaRectOp> out;
    for (const AreaRectOp& r : list.All<AreaRectOp>())
      if (r.y1 == 35 && r.y2 == 45) out.push_back(r);
    return out;
  }
};

TEST_F(TrScaleDrawing, BandsSitOnTheAxisAndTheCurrentLensIsOutlined) {
  ScaleDialog dlg(300);
  const TrScaleData d = ThreeLenses();
  const AreaDrawList& list = Paint(dlg, d);
  const TrScaleAxis axis = MakeTrScaleAxis(d, 300);
  const auto bands = Bands(list);
  ASSERT_EQ(bands.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bands[i].x1, Int32(TrScaleRatioToX(axis, d.bands[i].window_min)));
    // Rectangles include their right column, hence the -1: the first band stops one pixel before
    // 1.2 and the second starts on it, with no overlap.
    EXPECT_EQ(bands[i].x2, Int32(TrScaleRatioToX(axis, d.bands[i].window_max)) - 1);
    EXPECT_EQ(bands[i].colour, Vector(d.bands[i].red, d.bands[i].green, d.bands[i].blue));
  }
  // The outline of the current band in white, one pixel outside it.
  const Int32 x1 = Int32(TrScaleRatioToX(axis, 1.2)), x2 = Int32(TrScaleRatioToX(axis, 2.0));
  const auto rects = list.All<AreaRectOp>();
  // x2 is the first column past the band, so the outline's right side stands there and its left
  // side at x1 - 1.
  EXPECT_NE(std::find(rects.begin(), rects.end(), AreaRectOp{x1 - 1, 31, x2, 31, Vector(1, 1, 1)}), rects.end());
  EXPECT_NE(std::find(rects.begin(), rects.end(), AreaRectOp{x2, 31, x2, 50, Vector(1, 1, 1)}), rects.end());
  // The marker at the ratio.
  const Int32 x = Int32(TrScaleRatioToX(axis, 1.42));
  EXPECT_NE(std::find(rects.begin(), rects.end(), AreaRectOp{x - 1, 26, x, 51, Vector(1, 1, 1)}), rects.end());
  // Title, lens name and value.
  const std::vector<std::string> texts = list.Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Throw Ratio");
  EXPECT_EQ(texts[1], "1.420");
  EXPECT_EQ(texts[2].substr(0, 4), "ZX-2");
}

TEST_F(TrScaleDrawing, NarrowAndSingleBands) {
  ScaleDialog dlg(300);
  TrScaleData d = ThreeLenses();
  d.band_count = 1;
  d.bands[0] = {1.5, 1.5, 1, 0, 0, 1};  // a fixed-ratio lens: narrower than 2 pixels
  const AreaDrawList& list = Paint(dlg, d);
  const auto bands = Bands(list);
  ASSERT_EQ(bands.size(), 1u);
  const Int32 x1 = Int32(TrScaleRatioToX(MakeTrScaleAxis(d, 300), 1.5));
  // Both ends truncate to the same x1, so the band is widened to the left, to x1 - 1..x1. Its own
  // red is ignored, as a lone band takes a fixed colour.
  EXPECT_EQ(bands[0], (AreaRectOp{x1 - 1, 35, x1, 45, Vector(0.64, 0.79, 0.94)}));  // 2 pixels, the single colour
  for (const AreaRectOp& r : list.All<AreaRectOp>()) EXPECT_NE(r.y1, 31) << "a single band is never outlined";

  // Two bands, the current one narrower than 6 pixels: outlined 6 wide around its middle.
  d.band_count = 2;
  d.bands[1] = {0.9, 1.0, 0, 1, 0, 0};
  const AreaDrawList& two = Paint(dlg, d);
  const auto rects = two.All<AreaRectOp>();
  // Six columns around x1 are x1 - 3..x1 + 2; the outline one pixel outside them runs x1 - 4..x1 +
  // 3.
  EXPECT_NE(std::find(rects.begin(), rects.end(), AreaRectOp{x1 - 4, 31, x1 + 3, 31, Vector(1, 1, 1)}), rects.end());
  // A band with no positive end is skipped; one positive end stands for both.
  d.bands[1] = {-1, 0, 0, 1, 0, 0};
  EXPECT_EQ(Bands(Paint(dlg, d)).size(), 1u);
  d.bands[1] = {0, 2.5, 0, 1, 0, 0};
  EXPECT_EQ(Bands(Paint(dlg, d)).size(), 2u);
}

TEST_F(TrScaleDrawing, ADisplayOnlyScaleIsGreyedAndHasNoBox) {
  ScaleDialog dlg(300);
  TrScaleData d = ThreeLenses();
  d.editable = 0;
  const AreaDrawList& list = Paint(dlg, d);
  const auto bands = Bands(list);
  ASSERT_EQ(bands.size(), 3u);
  const Vector c(0.2, 0.9, 0.3);
  // Luminance 0.624 times 0.85 is 0.5304; the 0.15 share of the colour itself brings red to 0.5604
  // and green to 0.6654.
  const double l = (0.3 * c.x + 0.59 * c.y + 0.11 * c.z) * 0.85;
  EXPECT_NEAR(bands[1].colour.x, l + 0.15 * c.x, 1e-12);
  EXPECT_NEAR(bands[1].colour.y, l + 0.15 * c.y, 1e-12);
  const auto texts = list.All<AreaTextOp>();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "1.420");
  // The width must be measured in the bold font the value is drawn with, or the right edge would
  // not come out at 290.
  dlg.area.DrawSetFont(kFontBold);
  EXPECT_EQ(texts[1].x + dlg.area.DrawGetTextWidth("1.420"), 300 - 10);
  EXPECT_EQ(texts[1].y, texts[0].y);  // on the title's line
  for (const AreaRectOp& r : list.All<AreaRectOp>()) EXPECT_FALSE(r.x1 == 300 - 86 && r.y1 == 2) << "no value box";
}

TEST_F(TrScaleDrawing, EndLabelsAlwaysShowAndCrowdedLabelsGiveWay) {
  ScaleDialog dlg(160);
  const TrScaleData d = Scale(1, 0.3, 30);  // logarithmic ticks: 0.3 0.3 0.5 0.7 1 2 3 5 7 10 20 30 30
  const AreaDrawList& list = Paint(dlg, d);
  std::vector<AreaTextOp> labels;
  for (const AreaTextOp& t : list.All<AreaTextOp>())
    if (t.y == 55) labels.push_back(t);
  ASSERT_GE(labels.size(), 2u);
  dlg.area.DrawSetFont(kFontStandard);
  EXPECT_EQ(labels.front().text, "0.30");
  // The high end repeats the last logarithmic tick; its label shows all the same.
  EXPECT_EQ(labels.back().text, "30");
  const common_drave::AxisTicks g = common_drave::GraduateThrowRatioScale(0.3, 30);
  EXPECT_LT(labels.size(), g.ticks.size() - 1);  // not all inner ticks have room
  // Stops before the last label, which is drawn whatever room its neighbour leaves.
  for (std::size_t i = 1; i + 1 < labels.size(); ++i)
    EXPECT_GT(labels[i].x, labels[i - 1].x + dlg.area.DrawGetTextWidth(labels[i - 1].text) + 4);
  // Powers of ten are bright.
  am_gadgets::GadgetPalette p;
  am_gadgets::VtDrawnArea::ReadPalette(&p);
  for (const AreaTextOp& t : labels)
    EXPECT_EQ(t.colour, t.text == "1.0" || t.text == "10" ? p.tint95 : p.tint38) << t.text;
}

TEST_F(TrScaleDrawing, AMixedValueShowsTheTrackAlone) {
  ScaleDialog dlg(300);
  const AreaDrawList& list = Paint(dlg, ThreeLenses(), true);
  // No value, lens name or tick labels: the values differ, so no single ratio stands for them.
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"Throw Ratio", "Mixed"}));
  EXPECT_TRUE(Bands(list).empty());
}

}  // namespace
}  // namespace cinema
