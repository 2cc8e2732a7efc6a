/*
 * Checks the colour functions against tabulated values, an inverse function and blends worked out
 * by hand. Random inputs come from a fixed seed, so a failure repeats. Exact comparison serves
 * results that involve no rounding or are computed the same way on both sides; the others get a
 * tolerance.
 */
#include "geometry/colour.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "optics/display_colours.h"

namespace common_drave {
namespace {

// The sRGB encoding, the inverse of SRGBToLinearExact on [0, 1].
double LinearToSrgbReference(double x) { return LinearToSrgbClamped(x); }

TEST(SRGBToLinearExact, Table) {
  // The rows cover inputs beyond both ends, the linear segment up to 0.04045 and the power segment
  // above it.
  const std::pair<double, double> cases[] = {
      {-1.0, 0.0},         {0.0, 0.0},
      {0.02, 0.02 / 12.92}, {0.04045, 0.04045 / 12.92},
      {0.5, 0.21404114048223255}, {0.7353569830524495, 0.5},
      {1.0, 1.0},          {1.5, 1.0},
  };
  for (auto [x, want] : cases) EXPECT_NEAR(SRGBToLinearExact(x), want, 1e-12) << x;
  // The threshold itself belongs to the linear branch, so it must give the same double as the
  // plain division.
  EXPECT_EQ(SRGBToLinearExact(0.04045), 0.04045 / 12.92);
}

TEST(SRGBToLinearExact, RoundTripsBothWaysAndRisesMonotonically) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 5000; ++round) {
    const double linear = unit(rng);
    EXPECT_NEAR(SRGBToLinearExact(LinearToSrgbReference(linear)), linear, 1e-7) << linear;
    const double encoded = unit(rng);
    EXPECT_NEAR(LinearToSrgbReference(SRGBToLinearExact(encoded)), encoded, 1e-7) << encoded;
    const double a = unit(rng), b = unit(rng);
    // Sorting the pair first makes every random draw a valid check of the order; equal results are
    // allowed.
    EXPECT_LE(SRGBToLinearExact(std::min(a, b)), SRGBToLinearExact(std::max(a, b)));
  }
  // The two branches meet at the threshold.
  EXPECT_NEAR(SRGBToLinearExact(std::nextafter(0.04045, 1.0)), 0.04045 / 12.92, 1e-7);
}

TEST(SampleColourRamp, EvenlySpacedLinearBlend) {
  EXPECT_EQ(SampleColourRamp({}, 0.3), (Colour{0.5, 0.5, 0.5}));
  const std::vector<Colour> one = {{0.1, 0.2, 0.3}};
  // One colour means last = 0, so each t, even NaN, lands on index 0 with f = 0 and returns the
  // colour exactly.
  for (double t : {-1.0, 0.0, 0.5, 1.0, 2.0, double(NAN)}) EXPECT_EQ(SampleColourRamp(one, t), one[0]) << t;
  const std::vector<Colour> three = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  struct Case {
    double t;
    Colour want;
  };
  // Three colours make a = 2t: t = 0.25 gives a = 0.5, halfway from the first to the second. The
  // last three rows lie outside the range or are NaN and must land on an end.
  const Case cases[] = {{0.0, {0, 0, 0}},     {0.25, {0.5, 0, 0}}, {0.5, {1, 0, 0}},
                        {0.75, {1, 0.5, 0}},  {1.0, {1, 1, 0}},    {-3.0, {0, 0, 0}},
                        {7.0, {1, 1, 0}},     {NAN, {1, 1, 0}}};
  for (const Case& c : cases) {
    const Colour got = SampleColourRamp(three, c.t);
    EXPECT_NEAR(got.r, c.want.r, 1e-12) << c.t;
    EXPECT_NEAR(got.g, c.want.g, 1e-12) << c.t;
    EXPECT_NEAR(got.b, c.want.b, 1e-12) << c.t;
  }
}

TEST(SampleColourGradientEvenly, EvenStepsOfTheLumaGradient) {
  const std::vector<LumaGradientStop> gradient = MakeDefaultLumaGradient();
  // The spacing is i / (count - 1), which has no meaning for a single colour, so 1 gives an empty
  // vector just as 0 does.
  EXPECT_TRUE(SampleColourGradientEvenly(gradient, 1).empty());
  EXPECT_TRUE(SampleColourGradientEvenly(gradient, 0).empty());
  const std::vector<Colour> colours = SampleColourGradientEvenly(gradient, 5);
  ASSERT_EQ(colours.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(colours[i], SampleGradientStops(gradient, i / 4.0)) << i;
  // These two values tie the result to the end stops of the default gradient, so changing those
  // stops shows up here.
  EXPECT_NEAR(colours.front().r, 74 / 255.0, 1e-12);
  EXPECT_NEAR(colours.back().b, 221 / 255.0, 1e-12);
}

TEST(AccumulateRampColour, WeightsStrengthAndFlags) {
  const std::vector<Colour> ramp = {{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}};
  std::array<float, 3> colour{0.2f, 0.2f, 0.2f};

  // A value of 5 would be usable, so the refusal comes from the weights alone.
  const RampSample zero_weight[] = {{5.0, 0.0f}, {5.0, -3.0f}};
  EXPECT_FALSE(AccumulateRampColour(colour, zero_weight, ramp, 0.0, 10.0, 1.0f, false, false));
  EXPECT_EQ(colour, (std::array<float, 3>{0.2f, 0.2f, 0.2f}));
  EXPECT_FALSE(AccumulateRampColour(colour, {}, ramp, 0.0, 10.0, 1.0f, false, false));

  const RampSample non_positive[] = {{0.0, 256.0f}};
  EXPECT_FALSE(AccumulateRampColour(colour, non_positive, ramp, 0.0, 10.0, 1.0f, false, false));
  // Works on a copy, so colour is still 0.2 in each channel for the cases below.
  std::array<float, 3> kept = colour;
  EXPECT_TRUE(AccumulateRampColour(kept, non_positive, ramp, 0.0, 10.0, 1.0f, true, false));
  EXPECT_EQ(kept, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));  // full weight replaces the colour

  // Half weight of the top colour: channel x 0.5 + 0.5 x ramp colour.
  const RampSample half[] = {{10.0, 128.0f}};
  std::array<float, 3> blended = colour;
  EXPECT_TRUE(AccumulateRampColour(blended, half, ramp, 0.0, 10.0, 1.0f, false, false));
  // Red is 0.2 x 0.5 + 0.5 x 1 = 0.6; green and blue are 0 in the top colour and just keep half of
  // 0.2.
  EXPECT_FLOAT_EQ(blended[0], 0.6f);
  EXPECT_FLOAT_EQ(blended[1], 0.1f);
  EXPECT_FLOAT_EQ(blended[2], 0.1f);

  // Weights above 256 count as full; two full samples weigh 2, capped to 1 in the keep factor.
  const RampSample heavy[] = {{10.0, 1000.0f}, {10.0, 256.0f}};
  std::array<float, 3> summed = colour;
  EXPECT_TRUE(AccumulateRampColour(summed, heavy, ramp, 0.0, 10.0, 0.25f, false, false));
  // Red is 0.15 + 0.5 = 0.65: both weights count in the sum although the keep factor uses 1.
  EXPECT_FLOAT_EQ(summed[0], 0.2f * 0.75f + 2.0f * 0.25f);
  EXPECT_FLOAT_EQ(summed[2], 0.2f * 0.75f);

  // Gamma raises each channel of the ramp colour to 2.2.
  const RampSample mid[] = {{5.0, 256.0f}};
  // Starting from black leaves only the ramp part. Value 5 gives t = 0.5 and the colour (0.5, 0,
  // 0.5), about 0.218 per lit channel after the power.
  std::array<float, 3> gamma{0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(AccumulateRampColour(gamma, mid, ramp, 0.0, 10.0, 1.0f, false, true));
  EXPECT_NEAR(gamma[0], std::pow(0.5f, 2.2f), 1e-6);
  EXPECT_NEAR(gamma[2], std::pow(0.5f, 2.2f), 1e-6);
  EXPECT_EQ(gamma[1], 0.0f);
}

}  // namespace
}  // namespace common_drave
