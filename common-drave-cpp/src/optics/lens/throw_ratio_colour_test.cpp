/*
 * Checks the colour ramp, the window middle and the gauge colour against values worked out by
 * hand. RatioAt undoes the logarithmic placement, so the ramp tests can ask for an exact position
 * instead of a ratio. The gauge tests take the spectral colour as given and check only what weight
 * and fade do to it.
 */
#include "optics/lens/throw_ratio_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace common_drave {
namespace {

void ExpectColourNear(const Colour& c, double r, double g, double b, double tol = 1e-12) {
  EXPECT_NEAR(c.r, r, tol);
  EXPECT_NEAR(c.g, g, tol);
  EXPECT_NEAR(c.b, b, tol);
}

// The ratio at ramp position t.
double RatioAt(double t) { return 0.3 * std::pow(50.0, t); }

TEST(ThrowRatioSpectralColor, EndsAndFloor) {
  ExpectColourNear(ThrowRatioSpectralColor(0.3), 0.26, 0.45, 0.95);
  ExpectColourNear(ThrowRatioSpectralColor(0.1), 0.26, 0.45, 0.95);
  ExpectColourNear(ThrowRatioSpectralColor(0.0), 0.26, 0.45, 0.95);
  // A negative ratio is floored at 1e-4 before the logarithm, so it still gets a position and is
  // clamped to the first row.
  ExpectColourNear(ThrowRatioSpectralColor(-4.0), 0.26, 0.45, 0.95);
  ExpectColourNear(ThrowRatioSpectralColor(15.0), 0.90, 0.30, 0.30);
  ExpectColourNear(ThrowRatioSpectralColor(1e6), 0.90, 0.30, 0.30);
}

TEST(ThrowRatioSpectralColor, MeetsEachTableRowAndBlendsBetween) {
  // The tolerance is wider here because the position passes through pow and then log, and may land
  // just to either side of the row.
  ExpectColourNear(ThrowRatioSpectralColor(RatioAt(0.28)), 0.22, 0.72, 0.85, 1e-9);
  ExpectColourNear(ThrowRatioSpectralColor(RatioAt(0.50)), 0.45, 0.80, 0.45, 1e-9);
  ExpectColourNear(ThrowRatioSpectralColor(RatioAt(0.72)), 0.95, 0.68, 0.28, 1e-9);
  // Halfway between the rows at 0.50 and 0.72.
  ExpectColourNear(ThrowRatioSpectralColor(RatioAt(0.61)), 0.70, 0.74, 0.365, 1e-9);
}

TEST(ThrowRatioSpectralColor, ContinuousAcrossSegmentsAndInsideTheTable) {
  // The steps of 1e-9 put the two samples in different segments, so a wrong row pair on one side
  // would show as a jump.
  for (const double t : {0.28, 0.5, 0.72}) {
    const Colour below = ThrowRatioSpectralColor(RatioAt(t - 1e-9));
    const Colour above = ThrowRatioSpectralColor(RatioAt(t + 1e-9));
    ExpectColourNear(below, above.r, above.g, above.b, 1e-6);
  }
  std::mt19937 rng(11);
  // Exponents from -3 to 3 give ratios from 0.001 to 1000, well past both clamped ends of the
  // ramp.
  std::uniform_real_distribution<double> exponent(-3.0, 3.0);
  for (int i = 0; i < 1000; ++i) {
    const Colour c = ThrowRatioSpectralColor(std::pow(10.0, exponent(rng)));
    // The bounds are the smallest and largest table value of each channel; a blend with f in [0,
    // 1] cannot leave them.
    EXPECT_GE(c.r, 0.22 - 1e-12);
    EXPECT_LE(c.r, 0.95 + 1e-12);
    EXPECT_GE(c.g, 0.30 - 1e-12);
    EXPECT_LE(c.g, 0.80 + 1e-12);
    EXPECT_GE(c.b, 0.28 - 1e-12);
    EXPECT_LE(c.b, 0.95 + 1e-12);
  }
}

TEST(LensWindowMidTr, GeometricMeanOrTheSideGiven) {
  struct Case {
    double min, max, expected;
  };
  for (const Case& c : {Case{1, 4, 2}, Case{1, 0, 1}, Case{0, 3, 3}, Case{0, 0, 0}, Case{2, -1, 2},
                        Case{-1, 5, 5}, Case{-2, -3, -3}}) {
    EXPECT_DOUBLE_EQ(LensWindowMidTr(c.min, c.max), c.expected) << c.min << " " << c.max;
  }
}

TEST(ThrowRatioGaugeColor, WeightsAndFade) {
  // Without fade every bar shows its weight times the spectral colour.
  const Colour c = ThrowRatioSpectralColor(2.0);
  ExpectColourNear(ThrowRatioGaugeColor(1.0, 4.0, true, false, 0.0), c.r, c.g, c.b);
  ExpectColourNear(ThrowRatioGaugeColor(1.0, 4.0, false, true, 0.0), 0.8 * c.r, 0.8 * c.g, 0.8 * c.b);
  ExpectColourNear(ThrowRatioGaugeColor(1.0, 4.0, false, false, -3.0), 0.45 * c.r, 0.45 * c.g, 0.45 * c.b);

  // An unmarked bar at full fade: A = 0.78, then a 35 % move towards white.
  ExpectColourNear(ThrowRatioGaugeColor(0.3, 0.3, false, false, 1.0), 0.48182, 0.57815, 0.83165);
  const Colour full = ThrowRatioGaugeColor(0.3, 0.3, false, false, 1.0);
  const Colour over = ThrowRatioGaugeColor(0.3, 0.3, false, false, 7.0);
  // Equality is exact because both fades become 1.0 before any arithmetic.
  EXPECT_EQ(full, over);

  // A selected bar keeps its colour and only moves towards white.
  ExpectColourNear(ThrowRatioGaugeColor(0.3, 0.3, true, true, 1.0), 0.74 * 0.35 + 0.26, 0.55 * 0.35 + 0.45,
                   0.05 * 0.35 + 0.95);
}

}  // namespace
}  // namespace common_drave
