#pragma once

// Checks of a Status or Result in tests: ASSERT_OK(call) and EXPECT_OK(call)
// fail with the call's message.

#include <gtest/gtest.h>

#include "records/status.h"

namespace common_drave::testing {

template <typename Outcome>
::testing::AssertionResult IsOk(const Outcome& outcome) {
  if (outcome.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << outcome.message();
}

}  // namespace common_drave::testing

#define ASSERT_OK(call) ASSERT_TRUE(::common_drave::testing::IsOk(call))
#define EXPECT_OK(call) EXPECT_TRUE(::common_drave::testing::IsOk(call))
