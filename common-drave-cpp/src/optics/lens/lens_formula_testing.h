/*
 * Draws evaluator inputs from a generator the caller owns and seeds, and keeps no state of its
 * own. RandomFormulaCase is the entry: RandomFormula builds the text piece by piece, with numbers
 * from RandomNumberText, and two lengths and two pixel counts follow. Nothing here tells whether a
 * case evaluates; the tests compare the answer with EvaluateLensFormulaReference.
 */
#pragma once

// Random throw-ratio formulas and variable values for tests and benchmarks:
// mostly well-formed arithmetic over the variables, with every kind of text
// and value that reads differently once substituted mixed in.

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <string>

namespace common_drave::test_formulas {

// The case owns its text and must outlive a LensFormulaHandle made from formula, which holds only
// a view.
struct FormulaCase {
  std::string formula;
  double sw_m = 0.0;
  double l_m = 0.0;
  int32_t matrix_h = 0;
  int32_t matrix_v = 0;
};

inline double RandomLength(std::mt19937_64& rng) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  static constexpr double kSpecial[] = {0.0,    -0.0,   1e-7,  -1e-7,  4.9e-7, 5e-7,  5.1e-7, 0.0078125,
                                        2.5,    1e9,    8.9e9, 9e9,    1e10,   1e300, kInf,   -kInf,
                                        std::numeric_limits<double>::quiet_NaN(), 4e-324, 0.001, 1234.5678125};
  switch (rng() % 6) {
    case 0:
      return kSpecial[rng() % std::size(kSpecial)];
    case 1:  // exact halves of the sixth decimal: k / 128 and k / 2^20
      // With k = 1 the first divisor gives 0.0078125, midway between 0.007812 and 0.007813, so the
      // last decimal hangs on how the tie is rounded.
      return static_cast<double>(rng() % 100000) / (rng() % 2 ? 128.0 : 1048576.0);
    case 2:
      return std::uniform_real_distribution<double>(-50.0, 50.0)(rng);
    case 3:
      return std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(rng), static_cast<int>(rng() % 80) - 40);
    default:
      return std::uniform_real_distribution<double>(0.0, 60.0)(rng);
  }
}

inline int32_t RandomCount(std::mt19937_64& rng) {
  static constexpr int32_t kCounts[] = {0, 1, 1920, 1200, 1080, 4096, -5, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max()};
  // A quarter of the draws keep 32 random bits, so about half of those are negative and bring a
  // sign into the substituted text.
  return rng() % 4 == 0 ? static_cast<int32_t>(rng()) : kCounts[rng() % std::size(kCounts)];
}

inline std::string RandomNumberText(std::mt19937_64& rng) {
  std::string text;
  const int whole = static_cast<int>(rng() % 5);
  for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
  if (rng() % 3 != 0) {
    text += rng() % 2 ? ',' : '.';
    const int fraction = static_cast<int>(rng() % 7);
    for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + rng() % 10);
  }
  if (rng() % 40 == 0) text += std::string(12 + rng() % 10, '7');  // past 2^53
  // Empty only when no digit, separator or run of sevens was drawn; a lone comma or point stays as
  // a malformed number.
  return text.empty() ? "1" : text;
}

// Operands and operators in turn, with an odd piece now and then.
inline std::string RandomFormula(std::mt19937_64& rng) {
  static constexpr const char* kVariables[] = {"SW", "L", "MH", "MV", "RMH", "RMV", " SW ", "L "};
  static constexpr const char* kOpenings[] = {"(", "RACINE(", "sqrt(", "SQRT (", "-(", "( "};
  static constexpr const char* kSigns[] = {"-", "+", " -", "--"};
  static constexpr const char* kOperators[] = {"+", "-", "*", "/", "*-", "/+", " + ", " * ", "/ -"};
  static constexpr const char* kOdd[] = {"e", "E5", "e-3", "0x1p3", "0x", "inf", "nan", "x", "l", "R", "M", ",",
                                         ".",  "\t",  "--",  "---",   "1e400", "1e-400", "2^3", "RACINE (", "SQ",
                                         "()", "sqrt", "\v", "W", "H", "V", "S", "RM", "0", ")", "(", "3 4"};
  std::string text;
  const int pieces = 1 + static_cast<int>(rng() % 12);
  // Counts the parentheses from kOpenings, not those in kOdd. The closing loop stops at its first
  // miss, a chance of 1 in 16 at each step, so some texts stay unbalanced.
  int open = 0;
  bool operand = true;
  for (int k = 0; k < pieces || operand; ++k) {
    if (rng() % 30 == 0) {
      // operand stays as it was, so an odd piece lands beside a regular one: "x" and then "SW"
      // gives "xSW".
      text += kOdd[rng() % std::size(kOdd)];
    } else if (operand) {
      const unsigned pick = static_cast<unsigned>(rng() % 10);
      if (pick < 4) {
        text += RandomNumberText(rng);
        operand = false;
      } else if (pick < 7) {
        text += kVariables[rng() % std::size(kVariables)];
        operand = false;
      } else if (pick < 9 && open < 70) {
        text += kOpenings[rng() % std::size(kOpenings)];
        ++open;
      } else {
        text += kSigns[rng() % std::size(kSigns)];
      }
    } else if (open > 0 && rng() % 3 == 0) {
      text += ')';
      --open;
    } else {
      text += kOperators[rng() % std::size(kOperators)];
      operand = true;
    }
    // Signs and openings leave an operand due and keep the loop going; this ends the text after 42
    // pieces at the latest.
    if (k > 40) break;
  }
  while (open-- > 0 && rng() % 16 != 0) text += ')';
  return text;
}

inline FormulaCase RandomFormulaCase(std::mt19937_64& rng) {
  FormulaCase c;
  c.formula = RandomFormula(rng);
  c.sw_m = RandomLength(rng);
  c.l_m = RandomLength(rng);
  c.matrix_h = RandomCount(rng);
  c.matrix_v = RandomCount(rng);
  return c;
}

}  // namespace common_drave::test_formulas
