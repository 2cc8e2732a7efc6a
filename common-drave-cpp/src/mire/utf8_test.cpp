/*
 * Pins down the UTF-8 decoder and the repair built on it, first with hand-picked sequences and
 * their exact results, then with random bytes checked against general properties. The tables fix
 * how many replacement characters a bad sequence gives, while the random rounds look for inputs
 * that the tables do not list.
 */
#include "mire/utf8.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace common_drave::mire {
namespace {

constexpr char32_t R = kReplacementCharacter;

TEST(DecodeUtf8, TableOfValidAndInvalidSequences) {
  struct Case {
    const char* name;
    std::string text;
    std::u32string expected;
  };
  // Literals such as "a\x80" "b" are split because a hex escape takes in every hex digit that
  // follows, and b is one. The NUL case passes its length, since a string built from a bare
  // literal would end at the NUL.
  const Case cases[] = {
      {"empty", "", U""},
      {"ascii", "Ab 1", U"Ab 1"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"highest scalar", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"stray continuation", "a\x80" "b", {U'a', R, U'b'}},
      {"truncated at end", "a\xE2\x82", {U'a', R, R}},
      {"truncated before ascii", "\xE2" "a", {R, U'a'}},
      {"overlong slash", "\xC0\xAF", {R, R}},
      {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"invalid lead bytes", "\xFE\xFF", {R, R}},
      {"nul is kept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
  };
  for (const Case& c : cases) {
    const std::vector<char32_t> got = DecodeUtf8(c.text);
    EXPECT_EQ(std::u32string(got.begin(), got.end()), c.expected) << c.name;
  }
}

TEST(DecodeUtf8, RandomBytesNeverGiveMoreCodePointsThanBytesOrInvalidScalars) {
  // The fixed seed gives the same inputs on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 23, so empty text is covered too.
    std::string text(rng() % 24, '\0');
    for (char& c : text) c = static_cast<char>(rng());
    const std::vector<char32_t> got = DecodeUtf8(text);
    EXPECT_LE(got.size(), text.size());
    EXPECT_EQ(got.empty(), text.empty());
    for (char32_t cp : got) {
      EXPECT_LE(cp, 0x10FFFFu);
      EXPECT_FALSE(cp >= 0xD800 && cp <= 0xDFFF);
    }
  }
}

TEST(WellFormedUtf8, KeepsValidTextAndReplacesEachBadByte) {
  // U+FFFD in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string text, expected;
  };
  const Case cases[] = {
      {"valid kept", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"stray continuation", "a\x80" "b", "a" + r + "b"},
      {"truncated at end", "a\xE2\x82", "a" + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
  };
  for (const Case& c : cases) EXPECT_EQ(WellFormedUtf8(c.text), c.expected) << c.name;
}

TEST(WellFormedUtf8, RandomBytesBecomeTextThatDecodesToTheSameCodePoints) {
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::string text(rng() % 24, '\0');
    for (char& c : text) c = static_cast<char>(rng());
    const std::string repaired = WellFormedUtf8(text);
    // Repairing is idempotent and loses no decoded code point.
    EXPECT_EQ(WellFormedUtf8(repaired), repaired);
    // Holds because a written U+FFFD is itself valid and decodes back to the one code point that
    // the bad byte gave.
    EXPECT_EQ(DecodeUtf8(repaired), DecodeUtf8(text));
  }
}

}  // namespace
}  // namespace common_drave::mire
