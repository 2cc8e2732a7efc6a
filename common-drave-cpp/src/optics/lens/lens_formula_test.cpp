#include "optics/lens/lens_formula.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "optics/lens/lens_formula_testing.h"

namespace common_drave {
namespace {

struct FormulaCase {
  const char* formula;
  std::optional<double> value;  // nullopt: not ok
  double sw_m = 0.0;
  double l_m = 0.0;
  int32_t matrix_h = 0;
  int32_t matrix_v = 0;
};

void ExpectCases(std::initializer_list<FormulaCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("formula \"") + c.formula + "\"");
    const std::optional<double> r = EvaluateLensFormula(c.formula, c.sw_m, c.l_m, c.matrix_h, c.matrix_v);
    ASSERT_EQ(r.has_value(), c.value.has_value()) << "value " << r.value_or(0.0);
    if (c.value) {
      EXPECT_DOUBLE_EQ(*r, *c.value);
    }
  }
}

TEST(LensFormulaTest, SubstitutionsAndKeywords) {
  ExpectCases({
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"RACINE(4)", 2.0},
      {"racine(4)", std::nullopt},
      {"RACINE (4)", std::nullopt},
      {"SQRT( 9 )", 3.0},
      {"sqrt (9)", 3.0},
      {"SqRt(16)", 4.0},
      {"sqrt(-1)", std::nullopt},
      {"sqrt9", std::nullopt},
      {"sqrt(0)", 0.0},
      {"2,5*SW", 5.0, 2.0},
      {"RMH/MH", 1.0, 0, 0, 1920},
      {"RMH", 1920.0, 0, 0, 1920},  // RMH goes before MH: no stray R
      {"RMV*2+MV", -15.0, 0, 0, 0, -5},
      {"MV", -5.0, 0, 0, 0, -5},
      {"MH/MV", 1920.0 / 1080.0, 0, 0, 1920, 1080},
      {"MH", -2147483648.0, 0, 0, std::numeric_limits<int32_t>::min()},
      {"L", 10.0, 0, 10.0},
      {"l", std::nullopt, 0, 10.0},
      {"SW", 1.234568, 1.23456789},
      {"SW*1000000", 0.0, 4e-7},  // six decimals: 0.000000
      {"SW*1000000", 1.0, 5e-7 + 1e-12},
      {"1,2*L+0,5*SW", 1.2 * 3.5 + 0.5 * 2.0, 2.0, 3.5},
      {"RACINE(SW*L)", 3.0, 1.5, 6.0},
      {"0,000001*RMH*RMV", 0.000001 * 1920 * 1200, 0, 0, 1920, 1200},
  });
}

TEST(LensFormulaTest, Grammar) {
  ExpectCases({
      {"8/2/2", 2.0},
      {"1-2+3", 2.0},
      {"2+3*4", 14.0},
      {"(2+3)*4", 20.0},
      {"2*-3", -6.0},
      {"6/-2", -3.0},
      {"6/+2", 3.0},
      {"--2", 2.0},
      {"---2", std::nullopt},
      {"+-2", -2.0},
      {"- 2", -2.0},
      {"2*- 3", -6.0},
      {"2*-(3)", -6.0},
      {"2*--3", 6.0},
      {"-(1+2)", -3.0},
      {"(1+2", std::nullopt},
      {"1+2)", std::nullopt},
      {"()", std::nullopt},
      {"3 4", std::nullopt},
      {"  7  ", 7.0},
      {"\t1\n+\v2\f*\r3 ", 7.0},
      {"2^3", std::nullopt},
      {"2**3", std::nullopt},
      {"1+", std::nullopt},
      {"0", 0.0},
      {"1-3", -2.0},
      {"1e3", 1000.0},
      {"1E-3", 0.001},
      {"1e", std::nullopt},  // the number is 1, "e" is left over
      {".5", 0.5},
      {"5.", 5.0},
      {".", std::nullopt},
      {"0x10", 16.0},
      {"0X1p3", 8.0},
      {"-0x.8", -0.5},
      {"0x", std::nullopt},
      {"0xg", std::nullopt},
      {"0x-1", std::nullopt},
  });
}

TEST(LensFormulaTest, TinyDivisorsFail) {
  ExpectCases({
      {"1/0", std::nullopt},
      {"1/1e-13", std::nullopt},
      {"1/1e-12", std::nullopt},
      {"1/-1e-12", std::nullopt},
      {"1/2e-12", 5e11},
      {"1/(2-2)", std::nullopt},
  });
}

TEST(LensFormulaTest, ValuesThatAreNotFiniteFail) {
  const double inf = std::numeric_limits<double>::infinity();
  ExpectCases({
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"INF", std::nullopt},
      {"infinity", std::nullopt},
      {"nan", std::nullopt},
      {"NAN(1)", std::nullopt},
      {"1/inf", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e999", std::nullopt},
      {"0x1p99999", std::nullopt},
      {"1e308*10", std::nullopt},
      {"1e308+1e308", std::nullopt},
      {"-1e308-1e308", std::nullopt},
      {"1e300/1e-10", std::nullopt},
      {"SW", std::nullopt, inf},
      {"L", std::nullopt, 0, std::nan("")},
      {"SW*0", std::nullopt, -inf},
      // Underflow is a finite zero, as in the C library.
      {"1e-400", 0.0},
      {"0x1p-2000", 0.0},
      {"1000e-330+1", 1.0},
      {"1/1e-400", std::nullopt},
      {"1e308", 1e308},
      {"L", 1e300, 0, 1e300},
  });
}

TEST(LensFormulaTest, NestingIsLimited) {
  const auto nested = [](int n, const std::string& open) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += "1";
    s += std::string(static_cast<std::size_t>(n), ')');
    return s;
  };
  EXPECT_TRUE(EvaluateLensFormula(nested(kLensFormulaMaxNesting, "("), 0, 0, 0, 0).has_value());
  EXPECT_EQ(EvaluateLensFormula(nested(kLensFormulaMaxNesting, "sqrt("), 0, 0, 0, 0), 1.0);
  EXPECT_FALSE(EvaluateLensFormula(nested(kLensFormulaMaxNesting + 1, "("), 0, 0, 0, 0).has_value());
  EXPECT_FALSE(EvaluateLensFormula(nested(kLensFormulaMaxNesting + 1, "RACINE("), 0, 0, 0, 0).has_value());
  // Deep nesting must end in a failed formula, never a stack overflow.
  EXPECT_FALSE(EvaluateLensFormula(std::string(1'000'000, '('), 0, 0, 0, 0).has_value());
  EXPECT_FALSE(EvaluateLensFormula(nested(200'000, "-("), 0, 0, 0, 0).has_value());
  // Sibling groups do not add up.
  std::string flat;
  for (int i = 0; i < 1000; ++i) flat += "(1)+";
  EXPECT_DOUBLE_EQ(EvaluateLensFormula(flat + "0", 0, 0, 0, 0).value_or(0.0), 1000.0);
}

TEST(LensFormulaTest, ReplaceAll) {
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // inserted text is not rescanned
  EXPECT_EQ(ReplaceAll("abcabc", "", "x"), "abcabc");
  EXPECT_EQ(ReplaceAll("LxL", "L", "10.000000"), "10.000000x10.000000");
  EXPECT_EQ(ReplaceAll("RMHRMH", "RMH", ""), "");
  EXPECT_EQ(ReplaceAll("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(ReplaceAll("none", "zz", "y"), "none");
}

std::string ShortestText(double v) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

// The substitution runs in one pass; it must equal the passes one after the
// other, in their order, on any text built from the patterns' pieces.
TEST(LensFormulaTest, OnePassSubstitutionEqualsTheOrderedPasses) {
  const char* pieces[] = {"R", "M", "H", "V", "S", "W", "L", ",", "(", "RACINE(", "RMH", "RMV",
                          "MH", "MV", "SW", "1", "*", "A", "E", "C", "I", "N", " "};
  const double lengths[] = {2.0, 0.0000004, -3.25, 1e300, std::nan(""), -0.0};
  const int32_t counts[] = {1920, -5, 0, std::numeric_limits<int32_t>::min()};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string formula;
    const int n = static_cast<int>(random() % 12);
    for (int k = 0; k < n; ++k) formula += pieces[random() % std::size(pieces)];
    const double sw = lengths[random() % std::size(lengths)];
    const double l = lengths[random() % std::size(lengths)];
    const int32_t h = counts[random() % std::size(counts)];
    const int32_t v = counts[random() % std::size(counts)];

    std::string expected = ReplaceAll(formula, "RACINE(", "sqrt(");
    expected = ReplaceAll(expected, ",", ".");
    expected = ReplaceAll(expected, "RMH", std::to_string(h));
    expected = ReplaceAll(expected, "RMV", std::to_string(v));
    expected = ReplaceAll(expected, "MH", std::to_string(h));
    expected = ReplaceAll(expected, "MV", std::to_string(v));
    expected = ReplaceAll(expected, "SW", FixedSixDecimals(sw));
    expected = ReplaceAll(expected, "L", FixedSixDecimals(l));
    ASSERT_EQ(SubstituteLensFormulaVariables(formula, sw, l, h, v), expected) << formula;
  }
}

TEST(LensFormulaTest, NumbersReadBackExactly) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int i = 0; i < 20000; ++i) {
    const double a = std::ldexp(mantissa(rng), exponent(rng));
    const double b = std::ldexp(mantissa(rng), exponent(rng) / 2);
    std::string text = ShortestText(a) + "*" + ShortestText(b);
    const std::optional<double> r = EvaluateLensFormula(text, 0, 0, 0, 0);
    if (!std::isfinite(a * b)) {
      ASSERT_FALSE(r.has_value()) << text;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << text;
    ASSERT_EQ(*r, a * b) << text;
    // The decimal comma reads the same.
    for (char& c : text) c = c == '.' ? ',' : c;
    ASSERT_EQ(EvaluateLensFormula(text, 0, 0, 0, 0), a * b) << text;
  }
}

// Plain decimal numbers take a short path; it must round exactly as the
// general reader does, for every length of digits and fraction.
TEST(LensFormulaTest, PlainDecimalsReadAsTheGeneralReaderReadsThem) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const int whole = static_cast<int>(rng() % 18);
    const int fraction = static_cast<int>(rng() % 26) - 1;  // -1: no point at all
    for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
    if (fraction >= 0) text += '.';
    for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + rng() % 10);
    if (text.empty() || text == ".") continue;
    double expected = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
    const std::optional<double> got = EvaluateLensFormula(text, 0, 0, 0, 0);
    ASSERT_TRUE(got.has_value()) << text;
    ASSERT_EQ(*got, expected) << text;
    ASSERT_EQ(EvaluateLensFormula("-" + text, 0, 0, 0, 0), -expected) << text;
  }
}

TEST(LensFormulaTest, LengthsEnterWithSixDecimals) {
  // Oracle: the C library's "%f" in the "C" locale, which the tests run in.
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  for (int i = 0; i < 20000; ++i) {
    const double x = i % 3 == 0 ? u(rng) * 1e-6 : u(rng);
    char printed[64];
    std::snprintf(printed, sizeof printed, "%f", x);
    const double expected = std::strtod(printed, nullptr);
    ASSERT_EQ(EvaluateLensFormula("SW", x, 0, 0, 0), expected) << printed;
    ASSERT_EQ(EvaluateLensFormula("L", 0, x, 0, 0), expected) << printed;
  }
}

void ExpectSameAsReference(const test_formulas::FormulaCase& c) {
  const std::optional<double> got = EvaluateLensFormula(c.formula, c.sw_m, c.l_m, c.matrix_h, c.matrix_v);
  const std::optional<double> want =
      EvaluateLensFormulaReference(c.formula, c.sw_m, c.l_m, c.matrix_h, c.matrix_v);
  ASSERT_EQ(got.has_value(), want.has_value())
      << '"' << c.formula << "\" sw " << c.sw_m << " l " << c.l_m << " h " << c.matrix_h << " v " << c.matrix_v;
  if (want) {
    ASSERT_EQ(std::memcmp(&*got, &*want, sizeof *got), 0)
        << '"' << c.formula << "\" gives " << *got << ", the substituted text " << *want;
  }
}

// Texts whose reading changes once the variables are substituted: a variable
// next to a digit, point, comma or letter, or one with a sign of its own.
TEST(LensFormulaTest, TextsThatReadOtherwiseOnceSubstitutedMatchTheReference) {
  const char* const formulas[] = {"2SW",   "SW2",   "SW.5",   "SW,5",   ".SW",  "1.SW",    "SWe2",   "SWE-1",
                                  "0xMH",  "0MH",   "MH0",    "MHe1",   "LL",   "SWL",     "L1",     "1L",
                                  "2*-SW", "2*--L", "--SW",   "---L",   "-MH",  "2*-MV",   "RRMH",   "RMHV",
                                  "MHMV",  "1,5,3", "1..5",   "sqrtSW", "SQRT(SW)", "RACINE(L)", "RACINE (L)",
                                  "sqrt(-MV)", "SW/MV", "L/SW", "1/SW", "RMH/MH*SW-L", "+-SW", "- SW", "-+L"};
  const double lengths[] = {0.0, -0.0, 2.5, -2.5, 1e-7, -1e-7, 0.0078125, 1e10, 1e300, -1e300,
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  const int32_t counts[] = {0, 1920, -5, std::numeric_limits<int32_t>::min()};
  for (const char* formula : formulas) {
    for (double sw : lengths) {
      for (double l : {2.0, sw}) {
        for (int32_t h : counts) {
          ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference({formula, sw, l, h, counts[(h & 3) % 4]}));
        }
      }
    }
  }
}

// The direct reading against the substituted text over random formulas and
// inputs, error cases included; a larger sweep is a benchmark.
TEST(LensFormulaTest, RandomFormulasMatchTheReference) {
  std::mt19937_64 rng(20);
  int ok = 0;
  constexpr int kCases = 1000000;
  for (int i = 0; i < kCases; ++i) {
    const test_formulas::FormulaCase c = test_formulas::RandomFormulaCase(rng);
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(c));
    ok += EvaluateLensFormulaReference(c.formula, c.sw_m, c.l_m, c.matrix_h, c.matrix_v).has_value() ? 1 : 0;
  }
  // Both outcomes are well represented.
  EXPECT_GT(ok, kCases / 5);
  EXPECT_LT(ok, kCases * 4 / 5);
}

// A handle takes a formula's program once and runs it at the inputs of other
// cases, as a window list reads one relation at several widths: the answers
// and whether it reads SW or L are the substituted text's and the text's
// (programs longer than a handle holds, lengths of no single text's value,
// negative matrices and failing programs go through the general call).
TEST(LensFormulaTest, HandlesMatchTheReferenceAtOtherInputs) {
  std::mt19937_64 rng(21);
  int ok = 0;
  int direct = 0;
  constexpr int kCases = 100000;
  for (int i = 0; i < kCases; ++i) {
    const test_formulas::FormulaCase c = test_formulas::RandomFormulaCase(rng);
    const LensFormulaHandle handle(c.formula);
    EXPECT_EQ(handle.ReadsLength(false), LensFormulaReadsLength(c.formula, false)) << '"' << c.formula << '"';
    EXPECT_EQ(handle.ReadsLength(true), LensFormulaReadsLength(c.formula, true)) << '"' << c.formula << '"';
    for (int k = 0; k < 4; ++k) {
      const test_formulas::FormulaCase in = k == 0 ? c : test_formulas::RandomFormulaCase(rng);
      double got = 0.0;
      const bool has = handle.Evaluate(in.sw_m, in.l_m, LensFormulaLengthValue(in.sw_m), LensFormulaLengthValue(in.l_m),
                                       in.matrix_h, in.matrix_v, got);
      const std::optional<double> want =
          EvaluateLensFormulaReference(c.formula, in.sw_m, in.l_m, in.matrix_h, in.matrix_v);
      ASSERT_EQ(has, want.has_value()) << '"' << c.formula << "\" sw " << in.sw_m << " l " << in.l_m << " h "
                                       << in.matrix_h << " v " << in.matrix_v;
      if (want) {
        ASSERT_EQ(std::memcmp(&got, &*want, sizeof got), 0) << '"' << c.formula << "\" gives " << got
                                                               << ", the substituted text " << *want;
      }
      ok += has ? 1 : 0;
    }
    direct += EvaluateLensFormulaReference(c.formula, 2.5, 3.5, 1920, 1080).has_value() ? 1 : 0;
  }
  EXPECT_GT(ok, kCases / 2);
  EXPECT_GT(direct, kCases / 5);
}

// Formulas are compiled once and kept per thread: the same text object read
// again at other lengths and matrices, a text edited in place (same place,
// same length), texts at the places of freed ones and a long text all read as
// the substituted text reads them.
TEST(LensFormulaTest, KeptFormulasFollowTheirTextAndInputs) {
  struct Input {
    double sw_m, l_m;
    int32_t matrix_h, matrix_v;
  };
  const Input inputs[] = {{4.0, 6.0, 1920, 1080}, {0.1234565, 12.5, 4096, 2160}, {-1.0, 3.0, -1, 1080},
                          {4.0, 6.0, 1920, 1080}, {1e12, 1e-7, 0, 0},            {7.25, 0.0, 1, 1}};
  // The text object itself, not a copy, is read.
  const auto expect_same = [](const std::string& text, const Input& in) {
    const std::optional<double> got = EvaluateLensFormula(text, in.sw_m, in.l_m, in.matrix_h, in.matrix_v);
    const std::optional<double> want =
        EvaluateLensFormulaReference(text, in.sw_m, in.l_m, in.matrix_h, in.matrix_v);
    ASSERT_EQ(got.has_value(), want.has_value()) << '"' << text << "\" sw " << in.sw_m;
    if (want) {
      ASSERT_EQ(std::memcmp(&*got, &*want, sizeof *got), 0) << '"' << text << '"';
    }
  };
  std::string formula = "0,9*SW+0,02";
  const char* const edits[] = {"0,9*SW+0,02", "0,9*L -0,02", "RMH/RMV*SW ", "(SW)/(L)-1 ", "sqrt(SW)*3 ",
                               "0,9*SW+0,0x", "RACINE(L+1 ", "0,9*SW+0,03"};
  for (const char* edit : edits) {
    ASSERT_EQ(std::string(edit).size(), formula.size());
    formula.replace(0, formula.size(), edit);  // in place: the same buffer
    for (const Input& in : inputs) ASSERT_NO_FATAL_FAILURE(expect_same(formula, in)) << edit;
  }
  std::mt19937_64 rng(22);
  for (int round = 0; round < 20000; ++round) {
    // A new text at the place of the last one freed, read at its own inputs and another case's.
    const test_formulas::FormulaCase c = test_formulas::RandomFormulaCase(rng);
    const test_formulas::FormulaCase other = test_formulas::RandomFormulaCase(rng);
    ASSERT_NO_FATAL_FAILURE(expect_same(c.formula, {c.sw_m, c.l_m, c.matrix_h, c.matrix_v}));
    ASSERT_NO_FATAL_FAILURE(expect_same(c.formula, {other.sw_m, other.l_m, other.matrix_h, other.matrix_v}));
    ASSERT_NO_FATAL_FAILURE(expect_same(c.formula, {c.sw_m, c.l_m, c.matrix_h, c.matrix_v}));
  }
  std::string long_formula = "1";
  while (long_formula.size() < 600) long_formula += "+0,5*SW";
  for (const Input& in : inputs) ASSERT_NO_FATAL_FAILURE(expect_same(long_formula, in));
}

// Lengths whose sixth decimal is an exact half, and lengths of every
// magnitude, read as the C library prints and reads them.
TEST(LensFormulaTest, LengthsOfEveryMagnitudeEnterAsPrinted) {
  std::mt19937_64 rng(21);
  for (int i = 0; i < 200000; ++i) {
    double x = 0.0;
    switch (i % 4) {
      case 0:
        x = static_cast<double>(rng() % 10000000) / 128.0;
        break;
      case 1:
        x = static_cast<double>(rng() % 10000000) / 1048576.0;
        break;
      case 2:
        x = std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(rng), static_cast<int>(rng() % 100) - 60);
        break;
      default:
        x = std::uniform_real_distribution<double>(0.0, 1e10)(rng);
        break;
    }
    char printed[400];
    std::snprintf(printed, sizeof printed, "%f", x);
    const double expected = std::strtod(printed, nullptr);
    ASSERT_EQ(EvaluateLensFormula("SW", x, 0, 0, 0), expected) << printed;
    ASSERT_EQ(EvaluateLensFormula("L*1", 0, x, 0, 0), expected) << printed;
  }
}

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_c_ = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
      try {
        std::locale::global(std::locale(name));
      } catch (const std::runtime_error&) {
        continue;
      }
      std::setlocale(LC_ALL, name);
      if (*std::localeconv()->decimal_point == ',') return;
    }
    Restore();
    GTEST_SKIP() << "no comma-decimal locale installed (Debian package locales-all)";
  }
  void TearDown() override { Restore(); }
  void Restore() {
    std::locale::global(saved_cpp_);
    std::setlocale(LC_ALL, saved_c_.c_str());
  }

 private:
  std::string saved_c_;
  std::locale saved_cpp_;
};

TEST_F(CommaLocale, FormulasStillEvaluate) {
  // Proof that the locale is in force: the C library now reads "2.5" as 2.
  ASSERT_EQ(std::strtod("2.5", nullptr), 2.0);
  ExpectCases({
      {"2,5*SW", 5.0, 2.0},
      {"2.5*SW", 5.0, 2.0},
      {"SW", 1.234568, 1.23456789},
      {"1,2*L+0,5*SW", 1.2 * 3.5 + 0.5 * 2.0, 2.0, 3.5},
      {"RACINE(L)/RMH*MH", 1.5, 0, 2.25, 1920},
      {"1e-3*L", 0.0105, 0, 10.5},
  });
}

}  // namespace
}  // namespace common_drave
