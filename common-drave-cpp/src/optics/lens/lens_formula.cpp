#include "optics/lens/lens_formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "formatting/auto_name.h"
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

// The stored formula text read directly, compiled once: the grammar and
// arithmetic of LensFormulaParser, in the same order, with the variables and
// "RACINE(" as tokens and a comma as a decimal point, turned into a postfix
// program that a call runs on its lengths and matrix. The compiler gives up
// wherever substitution could make the text read otherwise (a number or
// variable followed by a letter, digit, point or comma; an unknown variable)
// and the program wherever a value leaves the direct reading (a variable
// without a direct value, a result that is not finite, a divisor within 1e-12
// of 0, the root of a negative number), leaving the answer to the substituted
// text. A variable's value is the one its substituted text reads as; a
// negative, non-finite or very long one has none here.
enum class FormulaOp : uint8_t {
  kConstant,
  kVariable,
  kNegate,
  kRoot,
  kAdd,  // the two values on top
  kSubtract,
  kMultiply,
  kDivide,
  kAddConstant,  // the top value and the step's constant
  kSubtractConstant,
  kMultiplyConstant,
  kDivideConstant,
  kAddVariable,  // the top value and the step's variable
  kSubtractVariable,
  kMultiplyVariable,
  kDivideVariable,
  kConstantAddVariable,  // push the step's constant and variable combined
  kConstantSubtractVariable,
  kConstantMultiplyVariable,
  kConstantDivideVariable,
};

// The variables' places in a program's list of values.
enum FormulaVariable : uint8_t { kVariableSw, kVariableL, kVariableMatrixH, kVariableMatrixV };

struct FormulaStep {
  FormulaOp op;
  uint8_t variable = 0;
  double constant = 0.0;
};

// Values a program holds at once at most; a deeper formula is read through the substituted text.
constexpr std::size_t kFormulaStackDepth = 64;

// The read-back value of the last length given, per variable: the formulas of
// one window list all read the same width or distance.
class ReadBackMemo {
 public:
  double Of(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    if (!known_ || bits != bits_) {
      bits_ = bits;
      value_ = SixDecimalsReadBack(v);
      known_ = true;
    }
    return value_;
  }

 private:
  uint64_t bits_ = 0;
  double value_ = kNoValue;
  bool known_ = false;
};

// a op b, false when the result is not finite or b is a divisor within 1e-12 of 0.
template <FormulaOp kOp>
[[gnu::always_inline]] inline bool Apply(double& a, double b) {
  if constexpr (kOp == FormulaOp::kAdd) {
    a = a + b;
  } else if constexpr (kOp == FormulaOp::kSubtract) {
    a = a - b;
  } else if constexpr (kOp == FormulaOp::kMultiply) {
    a = a * b;
  } else {
    if (std::abs(b) <= 1e-12) return false;
    a = a / b;
  }
  return std::isfinite(a);
}

// The steps of a program as a vector holds them.
struct VectorSteps {
  const FormulaStep* steps;
  FormulaOp Op(std::size_t i) const { return steps[i].op; }
  uint8_t Variable(std::size_t i) const { return steps[i].variable; }
  double Constant(std::size_t i) const { return steps[i].constant; }
};

// The program steps over the variables' values (kVariableSw to kVariableMatrixV);
// false where the direct reading fails.
template <typename Steps>
[[gnu::always_inline]] inline bool RunSteps(const Steps& steps, std::size_t count, const double* variables_in,
                                            double& result) {
  // The top value is kept apart from the stack below it, so that the
  // operations on it and on a step's operand stay in registers.
  double below[kFormulaStackDepth];
  double* under = below;  // past the value under the top
  double top = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const FormulaOp op = steps.Op(i);
    bool ok = true;
    switch (op) {
      case FormulaOp::kConstant:
        *under++ = top;
        top = steps.Constant(i);
        break;
      case FormulaOp::kVariable:
        *under++ = top;
        top = variables_in[steps.Variable(i)];
        break;
      case FormulaOp::kNegate:
        top = -top;
        break;
      case FormulaOp::kRoot:
        if (top < 0.0) return false;
        top = std::sqrt(top);
        break;
      case FormulaOp::kAdd:
        ok = Apply<FormulaOp::kAdd>(*--under, top);
        top = *under;
        break;
      case FormulaOp::kSubtract:
        ok = Apply<FormulaOp::kSubtract>(*--under, top);
        top = *under;
        break;
      case FormulaOp::kMultiply:
        ok = Apply<FormulaOp::kMultiply>(*--under, top);
        top = *under;
        break;
      case FormulaOp::kDivide:
        ok = Apply<FormulaOp::kDivide>(*--under, top);
        top = *under;
        break;
      case FormulaOp::kAddConstant:
        ok = Apply<FormulaOp::kAdd>(top, steps.Constant(i));
        break;
      case FormulaOp::kSubtractConstant:
        ok = Apply<FormulaOp::kSubtract>(top, steps.Constant(i));
        break;
      case FormulaOp::kMultiplyConstant:
        ok = Apply<FormulaOp::kMultiply>(top, steps.Constant(i));
        break;
      case FormulaOp::kDivideConstant:
        ok = Apply<FormulaOp::kDivide>(top, steps.Constant(i));
        break;
      case FormulaOp::kAddVariable:
        ok = Apply<FormulaOp::kAdd>(top, variables_in[steps.Variable(i)]);
        break;
      case FormulaOp::kSubtractVariable:
        ok = Apply<FormulaOp::kSubtract>(top, variables_in[steps.Variable(i)]);
        break;
      case FormulaOp::kMultiplyVariable:
        ok = Apply<FormulaOp::kMultiply>(top, variables_in[steps.Variable(i)]);
        break;
      case FormulaOp::kDivideVariable:
        ok = Apply<FormulaOp::kDivide>(top, variables_in[steps.Variable(i)]);
        break;
      case FormulaOp::kConstantAddVariable:
      case FormulaOp::kConstantSubtractVariable:
      case FormulaOp::kConstantMultiplyVariable:
      case FormulaOp::kConstantDivideVariable: {
        double value = steps.Constant(i);
        const double b = variables_in[steps.Variable(i)];
        switch (op) {
          case FormulaOp::kConstantAddVariable:
            ok = Apply<FormulaOp::kAdd>(value, b);
            break;
          case FormulaOp::kConstantSubtractVariable:
            ok = Apply<FormulaOp::kSubtract>(value, b);
            break;
          case FormulaOp::kConstantMultiplyVariable:
            ok = Apply<FormulaOp::kMultiply>(value, b);
            break;
          default:
            ok = Apply<FormulaOp::kDivide>(value, b);
            break;
        }
        *under++ = top;
        top = value;
        break;
      }
    }
    if (!ok) return false;
  }
  result = top;
  return true;
}

struct FormulaProgram {
  bool direct = false;  // the text compiled
  uint8_t variables = 0;  // bit v set when variable v is read
  std::vector<FormulaStep> steps;

  // The program over the variables' values (kVariableSw to kVariableMatrixV);
  // false where the direct reading fails.
  [[gnu::always_inline]] bool Run(const double* variables_in, double& result) const {
    return RunSteps(VectorSteps{steps.data()}, steps.size(), variables_in, result);
  }

  // Run on a call's lengths and matrix, each variable read at its substituted
  // text's value; false where a variable the program reads has none here.
  [[gnu::always_inline]] bool RunOn(double sw_m, double l_m, int32_t matrix_h, int32_t matrix_v, ReadBackMemo& sw_memo,
             ReadBackMemo& l_memo, double& result) const {
    double values[4] = {0.0, 0.0, static_cast<double>(matrix_h), static_cast<double>(matrix_v)};
    if (variables & (1u << kVariableSw)) {
      values[kVariableSw] = sw_memo.Of(sw_m);
      if (std::isnan(values[kVariableSw])) return false;
    }
    if (variables & (1u << kVariableL)) {
      values[kVariableL] = l_memo.Of(l_m);
      if (std::isnan(values[kVariableL])) return false;
    }
    if ((variables & (1u << kVariableMatrixH)) && matrix_h < 0) return false;
    if ((variables & (1u << kVariableMatrixV)) && matrix_v < 0) return false;
    return Run(values, result);
  }
};

class FormulaCompiler {
 public:
  explicit FormulaCompiler(std::string_view text) : text_(text) {}

  FormulaProgram Compile() {
    FormulaProgram program;
    Expression();
    SkipSpace();
    if (!sure_ || pos_ != text_.size() || max_depth_ > kFormulaStackDepth) return program;
    program.direct = true;
    program.variables = variables_;
    program.steps = std::move(steps_);
    return program;
  }

 private:
  void GiveUp() { sure_ = false; }

  void Emit(FormulaOp op, double constant = 0.0, uint8_t variable = 0) {
    if (op == FormulaOp::kConstant || op == FormulaOp::kVariable) {
      max_depth_ = std::max(max_depth_, ++depth_now_);
    } else if (op >= FormulaOp::kAdd && op <= FormulaOp::kDivide) {
      --depth_now_;
      // A value pushed just before is the operation's right operand: the two
      // steps become one, the same operation on the same values. A constant
      // divisor that fails the divisor test stays a push of its own.
      const int kind = static_cast<int>(op) - static_cast<int>(FormulaOp::kAdd);
      if (!steps_.empty() && steps_.back().op == FormulaOp::kVariable) {
        // A constant pushed before the variable is the left operand: one push of the two combined.
        if (steps_.size() >= 2 && steps_[steps_.size() - 2].op == FormulaOp::kConstant) {
          FormulaStep& left = steps_[steps_.size() - 2];
          left.op = static_cast<FormulaOp>(static_cast<int>(FormulaOp::kConstantAddVariable) + kind);
          left.variable = steps_.back().variable;
          steps_.pop_back();
          return;
        }
        steps_.back().op = static_cast<FormulaOp>(static_cast<int>(FormulaOp::kAddVariable) + kind);
        return;
      }
      if (!steps_.empty() && steps_.back().op == FormulaOp::kConstant &&
          !(op == FormulaOp::kDivide && std::abs(steps_.back().constant) <= 1e-12)) {
        steps_.back().op = static_cast<FormulaOp>(static_cast<int>(FormulaOp::kAddConstant) + kind);
        return;
      }
    }
    steps_.push_back({op, variable, constant});
  }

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

  void Expression() {
    Term();
    while (sure_) {
      if (ExpectChar('+')) {
        Term();
        Emit(FormulaOp::kAdd);
      } else if (ExpectChar('-')) {
        Term();
        Emit(FormulaOp::kSubtract);
      } else {
        break;
      }
    }
  }

  void Term() {
    Unary();
    while (sure_) {
      const bool multiply = ExpectChar('*');
      if (!multiply && !ExpectChar('/')) break;
      bool negate = false;
      if (!ExpectChar('+')) negate = ExpectChar('-');
      Primary();
      if (!sure_) break;
      if (negate) Emit(FormulaOp::kNegate);
      Emit(multiply ? FormulaOp::kMultiply : FormulaOp::kDivide);
    }
  }

  void Unary() {
    bool negate = false;
    if (!ExpectChar('+')) negate = ExpectChar('-');
    Primary();
    if (negate) Emit(FormulaOp::kNegate);
  }

  void Primary() {
    if (!sure_) return;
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
    Number();
  }

  void Root() {
    Group();
    if (sure_) Emit(FormulaOp::kRoot);
  }

  void Group() {
    if (++nesting_ > kLensFormulaMaxNesting) return GiveUp();
    Expression();
    --nesting_;
    if (!sure_ || !ExpectChar(')')) GiveUp();
  }

  // A plain decimal or a variable, after at most one sign.
  void Number() {
    std::size_t at = pos_;
    bool negative = false;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) negative = text_[at++] == '-';
    if (at == text_.size()) return GiveUp();
    const char c = text_[at];
    if (IsDigit(c, false) || c == '.' || c == ',') {
      const char* end = nullptr;
      double value = 0.0;
      if (!PlainDecimal<true>(text_.data() + at, text_.data() + text_.size(), &end, &value)) return GiveUp();
      at = static_cast<std::size_t>(end - text_.data());
      Emit(FormulaOp::kConstant, value);
    } else {
      const std::optional<FormulaVariable> variable = Variable(at);
      if (!variable) return GiveUp();
      variables_ |= static_cast<uint8_t>(1u << *variable);
      Emit(FormulaOp::kVariable, 0.0, *variable);
    }
    if (at < text_.size() && (IsLetter(text_[at]) || IsDigit(text_[at], false) || text_[at] == '.' || text_[at] == ',')) {
      return GiveUp();
    }
    pos_ = at;
    if (negative) Emit(FormulaOp::kNegate);
  }

  // The variable at `at`, matched in the substitution's order; `at` moves past it.
  std::optional<FormulaVariable> Variable(std::size_t& at) {
    const auto next = [&](std::size_t k) { return at + k < text_.size() ? text_[at + k] : '\0'; };
    const auto take = [&](std::size_t length, FormulaVariable v) {
      at += length;
      return v;
    };
    switch (text_[at]) {
      case 'R':
        if (next(1) != 'M') return std::nullopt;
        if (next(2) == 'H') return take(3, kVariableMatrixH);
        if (next(2) == 'V') return take(3, kVariableMatrixV);
        return std::nullopt;
      case 'M':
        if (next(1) == 'H') return take(2, kVariableMatrixH);
        if (next(1) == 'V') return take(2, kVariableMatrixV);
        return std::nullopt;
      case 'S':
        if (next(1) != 'W') return std::nullopt;
        return take(2, kVariableSw);
      case 'L':
        return take(1, kVariableL);
      default:
        return std::nullopt;
    }
  }

  std::string_view text_;
  std::vector<FormulaStep> steps_;
  std::size_t pos_ = 0;
  bool sure_ = true;
  int nesting_ = 0;
  std::size_t depth_now_ = 0;
  std::size_t max_depth_ = 0;
  uint8_t variables_ = 0;
};

// Whether kept holds the text of formula, compared eight bytes at a time.
bool SameText(const std::string& kept, std::string_view formula) {
  const std::size_t n = formula.size();
  if (kept.size() != n) return false;
  const char* a = kept.data();
  const char* b = formula.data();
  if (n < 8) return std::memcmp(a, b, n) == 0;
  uint64_t x = 0;
  uint64_t y = 0;
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, a + n - 8, 8);  // the last eight, overlapping
  std::memcpy(&y, b + n - 8, 8);
  return x == y;
}

// The longest formula text whose program is kept.
constexpr std::size_t kMaxCachedFormula = 256;

// The programs of the formulas this thread read last, by the place and length
// of their text; a slot serves a call only when its copy of the text is the
// formula's, so a text changed in place or a new one at a freed place is
// compiled anew.
// The end of a handle's steps.
constexpr uint8_t kStepsEnd = static_cast<uint8_t>(FormulaOp::kConstantDivideVariable) + 1;

// The program's steps as a handle holds them, ended by kStepsEnd; none (count 0)
// for a text that did not compile, an empty program or a long one.
LensFormulaHandle::Steps HeldSteps(const FormulaProgram& program) {
  LensFormulaHandle::Steps held{};
  if (!program.direct || program.steps.empty() || program.steps.size() > LensFormulaHandle::kMaxSteps) return held;
  for (std::size_t i = 0; i < program.steps.size(); ++i) {
    const FormulaStep& step = program.steps[i];
    held.ops[i] = static_cast<uint8_t>(step.op);
    held.step_variables[i] = step.variable;
    held.constants[i] = step.constant;
  }
  held.count = static_cast<uint8_t>(program.steps.size());
  held.ops[held.count] = kStepsEnd;
  held.variables = program.variables;
  return held;
}

class FormulaProgramCache {
 public:
  struct Slot {
    std::uintptr_t place = 0;
    std::string text;
    FormulaProgram program;
    LensFormulaHandle::Steps held;  // HeldSteps(program)
  };

  const FormulaProgram& ProgramOf(std::string_view formula) { return SlotOf(formula).program; }

  const Slot& SlotOf(std::string_view formula) {
    const auto place = reinterpret_cast<std::uintptr_t>(formula.data());
    const std::size_t set = static_cast<std::size_t>(((place >> 3) ^ (formula.size() * 0x9E3779B9u)) *
                                                     0x9E3779B97F4A7C15ull >> (64 - kSetBits));
    Slot* const ways = &slots_[2 * set];
    for (int k = 0; k < 2; ++k) {
      if (ways[k].place == place && SameText(ways[k].text, formula)) {
        older_[set] = static_cast<uint8_t>(1 - k);
        return ways[k];
      }
    }
    // The way used less recently takes the new formula.
    const int k = older_[set];
    older_[set] = static_cast<uint8_t>(1 - k);
    Slot& s = ways[k];
    s.place = place;
    s.text.assign(formula);
    s.program = FormulaCompiler(formula).Compile();
    s.held = HeldSteps(s.program);
    return s;
  }

  ReadBackMemo sw;
  ReadBackMemo l;

 private:
  static constexpr int kSetBits = 9;
  Slot slots_[std::size_t{2} << kSetBits];
  uint8_t older_[std::size_t{1} << kSetBits] = {};
};

FormulaProgramCache& ThreadProgramCache() {
  thread_local FormulaProgramCache cache;
  return cache;
}

}  // namespace

double LensFormulaLengthValue(double v) {
  // Below 2^32 the doubles of two texts a millionth apart differ, so a
  // read-back value comes from one text.
  if (!(v >= 0.0 && v < 4294967296.0) || std::signbit(v)) return kNoValue;
  return SixDecimalsReadBack(v);
}

bool LensFormulaReadsLength(std::string_view formula, bool distance) {
  // No substitution before SW's and L's makes or removes either pattern.
  if (distance) return formula.find('L') != std::string_view::npos;
  for (std::size_t i = 1; i < formula.size(); ++i) {
    if (formula[i] == 'W' && formula[i - 1] == 'S') return true;
  }
  return false;
}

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

bool EvaluateLensFormulaTo(std::string_view formula, double sw_m, double l_m, int32_t matrix_h, int32_t matrix_v,
                           double& value) {
  if (formula.empty()) return false;
  FormulaProgramCache& cache = ThreadProgramCache();
  if (formula.size() <= kMaxCachedFormula) {
    const FormulaProgram& program = cache.ProgramOf(formula);
    if (program.direct && program.RunOn(sw_m, l_m, matrix_h, matrix_v, cache.sw, cache.l, value)) return true;
  } else {  // a long text is compiled for the call alone rather than kept
    const FormulaProgram own = FormulaCompiler(formula).Compile();
    if (own.direct && own.RunOn(sw_m, l_m, matrix_h, matrix_v, cache.sw, cache.l, value)) return true;
  }
  const std::optional<double> reference = EvaluateLensFormulaReference(formula, sw_m, l_m, matrix_h, matrix_v);
  if (reference) value = *reference;
  return reference.has_value();
}

namespace {

// RunSteps over a handle's steps, which end with kStepsEnd: each step jumps
// straight to the next one's code (one indirect jump per operation, each
// predicted on its own).
[[gnu::noinline]] bool RunHeldSteps(const uint8_t* ops, const uint8_t* step_variables, const double* constants,
                                    const double* variables_in, double& result) {
  static void* const kCode[] = {&&constant,     &&variable,     &&negate,       &&root,         &&add,
                                &&subtract,     &&multiply,     &&divide,       &&add_constant, &&subtract_constant,
                                &&multiply_constant, &&divide_constant, &&add_variable, &&subtract_variable,
                                &&multiply_variable, &&divide_variable, &&constant_add_variable,
                                &&constant_subtract_variable, &&constant_multiply_variable,
                                &&constant_divide_variable, &&end};
  static_assert(std::size(kCode) == kStepsEnd + 1);
  double below[kFormulaStackDepth];
  double* under = below;  // past the value under the top
  double top = 0.0;
  std::size_t i = 0;
  double value = 0.0;
#define TALVO_NEXT_STEP goto* kCode[ops[++i]]
  goto* kCode[ops[0]];
constant:
  *under++ = top;
  top = constants[i];
  TALVO_NEXT_STEP;
variable:
  *under++ = top;
  top = variables_in[step_variables[i]];
  TALVO_NEXT_STEP;
negate:
  top = -top;
  TALVO_NEXT_STEP;
root:
  if (top < 0.0) return false;
  top = std::sqrt(top);
  TALVO_NEXT_STEP;
add:
  if (!Apply<FormulaOp::kAdd>(*--under, top)) return false;
  top = *under;
  TALVO_NEXT_STEP;
subtract:
  if (!Apply<FormulaOp::kSubtract>(*--under, top)) return false;
  top = *under;
  TALVO_NEXT_STEP;
multiply:
  if (!Apply<FormulaOp::kMultiply>(*--under, top)) return false;
  top = *under;
  TALVO_NEXT_STEP;
divide:
  if (!Apply<FormulaOp::kDivide>(*--under, top)) return false;
  top = *under;
  TALVO_NEXT_STEP;
add_constant:
  if (!Apply<FormulaOp::kAdd>(top, constants[i])) return false;
  TALVO_NEXT_STEP;
subtract_constant:
  if (!Apply<FormulaOp::kSubtract>(top, constants[i])) return false;
  TALVO_NEXT_STEP;
multiply_constant:
  if (!Apply<FormulaOp::kMultiply>(top, constants[i])) return false;
  TALVO_NEXT_STEP;
divide_constant:
  if (!Apply<FormulaOp::kDivide>(top, constants[i])) return false;
  TALVO_NEXT_STEP;
add_variable:
  if (!Apply<FormulaOp::kAdd>(top, variables_in[step_variables[i]])) return false;
  TALVO_NEXT_STEP;
subtract_variable:
  if (!Apply<FormulaOp::kSubtract>(top, variables_in[step_variables[i]])) return false;
  TALVO_NEXT_STEP;
multiply_variable:
  if (!Apply<FormulaOp::kMultiply>(top, variables_in[step_variables[i]])) return false;
  TALVO_NEXT_STEP;
divide_variable:
  if (!Apply<FormulaOp::kDivide>(top, variables_in[step_variables[i]])) return false;
  TALVO_NEXT_STEP;
constant_add_variable:
  value = constants[i];
  if (!Apply<FormulaOp::kAdd>(value, variables_in[step_variables[i]])) return false;
  *under++ = top;
  top = value;
  TALVO_NEXT_STEP;
constant_subtract_variable:
  value = constants[i];
  if (!Apply<FormulaOp::kSubtract>(value, variables_in[step_variables[i]])) return false;
  *under++ = top;
  top = value;
  TALVO_NEXT_STEP;
constant_multiply_variable:
  value = constants[i];
  if (!Apply<FormulaOp::kMultiply>(value, variables_in[step_variables[i]])) return false;
  *under++ = top;
  top = value;
  TALVO_NEXT_STEP;
constant_divide_variable:
  value = constants[i];
  if (!Apply<FormulaOp::kDivide>(value, variables_in[step_variables[i]])) return false;
  *under++ = top;
  top = value;
  TALVO_NEXT_STEP;
#undef TALVO_NEXT_STEP
end:
  result = top;
  return true;
}

}  // namespace

void LensFormulaHandle::Take(std::string_view formula) {
  formula_ = formula;
  if (formula.empty() || formula.size() > kMaxCachedFormula) {
    steps_.count = 0;
    steps_.variables = 0;
    return;
  }
  steps_ = ThreadProgramCache().SlotOf(formula).held;
}

bool LensFormulaHandle::Evaluate(double sw_m, double l_m, double sw_read, double l_read, int32_t matrix_h,
                                 int32_t matrix_v, double& value) const {
  // A length of no single text's value, or a negative matrix, is left to the general call.
  const unsigned variables = steps_.variables;
  if (steps_.count == 0 || ((variables & (1u << kVariableSw)) && std::isnan(sw_read)) ||
      ((variables & (1u << kVariableL)) && std::isnan(l_read)) ||
      ((variables & (1u << kVariableMatrixH)) && matrix_h < 0) ||
      ((variables & (1u << kVariableMatrixV)) && matrix_v < 0)) {
    return EvaluateLensFormulaTo(formula_, sw_m, l_m, matrix_h, matrix_v, value);
  }
  const double values[4] = {sw_read, l_read, static_cast<double>(matrix_h), static_cast<double>(matrix_v)};
  if (RunHeldSteps(steps_.ops, steps_.step_variables, steps_.constants, values, value)) return true;
  const std::optional<double> reference = EvaluateLensFormulaReference(formula_, sw_m, l_m, matrix_h, matrix_v);
  if (reference) value = *reference;
  return reference.has_value();
}

bool LensFormulaHandle::ReadsLength(bool distance) const {
  if (steps_.count != 0) return (steps_.variables & (1u << (distance ? kVariableL : kVariableSw))) != 0;
  return LensFormulaReadsLength(formula_, distance);
}

std::optional<double> EvaluateLensFormula(std::string_view formula, double sw_m, double l_m,
                                          int32_t matrix_h, int32_t matrix_v) {
  double value = 0.0;
  if (!EvaluateLensFormulaTo(formula, sw_m, l_m, matrix_h, matrix_v, value)) return std::nullopt;
  return value;
}

std::optional<double> EvaluateLensFormulaReference(std::string_view formula, double sw_m, double l_m,
                                                   int32_t matrix_h, int32_t matrix_v) {
  if (formula.empty()) return std::nullopt;
  FormulaText buffer;
  SubstituteInto(formula, sw_m, l_m, matrix_h, matrix_v, buffer);
  const std::string_view text = buffer.view();

  LensFormulaParser parser(text);
  const double value = parser.ParseExpression();
  parser.SkipSpace();
  if (!parser.ok || parser.pos != text.size()) return std::nullopt;
  return value;
}

}  // namespace common_drave
