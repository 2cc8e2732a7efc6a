/*
 * Checks that IsOk and the two macros built on it pass a success and carry the failure text into
 * the test's report.
 */
#include "records/status_test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace common_drave {
namespace {

TEST(StatusTestSupport, IsOkPassesSuccessAndFailsWithTheCallsMessage) {
  EXPECT_TRUE(testing::IsOk(Status()));
  EXPECT_TRUE(testing::IsOk(Result<int32_t>(7)));

  // Inside common_drave the bare name testing finds the project's own namespace, so GoogleTest's
  // needs the leading colons.
  const ::testing::AssertionResult failed = testing::IsOk(Status::Error("database not open"));
  EXPECT_FALSE(failed);
  EXPECT_STREQ(failed.message(), "database not open");
  const ::testing::AssertionResult no_id = testing::IsOk(Result<int32_t>(Status::Error("a texture needs a Label")));
  EXPECT_FALSE(no_id);
  EXPECT_STREQ(no_id.message(), "a texture needs a Label");

  // The macros report the message as a failure of the test that uses them.
  EXPECT_NONFATAL_FAILURE(EXPECT_OK(Status::Error("invalid schema version")), "invalid schema version");
  // GoogleTest runs this statement in a separate function, so it can't use the test's local
  // variables.
  EXPECT_FATAL_FAILURE(ASSERT_OK(Result<int32_t>(Status::Error("not a lookup table: Brands"))),
                       "not a lookup table: Brands");
}

}  // namespace
}  // namespace common_drave
