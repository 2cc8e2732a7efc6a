#include "formatting/printf_text.h"

#include <gtest/gtest.h>

#include <string>

namespace common_drave {
namespace {

TEST(PrintfText, ShortAndLongTextsInFull) {
  EXPECT_EQ(PrintfText("%.2f lux", 12.345), "12.35 lux");
  EXPECT_EQ(PrintfText("%s", ""), "");
  // Around the size of the first buffer, and far beyond it.
  for (const std::size_t length : {62u, 63u, 64u, 65u, 4000u}) {
    const std::string word(length, 'w');
    EXPECT_EQ(PrintfText("%s", word.c_str()), word);
  }
  const std::string huge = PrintfText("%.3f", 1e300);
  EXPECT_EQ(huge.size(), 301u + 4u);
  EXPECT_EQ(huge.substr(huge.size() - 4), ".000");
}

}  // namespace
}  // namespace common_drave
