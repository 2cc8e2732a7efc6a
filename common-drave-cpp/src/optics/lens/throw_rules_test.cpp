/*
 * Checks the optics rules with hand-computed tables and with random inputs tested against
 * relations such as a constant ratio. Most scene-unit cases pass 100 units per metre, which makes
 * the length epsilon 0.001, the minimum width 0.01 and the minimum distance 1; the expected floors
 * follow from these. The lens move and the illuminance width work in metres and meet the unscaled
 * values 1e-5, 1e-4 and 0.01. The tests share no mutable state, and each random test seeds its own
 * generator, so they can run in any order.
 */
#include "optics/lens/throw_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

// NaN compares false with every number, so a floor written as x < floor would let it through. The
// cases using it require the fallback value instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(UnitTolerances, MetreValuesAndScaledValues) {
  struct Case {
    double s;
    // The rows below fill these by position, in the member order of UnitTolerances, so a new or
    // moved column must be changed in every row.
    double units, epsilon, minimum_size, fallback, convergence, minimum_distance, change, mm;
  };
  // Zero, negative and NaN scales must give the same record as 1. Otherwise the lengths grow with
  // s while the millimetre factor shrinks: at 100, 1e-5 x 100 = 0.001 and 1000 / 100 = 10.
  const Case cases[] = {
      {0.0, 1, 1e-5, 1e-4, 0.05, 1e-6, 0.01, 1e-8, 1000},
      {-5.0, 1, 1e-5, 1e-4, 0.05, 1e-6, 0.01, 1e-8, 1000},
      {kNaN, 1, 1e-5, 1e-4, 0.05, 1e-6, 0.01, 1e-8, 1000},
      {1.0, 1, 1e-5, 1e-4, 0.05, 1e-6, 0.01, 1e-8, 1000},
      {100.0, 100, 0.001, 0.01, 5, 1e-4, 1, 1e-6, 10},
      {1000.0, 1000, 0.01, 0.1, 50, 1e-3, 10, 1e-5, 1},
      {2.0, 2, 2e-5, 2e-4, 0.1, 2e-6, 0.02, 2e-8, 500},
  };
  for (const Case& c : cases) {
    const UnitTolerances t(c.s);
    SCOPED_TRACE(c.s);
    EXPECT_DOUBLE_EQ(t.unitsPerMetre, c.units);
    EXPECT_DOUBLE_EQ(t.lengthEpsilon, c.epsilon);
    EXPECT_DOUBLE_EQ(t.minimumSize, c.minimum_size);
    EXPECT_DOUBLE_EQ(t.fallbackWidth, c.fallback);
    EXPECT_DOUBLE_EQ(t.convergenceTolerance, c.convergence);
    EXPECT_DOUBLE_EQ(t.minimumDistance, c.minimum_distance);
    EXPECT_DOUBLE_EQ(t.changeTolerance, c.change);
    EXPECT_DOUBLE_EQ(t.millimetresPerUnit, c.mm);
  }
  // The metre record is the stored constants, bit for bit.
  EXPECT_EQ(UnitTolerances(1.0).lengthEpsilon, 1e-5);
  // EXPECT_DOUBLE_EQ accepts a difference of 4 ULPs, so exact equality needs EXPECT_EQ. An s of 0
  // has to reach the same constants without a rounding step.
  EXPECT_EQ(UnitTolerances(0.0).changeTolerance, 1e-8);
}

// Stored numbers lie one above the enum values. A bare subtraction would turn 0 into -1 and 5 into
// 4, neither of which is a mode; both must give SW.
TEST(OpticsModeFromParameter, StoredOneToFour) {
  EXPECT_EQ(OpticsModeFromParameter(1), OpticsMode::SW);
  EXPECT_EQ(OpticsModeFromParameter(2), OpticsMode::L);
  EXPECT_EQ(OpticsModeFromParameter(3), OpticsMode::Pixel);
  EXPECT_EQ(OpticsModeFromParameter(4), OpticsMode::Lux);
  EXPECT_EQ(OpticsModeFromParameter(0), OpticsMode::SW);
  EXPECT_EQ(OpticsModeFromParameter(5), OpticsMode::SW);
  EXPECT_EQ(OpticsModeFromParameter(-2), OpticsMode::SW);
}

TEST(ThrowRules, DistancesAndFloors) {
  // Width and ratio are floored separately before the product, each at 0.001 here. With 1 unit per
  // metre the width floor is 1e-5, so -3 and ratio 2 give 2e-5.
  EXPECT_DOUBLE_EQ(NominalThrowDistance(0, 0, 100), 0.001 * 0.001);
  EXPECT_DOUBLE_EQ(NominalThrowDistance(300, 1.5, 100), 450);
  EXPECT_DOUBLE_EQ(NominalThrowDistance(-3, 2, 1), 2e-5);
  // A measured distance equal to the floor does not count, so the result is 300 x 1.5 = 450. Just
  // above the floor it is used as it is, however small.
  EXPECT_DOUBLE_EQ(ScreenDistance(0.001, 300, 1.5, 0.001), 450);
  EXPECT_DOUBLE_EQ(ScreenDistance(0.0011, 300, 1.5, 0.001), 0.0011);
  EXPECT_DOUBLE_EQ(FloorThrowRatioInput(0.0), 0.001);
  EXPECT_DOUBLE_EQ(FloorThrowRatioInput(-2.0), 0.001);
  EXPECT_DOUBLE_EQ(FloorThrowRatioInput(1.3), 1.3);

  struct KindCase {
    OpticsMode mode;
    double value, upm, floored;
  };
  // The floor depends on the mode: a distance for L, an image width for SW. Values outside the
  // enum, 7 and -1, take the SW floor, and inputs above their floor pass unchanged.
  for (const KindCase& c : {KindCase{OpticsMode::L, 0.2, 100, 1}, KindCase{OpticsMode::SW, 0, 100, 0.01},
                            KindCase{OpticsMode{7}, 0, 100, 0.01}, KindCase{OpticsMode{-1}, 0, 1, 1e-4},
                            KindCase{OpticsMode::Pixel, 0, 100, 0.001}, KindCase{OpticsMode::Lux, 0.05, 100, 0.1},
                            KindCase{OpticsMode::Lux, 40, 100, 40}, KindCase{OpticsMode::L, 250, 100, 250},
                            KindCase{OpticsMode::L, 0, 1, 0.01}}) {
    EXPECT_DOUBLE_EQ(ClampByKind(c.mode, c.value, c.upm), c.floored) << static_cast<int>(c.mode) << " " << c.value;
  }
}

TEST(ThrowRules, RatioRanges) {
  EXPECT_DOUBLE_EQ(ClampBetween(0, 0.5, 2), 0.5);
  EXPECT_DOUBLE_EQ(ClampBetween(3, 0.5, 2), 2);
  EXPECT_DOUBLE_EQ(ClampBetween(1.2, 0.5, 2), 1.2);
  EXPECT_DOUBLE_EQ(ClampBetween(0.1, 0.5, 2), 0.5);
  struct Case {
    double min, max, out_min, out_max;
  };
  // A maximum that is not positive becomes 1.5, and a reversed pair is put in order: 3 and -1 end
  // as 1.5 and 3. A positive maximum that is too small is only raised, so 0.002 gives 0.01 and not
  // 1.5.
  for (const Case& c : {Case{3, -1, 1.5, 3}, Case{0, 0, 0.01, 1.5}, Case{2, 1, 1, 2}, Case{0.001, 0.002, 0.01, 0.01},
                        Case{1.2, 1.8, 1.2, 1.8}, Case{kNaN, 2, 0.01, 2}}) {
    // The function edits its arguments in place; working on copies keeps the original input for
    // the failure messages.
    double min = c.min;
    double max = c.max;
    NormalizeRatioRange(min, max);
    EXPECT_DOUBLE_EQ(min, c.out_min) << c.min << " " << c.max;
    EXPECT_DOUBLE_EQ(max, c.out_max) << c.min << " " << c.max;
  }
  double min = 0.001;
  double max = 0.005;
  // The maximum has to be compared with the raised minimum. Compared with the old 0.001 it would
  // stay at 0.005, below the new minimum of 0.01.
  ClampRangeMin(min, max);
  EXPECT_DOUBLE_EQ(min, 0.01);
  EXPECT_DOUBLE_EQ(max, 0.01);
  min = 2;
  max = 1;
  ClampRangeMin(min, max);  // only the floor and max >= min, no swap
  EXPECT_DOUBLE_EQ(min, 2);
  EXPECT_DOUBLE_EQ(max, 2);
}

TEST(ThrowRules, PixelsLumensAndIlluminance) {
  // The scale is 2 only with all three flags set; each line after this one clears a different
  // flag.
  EXPECT_EQ(ProjectorPixelScale(true, true, true), 2);
  EXPECT_EQ(ProjectorPixelScale(false, true, true), 1);
  EXPECT_EQ(ProjectorPixelScale(true, false, true), 1);
  EXPECT_EQ(ProjectorPixelScale(true, true, false), 1);

  // Switching on halves the pixel size and switching off doubles it, so a pair of toggles restores
  // the value. Without support, or in a mode other than Pixel, it stays.
  EXPECT_DOUBLE_EQ(PixelSizeAfterQuadPixelToggle(1.6, true, true, OpticsMode::Pixel), 0.8);
  EXPECT_DOUBLE_EQ(PixelSizeAfterQuadPixelToggle(1.6, false, true, OpticsMode::Pixel), 3.2);
  EXPECT_DOUBLE_EQ(PixelSizeAfterQuadPixelToggle(1.6, true, false, OpticsMode::Pixel), 1.6);
  for (OpticsMode mode : {OpticsMode::SW, OpticsMode::L, OpticsMode::Lux, OpticsMode{9}})
    EXPECT_DOUBLE_EQ(PixelSizeAfterQuadPixelToggle(1.6, true, true, mode), 1.6);

  // The loss is held between 0 and 100 percent: 150 leaves no light, and -1 must not add any.
  // Negative lumens count as 0.
  EXPECT_DOUBLE_EQ(LumensAfterLoss(1000, 150), 0);
  EXPECT_DOUBLE_EQ(LumensAfterLoss(1000, -1), 1000);
  EXPECT_DOUBLE_EQ(LumensAfterLoss(-5, 10), 0);
  EXPECT_DOUBLE_EQ(LumensAfterLoss(1000, 12.5), 875);
  EXPECT_DOUBLE_EQ(LumensAfterLoss(1000, 0), 1000);

  // The height is 3 x 0.5 = 1.5, so the area is 4.5 square metres. A zero width or aspect gives 0
  // lux instead of a division by zero.
  EXPECT_DOUBLE_EQ(ImageIlluminance(9000, 3, 0.5), 9000 / 4.5);
  EXPECT_EQ(ImageIlluminance(9000, 0, 0.5), 0);
  EXPECT_EQ(ImageIlluminance(9000, 3, 0), 0);

  EXPECT_EQ(RelativeDistanceChange(0.0005, 3, 100), 0);
  // The change is a fraction of the current distance, not of the wanted one: (400 - 300) / 400. A
  // current distance within the epsilon gives 0, as there is nothing to divide by.
  EXPECT_DOUBLE_EQ(RelativeDistanceChange(400, 300, 100), 0.25);
}

TEST(OpticsFromTarget, ModeDecidesWhatFollows) {
  // The width 999 is there to be ignored: mode L derives 600 / 2 = 300. A zero ratio is first
  // floored at 0.001, hence 600 / 0.001 = 600000 further down.
  TargetOpticsResult r = OpticsFromTarget(OpticsMode::L, 600, 999, 2.0, 100);
  EXPECT_TRUE(r.valid);
  EXPECT_TRUE(r.sets_width_and_distance);
  EXPECT_FALSE(r.sets_ratio);
  EXPECT_DOUBLE_EQ(r.width, 300);
  EXPECT_DOUBLE_EQ(r.ratio, 2.0);
  EXPECT_DOUBLE_EQ(r.distance_l, 600);
  r = OpticsFromTarget(OpticsMode::L, 600, 999, 0.0, 100);
  EXPECT_DOUBLE_EQ(r.ratio, 0.001);
  EXPECT_DOUBLE_EQ(r.width, 600000);
  // These modes ignore the ratio 9 and derive 600 / 400 = 1.5. The value 6 shows that everything
  // but L takes this branch.
  for (OpticsMode mode : {OpticsMode::SW, OpticsMode::Pixel, OpticsMode::Lux, static_cast<OpticsMode>(6)}) {
    r = OpticsFromTarget(mode, 600, 400, 9.0, 100);
    EXPECT_TRUE(r.valid && r.sets_ratio && !r.sets_width_and_distance) << static_cast<int>(mode);
    EXPECT_DOUBLE_EQ(r.width, 400);
    EXPECT_DOUBLE_EQ(r.ratio, 1.5);
    EXPECT_EQ(r.distance_l, 0);
  }
  r = OpticsFromTarget(OpticsMode::SW, 600, 0, 1.0, 100);
  EXPECT_DOUBLE_EQ(r.width, 0.001);  // width floored at the length epsilon
  // The limit is inclusive here: a distance of exactly 0.001 is accepted, whereas ScreenDistance
  // treats a value equal to its floor as not measured.
  EXPECT_FALSE(OpticsFromTarget(OpticsMode::SW, 0.0009, 400, 1.0, 100).valid);
  EXPECT_TRUE(OpticsFromTarget(OpticsMode::SW, 0.001, 400, 1.0, 100).valid);
}

TEST(AxisOrLensMoveForDistance, ParameterAndAxisEdits) {
  // The wanted 0.2 is raised to the minimum distance of 1 before the fraction is formed, so the
  // body moves 299 / 300 of the way and not past that floor.
  DistanceEditResult r = AxisOrLensMoveForDistance(0.2, 300, true, 100);
  EXPECT_TRUE(r.changed);
  EXPECT_DOUBLE_EQ(r.distance, 1);
  EXPECT_DOUBLE_EQ(r.axis_fraction, (300.0 - 1.0) / 300.0);
  r = AxisOrLensMoveForDistance(300 + 1e-7, 300, true, 100);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.axis_fraction, 0);
  r = AxisOrLensMoveForDistance(250, 0.0005, true, 100);  // no current distance to move along
  EXPECT_FALSE(r.changed);
  EXPECT_DOUBLE_EQ(r.distance, 250);
  r = AxisOrLensMoveForDistance(250, 300, false, 100);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.axis_fraction, 0);
  // The change tolerance is 1e-6 at this scale, so an edit of 2e-6 counts and one of 5e-7 does
  // not.
  r = AxisOrLensMoveForDistance(300 + 2e-6, 300, false, 100);
  EXPECT_TRUE(r.changed);
  r = AxisOrLensMoveForDistance(300 + 5e-7, 300, false, 100);
  EXPECT_FALSE(r.changed);
}

TEST(LensMoveTowardsTarget, LeavesTheWantedDistance) {
  // A gap of 5e-6 m is below the length epsilon of 1e-5, so there is no usable direction. On the
  // next line the lens already stands at the wanted 4 m.
  EXPECT_FALSE(LensMoveTowardsTarget({1, 1, 1}, {1, 1, 1 + 5e-6}, 3).valid);
  EXPECT_FALSE(LensMoveTowardsTarget({0, 0, 0}, {0, 0, 4}, 4).valid);
  LensMoveResult r = LensMoveTowardsTarget({0, 0, 0}, {0, 0, 4}, 0.0);
  ASSERT_TRUE(r.valid);
  EXPECT_DOUBLE_EQ(r.move.z, 3.99);  // wanted floored at 0.01
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> coord(-20, 20);
  std::uniform_real_distribution<double> wanted(0.0, 30);
  for (int i = 0; i < 2000; ++i) {
    // Braced initialisers are evaluated from left to right, so the draws land in x, y, z order and
    // a seed reproduces the same points.
    const Vector3D lens{coord(rng), coord(rng), coord(rng)};
    const Vector3D target{coord(rng), coord(rng), coord(rng)};
    const double w = wanted(rng);
    r = LensMoveTowardsTarget(lens, target, w);
    if (!r.valid) continue;
    EXPECT_NEAR((target - (lens + r.move)).Length(), std::max(w, 0.01), 1e-9);
  }
}

TEST(HonourRequest, PreviewByMode) {
  // The first three rows reach the same factor k = 2 by different routes: 600 / 300, 3.125 /
  // 1.5625 and sqrt(400 / 100). Distance and pixel size are multiplied by k, and lux is divided by
  // k squared, 400 / 4 = 100.
  struct Case {
    OpticsMode mode;
    double req_width, req_pixel, req_lux;
    bool applies;
    double width, distance, pixel, lux;
  };
  // Current: width 300, distance 450, pixel size 1.5625 mm, 400 lux.
  const Case cases[] = {
      {OpticsMode::SW, 600, 0, 0, true, 600, 900, 3.125, 100},
      {OpticsMode::Pixel, 0, 3.125, 0, true, 600, 900, 3.125, 100},
      {OpticsMode::Lux, 0, 0, 100, true, 600, 900, 3.125, 100},
      {OpticsMode::Lux, 0, 0, 0.0005, true, 300, 450, 1.5625, 400},  // requested lux too small: width kept
      {OpticsMode::L, 600, 3.125, 100, false, 300, 450, 1.5625, 400},
      {OpticsMode{8}, 600, 3.125, 100, true, 300, 450, 1.5625, 400},
      {OpticsMode::SW, 0, 0, 0, true, 0, 0, 0, 0},  // k = 0: no lux
  };
  for (const Case& c : cases) {
    const HonourRequestResult r = HonourRequest(c.mode, 300, 450, 1.5625, 400, c.req_width, c.req_pixel,
                                                c.req_lux, 100);
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode));
    EXPECT_EQ(r.applies, c.applies);
    EXPECT_DOUBLE_EQ(r.width, c.width);
    EXPECT_DOUBLE_EQ(r.distance, c.distance);
    EXPECT_DOUBLE_EQ(r.pixel_size, c.pixel);
    EXPECT_DOUBLE_EQ(r.lux, c.lux);
  }
  const HonourRequestResult r = HonourRequest(OpticsMode::Pixel, 300, 450, 0.001, 400, 0, 5, 0, 100);
  EXPECT_DOUBLE_EQ(r.width, 300);  // pixel size at 0.001 cannot scale
  // The current width is below the epsilon, so no factor can be formed: the requested width is
  // still taken, the distance becomes 0 and the pixel size stays.
  const HonourRequestResult none = HonourRequest(OpticsMode::SW, 0.0005, 450, 1, 400, 600, 0, 0, 100);
  EXPECT_DOUBLE_EQ(none.width, 600);
  EXPECT_EQ(none.distance, 0);
  EXPECT_DOUBLE_EQ(none.pixel_size, 1);
}

// The preview keeps the ratio, pixel size per width and lux times area.
TEST(HonourRequest, KeepsRatioAndScalesOverRandomInputs) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> pos(0.01, 5000);
  for (int i = 0; i < 3000; ++i) {
    const OpticsMode mode{i % 4};
    const double width = pos(rng);
    const double distance = pos(rng);
    const double pixel = pos(rng) / 1000;
    const double lux = pos(rng);
    // The order in which function arguments are evaluated is unspecified, so the three requests
    // may swap draws between compilers. The checks below are relations that do not depend on which
    // draw goes where.
    const HonourRequestResult r =
        HonourRequest(mode, width, distance, pixel, lux, pos(rng), pos(rng) / 1000, pos(rng), 100);
    const double k = r.width / width;
    EXPECT_NEAR(r.distance / r.width, distance / width, 1e-12 * distance / width);
    EXPECT_NEAR(r.pixel_size / r.width, pixel / width, 1e-12 * pixel / width);
    // Tiny factors are left out of the lux check, for example a request of 4 on a width of 5000,
    // where k = 0.0008.
    if (k > 0.001) {
      EXPECT_NEAR(r.lux * k * k, lux, 1e-9 * lux);
    }
  }
}

TEST(WidthForIlluminance, FixedPointInMetres) {
  EXPECT_EQ(WidthForIlluminance(0, 5000, 0.5625, -1, -1, 1, 2, false, 1.5, 0), 0);
  EXPECT_EQ(WidthForIlluminance(300, 0, 0.5625, -1, -1, 1, 2, false, 1.5, 0), 0);
  EXPECT_EQ(WidthForIlluminance(300, 5000, 0, -1, -1, 1, 2, false, 1.5, 0), 0);
  // Without loss the width lights the image with exactly the requested lux.
  const double w = WidthForIlluminance(300, 5000, 0.5625, 10, 30, 1, 2, false, 1.5, 0);
  EXPECT_NEAR(ImageIlluminance(5000, w, 0.5625), 300, 1e-9);
  // With loss at a fixed ratio: 20 % at the middle of the range.
  const double lossy = WidthForIlluminance(300, 5000, 0.5625, 10, 30, 1, 2, true, 1.5, 0);
  // Ratio 1.5 lies halfway between 1 and 2, so the loss is halfway between 10 and 30. It does not
  // depend on the width, so the second pass repeats the first and 1e-9 can be demanded.
  EXPECT_NEAR(ImageIlluminance(5000 * 0.8, lossy, 0.5625), 300, 1e-9);
  // With a measured distance the ratio, and so the loss, follows the width.
  const double measured = WidthForIlluminance(300, 5000, 0.5625, 10, 30, 1, 2, true, 1.5, 6.0);
  const double loss = 10 + (6.0 / measured - 1) * 20;
  // The iteration stops once a step is below 1e-6 m, so the tolerance is wider here. Near the
  // solution of about 5.06 m, an error of that size shifts the lux by about 2 x 300 / 5.06 x 1e-6
  // = 1.2e-4.
  EXPECT_NEAR(ImageIlluminance(5000 * (1 - loss / 100), measured, 0.5625), 300, 1e-3);
  // Floored at the minimum size.
  EXPECT_DOUBLE_EQ(WidthForIlluminance(1e12, 1, 1, -1, -1, 1, 2, false, 1, 0), 1e-4);
}

}  // namespace
}  // namespace common_drave
