/*
 * Checks the two ASCII helpers against literal expected texts, with bytes from beyond ASCII and an
 * embedded NUL among the inputs.
 */
#include "records/ascii.h"

#include <gtest/gtest.h>

namespace common_drave {
namespace {

TEST(ToLowerAscii, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(ToLowerAscii("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(ToLowerAscii("@[`{ az09=+\r\n"), "@[`{ az09=+\r\n");  // neighbours of A-Z and a-z
  EXPECT_EQ(ToLowerAscii("\xc3\x89t\xc3\xa9 \xd0\x96"), "\xc3\x89t\xc3\xa9 \xd0\x96");  // UTF-8 bytes stay
  // The explicit length 3 carries the NUL into the string; a plain literal would end at "A".
  EXPECT_EQ(ToLowerAscii(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_EQ(ToLowerAscii(""), "");
}

TEST(EscapeControlCharacters, WritesControlBytesAsHexAndKeepsTheRest) {
  EXPECT_EQ(EscapeControlCharacters("1.2.3"), "1.2.3");
  // Only the ESC byte is rewritten; the printable "[31m" after it stays as text.
  EXPECT_EQ(EscapeControlCharacters("\x1b[31m1.2\r\n\t\x7f"), "\\x1b[31m1.2\\x0d\\x0a\\x09\\x7f");
  EXPECT_EQ(EscapeControlCharacters(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(EscapeControlCharacters("\xc3\xa9 ~"), "\xc3\xa9 ~");  // UTF-8 and printable ASCII stay
}

}  // namespace
}  // namespace common_drave
