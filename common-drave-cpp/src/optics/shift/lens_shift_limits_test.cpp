/*
 * Checks the custom lens-shift helpers against worked numbers: reading travel limits, outlining
 * the zone they allow, holding a shift inside it, and rounding or scaling a shift for display.
 * Most tests walk a small table of inputs and expected results. A random test adds properties that
 * must hold for any travel, such as a held shift staying put when held again. Shifts and travels
 * are in units of the image width, so vertical figures carry the aspect, height over width.
 */
#include "optics/shift/lens_shift_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace common_drave {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values above 10 are read as percents and divided by 100, while 10 itself is still a fraction:
// 10.5 gives 0.105 but 10.0 stays 10.0. Negative and NaN inputs give 0.
TEST(PercentOrFraction, Table) {
  struct Case {
    double in;
    double out;
  };
  for (const Case& c : {Case{10.0, 10.0}, Case{10.5, 0.105}, Case{60.0, 0.6}, Case{-3.0, 0.0},
                        Case{0.5, 0.5}, Case{kNaN, 0.0}, Case{100.0, 1.0}}) {
    EXPECT_DOUBLE_EQ(PercentOrFraction(c.in), c.out) << c.in;
  }
}

TEST(CustomShiftTravel, FromPercentsAndMatrix) {
  // The first four arguments are up, down, left and right, and percents and fractions may be
  // mixed. Horizontal travel is half the fraction (30% gives 0.15), and vertical travel is also
  // multiplied by the aspect: 0.5 * 0.5625 * 0.5 = 0.140625.
  ShiftTravel t = CustomShiftTravelRaw(50.0, 0.2, 30.0, 1.0, 1920, 1080);
  EXPECT_DOUBLE_EQ(t.aspect, 0.5625);
  EXPECT_DOUBLE_EQ(t.up, 0.140625);
  EXPECT_DOUBLE_EQ(t.down, 0.2 * 0.5625 * 0.5);
  EXPECT_DOUBLE_EQ(t.left, 0.15);
  EXPECT_DOUBLE_EQ(t.right, 0.5);

  // A matrix side below 2 counts as 1, whichever side it is, so 0 x 1080 gives an aspect of 1080
  // and the division never meets a zero.
  for (auto [h, v] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 1080}, std::pair{1920, 1}}) {
    t = CustomShiftTravelRaw(1.0, 1.0, 1.0, 1.0, h, v);
    const double expected = (v >= 2 ? v : 1.0) / (h >= 2 ? h : 1.0);
    EXPECT_DOUBLE_EQ(t.aspect, expected) << h << "x" << v;
  }
  EXPECT_DOUBLE_EQ(CustomShiftTravelRaw(1, 1, 1, 1, 0, 1).aspect, 1.0);
}

TEST(CustomShiftZone, OutlineOfTheTravel) {
  const ShiftTravel t{0.2, 0.1, 0.3, 0.4, 0.5};
  const std::vector<Point2D> z = CustomShiftZone(t);
  ASSERT_EQ(z.size(), 8u);
  const double e = 1e-7;
  // The image spans 0.5 either way in x and 0.25 in y at aspect 0.5, and each side moves out by
  // its own travel: right 0.5 + 0.4 = 0.9, top 0.25 + 0.2 = 0.45. The extra 1e-7 widens the
  // outermost coordinates alone.
  const Point2D expected[8] = {{-0.5, -0.35 - e}, {0.5, -0.35 - e},  {0.9 + e, -0.25}, {0.9 + e, 0.25},
                               {0.5, 0.45 + e},   {-0.5, 0.45 + e}, {-0.8 - e, 0.25}, {-0.8 - e, -0.25}};
  double area2 = 0.0;
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(z[i].x, expected[i].x, 1e-15) << i;
    EXPECT_NEAR(z[i].y, expected[i].y, 1e-15) << i;
    const Point2D& a = z[i];
    const Point2D& b = z[(i + 1) % 8];
    // Shoelace sum, twice the signed area; a positive result means the order of the points is
    // counter-clockwise with y up.
    area2 += a.x * b.y - b.x * a.y;
  }
  EXPECT_GT(area2, 0.0);  // counter-clockwise
}

// Each axis is first clamped to its travel, then both are scaled down together if their used
// shares add up to more than 1. For 0.9 and 0.7 the clamp gives 0.4 and 0.2, shares 1 + 1 = 2, so
// both halve to 0.2 and 0.1.
TEST(HoldCustomShiftInZone, Table) {
  const ShiftTravel t{0.2, 0.1, 0.3, 0.4, 0.5625};
  struct Case {
    const char* name;
    double h, v;
    double out_h, out_v;
  };
  for (const Case& c : {
           Case{"full right and full up halves both", 0.4, 0.2, 0.2, 0.1},
           Case{"beyond both clamps then halves", 0.9, 0.7, 0.2, 0.1},
           Case{"inside the diamond", 0.1, 0.05, 0.1, 0.05},
           Case{"left side", -0.6, 0.0, -0.3, 0.0},
           Case{"down side", 0.0, -0.5, 0.0, -0.1},
       }) {
    double h = c.h;
    double v = c.v;
    HoldCustomShiftInZone(t, h, v);
    EXPECT_NEAR(h, c.out_h, 1e-12) << c.name;
    EXPECT_NEAR(v, c.out_v, 1e-12) << c.name;
  }
  // A direction without travel pins that side at 0.
  const ShiftTravel no_right{0.2, 0.2, 0.3, 0.0, 1.0};
  double h = 0.25;
  double v = 0.1;
  HoldCustomShiftInZone(no_right, h, v);
  EXPECT_EQ(h, 0.0);
  EXPECT_NEAR(v, 0.1, 1e-15);
}

TEST(HoldCustomShiftInZone, RandomShiftsEndInsideTheDiamond) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> travel(0.0, 0.6);
  std::uniform_real_distribution<double> shift(-1.5, 1.5);
  for (int i = 0; i < 2000; ++i) {
    const ShiftTravel t{travel(rng), travel(rng), travel(rng), travel(rng), 0.5625};
    double h = shift(rng);
    double v = shift(rng);
    HoldCustomShiftInZone(t, h, v);
    EXPECT_LE(h, t.right + 1e-15);
    EXPECT_GE(h, -t.left - 1e-15);
    EXPECT_LE(v, t.up + 1e-15);
    EXPECT_GE(v, -t.down - 1e-15);
    const double eh = h >= 0 ? t.right : t.left;
    const double ev = v >= 0 ? t.up : t.down;
    // Sum of the used shares of travel, at most 1 inside the diamond. A side with practically no
    // travel is left out to avoid dividing by zero, since the checks above already hold its shift
    // near 0.
    const double s = (eh > 1e-12 ? std::fabs(h) / eh : 0) + (ev > 1e-12 ? std::fabs(v) / ev : 0);
    EXPECT_LE(s, 1.000000001 + 1e-12);
    // Holding a held shift changes nothing.
    double h2 = h;
    double v2 = v;
    HoldCustomShiftInZone(t, h2, v2);
    EXPECT_DOUBLE_EQ(h2, h);
    EXPECT_DOUBLE_EQ(v2, v);
    // Each axis clamp stays inside its travel.
    const double x = ClampShiftAxis(t, true, shift(rng));
    EXPECT_TRUE(x >= -t.left && x <= t.right);
    const double y = ClampShiftAxis(t, false, shift(rng));
    EXPECT_TRUE(y >= -t.down && y <= t.up);
  }
}

TEST(RoundToStep, Table) {
  struct Case {
    double x, step, out;
  };
  // Steps are cut toward zero with a small allowance, not rounded to the nearest: 0.000149 is 2.98
  // steps and gives 2, while 0.0001498 is 2.996 steps and counts as 3. Steps of 0 and 1e-12 leave
  // the value as it is.
  for (const Case& c : {Case{0.000149, 5e-5, 0.0001}, Case{0.0001498, 5e-5, 0.00015},
                        Case{-0.000149, 5e-5, -0.0001}, Case{-0.0001498, 5e-5, -0.00015},
                        Case{0.3, 0.0, 0.3}, Case{0.3, 1e-12, 0.3}, Case{0.0, 5e-5, 0.0}}) {
    EXPECT_NEAR(RoundToStep(c.x, c.step), c.out, 1e-15) << c.x << " " << c.step;
  }
  const Point2D s = SnapShiftPairToDisplayPrecision(0.000149, 0.000149, 0.5);
  EXPECT_NEAR(s.x, 0.0001, 1e-15);
  EXPECT_NEAR(s.y, 0.000125, 1e-15);  // step 0.5 x 5e-5
  // A third argument of 0 leaves the vertical step at 5e-5, the same as the horizontal one.
  const Point2D unit = SnapShiftPairToDisplayPrecision(0.000149, 0.000149, 0.0);
  EXPECT_NEAR(unit.y, 0.0001, 1e-15);
}

TEST(ShiftDisplay, Table) {
  struct Case {
    double x;
    bool horizontal;
    std::int32_t mh, mv;
    double percent;
  };
  // Horizontal shifts are doubled with or without a matrix. Vertical ones are scaled by 2 * width
  // / height, so 0.28125 * 2 * 1920 / 1080 = 1, shown as 100%; when either matrix side is missing
  // the vertical scale drops to 1.
  for (const Case& c : {Case{0.25, true, 1920, 1080, 50.0}, Case{0.28125, false, 1920, 1080, 100.0},
                        Case{0.1, false, 0, 1080, 10.0}, Case{-0.25, true, 0, 0, -50.0},
                        Case{0.5, false, 1920, 0, 50.0}}) {
    EXPECT_NEAR(ShiftDisplayValue(c.x, c.horizontal, c.mh, c.mv), c.percent, 1e-9) << c.x;
    EXPECT_NEAR(ShiftDisplayFraction(c.x, c.horizontal, c.mh, c.mv), c.percent / 100.0, 1e-12) << c.x;
  }
  EXPECT_DOUBLE_EQ(ShiftDisplayScale(true, 0, 0), 2.0);
  EXPECT_DOUBLE_EQ(ShiftDisplayScale(false, 1920, 1080), 2.0 * 1920 / 1080);
  EXPECT_DOUBLE_EQ(ShiftDisplayScale(false, 0, 1080), 1.0);
  EXPECT_DOUBLE_EQ(ShiftDisplayScale(false, 1920, -5), 1.0);
}

}  // namespace
}  // namespace common_drave
