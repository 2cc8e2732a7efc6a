/*
 * Checks the lenient readers mostly through tables of JSON snippets, each wrapped in a one-member
 * document and compared with the expected conversion. Further tests compare the int32 truncation
 * with std::trunc over random doubles, repeat conversions under a comma-decimal locale, and feed
 * Parse malformed and very deeply nested texts. The tables pin down the edge cases, so a changed
 * conversion rule shows up as a row named by its JSON text.
 */
#include "projectordatabase/lenient_json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace common_drave::lenient_json {
namespace {

// The value of {"v": <json>} under "v"; a missing member for an empty text.
struct Value {
  // The snippet is pasted in unchecked, so a malformed one makes the whole document a discarded
  // value, and get() then returns null just as for a missing member.
  explicit Value(const std::string& json_text)
      : document(Parse(json_text.empty() ? "{}" : "{\"v\": " + json_text + "}")) {}
  // Points into this object's own document, so the Value must stay alive while the pointer is
  // used.
  const Json* get() const { return Member(document, "v"); }
  Json document;
};

TEST(LenientJsonTest, NumberReadsEveryKindOfValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* json;
    double fallback;
    double expected;
  };
  // The fallback 7 differs from the results expected of present values, so a row that wrongly
  // falls back is noticed. The text rows show strtod's reach: "0x10" is read as hexadecimal 16,
  // "1e999" overflows to infinity, and "nan" gives a NaN.
  const Case cases[] = {
      {"", 7.0, 7.0},          {"null", 7.0, 7.0},        {"null", -1.0, -1.0},
      {"2.5", 7.0, 2.5},       {"-3", 7.0, -3.0},         {"18446744073709551615", 0.0, 18446744073709551615.0},
      {"true", 7.0, 1.0},      {"false", 7.0, 0.0},       {"\"1.25 m\"", 7.0, 1.25},
      {"\"  -2.5e1x\"", 7.0, -25.0}, {"\"abc\"", 7.0, 0.0}, {"\"\"", 7.0, 0.0},
      {"\"0x10\"", 7.0, 16.0}, {"\"+4\"", 7.0, 4.0},      {"{}", 7.0, 0.0},
      {"[1]", 7.0, 0.0},       {"\"1e999\"", 0.0, HUGE_VAL}, {"\"-inf\"", 0.0, -HUGE_VAL},
      {"\"nan\"", 0.0, nan},
  };
  for (const Case& c : cases) {
    const Value value(c.json);
    const double got = Number(value.get(), c.fallback);
    // A NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << c.json;
    } else {
      EXPECT_EQ(got, c.expected) << c.json;
    }
  }
}

TEST(LenientJsonTest, Int32TruncatesInsideTheRangeAndFallsBackOutside) {
  struct Case {
    const char* json;
    int32_t fallback;
    int32_t expected;
  };
  // The rows with a fraction just past each limit matter most: 2147483647.9 still truncates into
  // the range, while 2147483648 does not and gives the fallback. An object gives 0 because it is
  // present, whereas null and the missing member give -1.
  const Case cases[] = {
      {"1500.9", -1, 1500},
      {"-3.9", -1, -3},
      {"null", -1, -1},
      {"", -1, -1},
      {"2147483647", -1, 2147483647},
      {"2147483647.9", -1, 2147483647},
      {"-2147483648", -1, std::numeric_limits<int32_t>::min()},
      {"-2147483648.9", -1, std::numeric_limits<int32_t>::min()},
      {"2147483648", -1, -1},
      {"-2147483649", -1, -1},
      {"3e9", 0, 0},
      {"-3e9", 0, 0},
      {"9223372036854775807", 0, 0},
      {"18446744073709551615", 0, 0},
      {"\"99999999999999999999999\"", 0, 0},
      {"\"1e999\"", -1, -1},
      {"\"inf\"", -1, -1},
      {"\"nan\"", -1, -1},
      {"\"42abc\"", -1, 42},
      {"true", -1, 1},
      {"{}", -1, 0},
  };
  for (const Case& c : cases) {
    const Value value(c.json);
    EXPECT_EQ(Int32(value.get(), c.fallback), c.expected) << c.json;
  }
}

TEST(LenientJsonTest, Int32TowardZeroMatchesTruncationOverRandomDoubles) {
  // The fixed seed repeats the same draws from run to run, so a failure can be reproduced.
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> wide(-5e9, 5e9);
  // These steps are halved below, giving offsets from -1.5 to 1.5 around a limit.
  std::uniform_int_distribution<int64_t> near(-3, 3);
  for (int i = 0; i < 100000; ++i) {
    // Half the draws sit right at the range ends, where an off-by-one would show.
    double v = wide(random);
    if (i % 2 == 1) {
      // Odd rounds alternate between the limits: i = 1 takes the upper one and i = 3 the lower. At
      // the upper end an offset of 0.5 still truncates to 2147483647, while an offset of 1 gives
      // 2147483648 and must be refused.
      const double end = i % 4 == 1 ? 2147483647.0 : -2147483648.0;
      v = end + static_cast<double>(near(random)) * 0.5;
    }
    const double t = std::trunc(v);
    const auto got = Int32TowardZero(v);
    if (t >= -2147483648.0 && t <= 2147483647.0) {
      ASSERT_TRUE(got.has_value()) << v;
      EXPECT_EQ(static_cast<double>(*got), t) << v;
    } else {
      EXPECT_FALSE(got.has_value()) << v;
    }
  }
}

TEST(LenientJsonTest, BoolAndTextFollowTheirRules) {
  struct Case {
    const char* json;
    bool boolean;
    const char* text;
  };
  // Bool and Text part ways on purpose in some rows: -0.5 is true because it is not 0, yet its
  // text is "0", without a minus sign. A boolean has no text at all, and 1e20 is written with all
  // its digits, not with an exponent.
  const Case cases[] = {
      {"", false, ""},
      {"null", false, ""},
      {"true", true, ""},
      {"false", false, ""},
      {"1", true, "1"},
      {"0", false, "0"},
      {"12.7", true, "12"},
      {"-3.9", true, "-3"},
      {"-0.5", true, "0"},
      {"0.0", false, "0"},
      {"1e20", true, "100000000000000000000"},
      {"18446744073709551615", true, "18446744073709551615"},
      {"-9223372036854775808", true, "-9223372036854775808"},
      {"\"0\"", false, "0"},
      {"\"2\"", true, "2"},
      {"\"abc\"", false, "abc"},
      {"\"nan\"", true, "nan"},
      {"{}", false, ""},
      {"[1]", false, ""},
  };
  for (const Case& c : cases) {
    const Value value(c.json);
    EXPECT_EQ(Bool(value.get()), c.boolean) << c.json;
    EXPECT_EQ(Text(value.get()), c.text) << c.json;
  }
}

// A comma-decimal locale must not change how texts or numbers are read or written.
TEST(LenientJsonTest, ConversionsIgnoreTheProcessLocale) {
  // Copied into a string because later setlocale calls may overwrite the text the returned pointer
  // refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* set = nullptr;
  // Locale names are spelled differently between systems, so the first one that is installed is
  // used.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"}) {
    if ((set = std::setlocale(LC_ALL, name)) != nullptr) break;
  }
  if (set == nullptr) GTEST_SKIP() << "no comma-decimal locale installed";
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

  EXPECT_EQ(LeadingNumber("1.25 m"), 1.25);
  // The comma ends the number even though the active locale uses it as the decimal sign, which
  // leaves 1.
  EXPECT_EQ(LeadingNumber("1,25"), 1.0);
  const Json doc = Parse(R"({"a": 12.75, "b": "0.5", "c": 123456.9})");
  EXPECT_EQ(NumberOf(doc, "a", 0.0), 12.75);
  EXPECT_EQ(NumberOf(doc, "b", 0.0), 0.5);
  EXPECT_TRUE(BoolOf(doc, "b"));
  EXPECT_EQ(TextOf(doc, "c"), "123456");
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(LenientJsonTest, ParseRefusesWhatIsNotOneStrictValue) {
  // A discarded value is neither object nor array, which is how callers recognise a failure. The
  // number 1e999 is refused here as a JSON literal, while the same characters inside a string are
  // accepted by Number as infinity.
  for (const char* text : {"", "{", "{} {}", "{} x", "// c\n{}", "/* c */ {}", "{\"a\": 1e999}",
                           "{\"a\": nan}", "{\"a\": inf}", "{'a': 1}"}) {
    const Json doc = Parse(text);
    EXPECT_FALSE(doc.is_object()) << text;
    EXPECT_FALSE(doc.is_array()) << text;
  }
  EXPECT_TRUE(Parse(" {\"a\": [1, 2]} \n").is_object());
}

TEST(LenientJsonTest, DeepNestingParsesOrFailsWithoutCrashing) {
  // Deep enough to exhaust a typical stack if each level cost a nested call. The parsed documents
  // are temporaries, so destroying them at this depth is exercised as well.
  const std::size_t depth = 200000;
  EXPECT_TRUE(Parse(std::string(depth, '[') + std::string(depth, ']')).is_array());
  EXPECT_FALSE(Parse(std::string(depth, '[')).is_array());
  const std::string objects = [&] {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(depth, '}');
    return s;
  }();
  EXPECT_TRUE(Parse(objects).is_object());
}

TEST(LenientJsonTest, MemberAndElementRefuseOtherKinds) {
  const Json doc = Parse(R"({"a": [10, 20], "Case": 1})");
  EXPECT_NE(Member(doc, "a"), nullptr);
  EXPECT_EQ(Member(doc, "case"), nullptr);
  // The inner lookup returns the array, and asking an array for a member gives null instead of an
  // exception.
  EXPECT_EQ(Member(*Member(doc, "a"), "a"), nullptr);
  EXPECT_EQ(Element(*Member(doc, "a"), 1)->get<int>(), 20);
  EXPECT_EQ(Element(*Member(doc, "a"), 2), nullptr);
  EXPECT_EQ(Element(doc, 0), nullptr);
}

}  // namespace
}  // namespace common_drave::lenient_json
