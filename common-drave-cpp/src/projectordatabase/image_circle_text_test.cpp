/*
 * Checks that polygon texts read directly give the same points as SQLite's JSON functions. The
 * fixture opens an in-memory database and one reader on it, and its helper sends a text down both
 * paths and compares the results. One test uses a table of hand-picked texts that also states
 * which path each must take; the other uses generated texts, a quarter of them damaged on purpose.
 */
#include "projectordatabase/image_circle_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace common_drave {
namespace {

class ImageCircleTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    reader_ = std::make_unique<ImageCirclePolygonReader>(db_);
  }
  void TearDown() override {
    // The reader holds a prepared statement, and sqlite3_close refuses with SQLITE_BUSY while one
    // is still open, so the reader has to go first.
    reader_.reset();
    sqlite3_close(db_);
  }

  // The points of the reader and of SQLite's JSON functions agree bit for bit.
  void ExpectSameAsSql(const std::string& text) {
    PolygonPoints direct;
    PolygonPoints through_sql;
    reader_->Read(text, direct);
    reader_->ReadThroughSql(text, through_sql);
    // Fatal, so that the loop below cannot index past the shorter list. It returns only from this
    // helper, not from the calling test.
    ASSERT_EQ(direct.size(), through_sql.size()) << text;
    for (size_t i = 0; i < direct.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint64_t>(direct[i].first), std::bit_cast<uint64_t>(through_sql[i].first)) << text;
      ASSERT_EQ(std::bit_cast<uint64_t>(direct[i].second), std::bit_cast<uint64_t>(through_sql[i].second)) << text;
    }
  }

  sqlite3* db_ = nullptr;
  std::unique_ptr<ImageCirclePolygonReader> reader_;
};

TEST_F(ImageCircleTextTest, CommonFormIsReadDirectlyAndOddTextsAsSqliteReadsThem) {
  struct Case {
    const char* text;
    bool direct;  // read without SQLite
    size_t points;
  };
  // Leading zeros do not count toward the 15-digit limit: 0.000123456789012345 has 15 significant
  // digits and a decimal exponent of -18, within the limit of 22, so it is read directly.
  // 1234567890123456 has 16 digits and goes to SQLite.
  const Case cases[] = {
      {R"([{"x":1,"y":2}])", true, 1},
      {" [ {\"y\" : -0.5 ,\t\"x\":0.25}\r\n, {\"x\":1E3,\"y\":-2.5e-3} ] ", true, 2},
      {"[]", true, 0},
      {R"([{"x":-0.0,"y":-0},{"x":0e5,"y":-0.000e-3}])", true, 2},
      {R"([{"x":0.000123456789012345,"y":123456789012345}])", true, 1},
      {R"([{"x":1234567890123456,"y":1}])", false, 1},        // more digits than read directly
      {R"([{"x":0.12345678901234567,"y":1}])", false, 1},
      {R"([{"x":1e400,"y":1},{"x":1e-400,"y":2}])", false, 2},
      {R"([{"x":"1.5","y":2}])", false, 1},                   // a numeric string
      {R"([{"x":true,"y":false}])", false, 1},
      {R"([{"x":null,"y":1},{"x":3,"y":4}])", false, 1},      // a NULL coordinate drops its point
      {R"([{"x":1,"x":2,"y":3}])", false, 1},                 // a repeated name
      {R"([{"x":1,"y":2,"z":3}])", false, 1},
      {R"([{"\u0078":1,"y":2}])", false, 0},                 // an escaped name is not "x"
      {R"({"a":{"x":1,"y":2},"b":{"x":3,"y":4}})", false, 2}, // an object's members
      {R"(["{\"x\":1,\"y\":2}"])", false, 1},                 // a string holding an object
      {R"([{"x":1,"y":2},{"x":"bad)", false, 0},              // not JSON: no point at all
      {R"([{"x":01,"y":2}])", false, 0},
      {R"([{"x":.5,"y":2}])", false, 0},
      {R"([{"x":1.,"y":2}])", false, 0},
      {R"([{"x":+1,"y":2}])", false, 0},
      {R"([{"x":1,"y":2}] trailing)", false, 0},
      {R"([{"x":1,"y":2},])", false, 0},
      {R"([{"x":1}])", false, 0},                             // no "y": a NULL coordinate
      {"[{\"x\":1,\"y\":2}]\f", false, 0},
      {"5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PolygonPoints parsed;
    // The NegativeZero argument changes only the sign of a zero, never whether a text is accepted,
    // so either value would do for this check.
    EXPECT_EQ(ParseCommonImageCirclePolygon(c.text, NegativeZero::kKept, parsed), c.direct);
    ExpectSameAsSql(c.text);
    PolygonPoints points;
    reader_->Read(c.text, points);
    EXPECT_EQ(points.size(), c.points);
  }
}

// Random numbers in every JSON spelling, random white space, and damaged texts.
std::string RandomNumber(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> pick(0, 99);
  std::string text;
  if (pick(rng) < 40) text += '-';
  // One to 18 digits, so that lengths on both sides of the 15-digit limit occur.
  const int digits = 1 + pick(rng) % 18;
  // With 3 digits this is 0 to 4: 1 gives d.dd, 2 gives dd.d, and 0, 3 and 4 give no fraction.
  const int point = pick(rng) % (digits + 2);  // beyond the digits: no fraction
  for (int i = 0; i < digits; ++i) {
    if (i == point && i > 0) text += '.';
    char d = static_cast<char>('0' + pick(rng) % 10);
    // JSON forbids a leading zero before further digits, so a first 0 is replaced by 1 to 9 unless
    // the point follows it.
    if (i == 0 && point != 1 && d == '0') d = '1' + static_cast<char>(pick(rng) % 9);
    if (i == 0 && pick(rng) < 15 && point == 1) d = '0';
    text += d;
  }
  if (pick(rng) < 30) {
    text += pick(rng) < 50 ? 'e' : 'E';
    const int sign = pick(rng) % 3;
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    // Reaches 29, past the exponent limit of 22, so some numbers must fall back to SQLite.
    text += std::to_string(pick(rng) % 30);
  }
  return text;
}

std::string RandomSpace(std::mt19937_64& rng) {
  // The order matters: the first four are JSON white space and are picked most of the time, while
  // \f and \v make the text invalid.
  static const char kSpaces[] = {' ', '\t', '\n', '\r', '\f', '\v'};
  std::uniform_int_distribution<int> pick(0, 99);
  std::string text;
  while (pick(rng) < 12) text += kSpaces[pick(rng) % (pick(rng) < 90 ? 4 : 6)];
  return text;
}

std::string RandomPolygon(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> pick(0, 99);
  std::string text = RandomSpace(rng) + "[";
  const int n = pick(rng) % 6;
  for (int i = 0; i < n; ++i) {
    if (i) text += RandomSpace(rng) + ",";
    const bool y_first = pick(rng) < 20;
    auto member = [&](char name) {
      return RandomSpace(rng) + "\"" + name + "\"" + RandomSpace(rng) + ":" + RandomSpace(rng) + RandomNumber(rng);
    };
    text += RandomSpace(rng) + "{" + member(y_first ? 'y' : 'x') + RandomSpace(rng) + "," +
            member(y_first ? 'x' : 'y') + RandomSpace(rng) + "}";
  }
  text += RandomSpace(rng) + "]" + RandomSpace(rng);
  if (pick(rng) < 25) {
    // The size less one keeps the terminating zero out of the picks.
    static const char kNoise[] = "{}[],:\"xyz0159-.eE \\u";
    const int edits = 1 + pick(rng) % 3;
    // A cut at position 0 empties the text, and size() - 1 would then wrap around, so the loop
    // stops there.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(rng);
      const char c = kNoise[pick(rng) % (sizeof kNoise - 1)];
      switch (pick(rng) % 3) {
        case 0: text[at] = c; break;
        case 1: text.insert(at, 1, c); break;
        default: text.resize(at); break;
      }
    }
  }
  return text;
}

TEST_F(ImageCircleTextTest, RandomAndDamagedTextsGiveTheSqlPointsBitForBit) {
  // A fixed seed makes a failing text come up again when the same build is rerun.
  std::mt19937_64 rng(20261228);
  int direct = 0;
  constexpr int kTexts = 60000;
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = RandomPolygon(rng);
    PolygonPoints parsed;
    // Parsed once more only to count the texts that take the direct path.
    if (ParseCommonImageCirclePolygon(text, NegativeZero::kKept, parsed)) ++direct;
    ExpectSameAsSql(text);
    // The helper's fatal checks end only the helper, so the loop has to stop itself at the first
    // mismatch.
    if (HasFatalFailure()) return;
  }
  // Most texts take the direct path, so the comparison covers it.
  EXPECT_GT(direct, kTexts / 4);
}

}  // namespace
}  // namespace common_drave
