#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common_drave {

// Evaluates a throw-ratio formula of a projector-lens relation. The text may use a
// decimal comma and "RACINE(" for the square root; the variables are substituted
// textually, in this order: RMH, RMV, MH, MV (the matrix's pixel counts), SW (image
// width, metres) and L (throw distance, metres), the lengths written with six decimals.
// The arithmetic is + - * / with parentheses and sqrt. Never throws; no value for
// any failure, including a value that is not finite or nesting deeper than
// kLensFormulaMaxNesting. Number conversion does not depend on the process locale.
// The stored text is read directly, the variables taken at the values their
// substituted texts read as; wherever substitution could make the text read
// otherwise, and on every failure, the result is EvaluateLensFormulaReference's.
std::optional<double> EvaluateLensFormula(std::string_view formula, double sw_m, double l_m,
                                          int32_t matrix_h, int32_t matrix_v);

// EvaluateLensFormula's answer as a flag and a value: false for no value, else value written.
bool EvaluateLensFormulaTo(std::string_view formula, double sw_m, double l_m, int32_t matrix_h, int32_t matrix_v,
                           double& value);

// One formula text compiled once for a caller that reads it at many lengths:
// its program is taken from the thread's kept programs when made, and each
// Evaluate runs it without finding it again. The answers are
// EvaluateLensFormulaTo's, bit for bit. The text must outlive the handle unchanged.
class LensFormulaHandle {
 public:
  static constexpr std::size_t kMaxSteps = 10;
  // A program's steps as a handle runs them, kept beside the thread's programs so
  // that taking one is a copy of fixed size.
  struct Steps {
    uint8_t count = 0;      // steps held; 0: run through EvaluateLensFormulaTo
    uint8_t variables = 0;  // bit v set when variable v is read (SW, L, MH, MV)
    uint8_t ops[kMaxSteps + 1];  // each step's operation (then an end), variable and constant
    uint8_t step_variables[kMaxSteps];
    double constants[kMaxSteps];
  };

  LensFormulaHandle() = default;
  explicit LensFormulaHandle(std::string_view formula) { Take(formula); }

  // Holds formula's program in place of the one held.
  void Take(std::string_view formula);

  // EvaluateLensFormulaTo(formula, sw_m, l_m, matrix_h, matrix_v, value), given
  // sw_read = LensFormulaLengthValue(sw_m) and l_read = LensFormulaLengthValue(l_m).
  bool Evaluate(double sw_m, double l_m, double sw_read, double l_read, int32_t matrix_h, int32_t matrix_v,
                double& value) const;

  // Whether the text reads the width (SW) or, with distance, the throw distance (L);
  // LensFormulaReadsLength.
  bool ReadsLength(bool distance) const;

 private:
  std::string_view formula_;
  Steps steps_;
};

// The value at which formulas read the length v (SW or L) when it stands for a single
// six-decimal text, so that lengths of one value read alike in every formula; NaN otherwise.
double LensFormulaLengthValue(double v);

// Whether the text reads the width (SW) or, with distance, the throw distance (L): a
// formula that does not evaluates to the same at every value of it.
bool LensFormulaReadsLength(std::string_view formula, bool distance);

// The evaluation through the substituted text, parsed by LensFormulaParser:
// the reference EvaluateLensFormula's results equal, bit for bit.
std::optional<double> EvaluateLensFormulaReference(std::string_view formula, double sw_m, double l_m,
                                                   int32_t matrix_h, int32_t matrix_v);

// The formula text with its variables substituted as EvaluateLensFormula does
// before parsing: "RACINE(" becomes "sqrt(", commas become points, then RMH,
// RMV, MH, MV, SW and L in this order.
std::string SubstituteLensFormulaVariables(std::string_view formula, double sw_m, double l_m, int32_t matrix_h,
                                           int32_t matrix_v);

// v in fixed notation with six decimals and a point, as "%f" writes it in the C locale.
std::string FixedSixDecimals(double v);

// Replaces every occurrence of pattern, left to right; inserted text is never scanned
// again. An empty pattern leaves the text unchanged.
std::string ReplaceAll(std::string text, std::string_view pattern, std::string_view replacement);

inline constexpr int kLensFormulaMaxNesting = 64;

// Recursive-descent parser over one substituted formula text. On failure ok becomes
// false, the failing level returns 0 and every later level returns 0 at once.
struct LensFormulaParser {
  explicit LensFormulaParser(std::string_view text) : text(text) {}

  double ParseExpression();
  double ParseTerm();
  double ParseUnary();
  double ParsePrimary();
  // Skips white space; consumes c and returns true when it is next.
  bool ExpectChar(char c);
  void SkipSpace();

  std::string_view text;
  std::size_t pos = 0;
  bool ok = true;
  int depth = 0;  // open parentheses and sqrt arguments

 private:
  double Fail();
  double Checked(double v);  // fails on a value that is not finite
  double ParseNumber();
  double ParseGroup();  // "(" expression ")", the opening parenthesis consumed
};

}  // namespace common_drave
