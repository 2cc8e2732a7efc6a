/*
 * Pins the number texts at the places where their form changes: the limits between decimals and
 * units, the fallback from a stated ratio to the matrix, and values that are huge or not finite.
 * Cases just below a limit show that the form is chosen from the unrounded value. The expected
 * texts use a point, so they assume a numeric locale that writes one.
 */
#include "formatting/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace common_drave {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FormatDecimal, StylesAndTrimming) {
  struct Case {
    double value;
    int32_t style;
    int32_t precision;
    bool trim;
    const char* expected;
  };
  // Values just under a limit keep its decimals after rounding up: 9.999 gives "10.00" and compact
  // 9.96 gives "10.0". Ties go to the even digit, so 1.25 with one decimal is "1.2". Precision -4
  // acts as 0, and styles 9 and -1 take the path of Fixed.
  const Case cases[] = {
      // Default: two decimals below 10, one below 100, none above.
      {9.999, kNumberStyleDefault, 5, true, "10.00"},
      {9.99, kNumberStyleDefault, 0, false, "9.99"},
      {10.0, kNumberStyleDefault, 0, false, "10.0"},
      {99.94, kNumberStyleDefault, 0, false, "99.9"},
      {100.0, kNumberStyleDefault, 0, false, "100"},
      {-12.5, kNumberStyleDefault, 0, false, "-12.50"},
      // Compact: two decimals below 1, one below 10, none above.
      {0.5, kNumberStyleCompact, 0, false, "0.50"},
      {1.0, kNumberStyleCompact, 0, false, "1.0"},
      {9.96, kNumberStyleCompact, 0, false, "10.0"},
      {10.0, kNumberStyleCompact, 0, false, "10"},
      // Field: three decimals whatever the precision.
      {12.345, kNumberStyleField, 0, true, "12.345"},
      {2.0, kNumberStyleField, 7, true, "2.000"},
      // Fixed, and every style beyond it or below 0.
      {1.5, kNumberStyleFixed, 3, true, "1.5"},
      {1.5, kNumberStyleFixed, 3, false, "1.500"},
      {2.5, 3, 2, true, "2.5"},
      {2.0, 3, 2, true, "2.0"},
      {2.05, 3, 2, true, "2.05"},
      {100.0, 3, 4, true, "100.0"},
      {2.0, 3, 0, true, "2"},
      {20.0, 3, 0, true, "20"},
      {2.25, 3, -4, false, "2"},
      {1.25, 9, 3, false, "1.250"},
      {1.25, -1, 1, false, "1.2"},
      {-0.5, 3, 3, true, "-0.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDecimal(c.value, c.style, c.precision, c.trim), c.expected)
        << c.value << " style " << c.style << " precision " << c.precision;
  }
}

TEST(FormatDecimal, LongTextsAreWrittenInFull) {
  char expected[512];
  // The reference comes from printf because 1e80 has no exact double, so its digits are not a 1
  // followed by zeros.
  std::snprintf(expected, sizeof expected, "%.0f", 1e80);
  EXPECT_EQ(FormatDecimal(1e80, kNumberStyleDefault, 0, false), expected);
  // One leading digit and 80 more.
  EXPECT_EQ(FormatDecimal(1e80, kNumberStyleDefault, 0, false).size(), 81u);

  std::snprintf(expected, sizeof expected, "%.3f", -1.7e308);
  // The text has 314 characters: a sign, 309 digits, the point and three decimals. The 512 byte
  // buffer holds it with its end mark.
  EXPECT_EQ(FormatDecimal(-1.7e308, kNumberStyleField, 0, false), expected);

  const std::string many = FormatDecimal(1.0 / 3.0, kNumberStyleFixed, 200, false);
  // "0." and 200 decimals. Asserted because substr depends on the text being there.
  ASSERT_EQ(many.size(), 202u);
  EXPECT_EQ(many.substr(0, 10), "0.33333333");
  // A long text that ends in zeros is trimmed down to its one kept digit.
  EXPECT_EQ(FormatDecimal(4.0, kNumberStyleFixed, 150, true), "4.0");
}

TEST(FormatDecimal, NonFiniteValuesPassThroughPrintf) {
  // "inf" has no point, so trimming leaves it alone although it is asked for.
  EXPECT_EQ(FormatDecimal(kInf, kNumberStyleFixed, 2, true), "inf");
  EXPECT_EQ(FormatDecimal(-kInf, kNumberStyleDefault, 2, false), "-inf");
  EXPECT_EQ(FormatDecimal(kNaN, kNumberStyleField, 2, false), "nan");
}

TEST(ImageRatio, StatedRatioElseReducedMatrix) {
  struct Case {
    double ratio_w, ratio_h;
    int32_t columns, rows;
    bool sixteen_ten;
    ImageRatio expected;
    const char* text;
  };
  // The matrix rows show the divisor at work: 1920 x 1080 divides by 120 to 16:9, which the
  // sixteen_ten flag leaves alone, and 4096 x 2160 divides by 16 to 256:135. With NaN stated, 1280
  // x 800 divides by 160 to 8:5 and is then given as 16:10. Without a usable matrix the result is
  // (0, 0) and its text is empty.
  const Case cases[] = {
      {0, 0, 1920, 1200, true, {16, 10}, "16:10"},
      {0, 0, 1920, 1200, false, {8, 5}, "8:5"},
      {0, 0, 1920, 1080, true, {16, 9}, "16:9"},
      {0, 0, 4096, 2160, false, {256, 135}, "256:135"},
      {16.4, 9.2, 1920, 1200, true, {16, 9}, "16:9"},
      {32, 18, 0, 0, false, {32, 18}, "32:18"},  // a stated ratio is not reduced
      {0.4, 9, 1024, 768, false, {4, 3}, "4:3"},  // 0.4 rounds to 0: the matrix decides
      {0, 0, 0, 1080, true, {0, 0}, ""},
      {0, 0, 1920, -1080, true, {0, 0}, ""},
      {-16, 9, 0, 0, false, {0, 0}, ""},
      {kNaN, 9, 1280, 800, true, {16, 10}, "16:10"},
      {1e30, 9, 1280, 720, false, {16, 9}, "16:9"},   // beyond int32: not a ratio
      {kInf, kInf, 800, 600, false, {4, 3}, "4:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ratio_w << ":" << c.ratio_h << " " << c.columns << "x" << c.rows);
    const ImageRatio r = ReduceImageRatio(c.ratio_w, c.ratio_h, c.columns, c.rows, c.sixteen_ten);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
    EXPECT_EQ(FormatImageRatioText(c.ratio_w, c.ratio_h, c.columns, c.rows, c.sixteen_ten), c.text);
  }
}

TEST(FormatLuxValue, UnitAndDecimalsByMagnitude) {
  struct Case {
    double lux;
    const char* expected;
  };
  // The limits see the raw value: 99.96 is below 100, keeps one decimal and reads "100.0 lux".
  // -3.25 is an exact tie and goes to the even digit, "-3.2".
  for (const Case& c : {Case{9999.9, "10000 lux"}, Case{10000, "10.0 klux"}, Case{99.94, "99.9 lux"},
                        Case{99.96, "100.0 lux"}, Case{100, "100 lux"}, Case{0, "0.0 lux"},
                        Case{-3.25, "-3.2 lux"}, Case{123456, "123.5 klux"}}) {
    EXPECT_EQ(FormatLuxValue(c.lux), c.expected) << c.lux;
  }
  const std::string huge = FormatLuxValue(1e300);
  EXPECT_EQ(huge.size(), 298u + 2 + 5);  // 1e297 in full, ".0", " klux"
  // Doubles of this magnitude are whole numbers, so the one decimal is 0.
  EXPECT_EQ(huge.substr(huge.size() - 7), ".0 klux");
}

}  // namespace
}  // namespace common_drave
