/*
 * Checks that settings keep their last value, match names by exact case and vanish on a host
 * reset.
 */
#include "cinema/config_vars.h"

#include <gtest/gtest.h>

#include "cinema_testing.h"

namespace cinema {
namespace {

TEST(ConfigVariables, HoldTheLastValueSetUntilTheHostIsReset) {
  // Settings are shared by the whole process, so the test starts from a reset to be independent of
  // those that ran before.
  testing::ResetHost();
  EXPECT_EQ(GetConfigVariable("g_talvo_beta_database"), std::nullopt);
  SetConfigVariable("g_talvo_beta_database", "1");
  SetConfigVariable("other", "");
  EXPECT_EQ(GetConfigVariable("g_talvo_beta_database"), "1");
  EXPECT_EQ(GetConfigVariable("other"), "") << "set to an empty text is not unset";
  EXPECT_EQ(GetConfigVariable("G_TALVO_BETA_DATABASE"), std::nullopt) << "names are exact";
  SetConfigVariable("g_talvo_beta_database", "0");
  EXPECT_EQ(GetConfigVariable("g_talvo_beta_database"), "0");
  testing::ResetHost();
  EXPECT_EQ(GetConfigVariable("g_talvo_beta_database"), std::nullopt);
  EXPECT_EQ(GetConfigVariable("other"), std::nullopt);
}

}  // namespace
}  // namespace cinema
