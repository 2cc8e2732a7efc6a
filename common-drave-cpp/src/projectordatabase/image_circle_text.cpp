#include "projectordatabase/image_circle_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace common_drave {
namespace {

// Powers of ten that a long double holds exactly.
constexpr long double kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                  1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L};
constexpr int kMaxExponent = 22;
// Significant digits read directly: below 2^53, so the digits are exact in any float type.
constexpr int kMaxDigits = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Cursor {
 public:
  explicit Cursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool AtEnd() const { return p_ == end_; }
  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  // Skips white space, then takes `c` if it comes next.
  bool Take(char c) {
    SkipSpace();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  // A member name of one plain character: "x" or "y".
  bool TakeName(char& name) {
    if (!Take('"') || end_ - p_ < 2 || p_[1] != '"' || (*p_ != 'x' && *p_ != 'y')) return false;
    name = *p_;
    p_ += 2;
    return true;
  }
  bool TakeNumber(NegativeZero negative_zero, double& value);

 private:
  const char* p_;
  const char* end_;
};

// A strict JSON number whose value every float conversion SQLite may use agrees on: an
// integer, or a real of at most kMaxDigits significant digits and a decimal exponent of
// at most kMaxExponent in size, where the correctly rounded value equals the value
// rounded through a long double.
bool Cursor::TakeNumber(NegativeZero negative_zero, double& value) {
  SkipSpace();
  const bool negative = p_ != end_ && *p_ == '-';
  if (negative) ++p_;
  if (p_ == end_ || !IsDigit(*p_)) return false;
  uint64_t digits = 0;
  int count = 0;
  int exponent = 0;
  auto add_digit = [&](char c) {
    if (digits == 0 && c == '0') return true;
    digits = digits * 10 + static_cast<uint64_t>(c - '0');
    return ++count <= kMaxDigits;
  };
  if (*p_ == '0') {
    ++p_;
    if (p_ != end_ && IsDigit(*p_)) return false;
  } else {
    while (p_ != end_ && IsDigit(*p_)) {
      if (!add_digit(*p_++)) return false;
    }
  }
  bool real = false;
  if (p_ != end_ && *p_ == '.') {
    real = true;
    ++p_;
    if (p_ == end_ || !IsDigit(*p_)) return false;
    while (p_ != end_ && IsDigit(*p_)) {
      if (!add_digit(*p_++)) return false;
      --exponent;
    }
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    real = true;
    ++p_;
    bool exponent_negative = false;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) exponent_negative = *p_++ == '-';
    if (p_ == end_ || !IsDigit(*p_)) return false;
    int written = 0;
    int magnitude = 0;
    while (p_ != end_ && IsDigit(*p_)) {
      if (++written > 4) return false;
      magnitude = magnitude * 10 + (*p_++ - '0');
    }
    exponent += exponent_negative ? -magnitude : magnitude;
  }
  if (!real) {
    // SQLite returns an integer, read as a double: "-0" is 0.
    const auto integer = static_cast<int64_t>(digits);
    value = static_cast<double>(negative ? -integer : integer);
    return true;
  }
  if (digits == 0) {
    value = negative && negative_zero == NegativeZero::kKept ? -0.0 : 0.0;
    return true;
  }
  if (exponent < -kMaxExponent || exponent > kMaxExponent) return false;
  // The digits and the power are exact, so the long double result is the exact value
  // rounded once to 64 bits. Rounded on to a double it is the correctly rounded value
  // (what a double-only or a correctly rounding conversion gives) unless it landed on a
  // midpoint between two doubles: then the text is left to SQLite.
  if constexpr (std::numeric_limits<long double>::digits != 64) return false;
  long double wide = static_cast<long double>(digits);
  wide = exponent < 0 ? wide / kPow10[-exponent] : wide * kPow10[exponent];
  uint64_t mantissa = 0;
  std::memcpy(&mantissa, &wide, sizeof mantissa);
  if ((mantissa & 0x7ff) == 0x400) return false;
  double correctly_rounded = static_cast<double>(wide);
  if (negative) correctly_rounded = -correctly_rounded;
  value = correctly_rounded;
  return true;
}

}  // namespace

bool ParseCommonImageCirclePolygon(std::string_view text, NegativeZero negative_zero, PolygonPoints& points) {
  // Read into a reused buffer, then appended in one step.
  thread_local PolygonPoints read;
  read.clear();
  Cursor cursor(text);
  if (!cursor.Take('[')) return false;
  if (!cursor.Take(']')) {
    do {
      if (!cursor.Take('{')) return false;
      bool has[2] = {false, false};
      double xy[2] = {0, 0};
      do {
        char name = 0;
        if (!cursor.TakeName(name)) return false;
        const int axis = name == 'x' ? 0 : 1;
        if (has[axis] || !cursor.Take(':') || !cursor.TakeNumber(negative_zero, xy[axis])) return false;
        has[axis] = true;
      } while (cursor.Take(','));
      if (!cursor.Take('}') || !has[0] || !has[1]) return false;
      read.emplace_back(xy[0], xy[1]);
    } while (cursor.Take(','));
    if (!cursor.Take(']')) return false;
  }
  cursor.SkipSpace();
  if (!cursor.AtEnd()) return false;
  points.insert(points.end(), read.begin(), read.end());
  return true;
}

ImageCirclePolygonReader::ImageCirclePolygonReader(sqlite3* db)
    : statement_(sqlite::Prepare(db, "SELECT json_extract(value, '$.x'), json_extract(value, '$.y') FROM json_each(?)")) {
  if (!statement_) return;
  // The one conversion that depends on the SQLite build: the sign of a real zero.
  const sqlite::Statement zero = sqlite::Prepare(db, "SELECT json_extract('[-0.0]', '$[0]')");
  if (!zero || sqlite3_step(zero.get()) != SQLITE_ROW || sqlite3_column_type(zero.get(), 0) != SQLITE_FLOAT) return;
  negative_zero_ = std::signbit(sqlite3_column_double(zero.get(), 0)) ? NegativeZero::kKept : NegativeZero::kPositive;
  direct_ = true;
}

void ImageCirclePolygonReader::Read(const std::string& text, PolygonPoints& points) {
  if (direct_ && ParseCommonImageCirclePolygon(text.c_str(), negative_zero_, points)) return;
  ReadThroughSql(text, points);
}

void ImageCirclePolygonReader::ReadThroughSql(const std::string& text, PolygonPoints& points) {
  sqlite3_stmt* s = statement_.get();
  if (!s) return;
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  sqlite3_bind_text(s, 1, text.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (sqlite::IsNull(s, 0) || sqlite::IsNull(s, 1)) continue;
    points.emplace_back(sqlite3_column_double(s, 0), sqlite3_column_double(s, 1));
  }
}

}  // namespace common_drave
