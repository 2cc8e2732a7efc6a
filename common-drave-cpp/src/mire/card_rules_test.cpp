// The small rules of the test card: its derived layout, the quad-pixel scaling of its line
// sizes, the gobo edge and window, the label texts and the sRGB table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mire/card_layout.h"
#include "mire/card_texts.h"
#include "mire/gobo_window.h"
#include "mire/srgb_table.h"
#include "optics/display_colours.h"

namespace common_drave::mire {
namespace {

// Pixel scale multiplies the line width, grid step, arrow height and arrow border; the circle skip
// is a count and stays as set. The second row at scale 3 gives 1.5 x 3 = 4.5 and 50 x 3 = 150,
// while its skip remains 2.
TEST(CardLayoutTest, DerivedSizesFollowThePixelScaleAndTheirMinimums) {
  struct Case {
    int32_t disp_w, disp_h, pixel_scale;
    double line_width;
    int32_t grid_step, circle_skip, arrow_height;
    double arrow_border;
    // Filled by position with seven values, so it relies on the order of CardLayout's leading
    // members. Its switches and colours are left out here and not compared.
    CardLayout expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Minimums apply before the scaling: in the last row the NaN line width becomes 0.25, then 0.25
  // x 4 = 1.0.
  const Case cases[] = {
      {1920, 1080, 1, 1.0, 100, 1, 60, 1.0, {1920, 1080, 1.0, 100, 1, 60, 1.0}},
      {1920, 1080, 3, 1.5, 50, 2, 30, 2.0, {1920, 1080, 4.5, 150, 2, 90, 6.0}},
      {0, -5, 0, 0.1, 2, -3, 1, -1.0, {1, 1, 0.25, 4, 0, 4, 0.0}},     // every minimum, scale 1
      {800, 600, 9, nan, 100, 0, 60, nan, {800, 600, 1.0, 400, 0, 240, 0.0}},  // scale 4, NaN as minimum
  };
  for (const Case& c : cases) {
    CardSettings s;
    s.disp_w = c.disp_w, s.disp_h = c.disp_h, s.pixel_scale = c.pixel_scale, s.line_width = c.line_width;
    s.grid_step = c.grid_step, s.circle_skip = c.circle_skip, s.arrow_height = c.arrow_height;
    s.arrow_border = c.arrow_border;
    const CardLayout l = MakeCardLayout(s);
    SCOPED_TRACE(testing::Message() << c.disp_w << "x" << c.disp_h << " scale " << c.pixel_scale);
    EXPECT_EQ(l.width, c.expected.width);
    EXPECT_EQ(l.height, c.expected.height);
    EXPECT_DOUBLE_EQ(l.line_width, c.expected.line_width);
    EXPECT_DOUBLE_EQ(l.grid_step, c.expected.grid_step);
    EXPECT_EQ(l.circle_skip, c.expected.circle_skip);
    EXPECT_DOUBLE_EQ(l.arrow_height, c.expected.arrow_height);
    EXPECT_DOUBLE_EQ(l.arrow_border, c.expected.arrow_border);
  }
}

// The layout holds switches and colours in plain arrays, so code that reads them by index depends
// on these positions.
TEST(CardLayoutTest, SwitchesAndColoursAreCopiedInTheirOrder) {
  CardSettings s;
  s.show_axes = false;
  s.show_diag_arrows = false;
  s.grid = {0.1, 0.2, 0.3};
  s.circle[2] = {0.7, 0.8, 0.9};
  const CardLayout l = MakeCardLayout(s);
  // Comparing the whole array fixes its length as well as its order; the zeros at 1 and 6 are the
  // two switches turned off above, the rest keep their defaults.
  EXPECT_EQ(l.shows, (std::array<uint8_t, 8>{1, 0, 1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(l.colours[0], s.bg);
  EXPECT_EQ(l.colours[3], s.grid);
  EXPECT_EQ(l.colours[5], s.arrow_border_color);
  EXPECT_EQ(l.colours[7], s.diag);
  EXPECT_EQ(l.colours[10], s.circle[2]);
}

// Switching on doubles, switching off halves, and without support the input comes back untouched,
// whatever the switch says.
TEST(ScaleTextStyleTest, QuadPixelDoublesOrHalvesWithinLimits) {
  struct Case {
    CardLineSettings in;
    bool on, supported;
    CardLineSettings out;
  };
  // The integer sizes are rounded first and limited afterwards: 5 / 2 = 2.5 rounds to 3, then
  // rises to the minimum 4. In the upper limits row 40 x 2 = 80 is cut to 64 and 3000 x 2 = 6000
  // to 4096. NaN ends at the lower limit, infinity at the upper.
  const Case cases[] = {
      {{1.0, 100, 60, 1.0}, true, false, {1.0, 100, 60, 1.0}},  // the model has no quad pixel
      {{1.0, 100, 60, 1.0}, true, true, {2.0, 200, 120, 2.0}},
      {{1.0, 100, 60, 1.0}, false, true, {0.5, 50, 30, 0.5}},
      {{40.0, 3000, 700, 20.0}, true, true, {64.0, 4096, 1024, 32.0}},  // upper limits
      {{0.3, 5, 7, 0.0}, false, true, {0.25, 4, 4, 0.0}},                 // lower limits (2.5 and 3.5 round up)
      {{1.0, 9, 9, 1.0}, false, true, {0.5, 5, 5, 0.5}},                  // 4.5 rounds away from zero
      {{1.5, 64, 16, 1.0}, false, false, {1.5, 64, 16, 1.0}},             // off, no quad pixel: unchanged
      {{1.5, 64, 16, 1.0}, true, true, {3.0, 128, 32, 2.0}},
      {{1.5, 64, 16, 1.0}, false, true, {0.75, 32, 8, 0.5}},
      {{std::nan(""), 64, 16, std::numeric_limits<double>::infinity()}, true, true, {0.25, 128, 32, 32.0}},
  };
  for (const Case& c : cases) {
    const CardLineSettings r = ScaleTextStyle(c.in, c.on, c.supported);
    EXPECT_DOUBLE_EQ(r.line_width, c.out.line_width);
    EXPECT_EQ(r.grid_step, c.out.grid_step);
    EXPECT_EQ(r.arrow_height, c.out.arrow_height);
    EXPECT_DOUBLE_EQ(r.arrow_border, c.out.arrow_border);
  }
}

// Doubling and halving are exact in binary floating point, hence the exact comparisons. The way
// back fails once a limit cuts in: a grid step of 3000 would go to 4096 and return as 2048.
TEST(ScaleTextStyleTest, OnThenOffGivesTheSettingsBackInsideTheLimits) {
  const CardLineSettings start{2.0, 100, 20, 3.0};
  const CardLineSettings back = ScaleTextStyle(ScaleTextStyle(start, true, true), false, true);
  EXPECT_EQ(back.line_width, start.line_width);
  EXPECT_EQ(back.grid_step, start.grid_step);
  EXPECT_EQ(back.arrow_height, start.arrow_height);
  EXPECT_EQ(back.arrow_border, start.arrow_border);
}

// The edge is side x width rounded up, then held between 256 and a cap of 2048, or 8192 when
// rendering. So 3.0 x 4096 = 12288 gives 8192, and a side of 2.0 on 1920 gives 2048 or the full
// 3840 depending on the flag.
TEST(GoboWindowTest, EdgeIsTheScaledCardWidthWithinItsLimits) {
  struct Case {
    double side;
    int32_t width;
    bool render;
    int32_t edge;
  };
  const Case cases[] = {
      {0.5, 1920, false, 960},   {0.25, 1920, false, 480},  {0.1, 1920, false, 256},  // floor
      {1.0, 4096, false, 2048},  {1.0, 4096, true, 4096},   {3.0, 4096, true, 8192},  // caps
      {0.3333, 1000, false, 334},                                                       // ceil
      {0.001, 1920, false, 256},  {2.0, 1920, false, 2048}, {2.0, 1920, true, 3840},
      {20.0, 0, false, 320},      {20.0, 8, false, 320},                                // width at least 16
      {std::nan(""), 1920, true, 256}, {-1.0, 1920, true, 256},
  };
  for (const Case& c : cases) EXPECT_EQ(GoboEdge(c.side, c.width, c.render), c.edge) << c.side << " " << c.width;
}

// The window is left, top, right, bottom; only the height is divided by the aspect: 0.2 + 0.5 / 2
// = 0.45. The bottom is not clamped to 1, as 0.2 + 0.6 / 0.5 = 1.4 shows.
TEST(GoboWindowTest, WindowIsTheSquareOverTheAspect) {
  struct Case {
    GoboSquare gobo;
    double aspect;
    std::array<double, 4> window;
  };
  const Case cases[] = {
      {{0.1, 0.2, 0.5}, 2.0, {0.1, 0.2, 0.6, 0.45}},  {{0.1, 0.2, 0.6}, 0.5, {0.1, 0.2, 0.7, 1.4}},
      {{0.1, 0.2, 0.6}, 1.0, {0.1, 0.2, 0.7, 0.8}},   {{0.1, 0.2, 0.5}, 0.0, {0.1, 0.2, 0.6, 0.7}},  // 0 and below: 1
      {{0.1, 0.2, 0.6}, -2.0, {0.1, 0.2, 0.7, 0.8}},  {{0.0, 0.0, 1.0}, -3.0, {0.0, 0.0, 1.0, 1.0}},
  };
  for (const Case& c : cases) {
    const std::array<double, 4> w = GoboWindow(c.gobo, c.aspect);
    // The edges are floating-point sums, so they are compared within a few units in the last
    // place.
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(w[i], c.window[i]) << c.aspect << " " << i;
  }
}

// The explicit ratio counts only when both of its numbers are positive, and is then printed
// unreduced (32:18). Otherwise the display size is divided by its greatest common divisor: 1920 x
// 1200 over 240 gives 8:5. A size without a positive width yields an empty text.
TEST(CardTextsTest, RatioTextPrefersTheExplicitRatio) {
  struct Case {
    int32_t rw, rh, dw, dh;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 1920, 1080, "16:9"}, {0, 0, 1920, 1200, "8:5"},  {4, 3, 1920, 1080, "4:3"},
      {0, 3, 1920, 1080, "16:9"}, {2, -1, 1280, 1024, "5:4"}, {0, 0, 0, 1080, ""},
      {-1, -1, 0, 0, ""},         {32, 18, 1, 1, "32:18"},
  };
  for (const Case& c : cases) EXPECT_EQ(CardRatioText(c.rw, c.rh, c.dw, c.dh), c.text);
}

// The second text is dropped when it occurs anywhere in the first, not only when the two are
// equal.
TEST(CardTextsTest, TextUnlessContained) {
  EXPECT_EQ(TextUnlessContained("Hall A", "XP-9"), "XP-9");
  EXPECT_EQ(TextUnlessContained("XP-9 left", "XP-9"), "");
  EXPECT_EQ(TextUnlessContained("Hall A", ""), "");
  EXPECT_EQ(TextUnlessContained("", "XP-9"), "XP-9");
  EXPECT_EQ(TextUnlessContained("xp-9", "XP-9"), "XP-9");  // case counts
}

// The index is the value times 1023, rounded to nearest, with no interpolation between entries.
TEST(SRGBTableTest, TableEntriesFollowTheRoundedIndex) {
  for (int i = 0; i < kSRGBTableSize; ++i) {
    const double exact = SrgbToLinearClamped(i / 1023.0);
    // Every value that rounds to entry i reads it.
    EXPECT_DOUBLE_EQ(SRGBToLinear(i / 1023.0), exact);
    // An offset of 0.49 stays just below the rounding point, so 511.49 still reads entry 511. For
    // the last entry the probe lies above 1 and is clamped.
    EXPECT_DOUBLE_EQ(SRGBToLinear((i + 0.49) / 1023.0), i + 1 < kSRGBTableSize ? exact : 1.0);
  }
  EXPECT_EQ(SRGBToLinear(-2.0), 0.0);
  EXPECT_EQ(SRGBToLinear(7.0), 1.0);
  EXPECT_EQ(SRGBToLinear(std::nan("")), 0.0);
}

// The tolerance is about 1/200 of a byte step (1/255 is roughly 0.0039). ASSERT stops at the first
// miss instead of reporting thousands.
TEST(SRGBTableTest, InterpolatedEncodingIsCloseToTheExactOne) {
  for (double v = 0; v <= 1.0; v += 1.0 / 7919) ASSERT_NEAR(LinearToSRGB(v), LinearToSrgbClamped(v), 2e-5) << v;
  // Checked apart because the loop's accumulated steps need not land exactly on 1.
  EXPECT_DOUBLE_EQ(LinearToSRGB(1.0), 1.0);
  EXPECT_EQ(LinearToSRGB(-1.0), 0.0);
  EXPECT_EQ(LinearToSRGB(std::nan("")), 0.0);
}

// The round trip works because the table is about four times finer than a byte: 100 / 255 x 1023 =
// 401.2 reads entry 401, which stands for byte 99.96 and rounds back to 100.
TEST(SRGBTableTest, EncodingUndoesTheTableForEveryByte) {
  for (int b = 0; b < 256; ++b) EXPECT_EQ(LinearToSRGBByte(SRGBToLinear(b / 255.0)), b) << b;
  EXPECT_EQ(LinearToSRGBByte(-1.0), 0);
  EXPECT_EQ(LinearToSRGBByte(2.0), 255);
  EXPECT_EQ(LinearToSRGBByte(std::nan("")), 0);
}

}  // namespace
}  // namespace common_drave::mire
