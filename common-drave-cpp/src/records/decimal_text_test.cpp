/*
 * Checks the decimal scanners on three sides: a table of edge cases with their stop positions, the
 * 64-bit overflow limit, and a comparison with the C library over random texts.
 */
#include "records/decimal_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

namespace common_drave {
namespace {

TEST(ScanLeadingInt32, ReadsLikeStrtolWithinInt32) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
    std::size_t end;  // where the scan stops
  };
  // The stop position counts even when no value comes back: "2147483648" is out of range yet read
  // to 10, and "+-1" stops at 1, after the first sign. The byte 0x85 is a separate literal because
  // its hex escape would otherwise take in the 1.
  const Case cases[] = {
      {"12", 12, 2},
      {" \t\n\v\f\r7x", 7, 7},
      {"+5.", 5, 2},
      {"-0", 0, 2},
      {"2147483647", 2147483647, 10},
      {"-2147483648", INT32_MIN, 11},
      {"2147483648", std::nullopt, 10},
      {"-2147483649", std::nullopt, 11},
      {"99999999999999999999999", std::nullopt, 23},
      {"", std::nullopt, 0},
      {"   ", std::nullopt, 3},
      {"-", std::nullopt, 1},
      {"+-1", std::nullopt, 1},
      {"a1", std::nullopt, 0},
      {"\x85" "1", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(ScanLeadingInt32(c.text, pos), c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

TEST(ScanLeadingDecimal, TellsOverflowFromNoNumber) {
  std::size_t pos = 0;
  const auto max = ScanLeadingDecimal("18446744073709551615", pos);
  ASSERT_TRUE(max);
  EXPECT_FALSE(max->overflow);
  EXPECT_EQ(max->magnitude, UINT64_MAX);

  pos = 0;
  const auto over = ScanLeadingDecimal(" -18446744073709551616 ", pos);
  ASSERT_TRUE(over);
  EXPECT_TRUE(over->overflow);
  EXPECT_TRUE(over->negative);
  // One blank, the sign and 20 digits make 22; the closing blank is left unread.
  EXPECT_EQ(pos, 22u);

  pos = 0;
  EXPECT_FALSE(ScanLeadingDecimal(" +x", pos));
}

// Random texts of blanks, signs, digits and other characters read as
// strtoll reads them (C locale), wherever the value fits int32.
TEST(ScanLeadingInt32, AgreesWithStrtollOverRandomTexts) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  const std::string alphabet = " \t+-0123456789012345678901234567899a.";
  std::uniform_int_distribution<std::size_t> length(0, 14);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    errno = 0;
    char* end = nullptr;
    const long long expected = std::strtoll(text.c_str(), &end, 10);
    // strtoll leaves end at the start when it finds no number. The position is compared only for
    // values that fit, since the scanner moves past blanks and a sign even without digits.
    const bool fits = end != text.c_str() && errno == 0 && expected >= INT32_MIN && expected <= INT32_MAX;
    std::size_t pos = 0;
    const std::optional<int32_t> value = ScanLeadingInt32(text, pos);
    ASSERT_EQ(value.has_value(), fits) << '"' << text << '"';
    if (fits) {
      EXPECT_EQ(*value, expected) << '"' << text << '"';
      EXPECT_EQ(pos, static_cast<std::size_t>(end - text.c_str())) << '"' << text << '"';
    }
  }
}

}  // namespace
}  // namespace common_drave
