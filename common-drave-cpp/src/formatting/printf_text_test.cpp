#include "formatting/printf_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cstdio>
#include <limits>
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

TEST(AppendFixed, SameBytesAsPrintf) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int precision;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, 0, "0"},
      {0.0, 2, "0.00"},
      {-0.0, 2, "-0.00"},
      // Exact binary ties round to even: 0.5, 1.5, 2.5 and 0.125 = 1/8, 0.375 = 3/8.
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {-2.5, 0, "-2"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      // Not ties once in binary: 1.005 is 1.00499999999999989..., 2.675 is 2.67499999999999982...,
      // 0.15 is 0.149999999999999994..., 1.45 is 1.44999999999999995...
      {1.005, 2, "1.00"},
      {2.675, 2, "2.67"},
      {0.15, 1, "0.1"},
      {1.45, 1, "1.4"},
      // 12.345 is 12.3450000000000006..., above the tie; 9.995 is 9.99499999999999922...
      {12.345, 2, "12.35"},
      {9.995, 2, "9.99"},
      {9.996, 2, "10.00"},
      {-12.3456, 3, "-12.346"},
      {-0.004, 2, "-0.00"},
      {1920.0, 0, "1920"},
      {4999.5, 0, "5000"},
      {2.0, -3, "2"},
      // Large: 2^70 = 1180591620717411303424 and 10^21 are exact doubles.
      {1180591620717411303424.0, 0, "1180591620717411303424"},
      {1e21, 1, "1000000000000000000000.0"},
      // Small: 1e-7 and 5e-324 round to zero at three places; 0.0005 is 0.000500000000000000010...
      {1e-7, 3, "0.000"},
      {-5e-324, 3, "-0.000"},
      {0.0005, 3, "0.001"},
      {kInf, 2, "inf"},
      {-kInf, 0, "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedText(c.value, c.precision), c.expected) << c.value << " at " << c.precision;
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.*f", c.precision < 0 ? 0 : c.precision, c.value);
    EXPECT_EQ(FixedText(c.value, c.precision), printed) << c.value << " at " << c.precision;
  }
  // The largest double in full, and a precision beyond the quick path: as printf writes them.
  for (const auto& [value, precision] : {std::pair{1.7976931348623157e308, 3}, std::pair{-1.0 / 3.0, 60}}) {
    EXPECT_EQ(FixedText(value, precision), PrintfText("%.*f", precision, value)) << value;
  }
  EXPECT_EQ(FixedText(1.7976931348623157e308, 0).size(), 309u);
  std::string text = "w ";
  AppendFixed(text, 3.25, 1);
  EXPECT_EQ(text, "w 3.2");
}

// Under a locale whose point is a comma the text is printf's, comma and all.
TEST(AppendFixed, FollowsTheNumericLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  bool set = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"})
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      set = true;
      break;
    }
  if (!set) GTEST_SKIP() << "no locale with a decimal comma";
  const std::string text = FixedText(2.5, 2);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "2,50");
}

// printf rounds its last digit by the current rounding mode, and so must a fixed text; under
// the default mode these are the nearest values (3 under "2.5" is a tie, to even: 2).
TEST(AppendFixed, FollowsTheRoundingMode) {
  struct Case {
    int mode;
    double value;
    int precision;
    const char* expected;
  } cases[] = {
      {FE_UPWARD, 2.5, 0, "3"},           // 2.5 up: 3 (nearest, to even: 2)
      {FE_UPWARD, 1.005, 2, "1.01"},      // 1.005 is 1.00499999999999989...: up 1.01 (nearest 1.00)
      {FE_DOWNWARD, -2.5, 0, "-3"},       // down, towards minus infinity: -3 (nearest -2)
      {FE_DOWNWARD, 2.7, 0, "2"},         // down: 2 (nearest 3)
      {FE_TOWARDZERO, -2.7, 0, "-2"},     // towards zero: -2 (nearest -3)
      {FE_TONEAREST, 2.5, 0, "2"},
  };
  const int saved = std::fegetround();
  for (const Case& c : cases) {
    std::fesetround(c.mode);
    const std::string text = FixedText(c.value, c.precision);
    std::fesetround(saved);
    EXPECT_EQ(text, c.expected) << c.value << " at " << c.precision << " in mode " << c.mode;
  }
}

}  // namespace
}  // namespace common_drave
