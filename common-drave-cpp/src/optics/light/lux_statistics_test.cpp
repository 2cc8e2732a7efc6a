/*
 * Checks the figures for a mix of lit and unlit samples, then for no samples, for none lit and for
 * a single one.
 */
#include "optics/light/lux_statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace common_drave {

TEST(LuxStatistics, LitAndAllSampleFigures) {
  const std::vector<double> samples = {0, 100, 300};
  const LuxStatisticsResult s = LuxStatistics(samples);
  ASSERT_TRUE(s.valid);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.lit_count, 2);
  EXPECT_EQ(s.minimum, 0);
  EXPECT_EQ(s.minimum_lit, 100);
  EXPECT_EQ(s.maximum, 300);
  // The sum of 400 is shared over all three samples here, but over only the two lit ones for
  // mean_lit.
  EXPECT_DOUBLE_EQ(s.mean, 400.0 / 3);
  EXPECT_DOUBLE_EQ(s.mean_lit, 200);
  EXPECT_DOUBLE_EQ(s.uniformity, 1.0 / 3);
}

TEST(LuxStatistics, NothingLitOrNothingGiven) {
  EXPECT_FALSE(LuxStatistics({}).valid);

  // A negative sample is not lit, yet it still lowers the minimum and the mean.
  const std::vector<double> dark = {0, -2, 0};
  const LuxStatisticsResult s = LuxStatistics(dark);
  ASSERT_TRUE(s.valid);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.lit_count, 0);
  EXPECT_EQ(s.minimum, -2);
  EXPECT_EQ(s.minimum_lit, 0);
  EXPECT_EQ(s.maximum, 0);
  EXPECT_DOUBLE_EQ(s.mean, -2.0 / 3);
  EXPECT_EQ(s.mean_lit, 0);
  EXPECT_EQ(s.uniformity, 0);

  const std::vector<double> single = {250};
  const LuxStatisticsResult one = LuxStatistics(single);
  EXPECT_EQ(one.minimum, 250);
  EXPECT_EQ(one.maximum, 250);
  // A lone lit sample is both the lowest lit value and the maximum, so the ratio is 250 / 250.
  EXPECT_EQ(one.uniformity, 1);
}

}  // namespace common_drave
