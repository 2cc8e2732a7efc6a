/*
 * Checks the logarithmic, even and combined tick routines on worked ranges, on degenerate and
 * extreme ones, and on seeded random ranges. The combined scale relies on the other two, so its
 * tests look at how it joins their ticks with the two ends and chooses between them. Ticks are
 * products of rounded powers of ten and are mostly compared with a tolerance, whereas the ends of
 * the scale must come back exactly.
 */
#include "optics/lens/axis_ticks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace common_drave {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pointwise;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

TEST(LogAxisTicks, OneTwoThreeFiveSevenPerDecadeWithinTheMargin) {
  // The bounds widen to 0.7992 and 12.012, which still leaves out 0.7 below and 20 above.
  EXPECT_THAT(LogAxisTicks(0.8, 12), Pointwise(DoubleNear(1e-12), std::vector<double>{1, 2, 3, 5, 7, 10}));
  EXPECT_THAT(LogAxisTicks(1, 100), Pointwise(DoubleNear(1e-12), std::vector<double>{1, 2, 3, 5, 7, 10, 20, 30,
                                                                                      50, 70, 100}));
  // 0.999 a and 1.001 b let ends just beside a tick in.
  EXPECT_THAT(LogAxisTicks(2.001, 4.996), Pointwise(DoubleNear(1e-12), std::vector<double>{2, 3, 5}));
  EXPECT_THAT(LogAxisTicks(0.5, 5), Pointwise(DoubleNear(1e-12), std::vector<double>{0.5, 0.7, 1, 2, 3, 5}));
}

TEST(AxisTicks, DegenerateAndNonFiniteRangesGiveNothing) {
  struct Range {
    double a, b;
  };
  // Equal, reversed, zero, negative, infinite and NaN ends: each range fails at least one of the
  // conditions finite, a > 0 and a < b.
  for (const Range& r : {Range{2, 2}, Range{3, 1}, Range{0, 1}, Range{-1, 1}, Range{1, kInf}, Range{-kInf, 1},
                         Range{kNaN, 2}, Range{1, kNaN}, Range{kInf, kInf}, Range{kNaN, kNaN}}) {
    SCOPED_TRACE(testing::Message() << r.a << " " << r.b);
    EXPECT_THAT(LogAxisTicks(r.a, r.b), IsEmpty());
    const AxisTicks even = EvenAxisTicks(r.a, r.b);
    EXPECT_THAT(even.ticks, IsEmpty());
    EXPECT_EQ(even.step, 0.0);
    EXPECT_EQ(even.decimals, 0);
  }
  // Only non-finite ends empty the combined scale; finite degenerate ranges still return their two
  // ends and are tested separately.
  for (const Range& r : {Range{1, kInf}, Range{kNaN, 2}, Range{1, kNaN}, Range{-kInf, 3}}) {
    const AxisTicks scale = GraduateThrowRatioScale(r.a, r.b);
    EXPECT_THAT(scale.ticks, IsEmpty());
    EXPECT_EQ(scale.step, 0.0);
    EXPECT_EQ(scale.decimals, 0);
  }
}

TEST(EvenAxisTicks, StepOfAboutAnEighthInsideTheMargins) {
  // An eighth of the range is 0.125, or 1.25 x 0.1, which rounds up to a step of 0.2. The
  // multiples 1 and 2 coincide with the ends and are dropped.
  const AxisTicks t = EvenAxisTicks(1, 2);
  EXPECT_THAT(t.ticks, Pointwise(DoubleNear(1e-12), std::vector<double>{1.2, 1.4, 1.6, 1.8}));
  EXPECT_DOUBLE_EQ(t.step, 0.2);
  EXPECT_EQ(t.decimals, 1);

  struct Case {
    double a, b, step;
    int32_t decimals;
  };
  // The steps 1, 5 and 100 need no decimals but report the minimum of 1; 0.02 needs 2 and 0.0005
  // needs 4.
  for (const Case& c : {Case{1, 9, 1, 1}, Case{0.5, 0.6, 0.02, 2}, Case{10, 50, 5, 1}, Case{2, 2.0036, 0.0005, 4},
                        Case{100, 900, 100, 1}}) {
    const AxisTicks e = EvenAxisTicks(c.a, c.b);
    EXPECT_NEAR(e.step, c.step, c.step * 1e-12) << c.a << " " << c.b;
    EXPECT_EQ(e.decimals, c.decimals) << c.a << " " << c.b;
  }
}

TEST(AxisTicks, HugeAndTinyRangesStayBounded) {
  const std::vector<double> wide = LogAxisTicks(1e-300, 1e300);
  // Five ticks in each of the 600 decades from 1e-300 up to 1e300, plus 1e300 itself.
  EXPECT_EQ(wide.size(), 5u * 600 + 1);
  for (const double v : wide) EXPECT_TRUE(std::isfinite(v));
  // Here the widened upper bound overflows to infinity, so the finite check on each tick is what
  // keeps infinities out.
  const std::vector<double> top = LogAxisTicks(1e300, kMax);
  ASSERT_FALSE(top.empty());
  for (const double v : top) EXPECT_TRUE(std::isfinite(v));

  // These ranges strain the arithmetic: huge spans, neighbouring doubles where adding a step may
  // not change the value, and subnormal ends whose eighth underflows to zero and so yields no
  // step.
  for (const auto& [a, b] : std::vector<std::pair<double, double>>{
           {1.0, kMax}, {1e-300, 1e300}, {1e17, 1e17 + 64}, {1e300, 1.0000000001e300},
           {4.9e-324, 1e-323}, {1.0, std::nextafter(1.0, 2.0)}}) {
    SCOPED_TRACE(testing::Message() << a << " " << b);
    const AxisTicks e = EvenAxisTicks(a, b);
    EXPECT_LE(e.ticks.size(), 16u);
    for (std::size_t i = 0; i < e.ticks.size(); ++i) {
      EXPECT_TRUE(std::isfinite(e.ticks[i]));
      EXPECT_GT(e.ticks[i], a);
      EXPECT_LT(e.ticks[i], b);
      // Strict growth shows that multiples rounding to the same double are not repeated.
      if (i > 0) {
        EXPECT_GT(e.ticks[i], e.ticks[i - 1]);
      }
    }
    const AxisTicks g = GraduateThrowRatioScale(a, b);
    ASSERT_GE(g.ticks.size(), 2u);
    EXPECT_EQ(g.ticks.front(), a);
    EXPECT_EQ(g.ticks.back(), b);
  }
}

// Over random ranges: even ticks are consecutive multiples of a 1-2-5 step of
// at least an eighth of the range; log ticks are 1-2-3-5-7 decades values
// inside the widened range and none is missing.
TEST(AxisTicks, InvariantsOverRandomRanges) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> exponent(-4.0, 4.0);
  std::uniform_real_distribution<double> factor(1.0001, 40.0);
  for (int i = 0; i < 2000; ++i) {
    const double a = std::pow(10.0, exponent(rng));
    const double b = a * factor(rng);
    const AxisTicks e = EvenAxisTicks(a, b);
    ASSERT_GT(e.step, 0.0);
    EXPECT_GE(e.step, (b - a) * 0.125 * (1 - 1e-12));
    // The small addition keeps a step that is a power of ten in its own decade when its logarithm
    // comes out just under a whole number; otherwise the mantissa would read as 10.
    const double mantissa = e.step / std::pow(10.0, std::floor(std::log10(e.step) + 1e-9));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
        << e.step;
    // A step of at least an eighth of the range leaves room for no more than eight multiples
    // inside it.
    EXPECT_LE(e.ticks.size(), 8u);
    for (std::size_t k = 0; k < e.ticks.size(); ++k) {
      EXPECT_GT(e.ticks[k], a + 0.05 * e.step * (1 - 1e-9));
      EXPECT_LT(e.ticks[k], b - 0.05 * e.step * (1 - 1e-9));
      const double multiple = e.ticks[k] / e.step;
      EXPECT_NEAR(multiple, std::round(multiple), 1e-6);
      if (k > 0) {
        EXPECT_NEAR(e.ticks[k] - e.ticks[k - 1], e.step, e.step * 1e-9);
      }
    }
    EXPECT_GE(e.decimals, 1);
    // One unit of the last decimal must not exceed the step, or neighbouring labels could read the
    // same.
    EXPECT_LE(std::pow(10.0, -e.decimals), e.step * (1 + 1e-9));

    const std::vector<double> log_ticks = LogAxisTicks(a, b);
    std::size_t expected = 0;
    // The lower end is at least 1e-4 and the upper end stays below 4e5, so these decades cover the
    // range with room to spare.
    for (int k = -6; k <= 7; ++k) {
      for (const double m : {1.0, 2.0, 3.0, 5.0, 7.0}) {
        const double v = m * std::pow(10.0, k);
        if (v >= 0.999 * a && v <= 1.001 * b) ++expected;
      }
    }
    EXPECT_EQ(log_ticks.size(), expected) << a << " " << b;
    for (std::size_t k = 1; k < log_ticks.size(); ++k) EXPECT_GT(log_ticks[k], log_ticks[k - 1]);
  }
}

TEST(GraduateThrowRatioScale, EvenUpToThreeToOneElseLogarithmic) {
  const AxisTicks even = GraduateThrowRatioScale(1, 2);
  EXPECT_THAT(even.ticks, Pointwise(DoubleNear(1e-12), std::vector<double>{1, 1.2, 1.4, 1.6, 1.8, 2}));
  EXPECT_DOUBLE_EQ(even.step, 0.2);
  EXPECT_EQ(even.decimals, 1);

  const AxisTicks log = GraduateThrowRatioScale(0.5, 5);
  // 0.5 and 5 appear twice, once as an end and once as a logarithmic tick; the scale sorts but
  // does not remove duplicates.
  EXPECT_THAT(log.ticks, Pointwise(DoubleNear(1e-12), std::vector<double>{0.5, 0.5, 0.7, 1, 2, 3, 5, 5}));
  EXPECT_EQ(log.step, 0.0);
  EXPECT_EQ(log.decimals, 0);

  // Exactly three to one still graduates evenly: raw 0.25, step 0.5.
  const AxisTicks three = GraduateThrowRatioScale(1, 3);
  EXPECT_THAT(three.ticks, Pointwise(DoubleNear(1e-12), std::vector<double>{1, 1.5, 2, 2.5, 3}));
  EXPECT_DOUBLE_EQ(three.step, 0.5);

  // A degenerate range keeps both ends and nothing between.
  EXPECT_THAT(GraduateThrowRatioScale(2, 2).ticks, ElementsAre(2.0, 2.0));
  // 1 is not above 3 x 3, so the even branch runs, finds no valid range and leaves the step at 0;
  // sorting then puts the smaller end first.
  const AxisTicks reversed = GraduateThrowRatioScale(3, 1);
  EXPECT_THAT(reversed.ticks, ElementsAre(1.0, 3.0));
  EXPECT_EQ(reversed.step, 0.0);
  EXPECT_EQ(reversed.decimals, 0);
  // With a minimum of 0 the logarithmic branch is taken, and it yields no ticks because the lower
  // end must be positive.
  EXPECT_THAT(GraduateThrowRatioScale(0, 1).ticks, ElementsAre(0.0, 1.0));
}

}  // namespace
}  // namespace common_drave
