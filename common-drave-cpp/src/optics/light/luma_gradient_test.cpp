/*
 * Checks the default gradient, the sampling of stops and the choice of lux range against values
 * worked out by hand, then samples the gradient at random positions. The sampling tests feed the
 * default stops or small hand-made lists to the sampler and compare channels within a small
 * tolerance. Each test builds its own input, so they can run in any order.
 */
#include "optics/light/luma_gradient.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace common_drave {
namespace {

// The tolerance absorbs rounding from the division by 255 and from the blend; exact equality would
// be too strict for computed channels.
void ExpectColourNear(const Colour& c, double r, double g, double b, double tol = 1e-12) {
  EXPECT_NEAR(c.r, r, tol);
  EXPECT_NEAR(c.g, g, tol);
  EXPECT_NEAR(c.b, b, tol);
}

TEST(MakeDefaultLumaGradient, FiveStopsInOrder) {
  const std::vector<LumaGradientStop> stops = MakeDefaultLumaGradient();
  // Must be an ASSERT: the loop below indexes expected by the size of stops, so a longer list
  // would read past its five rows.
  ASSERT_EQ(stops.size(), 5u);
  // Each row is a position followed by the red, green and blue channels on a 0 to 255 scale, which
  // is why the loop multiplies the stored channels by 255.
  const double expected[5][4] = {{0.00, 74, 29, 11},
                                 {0.25, 224, 32, 58},
                                 {0.50, 255, 90, 31},
                                 {0.75, 255, 176, 32},
                                 {1.00, 255, 243, 221}};
  for (std::size_t i = 0; i < stops.size(); ++i) {
    EXPECT_DOUBLE_EQ(stops[i].position, expected[i][0]);
    EXPECT_NEAR(stops[i].r * 255, expected[i][1], 1e-9);
    EXPECT_NEAR(stops[i].g * 255, expected[i][2], 1e-9);
    EXPECT_NEAR(stops[i].b * 255, expected[i][3], 1e-9);
  }
}

TEST(SampleGradientStops, SmoothstepBetweenStopsAndClampedOutside) {
  const std::vector<LumaGradientStop> stops = MakeDefaultLumaGradient();
  const auto byte = [](double v) { return v / 255.0; };
  // 0.125 is halfway between the first two stops; smoothstep keeps s = 0.5.
  ExpectColourNear(SampleGradientStops(stops, 0.125), byte(149), byte(30.5), byte(34.5));
  // A quarter of the way: s = 0.25^2 x 2.5 = 0.15625.
  ExpectColourNear(SampleGradientStops(stops, 0.5625), byte(255), byte(90 + 86 * 0.15625), byte(31 + 0.15625));
  // Landing exactly on an inner stop gives s = 1 in the segment that ends there, so the stop's own
  // colour comes back unblended.
  ExpectColourNear(SampleGradientStops(stops, 0.75), byte(255), byte(176), byte(32));
  ExpectColourNear(SampleGradientStops(stops, -2.0), byte(74), byte(29), byte(11));
  ExpectColourNear(SampleGradientStops(stops, 3.0), byte(255), byte(243), byte(221));
  // NaN takes the colour of the last stop, the same as any x above 1.
  ExpectColourNear(SampleGradientStops(stops, std::numeric_limits<double>::quiet_NaN()), byte(255), byte(243),
                   byte(221));
}

TEST(SampleGradientStops, EdgeListsOfStops) {
  ExpectColourNear(SampleGradientStops({}, 0.3), 0.5, 0.5, 0.5);

  const std::vector<LumaGradientStop> one = {{0.4, 0.1, 0.2, 0.3}};
  // With a single stop at 0.4, 0.0 returns through the front check and 1.0 through the back check,
  // so no pair of neighbours is needed.
  ExpectColourNear(SampleGradientStops(one, 0.0), 0.1, 0.2, 0.3);
  ExpectColourNear(SampleGradientStops(one, 1.0), 0.1, 0.2, 0.3);

  // Stops inside [0, 1]: the ends hold their colours out to 0 and 1.
  const std::vector<LumaGradientStop> inner = {{0.2, 0, 0, 0}, {0.6, 1, 1, 1}};
  ExpectColourNear(SampleGradientStops(inner, 0.1), 0, 0, 0);
  ExpectColourNear(SampleGradientStops(inner, 0.4), 0.5, 0.5, 0.5);
  ExpectColourNear(SampleGradientStops(inner, 0.9), 1, 1, 1);

  // Two stops at one position: the earlier one's colour.
  const std::vector<LumaGradientStop> step = {{0.0, 0, 0, 0}, {0.5, 1, 0, 0}, {0.5, 0, 1, 0}, {1.0, 0, 0, 1}};
  ExpectColourNear(SampleGradientStops(step, 0.5), 1, 0, 0);
  // Halfway between the second stop at 0.5 and the one at 1.0, so the blend starts from the later
  // of the twin stops: green and blue at 0.5 each, no red.
  ExpectColourNear(SampleGradientStops(step, 0.75), 0, 0.5, 0.5);
}

// Between two neighbouring stops every channel stays between their values.
TEST(SampleGradientStops, StaysBetweenNeighbours) {
  const std::vector<LumaGradientStop> stops = MakeDefaultLumaGradient();
  // A fixed seed repeats the same sequence of engine values on each run, so a failure can be
  // reproduced.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> x(0.0, 1.0);
  for (int i = 0; i < 1000; ++i) {
    const double at = x(rng);
    // Repeats the sampler's search for the upper neighbour. It ends within the list because the
    // last stop is at 1.0 and no drawn position is above that.
    std::size_t hi = 1;
    while (stops[hi].position < at) ++hi;
    const LumaGradientStop& p = stops[hi - 1];
    const LumaGradientStop& q = stops[hi];
    const Colour c = SampleGradientStops(stops, at);
    // The smaller and larger of the two values are taken per channel because a channel may fall
    // between stops, as blue does from 58 to 31.
    EXPECT_GE(c.r, std::min(p.r, q.r) - 1e-12);
    EXPECT_LE(c.r, std::max(p.r, q.r) + 1e-12);
    EXPECT_GE(c.g, std::min(p.g, q.g) - 1e-12);
    EXPECT_LE(c.g, std::max(p.g, q.g) + 1e-12);
    EXPECT_GE(c.b, std::min(p.b, q.b) - 1e-12);
    EXPECT_LE(c.b, std::max(p.b, q.b) + 1e-12);
  }
}

TEST(ResolveLumaRange, PeakOnlyWithAutoRangeAndNeverEmpty) {
  struct Case {
    double peak, min_lux, max_lux;
    bool auto_range;
    double low, high;
  };
  // The rows cover equal bounds, a peak used, a peak ignored without auto range, a zero and a
  // negative peak falling back to max_lux, a peak below the minimum, and reversed bounds.
  for (const Case& c : {Case{0, 50, 50, false, 50, 51}, Case{800, 10, 500, true, 10, 800},
                        Case{800, 10, 500, false, 10, 500}, Case{0, 10, 500, true, 10, 500},
                        Case{-5, 10, 500, true, 10, 500}, Case{5, 10, 500, true, 10, 11},
                        Case{0, 300, 100, false, 300, 301}}) {
    const LumaRange r = ResolveLumaRange(c.peak, c.min_lux, c.max_lux, c.auto_range);
    EXPECT_DOUBLE_EQ(r.low, c.low);
    EXPECT_DOUBLE_EQ(r.high, c.high);
  }
}

}  // namespace
}  // namespace common_drave
