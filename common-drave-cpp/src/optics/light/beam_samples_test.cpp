/*
 * Checks the sample rules on values worked out by hand: both sides of the depth gap and its
 * guards, a flag set for each branch of the status choice, and a running weighted sum that is then
 * laid over a background.
 */
#include "optics/light/beam_samples.h"

#include <gtest/gtest.h>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

TEST(BeamSamplesTest, LensGapAndMargins) {
  const struct {
    double a;
    double b;
    bool before;
  } cases[] = {
      {0.97, 1.0, true},    // 3 cm in front of 1 m: beyond the 2 cm gap
      {0.98, 1.0, false},   // exactly on the gap
      {0.995, 1.0, false},  //
      {9.7, 10.0, true},    // 2 % of 10 m is 20 cm
      {9.85, 10.0, false},  //
      {1e9, 2e9, false},    // a is not below 1e9
      {0.0, 0.0, false},    // b not positive
      {-5.0, 1.0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBeforeLensGap(c.a, c.b), c.before) << c.a << " " << c.b;
  EXPECT_DOUBLE_EQ(DepthMarginFor(-3.0), 0.01);
  // 0.02 x 0.2 is only 0.004, so the 0.01 floor holds; it does up to x = 0.5.
  EXPECT_DOUBLE_EQ(DepthMarginFor(0.2), 0.01);
  EXPECT_DOUBLE_EQ(DepthMarginFor(10.0), 0.2);
  EXPECT_TRUE(SignedExceeds(0.002, true));
  EXPECT_FALSE(SignedExceeds(0.001, true));
  EXPECT_TRUE(SignedExceeds(-0.002, false));
  EXPECT_FALSE(SignedExceeds(0.002, false));
}

TEST(BeamSamplesTest, PickStatus) {
  EXPECT_EQ(PickStatusFromFlags(false, true, true, true), 0);
  // c is tested before d and b, so setting those two changes nothing here.
  EXPECT_EQ(PickStatusFromFlags(true, true, false, true), 3);
  EXPECT_EQ(PickStatusFromFlags(true, true, true, true), 2);
  EXPECT_EQ(PickStatusFromFlags(true, true, true, false), 1);
  EXPECT_EQ(PickStatusFromFlags(true, false, true, false), 3);
}

TEST(BeamSamplesTest, WeightedSamples) {
  WeightedSample sum;
  sum = AccumulateWeighted(sum, {1, 2, 3, 0.5});
  sum = AccumulateWeighted(sum, {10, 10, 10, -1.0});  // negative weights count as 0
  sum = AccumulateWeighted(sum, {2, 0, 0, 0.25});
  EXPECT_DOUBLE_EQ(sum.x, 1.0);
  EXPECT_DOUBLE_EQ(sum.y, 1.0);
  EXPECT_DOUBLE_EQ(sum.z, 1.5);
  EXPECT_DOUBLE_EQ(sum.weight, 0.75);
  // A weight of 0.75 lets a quarter of the background through: 1 + 0.25 x 4 = 2, and 1.5 + 1 = 2.5
  // in z.
  EXPECT_EQ(CompositeOverBackground(sum, {4, 4, 4}), (Vector3D{2, 2, 2.5}));
  EXPECT_DOUBLE_EQ(ClampedWeight({0, 0, 0, 3.0}), 1.0);
  EXPECT_DOUBLE_EQ(ClampedWeight({0, 0, 0, -3.0}), 0.0);
  // The weight of 2 clamps to 1, so no background is added, nor is any subtracted.
  EXPECT_EQ(CompositeOverBackground({1, 1, 1, 2.0}, {9, 9, 9}), (Vector3D{1, 1, 1}));
}

}  // namespace
}  // namespace common_drave
