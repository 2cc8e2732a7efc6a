// Report text services: Windows-1252 folding, Helvetica widths, wrapping, elision and fixed
// decimals.
#include "report/pages/report_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace talvo;

namespace {

// Accented bytes take the width of their base letter, as 0xC0 takes that of A. The accented i is
// an exception: 0xED is 278 in both faces, although a plain i is 222 in the regular one. Bytes
// with no entry of their own, such as 0x00, 0x7F and 0x8A, fall through to 556 in both.
TEST(ReportTextTest, AdvanceWidthsAreThoseOfTheStandardCoreFontMetrics) {
  struct Case {
    unsigned char byte;
    int regular, bold;
  };
  // Values of the published Helvetica and Helvetica-Bold font metrics.
  const Case cases[] = {
      {' ', 278, 278},  {'!', 278, 333},  {'"', 355, 474},  {'#', 556, 556},  {'%', 889, 889},  {'&', 667, 722},
      {'\'', 191, 238}, {'(', 333, 333},  {'*', 389, 389},  {'+', 584, 584},  {',', 278, 278},  {'-', 333, 333},
      {'.', 278, 278},  {'/', 278, 278},  {'0', 556, 556},  {'9', 556, 556},  {':', 278, 333},  {';', 278, 333},
      {'<', 584, 584},  {'?', 556, 611},  {'@', 1015, 975}, {'A', 667, 722},  {'B', 667, 722},  {'C', 722, 722},
      {'F', 611, 611},  {'G', 778, 778},  {'I', 278, 278},  {'J', 500, 556},  {'K', 667, 722},  {'L', 556, 611},
      {'M', 833, 833},  {'W', 944, 944},  {'Z', 611, 611},  {'[', 278, 333},  {'\\', 278, 278}, {']', 278, 333},
      {'^', 469, 584},  {'_', 556, 556},  {'`', 333, 333},  {'a', 556, 556},  {'b', 556, 611},  {'c', 500, 556},
      {'f', 278, 333},  {'i', 222, 278},  {'j', 222, 278},  {'k', 500, 556},  {'l', 222, 278},  {'m', 833, 889},
      {'r', 333, 389},  {'s', 500, 556},  {'t', 278, 333},  {'v', 500, 556},  {'w', 722, 778},  {'z', 500, 500},
      {'{', 334, 389},  {'|', 260, 280},  {'}', 334, 389},  {'~', 584, 584},
      // The bytes above 0x7F.
      {0x82, 222, 278}, {0x93, 333, 500}, {0x85, 1000, 1000}, {0x8B, 333, 333}, {0x95, 350, 350}, {0xA0, 278, 278},
      {0xA9, 737, 737}, {0xB0, 400, 400}, {0xBD, 834, 834}, {0xD7, 584, 584}, {0xDF, 611, 611}, {0xE6, 889, 889},
      {0xC6, 1000, 1000}, {0xC0, 667, 722}, {0xC7, 722, 722}, {0xCD, 278, 278}, {0xD1, 722, 722}, {0xD8, 778, 778},
      {0xDE, 667, 667}, {0xE9, 556, 556}, {0xED, 278, 278}, {0xF0, 556, 611}, {0xF1, 556, 611}, {0xFC, 556, 611},
      {0xFD, 500, 556}, {0xFE, 556, 611}, {0xFF, 500, 556}, {0x80, 556, 556}, {0x8A, 556, 556}, {0x00, 556, 556},
      {0x7F, 556, 556}, {0xA4, 556, 556},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelveticaAdvance(c.byte, false), c.regular) << int(c.byte);
    EXPECT_EQ(HelveticaAdvance(c.byte, true), c.bold) << int(c.byte);
  }
}

TEST(ReportTextTest, TextWidths) {
  // The regular advances add up as 722 + 556 + 222 + 500 + 556 + 278 + 222 + 500 + 556 = 4112
  // thousandths, which at size 10 is 41.12.
  EXPECT_DOUBLE_EQ(HelveticaWidth("Helvetica", 10, false), 41.12);
  EXPECT_DOUBLE_EQ(HelveticaWidth("Helvetica", 10, true), 43.91);
  // A tab folds to a space and is measured as one, while a line feed folds to nothing and adds no
  // width.
  EXPECT_DOUBLE_EQ(HelveticaWidth("a\tb", 10, false), HelveticaWidth("a b", 10, false));
  EXPECT_DOUBLE_EQ(HelveticaWidth("a\nb", 10, false), HelveticaWidth("ab", 10, false));
  // A character outside Windows-1252 is measured as the "?" that replaces it, 556 regular and 611
  // bold.
  EXPECT_DOUBLE_EQ(HelveticaWidth("\u4e2d", 1000, false), 556);
  EXPECT_DOUBLE_EQ(HelveticaWidth("\u4e2d", 1000, true), 611);
  EXPECT_DOUBLE_EQ(HelveticaWidth("", 10, false), 0);
}

TEST(ReportTextTest, EveryFoldedCodePoint) {
  struct Case {
    uint32_t cp;
    const char* bytes;
  };
  // Inputs are code points and results are bytes: code point 0x80 gives "?", while byte 0x80 comes
  // from 0x20AC. Control codes below 0x20 vanish except the tab. One code point can give two
  // bytes, as the arrows do.
  const Case cases[] = {
      {0x09, " "},      {0x0A, ""},       {0x0D, ""},       {0x01, ""},       {0x20, " "},      {0x41, "A"},
      {0x7E, "~"},      {0x7F, "?"},      {0x80, "?"},      {0x9F, "?"},      {0xA0, "\xA0"},   {0xE9, "\xE9"},
      {0xFF, "\xFF"},   {0x20AC, "\x80"}, {0x201A, "\x82"}, {0x0192, "\x83"}, {0x201E, "\x84"}, {0x2026, "\x85"},
      {0x2020, "\x86"}, {0x2021, "\x87"}, {0x02C6, "\x88"}, {0x2030, "\x89"}, {0x0160, "\x8A"}, {0x2039, "\x8B"},
      {0x0152, "\x8C"}, {0x017D, "\x8E"}, {0x2018, "\x91"}, {0x2019, "\x92"}, {0x201C, "\x93"}, {0x201D, "\x94"},
      {0x2022, "\x95"}, {0x2013, "\x96"}, {0x2014, "\x97"}, {0x02DC, "\x98"}, {0x2122, "\x99"}, {0x0161, "\x9A"},
      {0x203A, "\x9B"}, {0x0153, "\x9C"}, {0x017E, "\x9E"}, {0x0178, "\x9F"}, {0x2002, " "},    {0x2003, " "},
      {0x2007, " "},    {0x2009, " "},    {0x200A, " "},    {0x202F, " "},    {0x2010, "-"},    {0x2011, "-"},
      {0x2212, "-"},    {0x2190, "<-"},   {0x2192, "->"},   {0x2248, "~"},    {0x2264, "<="},   {0x2265, ">="},
      {0x2004, "?"},    {0x4E2D, "?"},    {0x1F600, "?"},   {0xD800, "?"},    {0x0100, "?"},
  };
  for (const Case& c : cases) {
    // AppendWinAnsi adds to what the string already holds, so each case needs a fresh one.
    std::string out;
    AppendWinAnsi(c.cp, out);
    EXPECT_EQ(out, c.bytes) << std::hex << c.cp;
  }
}

TEST(ReportTextTest, Utf8Decoding) {
  struct Case {
    std::string in, out;
  };
  // Some literals are split in two because a hex escape runs on through hex digits: without the
  // split, the b after \x80 would be read as part of the number. In the overlong case, 0xC1 keeps
  // its low five bits, 1, and 0x81 its low six, 1, which gives 1 * 64 + 1 = 65, the letter A.
  const Case cases[] = {
      {"\u00e9\u2013\u00d7", "\xE9\x96\xD7"},
      {"5 \u2212 3", "5 - 3"},
      {"\xF0\x9F\x98\x80!", "?!"},           // outside Windows-1252
      {"a\x80" "b", "a?b"},                  // stray continuation byte
      {"\xFF\xF8", "??"},                    // never a lead byte
      {"\xC3" "A", "?A"},                    // cut short: the byte is read again
      {"\xE2\x82", "?"},                     // cut short at the end
      {"\xC1\x81", "A"},                     // overlong forms decode to their value
      {"\xED\xA0\x80", "?"},                 // a surrogate folds like any other
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWinAnsi(c.in), c.out) << c.in;
}

// Measures with the regular face; an empty list gives 0.
double Widest(const std::vector<std::string>& lines, double size) {
  double w = 0;
  for (const std::string& l : lines) w = std::max(w, HelveticaWidth(l, size, false));
  return w;
}

TEST(ReportTextTest, Wrapping) {
  const std::vector<std::string> words = RbWrap("one two three four five six seven", 10, false, 60);
  EXPECT_GE(words.size(), 2u);
  EXPECT_LE(Widest(words, 10), 60);
  // The empty paragraph between the two line feeds keeps a line of its own.
  EXPECT_EQ(RbWrap("a\n\nb", 10, false, 100), (std::vector<std::string>{"a", "", "b"}));
  // The carriage return before a line feed is dropped, and a line feed at the very end still opens
  // a last, empty line.
  EXPECT_EQ(RbWrap("a\r\nb\n", 10, false, 100), (std::vector<std::string>{"a", "b", ""}));
  // A word exactly as wide as the limit stays whole; a wider one breaks into fitting prefixes.
  const double exact = HelveticaWidth("abcdef", 10, false);
  EXPECT_EQ(RbWrap("abcdef", 10, false, exact), std::vector<std::string>{"abcdef"});
  // At size 10 a limit of 20 is 2000 thousandths: "abc" takes 1612 and a d would make it 2168, so
  // the first piece is "abc". The next is "defg" at 1946.
  const std::vector<std::string> broken = RbWrap("abcdefghijklmnop", 10, false, 20);
  EXPECT_GT(broken.size(), 1u);
  std::string joined;
  for (const std::string& l : broken) {
    EXPECT_LE(HelveticaWidth(l, 10, false), 20);
    joined += l;
  }
  // Pieces of a broken word join without a gap, since no space was taken out between them.
  EXPECT_EQ(joined, "abcdefghijklmnop");
  // Breaking keeps characters whole; runs of spaces survive inside a line.
  for (const std::string& l : RbWrap("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 10, false, 12))
    EXPECT_EQ(l.size() % 2, 0u) << l;
  // Two spaces enclose an empty word, and a line is cut from the paragraph as one stretch, so both
  // spaces stay.
  EXPECT_EQ(RbWrap("a  b", 10, false, 100), std::vector<std::string>{"a  b"});
  // A narrower first line.
  const std::vector<std::string> indented = RbWrap("aa bb cc", 10, false, 12, 100);
  // "aa" is 11.12 wide and fits the first limit of 12, but "aa bb" at 25.02 does not. Once the
  // first line is out the limit is 100, which holds "bb cc".
  EXPECT_EQ(indented, (std::vector<std::string>{"aa", "bb cc"}));
}

// The balanced form halves the width range 18 times and keeps the narrowest width tried that needs
// no more lines than the plain wrap.
TEST(ReportTextTest, BalancedWrapKeepsTheLineCountAndEvensTheLines) {
  const std::string title = "Projection surfaces of the south facade";
  const std::vector<std::string> plain = RbWrap(title, 10, true, 150);
  const std::vector<std::string> even = RbWrapBalanced(title, 10, true, 150);
  // The comparison of widths below means something only when the title really wraps, so the test
  // stops here if it does not.
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(even.size(), 2u);
  EXPECT_LE(Widest(even, 10), Widest(plain, 10));
  // Text that fits on one line is returned before the width search starts.
  EXPECT_EQ(RbWrapBalanced("Short", 10, true, 150), std::vector<std::string>{"Short"});
}

TEST(ReportTextTest, Elision) {
  EXPECT_EQ(ElideToWidth("Fits", 10, false, 100), "Fits");
  // The limit is exactly the width of the expected result, 5.56 + 5.56 + 10 = 21.12, so this also
  // checks that an exact fit is accepted. With the c it would be 26.12.
  const double three = HelveticaWidth("ab\u2026", 10, false);
  EXPECT_EQ(ElideToWidth("abcdef", 10, false, three), "ab\u2026");
  // Each é goes with both of its bytes.
  EXPECT_EQ(ElideToWidth("caf\u00e9\u00e9\u00e9", 10, false, HelveticaWidth("caf\u2026", 10, false)), "caf\u2026");
  EXPECT_EQ(ElideToWidth("caf\u00e9\u00e9\u00e9", 10, false, HelveticaWidth("caf\u00e9\u2026", 10, false)), "caf\u00e9\u2026");
  // The ellipsis alone is 10 wide, yet it is returned for a limit of 1: the result can be wider
  // than the limit when not even the ellipsis fits.
  EXPECT_EQ(ElideToWidth("abcdef", 10, false, 1), "\u2026");
}

TEST(ReportTextTest, FixedDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Halves round away from zero: -7.25 scales to -72.5 and reads -7.3. The sign is dropped when
  // the rounded digits are all zero, as for -0.004. Decimals are clamped to 0 to 6, so 9 acts as 6
  // and -2 as 0. With six decimals, 1e13 scales to 1e19, which is past 2^63 and so goes through
  // the floating-point formatter.
  const Case cases[] = {
      {12.5, 2, "12.50"},  {-0.004, 2, "0.00"}, {1234.5678, 1, "1234.6"}, {7, 0, "7"},        {-7.25, 1, "-7.3"},
      {2.5, 0, "3"},       {-2.5, 0, "-3"},     {1.5, 9, "1.500000"},     {3.7, -2, "4"},      {nan, 2, "0.00"},
      {inf, 1, "0.0"},     {-inf, 0, "0"},      {0.05, 1, "0.1"},         {-0.0, 3, "0.000"},
      // Values whose scaled magnitude reaches 2^63 are written without overflow.
      {1e20, 0, "100000000000000000000"},       {-1e20, 2, "-100000000000000000000.00"},
      {9223372036854775808.0, 0, "9223372036854775808"},
      {1e13, 6, "10000000000000.000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(RbFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  // The longest values need over 300 characters, which the formatter's buffer must hold.
  EXPECT_EQ(RbFixed(1e308, 0).size(), 309u);
}


// The measured wrapping and elision against their plain forms, which measure every candidate
// whole, over random texts of ASCII, accented letters, symbols and runs of spaces.
std::vector<std::string> ReferenceWrap(std::string_view paragraph, double size, bool bold, double width) {
  // Follows the word loop of WrapParagraph with one width for all lines, but builds each candidate
  // as a string and measures it from scratch.
  std::vector<std::string> lines;
  if (paragraph.empty()) return {""};
  std::string current;
  bool first_word = true;
  size_t start = 0;
  // The bound includes the end of the text, so a trailing space yields one more, empty word and is
  // kept: "a " gives the words "a" and "". After the last word, start is one past the size and the
  // loop ends.
  while (start <= paragraph.size()) {
    size_t space = paragraph.find(' ', start);
    if (space == std::string_view::npos) space = paragraph.size();
    const std::string word(paragraph.substr(start, space - start));
    start = space + 1;
    if (!first_word && HelveticaWidth(current + ' ' + word, size, bold) <= width) {
      current += ' ' + word;
      continue;
    }
    // A flag marks the first word, as an empty current line does not: text that starts with a
    // space has an empty first word, which the next word must join with a space.
    if (first_word && HelveticaWidth(word, size, bold) <= width) {
      current = word;
      first_word = false;
      continue;
    }
    if (!first_word) lines.push_back(current);
    first_word = false;
    std::string rest = word;
    // A single byte is left whole however narrow the limit, as there is nothing to split.
    while (rest.size() >= 2 && HelveticaWidth(rest, size, bold) > width) {
      // Only one-byte and two-byte characters are told apart here, which is enough for the pieces
      // used below; a longer character among them would need more cases. The first character is
      // taken even if it is too wide, so each pass shortens the rest.
      size_t end = (static_cast<unsigned char>(rest[0]) & 0xE0) == 0xC0 ? 2 : 1;
      // end is the last boundary known to fit and next the one on trial, so leaving the loop at a
      // failure keeps the longest fitting prefix.
      for (size_t next = end; next < rest.size(); end = next) {
        next += (static_cast<unsigned char>(rest[next]) & 0xE0) == 0xC0 ? 2 : 1;
        if (HelveticaWidth(rest.substr(0, next), size, bold) > width) break;
      }
      lines.push_back(rest.substr(0, end));
      rest.erase(0, end);
    }
    // What is left of a broken word opens the current line, and the next word may still join it.
    current = rest;
  }
  lines.push_back(current);
  return lines;
}

std::string ReferenceElide(const std::string& text, double size, bool bold, double width) {
  if (HelveticaWidth(text, size, bold) <= width) return text;
  std::string kept = text;
  // At least one character goes, since the whole text is already known not to fit. If no cut fits,
  // kept runs empty and only the ellipsis remains.
  while (!kept.empty()) {
    // The last character starts at its lead byte, so the cut steps back over continuation bytes.
    size_t cut = kept.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
    kept.erase(cut);
    if (HelveticaWidth(kept + "\u2026", size, bold) <= width) break;
  }
  return kept + "\u2026";
}

TEST(ReportTextTest, MeasuredWrappingAndElisionMatchTheirPlainForms) {
  // A fixed seed repeats the same texts from run to run with the same standard library.
  std::mt19937 random(41);
  // Three of the twelve pieces are spaces, which makes leading, trailing and repeated spaces
  // common.
  const std::vector<std::string> pieces = {"a", "W", "i", "m", "1", " ", " ", "  ", "\u00e9", "\u00c6", "-", "."};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // Length 0 covers the empty paragraph.
    const int length = std::uniform_int_distribution<int>(0, 90)(random);
    for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
    const bool bold = random() % 2 == 0;
    // The smallest widths are below that of one character, 2.22 for an i, and so force breaks at
    // each character.
    const double width = std::uniform_real_distribution<double>(1, 160)(random);
    SCOPED_TRACE(text);
    // WrapParagraph appends to the list, so each round starts with an empty one.
    std::vector<std::string> wrapped;
    WrapParagraph(text, 10, bold, width, width, wrapped);
    EXPECT_EQ(wrapped, ReferenceWrap(text, 10, bold, width)) << width;
    EXPECT_EQ(ElideToWidth(text, 10, bold, width), ReferenceElide(text, 10, bold, width)) << width;
  }
}

// Texts that are not well-formed UTF-8 wrap into lines that hold every byte and fit.
TEST(ReportTextTest, BrokenUtf8WrapsIntoFittingLinesAndElidesToAFittingPrefix) {
  for (const std::string& text : {std::string("ab\xE2\x80" "cd\xC3" "ef\x80\x80gh"), std::string("\xF0\x9F\x98xyz\xE2w"),
                                 std::string(40, '\x80')}) {
    std::string joined;
    for (const std::string& line : RbWrap(text, 10, false, 12)) {
      // A line may pass the limit only if it folds to one character, the least that a break takes.
      if (HelveticaWidth(line, 10, false) > 12) {
        EXPECT_EQ(Utf8ToWinAnsi(line).size(), 1u) << line;
      }
      joined += line;
    }
    // The texts hold no spaces or line feeds, so wrapping drops nothing and the lines must add up
    // to the input byte for byte.
    EXPECT_EQ(joined, text);
    // In the second text the broken lead sequence counts as one "?" of 5.56, which with the
    // ellipsis makes 15.56; the x after it would make 20.56. In the text of stray continuation
    // bytes no cut is allowed between them, so only the ellipsis is left.
    const std::string elided = ElideToWidth(text, 10, false, 20);
    EXPECT_LE(HelveticaWidth(elided, 10, false), 20);
  }
}

}  // namespace
