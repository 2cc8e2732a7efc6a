#include "optics/lens_formula.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "optics/auto_name.h"
#include "records/decimal_text.h"

namespace common_drave {
namespace {

bool IsDigit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// For a number text that from_chars found out of range: whether it underflowed (its
// magnitude is below 1) rather than overflowed. Decimal digits count as powers of ten,
// hexadecimal ones as powers of sixteen against a binary exponent; only the sign of
// the estimate matters, as out-of-range values lie near 1e+-308.
bool Underflowed(std::string_view s, bool hex) {
  std::size_t i = 0;
  long long lead = 0;  // position of the leading non-zero digit
  bool nonzero = false;
  for (; i < s.size() && IsDigit(s[i], hex); ++i) {
    nonzero = nonzero || s[i] != '0';
    if (nonzero) ++lead;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDigit(s[i], hex); ++i) {
      if (nonzero) continue;
      if (s[i] != '0') nonzero = true;
      else --lead;
    }
  }
  long long exponent = 0;
  if (i < s.size() && LowerAscii(s[i]) == (hex ? 'p' : 'e')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    for (; i < s.size() && IsDigit(s[i], false); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return (hex ? 4 * lead : lead) + exponent < 0;
}

// Stands for "no value" where every real value is a number.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Digits with an optional fraction and no exponent, whose digits form an
// integer m <= 2^53 with at most 22 fraction digits f: then m and 10^f are
// exact doubles and m / 10^f is rounded once, exactly as strtod rounds the
// text. Anything else (exponents, hexadecimal, longer numbers) is left to the
// general reader: false. With comma_point a comma serves as the point too, as
// it reads once the commas are substituted.
template <bool comma_point = false>
bool PlainDecimal(const char* first, const char* last, const char** end, double* value) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kLastTenth = (uint64_t{1} << 53) / 10;  // m * 10 + d <= 2^53 while m < this
  uint64_t m = 0;
  int digits = 0;
  int fraction = 0;
  const char* p = first;
  const auto take = [&](bool in_fraction) {
    for (; p < last && *p >= '0' && *p <= '9'; ++p) {
      const auto d = static_cast<uint64_t>(*p - '0');
      if (m >= kLastTenth && (m > kLastTenth || d > (uint64_t{1} << 53) % 10)) return false;
      m = m * 10 + d;
      ++digits;
      if (in_fraction && ++fraction > 22) return false;
    }
    return true;
  };
  if (!take(false)) return false;
  if (p < last && (*p == '.' || (comma_point && *p == ','))) {
    ++p;
    if (!take(true)) return false;
  }
  if (digits == 0) return false;
  if (p < last && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) return false;
  *end = p;
  *value = fraction == 0 ? static_cast<double>(m) : static_cast<double>(m) / kPowersOfTen[fraction];
  return true;
}

// Decimal text of an integer into a buffer of at least 12 bytes; returns its length.
std::size_t IntegerText(int32_t v, char* buffer) {
  return static_cast<std::size_t>(std::to_chars(buffer, buffer + 12, v).ptr - buffer);
}

bool StartsWith(std::string_view text, std::size_t at, std::string_view word) {
  return text.size() - at >= word.size() && text.compare(at, word.size(), word) == 0;
}

// The substitutions in one left-to-right pass. This equals the sequential
// passes (RACINE(, comma, RMH, RMV, MH, MV, SW, L): the inserted texts hold
// only digits, '.', '-' and lower-case letters, so no later pattern can match
// inside or across them, and no two patterns overlap except RMH/RMV around
// MH/MV, which are tried first.
template <typename Text>
void SubstituteInto(std::string_view formula, double sw_m, double l_m, int32_t matrix_h,
                    int32_t matrix_v, Text& out) {
  char h[12], v[12];
  const std::string_view h_text(h, IntegerText(matrix_h, h));
  const std::string_view v_text(v, IntegerText(matrix_v, v));
  char sw[400], l[400];  // the largest double has 309 integer digits
  std::string_view sw_text, l_text;  // written when first needed
  const auto fixed = [](double value, char* buffer) {
    const auto r = std::to_chars(buffer, buffer + 400, value, std::chars_format::fixed, 6);
    return std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer));
  };

  for (std::size_t i = 0; i < formula.size();) {
    const char c = formula[i];
    if (c == ',') {
      out.push_back('.');
      ++i;
    } else if (c == 'R' && StartsWith(formula, i, "RACINE(")) {
      out.append("sqrt(");
      i += 7;
    } else if (c == 'R' && StartsWith(formula, i, "RMH")) {
      out.append(h_text);
      i += 3;
    } else if (c == 'R' && StartsWith(formula, i, "RMV")) {
      out.append(v_text);
      i += 3;
    } else if (c == 'M' && StartsWith(formula, i, "MH")) {
      out.append(h_text);
      i += 2;
    } else if (c == 'M' && StartsWith(formula, i, "MV")) {
      out.append(v_text);
      i += 2;
    } else if (c == 'S' && StartsWith(formula, i, "SW")) {
      if (sw_text.empty()) sw_text = fixed(sw_m, sw);
      out.append(sw_text);
      i += 2;
    } else if (c == 'L') {
      if (l_text.empty()) l_text = fixed(l_m, l);
      out.append(l_text);
      ++i;
    } else {
      out.push_back(c);
      ++i;
    }
  }
}

// A formula text on the stack; long texts move to the heap.
class FormulaText {
 public:
  void push_back(char c) {
    if (heap_.empty() && size_ < sizeof stack_) {
      stack_[size_++] = c;
    } else {
      append(std::string_view(&c, 1));
    }
  }
  void append(std::string_view s) {
    if (heap_.empty() && size_ + s.size() <= sizeof stack_) {
      s.copy(stack_ + size_, s.size());
      size_ += s.size();
      return;
    }
    if (heap_.empty()) heap_.assign(stack_, size_);
    heap_.append(s);
  }
  std::string_view view() const {
    return heap_.empty() ? std::string_view(stack_, size_) : std::string_view(heap_);
  }

 private:
  char stack_[512];
  std::size_t size_ = 0;
  std::string heap_;
};

// The value strtod reads back from v printed with "%f", when v is finite,
// carries no sign and is below 9e9; else kNoValue. The printed digits form the
// integer N nearest to v * 10^6 (ties to even), found exactly from v's
// significand and exponent, and the text reads as N / 10^6 rounded once.
double SixDecimalsReadBack(double v) {
  if (!(v >= 0.0 && v < 9e9) || std::signbit(v)) return kNoValue;
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const auto biased_exponent = static_cast<int>(bits >> 52);
  uint64_t significand = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased_exponent != 0) {
    significand |= uint64_t{1} << 52;
    exponent = biased_exponent - 1075;
  }
  // v * 10^6 = significand * 15625 * 2^(exponent + 6), with exponent + 6 < 0 below 9e9.
  const int shift = -(exponent + 6);
  uint64_t n = 0;
  if (shift < 128) {
    const unsigned __int128 product = static_cast<unsigned __int128>(significand) * 15625;
    const unsigned __int128 quotient = product >> shift;
    const unsigned __int128 remainder = product - (quotient << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    n = static_cast<uint64_t>(quotient);
    if (remainder > half || (remainder == half && (n & 1) != 0)) ++n;
  }
  return static_cast<double>(n) / 1e6;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads the stored formula text directly: the grammar and arithmetic of
// LensFormulaParser, in the same order, with the variables and "RACINE(" as
// tokens and a comma as a decimal point. It gives up wherever substitution
// could make the text read otherwise (a number or variable followed by a
// letter, digit, point or comma; a variable without a direct value) and on
// every failure, leaving the answer to the substituted text. A variable's
// value is the one its substituted text reads as; a negative, non-finite or
// very long one has none here.
class DirectFormulaReader {
 public:
  DirectFormulaReader(std::string_view text, double sw_m, double l_m, int32_t matrix_h, int32_t matrix_v)
      : text_(text), sw_m_(sw_m), l_m_(l_m), matrix_h_(matrix_h), matrix_v_(matrix_v) {}

  std::optional<double> Read() {
    const double value = Expression();
    SkipSpace();
    if (!sure_ || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  double GiveUp() {
    sure_ = false;
    return 0.0;
  }
  double Checked(double v) { return std::isfinite(v) ? v : GiveUp(); }

  void SkipSpace() {
    while (pos_ < text_.size() && IsCSpace(text_[pos_])) ++pos_;
  }

  bool ExpectChar(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  double Expression() {
    double value = Term();
    while (sure_) {
      if (ExpectChar('+')) {
        value = Checked(value + Term());
      } else if (ExpectChar('-')) {
        value = Checked(value - Term());
      } else {
        break;
      }
    }
    return value;
  }

  double Term() {
    double value = Unary();
    while (sure_) {
      const bool multiply = ExpectChar('*');
      if (!multiply && !ExpectChar('/')) break;
      bool negate = false;
      if (!ExpectChar('+')) negate = ExpectChar('-');
      double operand = Primary();
      if (!sure_) break;
      if (negate) operand = -operand;
      if (multiply) {
        value = Checked(value * operand);
      } else if (std::abs(operand) <= 1e-12) {
        return GiveUp();
      } else {
        value = Checked(value / operand);
      }
    }
    return value;
  }

  double Unary() {
    bool negate = false;
    if (!ExpectChar('+')) negate = ExpectChar('-');
    const double value = Primary();
    return negate ? -value : value;
  }

  double Primary() {
    if (!sure_) return 0.0;
    SkipSpace();
    if (pos_ == text_.size()) return GiveUp();
    switch (text_[pos_]) {
      case '(':
        ++pos_;
        return Group();
      case 's':
      case 'S':
        if (text_.size() - pos_ >= 4 && LowerAscii(text_[pos_ + 1]) == 'q' && LowerAscii(text_[pos_ + 2]) == 'r' &&
            LowerAscii(text_[pos_ + 3]) == 't') {
          pos_ += 4;
          if (!ExpectChar('(')) return GiveUp();
          return Root();
        }
        break;
      case 'R':
        if (StartsWith(text_, pos_, "RACINE(")) {
          pos_ += 7;
          return Root();
        }
        break;
      default:
        break;
    }
    return Number();
  }

  double Root() {
    const double argument = Group();
    if (!sure_ || argument < 0.0) return GiveUp();
    return std::sqrt(argument);
  }

  double Group() {
    if (++depth_ > kLensFormulaMaxNesting) return GiveUp();
    const double value = Expression();
    --depth_;
    if (!sure_ || !ExpectChar(')')) return GiveUp();
    return value;
  }

  // A plain decimal or a variable, after at most one sign.
  double Number() {
    std::size_t at = pos_;
    bool negative = false;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) negative = text_[at++] == '-';
    if (at == text_.size()) return GiveUp();
    double value = 0.0;
    const char c = text_[at];
    if (IsDigit(c, false) || c == '.' || c == ',') {
      const char* end = nullptr;
      if (!PlainDecimal<true>(text_.data() + at, text_.data() + text_.size(), &end, &value)) return GiveUp();
      at = static_cast<std::size_t>(end - text_.data());
    } else {
      value = Variable(at);
      if (std::isnan(value)) return GiveUp();
    }
    if (at < text_.size() && (IsLetter(text_[at]) || IsDigit(text_[at], false) || text_[at] == '.' || text_[at] == ',')) {
      return GiveUp();
    }
    pos_ = at;
    return negative ? -value : value;
  }

  // The value of the variable at `at`, matched in the substitution's order,
  // or kNoValue; `at` moves past it. A length is read back once per call.
  double Variable(std::size_t& at) {
    const auto next = [&](std::size_t k) { return at + k < text_.size() ? text_[at + k] : '\0'; };
    const auto count = [&](std::size_t length, int32_t v) {
      at += length;
      return v < 0 ? kNoValue : static_cast<double>(v);
    };
    switch (text_[at]) {
      case 'R':
        if (next(1) != 'M') return kNoValue;
        if (next(2) == 'H') return count(3, matrix_h_);
        if (next(2) == 'V') return count(3, matrix_v_);
        return kNoValue;
      case 'M':
        if (next(1) == 'H') return count(2, matrix_h_);
        if (next(1) == 'V') return count(2, matrix_v_);
        return kNoValue;
      case 'S':
        if (next(1) != 'W') return kNoValue;
        at += 2;
        if (!sw_read_) sw_ = SixDecimalsReadBack(sw_m_), sw_read_ = true;
        return sw_;
      case 'L':
        at += 1;
        if (!l_read_) l_ = SixDecimalsReadBack(l_m_), l_read_ = true;
        return l_;
      default:
        return kNoValue;
    }
  }

  std::string_view text_;
  double sw_m_;
  double l_m_;
  int32_t matrix_h_;
  int32_t matrix_v_;
  double sw_ = kNoValue;
  double l_ = kNoValue;
  bool sw_read_ = false;
  bool l_read_ = false;
  std::size_t pos_ = 0;
  bool sure_ = true;
  int depth_ = 0;
};

}  // namespace

std::string FixedSixDecimals(double v) {
  char buffer[400];  // the largest double has 309 integer digits
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
  return std::string(buffer, r.ptr);
}

std::string SubstituteLensFormulaVariables(std::string_view formula, double sw_m, double l_m, int32_t matrix_h,
                                           int32_t matrix_v) {
  std::string text;
  text.reserve(formula.size() + 32);
  SubstituteInto(formula, sw_m, l_m, matrix_h, matrix_v, text);
  return text;
}

std::string ReplaceAll(std::string text, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty() || text.find(pattern) == std::string::npos) return text;
  return ReplaceAllOccurrences(text, pattern, replacement);
}

void LensFormulaParser::SkipSpace() {
  while (pos < text.size() && IsCSpace(text[pos])) ++pos;
}

bool LensFormulaParser::ExpectChar(char c) {
  SkipSpace();
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

double LensFormulaParser::Fail() {
  ok = false;
  return 0.0;
}

double LensFormulaParser::Checked(double v) { return std::isfinite(v) ? v : Fail(); }

double LensFormulaParser::ParseExpression() {
  double value = ParseTerm();
  while (ok) {
    if (ExpectChar('+')) {
      value = Checked(value + ParseTerm());
    } else if (ExpectChar('-')) {
      value = Checked(value - ParseTerm());
    } else {
      break;
    }
  }
  return ok ? value : 0.0;
}

double LensFormulaParser::ParseTerm() {
  double value = ParseUnary();
  while (ok) {
    const bool multiply = ExpectChar('*');
    if (!multiply && !ExpectChar('/')) break;
    bool negate = false;
    if (!ExpectChar('+')) negate = ExpectChar('-');
    double operand = ParsePrimary();
    if (!ok) break;
    if (negate) operand = -operand;
    if (multiply) {
      value = Checked(value * operand);
    } else if (std::abs(operand) <= 1e-12) {
      return Fail();
    } else {
      value = Checked(value / operand);
    }
  }
  return ok ? value : 0.0;
}

double LensFormulaParser::ParseUnary() {
  bool negate = false;
  if (!ExpectChar('+')) negate = ExpectChar('-');
  const double value = ParsePrimary();
  return negate ? -value : value;
}

double LensFormulaParser::ParseGroup() {
  if (++depth > kLensFormulaMaxNesting) return Fail();
  const double value = ParseExpression();
  --depth;
  if (!ok || !ExpectChar(')')) return Fail();
  return value;
}

double LensFormulaParser::ParsePrimary() {
  if (!ok) return 0.0;
  SkipSpace();
  if (text.size() - pos >= 4) {
    const std::string_view word = text.substr(pos, 4);
    if (LowerAscii(word[0]) == 's' && LowerAscii(word[1]) == 'q' && LowerAscii(word[2]) == 'r' &&
        LowerAscii(word[3]) == 't') {
      pos += 4;
      if (!ExpectChar('(')) return Fail();
      const double argument = ParseGroup();
      if (!ok || argument < 0.0) return Fail();
      return std::sqrt(argument);
    }
  }
  if (ExpectChar('(')) return ParseGroup();
  return ParseNumber();
}

// A number as strtod reads it in the C locale: an optional sign, then a decimal or
// "0x" hexadecimal significand with an optional exponent. Values that are not finite
// (inf, nan, overflow) fail; an underflow reads as zero.
double LensFormulaParser::ParseNumber() {
  std::size_t at = pos;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == text.size() || text[at] == '+' || text[at] == '-') return Fail();

  const char* const first = text.data() + at;
  const char* const last = text.data() + text.size();
  const char* end = nullptr;
  if (double plain = 0.0; PlainDecimal(first, last, &end, &plain)) {
    pos = static_cast<std::size_t>(end - text.data());
    return negative ? -plain : plain;
  }
  double value = 0.0;
  std::from_chars_result r{first, std::errc::invalid_argument};
  bool hex = false;
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
      (IsDigit(first[2], true) || first[2] == '.')) {
    r = std::from_chars(first + 2, last, value, std::chars_format::hex);
    hex = r.ec != std::errc::invalid_argument;
  }
  if (!hex) r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return Fail();
  if (r.ec == std::errc::result_out_of_range) {
    const char* digits = hex ? first + 2 : first;
    if (!Underflowed(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)), hex)) {
      return Fail();
    }
    value = 0.0;
  }
  pos = static_cast<std::size_t>(r.ptr - text.data());
  return Checked(negative ? -value : value);
}

LensFormulaResult EvaluateLensFormula(std::string_view formula, double sw_m, double l_m,
                                      int32_t matrix_h, int32_t matrix_v) {
  if (formula.empty()) return {};
  DirectFormulaReader direct(formula, sw_m, l_m, matrix_h, matrix_v);
  if (const std::optional<double> value = direct.Read()) return {*value, true};
  return EvaluateLensFormulaReference(formula, sw_m, l_m, matrix_h, matrix_v);
}

LensFormulaResult EvaluateLensFormulaReference(std::string_view formula, double sw_m, double l_m,
                                               int32_t matrix_h, int32_t matrix_v) {
  if (formula.empty()) return {};
  FormulaText buffer;
  SubstituteInto(formula, sw_m, l_m, matrix_h, matrix_v, buffer);
  const std::string_view text = buffer.view();

  LensFormulaParser parser(text);
  const double value = parser.ParseExpression();
  parser.SkipSpace();
  if (!parser.ok || parser.pos != text.size()) return {};
  return {value, true};
}

}  // namespace common_drave
