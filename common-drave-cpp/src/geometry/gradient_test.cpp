/*
 * Tests the stop evaluation, the pivot mapping, the even sampling and the ramp picture. Tables
 * with hand-computed results cover the modes and edge values, while seeded random lists check that
 * input order has no effect and that the pivot mapping never falls. Exact comparison is used where
 * both sides run the same arithmetic, and a small tolerance where rounding may differ.
 */
#include "geometry/gradient.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace common_drave {
namespace {

TEST(EvaluateGradient, EmptyAndSingleStop) {
  EXPECT_EQ(EvaluateGradient({}, 0.3), 0.0);
  // Mode 9 has no enumerator and must behave like hold. With one stop the mode makes no
  // difference, because both ends of the segment are that stop.
  for (int32_t mode : {0, 1, 2, 3, 9}) {
    const std::vector<GradientStop> one = {{0.4, 0.7, 0.5, mode}};
    for (double x : {-10.0, 0.0, 0.4, 0.9, 10.0}) EXPECT_EQ(EvaluateGradient(one, x), 0.7) << mode;
  }
}

TEST(EvaluateGradient, DefaultFadeProfile) {
  const std::vector<GradientStop> fade = MakeDefaultFadeProfile();
  EXPECT_DOUBLE_EQ(EvaluateGradient(fade, 0.0), 0.27);
  // Positions outside the stops take the nearest end value; nothing is extrapolated.
  EXPECT_DOUBLE_EQ(EvaluateGradient(fade, -1.0), 0.27);
  EXPECT_DOUBLE_EQ(EvaluateGradient(fade, 0.66), 0.0);
  EXPECT_DOUBLE_EQ(EvaluateGradient(fade, 5.0), 0.0);
  // At the pivot the mapped fraction is one half.
  EXPECT_NEAR(EvaluateGradient(fade, 0.2476 * 0.66), 0.135, 1e-12);
  // Half-way to the pivot maps to a quarter; half-way after it to three quarters.
  EXPECT_NEAR(EvaluateGradient(fade, 0.5 * 0.2476 * 0.66), 0.27 * 0.75, 1e-12);
  EXPECT_NEAR(EvaluateGradient(fade, (0.2476 + 0.5 * (1 - 0.2476)) * 0.66), 0.27 * 0.25, 1e-12);
  EXPECT_EQ(MakeTwoStopProfile(0.8, 0.5, 0.3)[0].value, 0.8);
  EXPECT_EQ(MakeTwoStopProfile(0.8, 0.5, 0.3)[0].pivot, 0.3);
  EXPECT_EQ(MakeTwoStopProfile(0.8, 0.5, 0.3)[1].position, 0.5);
}

TEST(EvaluateGradient, ModesBetweenTwoStops) {
  struct Case {
    int32_t mode;
    double pivot, x, want;
  };
  const Case cases[] = {
      {kGradientHold, 0.5, 0.75, 0.0},        {7, 0.5, 0.75, 0.0},
      {kGradientLinear, 0.5, 0.25, 0.25},     {kGradientLinear, 0.25, 0.25, 0.5},
      {kGradientLinear, 0.0, 0.0, 0.5},       {kGradientLinear, 1.0, 1.0, 1.0},
      {kGradientSmoothstep, 0.5, 0.5, 0.5},   {kGradientSmoothstep, 0.5, 0.25, 0.15625},
      {kGradientHoldLinear, 0.5, 0.25, 0.0},  {kGradientHoldLinear, 0.5, 0.5, 0.0},
      {kGradientHoldLinear, 0.5, 0.75, 0.5},  {kGradientHoldLinear, 0.5, 0.999, 0.998},
      {kGradientHoldLinear, 1.0, 0.999, 0.0},
  };
  for (const Case& c : cases) {
    // The values run from 0 to 1 over positions 0 to 1, so the result is the mapped fraction
    // itself. For hold-linear with pivot 0.5, x = 0.999 gives 0.499 / 0.5 = 0.998. At x = 1 the
    // second stop is already the left end and its value is returned.
    const std::vector<GradientStop> stops = {{0.0, 0.0, c.pivot, c.mode}, {1.0, 1.0, 0.5, 0}};
    EXPECT_NEAR(EvaluateGradient(stops, c.x), c.want, 1e-12) << "mode " << c.mode << " x " << c.x;
  }
}

TEST(EvaluateGradient, OrderOfTheListDoesNotMatterButTiesKeepIt) {
  const std::vector<GradientStop> ordered = {{0.2, 1.0, 0.5, 1}, {0.8, 3.0, 0.5, 1}};
  const std::vector<GradientStop> reversed = {ordered[1], ordered[0]};
  for (double x : {0.0, 0.3, 0.5, 0.79, 1.0}) {
    EXPECT_EQ(EvaluateGradient(ordered, x), EvaluateGradient(reversed, x)) << x;
  }
  // Equal positions: before them the earlier listed stop, at and after them the later.
  const std::vector<GradientStop> tie = {{0.5, 1.0, 0.5, 1}, {0.5, 2.0, 0.5, 1}};
  EXPECT_EQ(EvaluateGradient(tie, 0.0), 1.0);
  EXPECT_EQ(EvaluateGradient(tie, 0.5), 2.0);
  const std::vector<GradientStop> tie_reversed = {tie[1], tie[0]};
  EXPECT_EQ(EvaluateGradient(tie_reversed, 0.5), 1.0);
}

TEST(EvaluateGradient, ShuffledListsEvaluateAlikeShortAndLong) {
  // The fixed seed repeats the same generator sequence on every run.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // 32 and 33 lie on either side of the switch from the stack array with insertion sort to the
  // vector with stable sort.
  for (std::size_t count : {2u, 5u, 32u, 33u, 60u}) {
    std::vector<GradientStop> stops;
    for (std::size_t i = 0; i < count; ++i) {
      // Positions are all different, since ties would make the result depend on list order. The
      // modes run from 0 to 4, so one without an enumerator is included.
      stops.push_back({static_cast<double>(i) / count, unit(rng), unit(rng), static_cast<int32_t>(rng() % 5)});
    }
    std::vector<GradientStop> shuffled = stops;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (int k = 0; k < 200; ++k) {
      // x runs from -0.1 to 1.1 to reach both sides outside the stops.
      const double x = unit(rng) * 1.2 - 0.1;
      ASSERT_EQ(EvaluateGradient(stops, x), EvaluateGradient(shuffled, x)) << count << " " << x;
    }
  }
}

TEST(PivotMap, MapsBothHalvesMonotonically) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 500; ++round) {
    const double p = unit(rng);
    const double a = unit(rng), b = unit(rng);
    EXPECT_LE(PivotMap(std::min(a, b), p), PivotMap(std::max(a, b), p) + 1e-15);
    // With pivot 0 the first half is empty, so t = 0 already counts as the start of the second
    // half and maps to 0.5.
    EXPECT_NEAR(PivotMap(0.0, p), p == 0.0 ? 0.5 : 0.0, 1e-15);
    EXPECT_NEAR(PivotMap(1.0, p), 1.0, 1e-15);
    EXPECT_NEAR(PivotMap(p, p), 0.5, 1e-15);
  }
}

TEST(SampleGradientEvenly, CountsAndClamping) {
  const std::vector<GradientStop> stops = {{0.0, -1.0, 0.5, 1}, {1.0, 2.0, 0.5, 1}};
  EXPECT_TRUE(SampleGradientEvenly(stops, 1).empty());
  EXPECT_TRUE(SampleGradientEvenly(stops, -3).empty());
  // The raw values at 0, 0.5 and 1 are -1, 0.5 and 2; clamping changes only the two ends.
  EXPECT_EQ(SampleGradientEvenly(stops, 3), (std::vector<double>{0.0, 0.5, 1.0}));
  EXPECT_EQ(EvaluateGradientClamped(stops, 0.0), 0.0);
}

TEST(PercentRounded, Table) {
  const std::pair<double, int32_t> cases[] = {{0.125, 13}, {-1.0, 0}, {2.0, 100}, {0.0, 0},
                                              {0.994, 99}, {0.995, 100}, {NAN, 0}, {INFINITY, 100}};
  // 0.125 gives 12.5 + 0.5 = 13, and 0.994 gives 99.9, which truncates to 99.
  for (auto [x, want] : cases) EXPECT_EQ(PercentRounded(x), want) << x;
}

TEST(MakeFadeRampImage, WhiteRowsWithScaledAlpha) {
  EXPECT_EQ(MakeFadeRampImage({}, 1.0).width, 0);
  const std::vector<double> values = {0.0, 0.5, 1.0, 2.0, -1.0};
  const RgbaImage ramp = MakeFadeRampImage(values, 0.5);
  ASSERT_EQ(ramp.width, 4);
  ASSERT_EQ(ramp.height, 5);
  ASSERT_EQ(ramp.channels, 4);
  // Value 0.5 at opacity 0.5 gives 63.75 + 0.5, truncated to 64. Value 2 clamps to 1 and gives 128
  // as well, and -1 clamps to 0.
  const uint8_t want[] = {0, 64, 128, 128, 0};
  for (int row = 0; row < 5; ++row) {
    for (int i = 0; i < 4; ++i) {
      const uint8_t* p = ramp.pixels.data() + (row * 4 + i) * 4;
      // The AND of the three bytes is 255 only when each of them is 255.
      EXPECT_EQ(p[0] & p[1] & p[2], 255);
      EXPECT_EQ(p[3], want[row]) << row;
    }
  }
  // Opacity 0.126 is first rounded to 13 percent. A row takes 16 bytes, so this reads the alpha of
  // the first pixel in row 1.
  EXPECT_EQ(MakeFadeRampImage(values, 0.126).pixels[1 * 16 + 3], static_cast<uint8_t>(0.13 * 0.5 * 255 + 0.5));
}

}  // namespace
}  // namespace common_drave
