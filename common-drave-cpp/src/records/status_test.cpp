#include "records/status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace common_drave {
namespace {

TEST(Status, AFailureKeepsItsTextAndAnEmptyTextStillFails) {
  const Status fine;
  EXPECT_TRUE(fine.ok());
  EXPECT_TRUE(static_cast<bool>(fine));
  EXPECT_EQ(fine.message(), "");

  const Status failed = Status::Error("database not open");
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(static_cast<bool>(failed));
  EXPECT_EQ(failed.message(), "database not open");

  // SQLite may give an empty text for a failed step: it is still a failure.
  EXPECT_FALSE(Status::Error("").ok());
}

TEST(Result, HoldsTheValueOrTheFailureText) {
  const Result<int> id = 42;
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id.value(), 42);
  EXPECT_EQ(id.value_or(-1), 42);
  EXPECT_TRUE(id.status().ok());

  const Result<int> none = Status::Error("the address has no host");
  EXPECT_FALSE(none.ok());
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_EQ(none.message(), "the address has no host");
  EXPECT_EQ(none.status().message(), "the address has no host");
  EXPECT_EQ(none.value_or(-1), -1);

  // A value that cannot be copied moves out.
  Result<std::unique_ptr<std::string>> owned = std::make_unique<std::string>("bytes");
  ASSERT_TRUE(owned);
  EXPECT_EQ(*owned.value(), "bytes");
  const std::unique_ptr<std::string> taken = std::move(owned).value();
  EXPECT_EQ(*taken, "bytes");
}

}  // namespace
}  // namespace common_drave
