/*
 * Checks the vector operations in two ways: tables of hand-computed cases, including the exact
 * exception texts, and seeded random loops for properties that must hold whatever the input. The
 * fixed seeds make the engine repeat its sequence from run to run. Many comparisons use the
 * vector's own tolerant equality, so they accept component differences below 1e-9; the test of
 * that tolerance guards the meaning of the others.
 */
#include "mathematics/vector3d.h"

#include "mathematics/test_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

namespace common_drave {
namespace {

// One call and the text it must throw; a null message means the call must not throw at all.
struct ThrowCase {
  const char* name;
  std::function<void()> call;
  const char* message;
};

TEST(Vector3DTest, FailuresThrowInvalidArgumentWithFixedTexts) {
  const Vector3D zero{};
  const Vector3D a{1, 2, 3};
  // Negative zero compares equal to 0.0, so the second division has to throw like the first.
  const ThrowCase cases[] = {
      {"zero / 0", [&] { (void)(zero / 0.0); }, "Vector3D: division by zero"},
      {"a / -0", [&] { (void)(a / -0.0); }, "Vector3D: division by zero"},
      {"normalize zero", [&] { (void)zero.Normalized(); }, "Vector3D: cannot normalize zero vector"},
      {"angle from zero", [&] { (void)zero.AngleTo(a); }, "Vector3D: cannot compute angle with zero vector"},
      {"angle to zero", [&] { (void)a.AngleTo(zero); }, "Vector3D: cannot compute angle with zero vector"},
      {"degrees to zero", [&] { (void)a.AngleToDegrees(zero); },
       "Vector3D: cannot compute angle with zero vector"},
      {"project onto zero", [&] { (void)a.ProjectOnto(zero); }, "Vector3D: cannot project onto zero vector"},
      {"lerp above 1", [&] { (void)a.Lerp(zero, 1.0000001); }, "Vector3D::Lerp: t must be in [0, 1]"},
      {"lerp below 0", [&] { (void)a.Lerp(zero, -1e-300); }, "Vector3D::Lerp: t must be in [0, 1]"},
      {"lerp nan", [&] { (void)a.Lerp(zero, std::nan("")); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.message == nullptr) {
      EXPECT_NO_THROW(c.call());  // NaN is neither below 0 nor above 1
      continue;
    }
    try {
      c.call();
      // Reached only when the call returned normally. An exception of another type is not caught
      // here and fails the test through the framework.
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(Vector3DTest, ChecksAreExactComparisonsWithZero) {
  const Vector3D a{1, 2, 3};
  EXPECT_NO_THROW((void)(a / 1e-300));
  // The square of 1e-150 is 1e-300, still above zero, so the length survives. The 1e-160 case
  // below squares to about 1e-320, a subnormal but non-zero divisor.
  const Vector3D tiny{1e-150, 0, 0};
  EXPECT_EQ(tiny.Normalized(), (Vector3D{1, 0, 0}));
  EXPECT_NO_THROW((void)a.ProjectOnto({1e-160, 0, 0}));
  EXPECT_EQ(a.Lerp({5, 6, 7}, 0.0), a);
  EXPECT_EQ(a.Lerp({5, 6, 7}, 1.0), (Vector3D{5, 6, 7}));
  EXPECT_EQ(a.Lerp({5, 6, 7}, 0.25), (Vector3D{2, 3, 4}));
}

TEST(Vector3DTest, EqualityToleranceIsStrict) {
  // Differences lie clearly on either side of 1e-9, as 1 + 1e-9 itself cannot be represented
  // exactly. The NaN row must be unequal because every comparison with NaN is false.
  struct Case {
    Vector3D b;
    bool equal;
  } cases[] = {
      {{1 + 1e-10, 0, 0}, true},  {{1 + 2e-9, 0, 0}, false}, {{1, -5e-10, 0}, true},
      {{1, 0, 1.5e-9}, false},    {{1, 0, std::nan("")}, false},
  };
  const Vector3D a{1, 0, 0};
  for (const auto& c : cases) {
    EXPECT_EQ(a == c.b, c.equal) << c.b.ToString();
    EXPECT_EQ(a != c.b, !c.equal);
  }
}

TEST(Vector3DTest, Angles) {
  EXPECT_DOUBLE_EQ((Vector3D{1, 0, 0}).AngleTo({-1, 0, 0}), std::numbers::pi);
  EXPECT_DOUBLE_EQ((Vector3D{1, 0, 0}).AngleTo({0, 3, 0}), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ((Vector3D{1, 0, 0}).AngleToDegrees({-1, 0, 0}), 180.0);
  EXPECT_NEAR((Vector3D{1, 1, 0}).AngleToDegrees({0, 1, 0}), 45.0, 1e-12);
}

TEST(Vector3DTest, ParallelVectorsNeverGiveNaN) {
  // Rounding pushes the cosine of parallel vectors past 1 for some inputs; the clamp
  // must turn those into an angle of 0.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-100.0, 100.0);
  // Counts how often the clamp was really needed; without the final check on it, the loop could
  // pass without ever reaching that case.
  int above_one = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vector3D a{u(rng), u(rng), u(rng)};
    // The factor lies between 100 and 300, so b keeps the direction of a and the true angle is 0.
    const Vector3D b = a * std::abs(u(rng) + 200.0);
    if (a.Dot(b) / (a.Length() * b.Length()) > 1.0) {
      ++above_one;
      EXPECT_EQ(a.AngleTo(b), 0.0) << a.ToString();
    }
    const double angle = a.AngleTo(b);
    ASSERT_FALSE(std::isnan(angle));
    // The arc cosine is steep near 1: a cosine low by 2.2e-16 already gives an angle of about
    // 2.1e-8, so a much tighter bound would fail on rounding alone.
    ASSERT_LT(angle, 1e-7);
    // The opposite vector puts the cosine near -1 and exercises the lower limit of the clamp.
    ASSERT_FALSE(std::isnan(a.AngleTo(-b)));
  }
  EXPECT_GT(above_one, 0);
}

TEST(Vector3DTest, ArithmeticAndProjection) {
  const Vector3D a{1, 2, 3};
  const Vector3D b{4, -5, 6};
  EXPECT_EQ(a + b, (Vector3D{5, -3, 9}));
  EXPECT_EQ(a - b, (Vector3D{-3, 7, -3}));
  EXPECT_EQ(2.0 * a, (Vector3D{2, 4, 6}));
  EXPECT_EQ(a / 2.0, (Vector3D{0.5, 1, 1.5}));
  EXPECT_DOUBLE_EQ(a.Dot(b), 12.0);
  EXPECT_EQ((Vector3D{1, 0, 0}).Cross({0, 1, 0}), (Vector3D{0, 0, 1}));  // right-handed
  // The dot product is 6 and b . b is 4, so b is scaled by 1.5 and z becomes 3.
  EXPECT_EQ(a.ProjectOnto({0, 0, 2}), (Vector3D{0, 0, 3}));
  EXPECT_DOUBLE_EQ((Vector3D{3, 4, 12}).Length(), 13.0);
}

TEST(Vector3DTest, RandomInvariants) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1e3, 1e3);
  for (int i = 0; i < 10000; ++i) {
    const Vector3D a{u(rng), u(rng), u(rng)};
    const Vector3D b{u(rng), u(rng), u(rng)};
    ASSERT_NEAR(a.Normalized().Length(), 1.0, 1e-15);
    const Vector3D c = a.Cross(b);
    // The rounding error of this product grows with |a| squared times |b|, so the tolerance is
    // scaled the same way.
    ASSERT_NEAR(c.Dot(a), 0.0, 1e-9 * a.Length() * b.Length() * a.Length());
    // The projection leaves a remainder orthogonal to b.
    const Vector3D rest = a - a.ProjectOnto(b);
    // Dividing by the lengths makes the error relative; the added 1 keeps a very short a from
    // inflating it.
    ASSERT_NEAR(rest.Dot(b) / (b.Length() * (a.Length() + 1.0)), 0.0, 1e-12);
    const double angle = a.AngleTo(b);
    ASSERT_GE(angle, 0.0);
    ASSERT_LE(angle, std::numbers::pi);
    ASSERT_NEAR(a.AngleTo(b), b.AngleTo(a), 1e-15);
  }
}

// The default stream format turns to exponents below 1e-4 and from 1e6 upwards, which is why
// 1234567 prints as 1.23457e+06.
TEST(Vector3DTest, ToStringUsesSixSignificantDigits) {
  const struct {
    Vector3D v;
    const char* text;
  } cases[] = {
      {{1, 2, 3}, "Vector3D(1, 2, 3)"},
      {{0.1234567, -1e-7, 1e10}, "Vector3D(0.123457, -1e-07, 1e+10)"},
      {{-0.5, 1234567, 0}, "Vector3D(-0.5, 1.23457e+06, 0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToString(), c.text);
}

}  // namespace
}  // namespace common_drave
