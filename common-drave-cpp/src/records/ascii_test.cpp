#include "records/ascii.h"

#include <gtest/gtest.h>

namespace common_drave {
namespace {

TEST(ToLowerAscii, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(ToLowerAscii("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(ToLowerAscii("@[`{ az09=+\r\n"), "@[`{ az09=+\r\n");  // neighbours of A-Z and a-z
  EXPECT_EQ(ToLowerAscii("\xc3\x89t\xc3\xa9 \xd0\x96"), "\xc3\x89t\xc3\xa9 \xd0\x96");  // UTF-8 bytes stay
  EXPECT_EQ(ToLowerAscii(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_EQ(ToLowerAscii(""), "");
}

}  // namespace
}  // namespace common_drave
