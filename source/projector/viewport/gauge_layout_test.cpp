// The viewport's throw-ratio scale laid out in view pixels.
#include "projector/viewport/gauge_layout.h"

#include <cmath>

#include <gtest/gtest.h>

#include "module_fixture.h"
#include "projector/projector_prefs.h"

namespace talvo {
namespace {

using common_drave::LensThrowWindow;

LensThrowWindow Window(int32_t lens, double lo, double hi) {
  LensThrowWindow w;
  w.lens_id = lens;
  w.tr_min = lo;
  w.tr_max = hi;
  return w;
}

// The two windows meet at 1.2 without overlapping, so the envelope runs from 0.8 to 2.0 and the
// bands share one end.
const std::vector<LensThrowWindow> kTwoLenses = {Window(11, 0.8, 1.2), Window(12, 1.2, 2.0)};

class GaugeLayoutTest : public ModuleTest {
 protected:
  // The view's top left corner is the origin, so w and h double as its right and bottom edges.
  // With lo and hi left at 0 there is no usable range and the windows' envelope is taken instead.
  GaugeLayout Build(const std::vector<LensThrowWindow>& windows, double ratio = 1.0, double w = 800,
                    double h = 600, double lo = 0, double hi = 0) {
    GaugeLayout layout;
    BuildTrScale(windows, ratio, true, 0, 0, w, h, lo, hi, layout);
    return layout;
  }
};

TEST_F(GaugeLayoutTest, TwoLensesGiveTwoBandsTicksAtOneAndTwoAndTheEnvelopeAsRange) {
  const GaugeLayout layout = Build(kTwoLenses);
  ASSERT_TRUE(layout.valid);
  EXPECT_DOUBLE_EQ(layout.range_min, 0.8);
  EXPECT_DOUBLE_EQ(layout.range_max, 2.0);
  EXPECT_EQ(layout.tick_values, (std::vector<double>{1, 2}));
  ASSERT_EQ(layout.tick_labels.size(), 2u);
  EXPECT_EQ(layout.tick_labels[0].GetUtf8(), "1.00");
  EXPECT_EQ(layout.tick_labels[1].GetUtf8(), "2.00");
  EXPECT_GT(layout.tick_label_widths[0], 0);
  ASSERT_EQ(layout.bands.size(), 2u);
  EXPECT_EQ(layout.bands[0].lens_id, 11);
  EXPECT_EQ(layout.bands[1].lens_id, 12);
  EXPECT_EQ(layout.windows.size(), 2u);
  // Along y (the default): the low ratios at the bottom, bands side by side across the axis.
  EXPECT_FALSE(layout.along_x);
  // Pixel y grows downwards, so y2 is a band's low-ratio end: 0.8 lands on the bar's bottom and
  // 2.0 on its top.
  EXPECT_DOUBLE_EQ(layout.bands[0].y2, layout.bar_box.bottom);
  EXPECT_DOUBLE_EQ(layout.bands[1].y1, layout.bar_box.top);
  EXPECT_DOUBLE_EQ(layout.bands[0].y1, layout.bands[1].y2);  // both meet at 1.2
  EXPECT_DOUBLE_EQ(layout.bands[0].x1, layout.bar_box.left);
  EXPECT_DOUBLE_EQ(layout.bands[1].x1, layout.bands[0].x2 + layout.band_gap);
  // The panel holds the bar and sits 12 pixels from the right, centred vertically.
  EXPECT_DOUBLE_EQ(layout.panel_box.right, 800 - 12);
  EXPECT_NEAR((layout.panel_box.top + layout.panel_box.bottom) / 2, 300, 1e-9);
  EXPECT_LT(layout.panel_box.left, layout.bar_box.left);
  EXPECT_GT(layout.panel_box.bottom, layout.bar_box.bottom);
  EXPECT_DOUBLE_EQ(layout.grip_box.right - layout.grip_box.left, 9);
  EXPECT_DOUBLE_EQ(layout.grip_box.bottom, layout.panel_box.bottom);
}

TEST_F(GaugeLayoutTest, NothingForOneLensAnEmptyRangeOrASmallView) {
  struct Case {
    const char* what;
    std::vector<LensThrowWindow> windows;
    double w, h;
  };
  // A layout needs two windows and an envelope whose maximum lies above its minimum. In the last
  // case 0.8 is the sole positive minimum and also the sole positive maximum, which leaves a range
  // of no length.
  const Case cases[] = {
      {"one lens", {Window(1, 0.8, 1.2)}, 800, 600},
      {"no positive side", {Window(1, 0, 0), Window(2, -1, 0)}, 800, 600},
      {"view 119 wide", kTwoLenses, 119, 600},
      {"view 119 high", kTwoLenses, 800, 119},
      {"windows without bounds", {Window(1, 0.8, 0), Window(2, 0, 0.8)}, 800, 600},  // envelope 0.8..0.8
  };
  for (const Case& c : cases) {
    const GaugeLayout layout = Build(c.windows, 1.0, c.w, c.h);
    EXPECT_FALSE(layout.valid) << c.what;
    EXPECT_TRUE(layout.bands.empty()) << c.what;
  }
  EXPECT_TRUE(Build(kTwoLenses, 1.0, 120, 120).valid);
}

TEST_F(GaugeLayoutTest, AFixedRatioLensGetsAThickBandAtLeastThreePixelsLong) {
  const GaugeLayout layout = Build({Window(1, 0.8, 1.2), Window(2, 1.5, 1.5)});
  ASSERT_TRUE(layout.valid);
  ASSERT_EQ(layout.bands.size(), 2u);
  const GaugeBand& fixed = layout.bands[1];
  EXPECT_TRUE(fixed.single_ratio);
  EXPECT_FALSE(layout.bands[0].single_ratio);
  EXPECT_DOUBLE_EQ(fixed.x2 - fixed.x1, 16);  // t = 4: 2 x (3 + 5)
  // Equal ends map to one pixel and would give a band of no length. The minimum of 3 pixels is
  // spread evenly about the ratio, so this band reaches 1.5 pixels past the bar's top.
  EXPECT_DOUBLE_EQ(fixed.y2 - fixed.y1, 3);
  EXPECT_NEAR((fixed.y1 + fixed.y2) / 2, layout.bar_box.top, 1e-9);  // 1.5 is the range's top
}

TEST_F(GaugeLayoutTest, GapFollowsTheBandThickness) {
  // The first element names its type so that the plain braces after it can be read as pairs.
  // Thicknesses 2 and 5 give a gap of 1, 6 and 24 a gap of 2: the gap steps up between 5 and 6 and
  // does not keep growing with the band.
  for (auto [t, gap] : {std::pair{6.0, 2.0}, {5.0, 1.0}, {2.0, 1.0}, {24.0, 2.0}}) {
    SetProjectorPref(1021, t);
    const GaugeLayout layout = Build(kTwoLenses);
    ASSERT_TRUE(layout.valid);
    EXPECT_DOUBLE_EQ(layout.band_thickness, t);
    EXPECT_DOUBLE_EQ(layout.band_gap, gap) << t;
    EXPECT_DOUBLE_EQ(layout.bands[1].x1 - layout.bands[0].x2, gap) << t;
  }
}

TEST_F(GaugeLayoutTest, PlacedPanelStaysTwoPixelsInsideTheView) {
  // Preferences 1023 and 1024 place the panel across and down the view, 0 at the left or top and 1
  // at the right or bottom.
  SetProjectorPref(1023, 1);
  SetProjectorPref(1024, 1);
  for (bool along_x : {false, true}) {
    SetProjectorPref(1020, along_x ? 1 : 0);
    GaugeLayout layout;
    // The view starts at 100, 50 instead of the origin, which shows that the margin is counted
    // from the view's own edges: 900 - 2 = 898 and 650 - 2 = 648.
    BuildTrScale(kTwoLenses, 1, true, 100, 50, 900, 650, 0, 0, layout);
    ASSERT_TRUE(layout.valid);
    EXPECT_DOUBLE_EQ(layout.panel_box.right, 898) << along_x;
    EXPECT_DOUBLE_EQ(layout.panel_box.bottom, 648) << along_x;
  }
  SetProjectorPref(1023, 0);
  SetProjectorPref(1024, 0);
  // Preference 1020 is still 1 from the loop's last round, so this layout runs along x.
  GaugeLayout layout;
  BuildTrScale(kTwoLenses, 1, true, 100, 50, 900, 650, 0, 0, layout);
  EXPECT_DOUBLE_EQ(layout.panel_box.left, 102);
  EXPECT_DOUBLE_EQ(layout.panel_box.top, 52);
}

TEST_F(GaugeLayoutTest, ProbeViewAlongXWithFactorOneHasAnAxisOfSpanLessThirty) {
  SetProjectorPref(1020, 1);
  SetProjectorPref(1022, 1);
  const GaugeLayout layout = Build(kTwoLenses, 1.0, 1600, 900);
  ASSERT_TRUE(layout.valid);
  EXPECT_TRUE(layout.along_x);
  EXPECT_DOUBLE_EQ(layout.bar_box.right - layout.bar_box.left, 1570);
  // Wider than the view (axis, caption and margins): held at the left edge, 12 pixels above
  // the bottom.
  EXPECT_DOUBLE_EQ(layout.panel_box.left, 2);
  EXPECT_DOUBLE_EQ(layout.panel_box.bottom, 900 - 12);
  // Along x the bands stack downwards from the bar's top and the labels sit below the bar.
  EXPECT_DOUBLE_EQ(layout.bands[0].y1, layout.bar_box.top);
  EXPECT_GT(layout.label_line, layout.bar_box.bottom);
  EXPECT_LT(layout.caption_x, layout.bar_box.left);
}

TEST_F(GaugeLayoutTest, MarkerFollowsTheRatioAndIsClampedToTheAxis) {
  for (bool along_x : {false, true}) {
    SetProjectorPref(1020, along_x ? 1 : 0);
    const GaugeLayout inside = Build(kTwoLenses, 1.2);
    // lo is the pixel of the range's low end. Along y it is the larger number, so hi - lo is
    // negative there and one formula serves both directions.
    const double lo = along_x ? inside.bar_box.left : inside.bar_box.bottom;
    const double hi = along_x ? inside.bar_box.right : inside.bar_box.top;
    // Ratios are spaced by their logarithm: ln 1.5 / ln 2.5 is about 0.44, while even spacing
    // would put 1.2 at a third of the axis.
    const double t = std::log(1.2 / 0.8) / std::log(2.0 / 0.8);
    EXPECT_NEAR(inside.marker_position, lo + t * (hi - lo), 1e-9) << along_x;
    EXPECT_DOUBLE_EQ(Build(kTwoLenses, 0.1).marker_position, lo) << along_x;
    EXPECT_DOUBLE_EQ(Build(kTwoLenses, 50).marker_position, hi) << along_x;
    // The mapping itself is not clamped: ratios beyond the range map beyond the bar.
    EXPECT_GT(std::abs(ScaleValueToPixel(inside, 50) - lo), std::abs(hi - lo)) << along_x;

    // One layout moved to other ratios: only the marker changes, to the same places.
    GaugeLayout moved = inside;
    for (const auto& [ratio, expected] : {std::pair{0.1, lo}, {50.0, hi}, {1.2, lo + t * (hi - lo)}}) {
      PlaceTrScaleMarker(moved, ratio);
      EXPECT_NEAR(moved.marker_position, expected, 1e-9) << along_x << " at " << ratio;
    }
    PlaceTrScaleMarker(moved, 0.8);  // the range's low end: ln(0.8 / 0.8) = 0
    EXPECT_DOUBLE_EQ(moved.marker_position, lo) << along_x;
    EXPECT_EQ(moved.bands.size(), inside.bands.size());
    EXPECT_DOUBLE_EQ(moved.bar_box.top, inside.bar_box.top);
  }
  // An invalid layout keeps its marker.
  GaugeLayout invalid = Build({Window(11, 0.8, 1.2)}, 1.0);
  ASSERT_FALSE(invalid.valid);
  PlaceTrScaleMarker(invalid, 1.0);
  EXPECT_EQ(invalid.marker_position, 0);
}

TEST_F(GaugeLayoutTest, AGivenRangeReplacesTheEnvelope) {
  const GaugeLayout layout = Build(kTwoLenses, 1.0, 800, 600, 0.5, 4.0);
  ASSERT_TRUE(layout.valid);
  EXPECT_DOUBLE_EQ(layout.range_min, 0.5);
  EXPECT_DOUBLE_EQ(layout.range_max, 4.0);
  // A range whose maximum is not above its minimum is ignored.
  EXPECT_DOUBLE_EQ(Build(kTwoLenses, 1.0, 800, 600, 3, 3).range_max, 2.0);
}

TEST_F(GaugeLayoutTest, EmptyRangeMapsEveryRatioToTheAxisStart) {
  GaugeLayout layout;
  layout.bar_box = {10, 20, 110, 220};
  // Set by hand, as BuildTrScale refuses such a range. ln(1.5 / 1.5) is 0 and cannot divide, so
  // the mapping has to return the axis start: the box's bottom, 220, along y and its left, 10,
  // along x.
  layout.range_min = layout.range_max = 1.5;
  EXPECT_DOUBLE_EQ(ScaleValueToPixel(layout, 3), 220);
  layout.along_x = true;
  EXPECT_DOUBLE_EQ(ScaleValueToPixel(layout, 0.2), 10);
}

TEST_F(GaugeLayoutTest, AWindowWithoutBoundsKeepsItsPlaceButHasNoBand) {
  const GaugeLayout layout = Build({Window(1, 0.8, 1.2), Window(2, 0, 0), Window(3, 1.3, 2.0)});
  ASSERT_TRUE(layout.valid);
  // Three slots but two bands: an index into bands is not a slot number, so lens_id is the way to
  // tell which lens a band belongs to.
  ASSERT_EQ(layout.bands.size(), 2u);
  // The boundless window sorts first (key 0) and its slot stays empty.
  EXPECT_DOUBLE_EQ(layout.bands[0].x1, layout.bar_box.left + layout.band_thickness + layout.band_gap);
}

TEST_F(GaugeLayoutTest, WithoutAClipMapTheFallbackMetricsApply) {
  cinema::testing::Failures f;
  // With allocations refused, the clip map that would measure the labels cannot be had. The layout
  // must still succeed, with 7 pixels per character: 4 x 7 = 28 for "1.00".
  f.all_allocations = true;
  cinema::testing::SetFailures(f);
  const GaugeLayout layout = Build(kTwoLenses);
  cinema::testing::SetFailures({});
  ASSERT_TRUE(layout.valid);
  EXPECT_DOUBLE_EQ(layout.label_height, 13);
  EXPECT_DOUBLE_EQ(layout.tick_label_widths[0], 28);  // "1.00": 4 characters
}

}  // namespace
}  // namespace talvo
