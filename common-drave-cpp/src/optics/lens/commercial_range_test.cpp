/*
 * Checks the optics functions that turn projector and lens fields into chip sizes, focal ranges,
 * throw distances and compatibility verdicts, with expected numbers worked out by hand. Most tests
 * walk a table of named rows through one function, and a trace puts the row's name into any
 * failure. Lookups use string keys in NumericFields and TextFields, so leaving a key out is how a
 * row expresses a missing value. Formula results come back as a number or an error text, and the
 * helpers at the top compare both these and optional values. The last test compares the strict
 * formula evaluator with the lenient one on random input.
 */
#include "optics/lens/commercial_range.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <optional>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace common_drave {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Has a matrix but no ChipSizeD, so whatever needs the chip width comes out as 0 or absent with
// these fields, while pixel counts and image ratios still work.
const NumericFields kFullHd{{"MatrixH", 1920}, {"MatrixV", 1080}};

// Gives a number a text form as well, so that a row expecting an error but getting a value fails
// with that value shown instead of throwing from std::get.
std::string Message(const FormulaOutcome& o) {
  const std::string* s = std::get_if<std::string>(&o);
  return s ? *s : "(number " + std::to_string(std::get<double>(o)) + ")";
}

// The flag is set whatever the value is, so Present(0.0) is a stated zero and differs from an
// empty OptionalValue. Several tests rely on that difference.
OptionalValue Present(double v) { return {v, true}; }

// Compares presence first and the value second. The tolerance is absolute, so for large expected
// values it amounts to near-exact equality.
void ExpectOptional(const OptionalValue& got, std::optional<double> want, double tolerance = 1e-12) {
  // ASSERT leaves this helper at once on a mismatch, so the value of an absent result is not
  // compared. It returns from the helper alone; the calling test runs on.
  ASSERT_EQ(got.present, want.has_value()) << "value " << got.value;
  if (want) {
    EXPECT_NEAR(got.value, *want, tolerance);
  }
}

TEST(CommercialRangeTest, ChipSizeFromDiagonalAndMatrix) {
  NumericFields p{{"ChipSizeD", 0.67}, {"MatrixH", 1920}, {"MatrixV", 1080}};
  EXPECT_NEAR(ChipWidthMm(p), 14.8325, 1e-4);
  EXPECT_NEAR(ChipSizeCm(p).width_cm, 1.4832, 1e-4);
  EXPECT_NEAR(ChipSizeCm(p).height_cm, 0.8343, 1e-4);
  // Each of the three fields is needed. Without one the two functions fall back differently: the
  // width in millimetres becomes 0, while the size in centimetres becomes 2.54 by 2.54.
  for (const char* missing : {"ChipSizeD", "MatrixH", "MatrixV"}) {
    SCOPED_TRACE(missing);
    // A fresh copy per round keeps one removed field from affecting the next round.
    NumericFields q = p;
    q.erase(missing);
    EXPECT_EQ(ChipWidthMm(q), 0.0);
    EXPECT_EQ(ChipSizeCm(q).width_cm, 2.54);
    EXPECT_EQ(ChipSizeCm(q).height_cm, 2.54);
    q[missing] = 0.0;  // present but not positive
    EXPECT_EQ(ChipWidthMm(q), 0.0);
    EXPECT_EQ(ChipSizeCm(q).width_cm, 2.54);
  }
}

// Matrix terms are truncated to whole numbers, and the image ratio is either the stated RMH:RMV,
// taken as it is, or the matrix divided by its greatest common divisor. For 1920 by 1200 the
// divisor is 240, which gives 8:5.
TEST(CommercialRangeTest, MatrixAndImageRatioOfFields) {
  struct Case {
    const char* name;
    NumericFields fields;
    MatrixTerms matrix;
    MatrixTerms ratio;
  };
  // A stated 0 and an unusable value differ: 1920 by 0 reduces to 1:0, but a NaN or 1e20 term
  // leaves the whole ratio at 0:0 even though the other term is 1080. Signs survive the reduction,
  // as -1920:1080 becomes -16:9. The smallest int32 is written as -2147483647 - 1 because
  // 2147483648 does not fit in an int literal.
  const Case cases[] = {
      {"16:10 reduced", {{"MatrixH", 1920}, {"MatrixV", 1200}}, {1920, 1200}, {8, 5}},
      {"16:9 reduced", {{"MatrixH", 1920.9}, {"MatrixV", 1080.2}}, {1920, 1080}, {16, 9}},
      {"stated ratio kept unreduced", {{"MatrixH", 1920}, {"MatrixV", 1200}, {"RMH", 16}, {"RMV", 10}},
       {1920, 1200}, {16, 10}},
      {"stated ratio of 0 falls back", {{"MatrixH", 1920}, {"MatrixV", 1200}, {"RMH", 0}, {"RMV", 10}},
       {1920, 1200}, {8, 5}},
      {"stated ratio only", {{"RMH", 4}, {"RMV", 3}}, {0, 0}, {4, 3}},
      {"zero matrix: no divisor", {{"MatrixH", 0}, {"MatrixV", 0}}, {0, 0}, {0, 0}},
      {"one zero term", {{"MatrixH", 1920}, {"MatrixV", 0}}, {1920, 0}, {1, 0}},
      {"negative truncates toward zero", {{"MatrixH", -1920.7}, {"MatrixV", 1080}}, {-1920, 1080}, {-16, 9}},
      {"out of int32 range: absent", {{"MatrixH", 1e20}, {"MatrixV", 1080}}, {0, 1080}, {0, 0}},
      {"not a number: absent", {{"MatrixH", std::nan("")}, {"MatrixV", 1080}}, {0, 1080}, {0, 0}},
      {"int32 limits", {{"MatrixH", 2147483647.9}, {"MatrixV", -2147483648.0}}, {2147483647, -2147483647 - 1},
       {2147483647, -2147483647 - 1}},
      {"no matrix", {}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MatrixOfFields(c.fields), c.matrix);
    EXPECT_EQ(ImageRatioOfFields(c.fields), c.ratio);
  }
}

// These helpers return 0 instead of failing when an input is missing or not positive.
TEST(CommercialRangeTest, SmallFieldRules) {
  EXPECT_EQ(PixelsPerWidth(kFullHd, 4.0), 480.0);
  EXPECT_EQ(PixelsPerWidth(kFullHd, 0.0), 0.0);
  EXPECT_EQ(PixelsPerWidth({}, 4.0), 0.0);
  EXPECT_EQ(PositiveProduct(2, 3), 6.0);
  // Both factors must be positive by themselves. The plain product here would be 6, yet two
  // negative lengths give 0.
  EXPECT_EQ(PositiveProduct(-2, -3), 0.0);
  EXPECT_EQ(PositiveProduct(2, 0), 0.0);
  EXPECT_EQ(PositiveHypot(3, 4), 5.0);
  EXPECT_EQ(PositiveHypot(3, -4), 0.0);
  // The result is sqrt(LW * size), with an absent LW counting as 1: sqrt(1 * 4) = 2, and with LW 4
  // it is sqrt(4 * 4) = 4. A stated LW of 0 is not replaced by 1 and gives 0.
  EXPECT_EQ(SqrtLwTimes({}, 4.0), 2.0);
  EXPECT_EQ(SqrtLwTimes({{"LW", 4.0}}, 4.0), 4.0);
  EXPECT_EQ(SqrtLwTimes({{"LW", 0.0}}, 4.0), 0.0);
  EXPECT_EQ(SqrtLwTimes({{"LW", 4.0}}, 0.0), 0.0);
  EXPECT_EQ(SqrtLwTimes({{"LW", 4.0}}, -1.0), 0.0);

  // Each size is x² divided by its lens field: 16 / 2 = 8 for LW and 16 / 4 = 4 for LT. The matrix
  // height follows from the first size, 8 * 1080 / 1920 = 4.5.
  const ImageSizeFromLens s = ImageSizeFromLensFields(kFullHd, {{"LW", 2.0}, {"LT", 4.0}}, 4.0);
  EXPECT_EQ(s.first_size, 8.0);
  EXPECT_EQ(s.second_size, 4.0);
  EXPECT_EQ(s.height_from_matrix, 4.5);
  EXPECT_EQ(s.matrix_width, 1920);
  EXPECT_EQ(s.matrix_height, 1080);
  EXPECT_EQ(s.lw, 2.0);
  EXPECT_EQ(s.lt, 4.0);
  EXPECT_EQ(s.x, 4.0);
  // SqrtLwTimes undoes the first size.
  EXPECT_DOUBLE_EQ(SqrtLwTimes({{"LW", 2.0}}, s.first_size), 4.0);
  const ImageSizeFromLens none = ImageSizeFromLensFields({}, {{"LW", 0.0}}, 3.0);
  EXPECT_EQ(none.first_size, 0.0);
  EXPECT_EQ(none.second_size, 9.0);  // LT absent counts as 1
  EXPECT_EQ(none.height_from_matrix, 0.0);
}

// One row for the strict evaluator. The lengths and matrix default to 0, so rows whose formula
// reads no variable can leave them out.
struct StrictCase {
  const char* formula;
  std::variant<double, std::string> want;  // a number, or the exact error text
  double sw = 0.0;
  double l = 0.0;
  int32_t mh = 0;
  int32_t mv = 0;
};

// Runs each row through the strict evaluator and compares either the number or the full error
// text, depending on what the row holds.
void ExpectStrictCases(const std::vector<StrictCase>& cases) {
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(std::string("formula \"") + c.formula + "\"");
    const FormulaOutcome got = EvaluateLensFormulaOrError(c.formula, c.sw, c.l, c.mh, c.mv);
    if (const double* want = std::get_if<double>(&c.want)) {
      // A row that wanted a number but got an error ends the helper here, because std::get on the
      // wrong alternative would throw. The rows after it are then not run.
      ASSERT_TRUE(std::holds_alternative<double>(got)) << Message(got);
      EXPECT_DOUBLE_EQ(std::get<double>(got), *want);
    } else {
      EXPECT_EQ(Message(got), std::get<std::string>(c.want));
    }
  }
}

// The error texts are part of the contract, down to the position and the quoted remainder. The
// strict evaluator also refuses forms that the lenient one accepts, such as "--2", "SQRT(4)",
// "sqrt (4)" and "0x10".
TEST(CommercialRangeTest, StrictFormulaErrors) {
  // These two texts come from the standard library, so the expectation is built from the same
  // source instead of being spelled out, as the wording can differ between platforms.
  const std::string invalid = "Error: " + std::make_error_code(std::errc::invalid_argument).message();
  const std::string out_of_range = "Error: " + std::make_error_code(std::errc::result_out_of_range).message();
  // Positions count in the text after substitution: "SW+?" with SW 2 becomes "2.000000+?", so the
  // question mark is at 9 and not at 3. Variable names are case sensitive, which is why "l" stays
  // unread.
  ExpectStrictCases({
      {"", "Error: empty formula"},
      {"1/0", "Error: division by zero in formula"},
      {"1/(2-2)", "Error: division by zero in formula"},
      {"1/-0", "Error: division by zero in formula"},
      {"sqrt(-4)", "Error: sqrt of negative number"},
      {"sqrt (4)", "Error: unexpected token at pos 0 in: sqrt (4)"},
      {"SQRT(4)", "Error: unexpected token at pos 0 in: SQRT(4)"},
      {"--2", "Error: unexpected token at pos 1 in: --2"},
      {"2*--3", "Error: unexpected token at pos 3 in: 2*--3"},
      {"2 3", "Error: unexpected: 3"},
      {"2 3  ", "Error: unexpected: 3  "},
      {"2)", "Error: unexpected: )"},
      {"(1", "Error: expected )"},
      {"((1)", "Error: expected )"},
      {"sqrt(4", "Error: expected ) after sqrt"},
      {"sqrt(4 5)", "Error: expected ) after sqrt"},
      {"2+", "Error: unexpected token at pos 2 in: 2+"},
      {"  ", "Error: unexpected token at pos 2 in:   "},
      {"1+x", "Error: unexpected token at pos 2 in: 1+x"},
      {"2^3", "Error: unexpected: ^3"},
      {"0x10", "Error: unexpected: x10"},
      {"inf", "Error: unexpected token at pos 0 in: inf"},
      {"nan", "Error: unexpected token at pos 0 in: nan"},
      {".", invalid},
      {"2*.e5", invalid},
      {"1e999", out_of_range},
      {"1e308*10", "Error: formula result is not finite"},
      // The substituted text is quoted whole.
      {"SW+?", "Error: unexpected token at pos 9 in: 2.000000+?", 2.0},
      {"l", "Error: unexpected token at pos 0 in: l"},
  });
}

// Operators of equal rank group from the left, so 8/2/2 is 2 and 1-2+3 is 2. One sign may follow
// an operator, as in 6/-2.
TEST(CommercialRangeTest, StrictFormulaValues) {
  // Lengths enter the text with six decimals, so 1.23456789 reads back as 1.234568. Overflow is
  // judged step by step: 0*1e308*10 is 0 because the zero comes first, whereas 1e308*10 is an
  // error. Tiny divisors such as 1e-13 are accepted here, unlike in the lenient evaluator.
  ExpectStrictCases({
      {"1/1e-13", 1e13},
      {"1/1e-300", 1e300},
      {"8/2/2", 2.0},
      {"1-2+3", 2.0},
      {"2+3*4", 14.0},
      {"2*-3", -6.0},
      {"6/-2", -3.0},
      {"6/+2", 3.0},
      {"-(1+2)", -3.0},
      {"+2", 2.0},
      {" ( 2 ) ", 2.0},
      {"sqrt(16)", 4.0},
      {"sqrt( 9 )", 3.0},
      {"sqrt(sqrt(16))", 2.0},
      {"RACINE(4)", 2.0},
      {"1.2.3", 1.2},
      {"1e+2", 100.0},
      {"1E-2", 0.01},
      {"1e", 1.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"2,5*SW", 5.0, 2.0},
      {"RMH/MH", 1.0, 0, 0, 16, 9},
      {"MV", -5.0, 0, 0, 0, -5},
      {"L*2", 20.0, 0, 10.0},
      {"SW", 1.234568, 1.23456789},
      {"1-SW", 1.0, -1e-7},  // "-0.000000" after the operator
      {"0*1e308*10", 0.0},
  });
}

// Parentheses and roots both count towards the nesting limit, and the limit itself is still
// allowed; one level more is refused.
TEST(CommercialRangeTest, StrictFormulaNestingIsLimited) {
  // Builds depth openers, a 1 and as many closing parentheses. The root of 1 is 1, so both kinds
  // of opener must give exactly 1.
  const auto nested = [](int depth, const char* open) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    s.append(depth, ')');
    return s;
  };
  for (const char* open : {"(", "sqrt("}) {
    SCOPED_TRACE(open);
    const FormulaOutcome ok = EvaluateLensFormulaOrError(nested(kLensFormulaMaxNesting, open), 0, 0, 0, 0);
    ASSERT_TRUE(std::holds_alternative<double>(ok)) << Message(ok);
    EXPECT_EQ(std::get<double>(ok), 1.0);
    EXPECT_EQ(Message(EvaluateLensFormulaOrError(nested(kLensFormulaMaxNesting + 1, open), 0, 0, 0, 0)),
              "Error: formula nested too deeply");
    // Far deeper than any stack would allow unchecked.
    EXPECT_EQ(Message(EvaluateLensFormulaOrError(nested(1'000'000, open), 0, 0, 0, 0)),
              "Error: formula nested too deeply");
  }
}

// In this variant the width is w or W and nothing else is a variable, so MH fails. RACINE is not
// known here either, though sqrt is, and every failure comes back as an empty optional without a
// text.
TEST(CommercialRangeTest, WidthFormula) {
  struct Case {
    const char* formula;
    double width;
    std::optional<double> want;
  };
  // A comma still serves as the decimal point, 1.5 * 2 = 3, and the width is rounded to six
  // decimals before it is used.
  const Case cases[] = {
      {"2*w", 1.5, 3.0},   {"2*W", 1.5, 3.0},      {"2*x", 1.5, std::nullopt}, {"", 1.5, std::nullopt},
      {"w*w", 3.0, 9.0},   {"1,5*w", 2.0, 3.0},    {"sqrt(W)", 4.0, 2.0},      {"RACINE(w)", 4.0, std::nullopt},
      {"MH", 2.0, std::nullopt}, {"w/0", 2.0, std::nullopt}, {"w", 1.23456789, 1.234568},
      {"w*1e308*10", 1.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const std::optional<double> r = EvaluateWidthFormula(c.formula, c.width);
    ASSERT_EQ(r.has_value(), c.want.has_value()) << r.value_or(0.0);
    if (c.want) {
      EXPECT_DOUBLE_EQ(*r, *c.want);
    }
  }
}

// Number parsing must read a point as the decimal sign even when the process locale uses a comma.
// A locale-dependent reader would stop at the point in 1.5 and see 1.
TEST(CommercialRangeTest, StrictFormulaIgnoresTheProcessLocale) {
  // Copied into a string because a later setlocale call may overwrite the text that the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  bool comma = false;
  // The same locale can be installed under either spelling. The decimal point is checked as well,
  // since accepting a name does not prove that the locale uses a comma.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
      comma = true;
      break;
    }
  }
  if (!comma) {
    // A tried locale may have been set without having a comma, so the saved one is restored before
    // skipping too.
    std::setlocale(LC_ALL, saved.c_str());
    GTEST_SKIP() << "no comma-decimal locale installed (Debian package locales-all)";
  }
  // Both results are taken while the comma locale is active, and the locale is restored before any
  // assertion. A failing ASSERT returns at once and would otherwise leave the comma locale to
  // later tests. The expected values, 2.5 * 2 + 0.25 = 5.25 and 1.5 * 1.25 = 1.875, are exact in
  // binary, so plain equality works.
  const FormulaOutcome a = EvaluateLensFormulaOrError("2,5*SW+0.25", 2.0, 0, 0, 0);
  const std::optional<double> b = EvaluateWidthFormula("1.5*w", 1.25);
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(std::holds_alternative<double>(a)) << Message(a);
  EXPECT_EQ(std::get<double>(a), 5.25);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, 1.875);
}

// A focal length is the throw ratio times the chip width: with a chip 14.8325 mm wide, 1.2 gives
// about 17.80 mm and 1.8 about 26.70 mm.
TEST(CommercialRangeTest, FocalRanges) {
  const NumericFields p{{"ChipSizeD", 0.67}, {"MatrixH", 1920}, {"MatrixV", 1080}};
  const double chip = ChipWidthMm(p);
  const NumericFields commercial{{"CommercialRatioMin", 1.2}, {"CommercialRatioMax", 1.8}};

  const FocalRange c = CommercialFocalRange(p, commercial);
  ExpectOptional(c.ratio_wide, 1.2);
  ExpectOptional(c.ratio_tele, 1.8);
  ExpectOptional(c.focal_wide_mm, 1.2 * chip);
  ExpectOptional(c.focal_tele_mm, 1.8 * chip);
  ExpectOptional(c.chip_width_mm, chip);
  // Without a chip diagonal the ratios are still reported, and just the values in millimetres are
  // absent.
  const FocalRange no_chip = CommercialFocalRange(kFullHd, commercial);
  ExpectOptional(no_chip.ratio_wide, 1.2);
  ExpectOptional(no_chip.focal_wide_mm, std::nullopt);
  ExpectOptional(no_chip.chip_width_mm, std::nullopt);
  // A commercial ratio of 0 counts as not stated.
  ExpectOptional(CommercialFocalRange(p, {{"CommercialRatioMin", 0.0}}).ratio_wide, std::nullopt);

  // Width 0 leaves everything absent.
  const FocalRange zero = FocalRangeAtWidth(p, commercial, {}, 0.0);
  for (const OptionalValue* v : {&zero.focal_wide_mm, &zero.focal_tele_mm, &zero.ratio_wide, &zero.ratio_tele,
                                 &zero.chip_width_mm}) {
    EXPECT_FALSE(v->present);
  }
  // A formula comes first, whatever its sign; a failing one falls back.
  const TextFields texts{{"FormulaRatioLW_SW", "SW-3"}, {"FormulaRatioLT_SW", "1/0"}};
  // SW-3 at width 2 gives -1, which is kept and makes the focal length negative. 1/0 fails, so the
  // tele end takes the commercial 1.8.
  const FocalRange f = FocalRangeAtWidth(p, commercial, texts, 2.0);
  ExpectOptional(f.ratio_wide, -1.0);
  ExpectOptional(f.focal_wide_mm, -chip);
  ExpectOptional(f.ratio_tele, 1.8);
  // The matrix variables are the reduced image ratio.
  const FocalRange m = FocalRangeAtWidth(p, {}, {{"FormulaRatioLW_SW", "MH/MV+RMH"}}, 2.0);
  // With 16:9 the formula is 16/9 + 16, about 17.78. The raw matrix of 1920 by 1080 would give
  // about 1921.78 instead.
  ExpectOptional(m.ratio_wide, 16.0 / 9.0 + 16.0);
  ExpectOptional(m.ratio_tele, std::nullopt);
}

// A distance is the ratio times the image width, and each end chooses its source separately: a
// formula that evaluates, else a positive commercial ratio, else nothing.
TEST(CommercialRangeTest, ThrowDistanceRangeAtWidth) {
  struct Case {
    const char* name;
    NumericFields numbers;
    TextFields texts;
    double width;
    std::optional<double> shortest;
    std::optional<double> longest;
  };
  // In the formula row the ratio itself depends on the width: (1 + 0.1 * 2) * 2 = 2.4 and (2 * 2)
  // * 2 = 8. In the overflow row 1e300 * 1e10 exceeds the range of a double, so the commercial 1.5
  // applies and gives 1.5e10. A negative width is multiplied through unchanged.
  const Case cases[] = {
      {"commercial", {{"CommercialRatioMin", 1.5}, {"CommercialRatioMax", 2.0}}, {}, 2.0, 3.0, 4.0},
      {"formulas first", {{"CommercialRatioMin", 1.5}, {"CommercialRatioMax", 2.0}},
       {{"FormulaRatioLW_SW", "1+0,1*SW"}, {"FormulaRatioLT_SW", "2*SW"}}, 2.0, 2.4, 8.0},
      {"empty formula ignored", {{"CommercialRatioMax", 2.0}}, {{"FormulaRatioLT_SW", ""}}, 2.0, std::nullopt, 4.0},
      {"failing formula falls back", {{"CommercialRatioMin", 1.5}}, {{"FormulaRatioLW_SW", "sqrt(-1)"}}, 2.0, 3.0,
       std::nullopt},
      {"not finite formula falls back", {{"CommercialRatioMin", 1.5}}, {{"FormulaRatioLW_SW", "1e300*SW"}}, 1e10,
       1.5e10, std::nullopt},
      {"non-positive commercial absent", {{"CommercialRatioMin", 0.0}, {"CommercialRatioMax", -1.0}}, {}, 2.0,
       std::nullopt, std::nullopt},
      {"database column names are not read", {{"CommercialRatioMin", 1.5}}, {{"FormulaRatioLWSW", "9"}}, 2.0, 3.0,
       std::nullopt},
      {"width not checked", {{"CommercialRatioMin", 1.5}}, {}, -2.0, -3.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DistanceRange d = ThrowDistanceRangeAtWidth(kFullHd, c.numbers, c.texts, c.width);
    ExpectOptional(d.shortest, c.shortest);
    ExpectOptional(d.longest, c.longest);
  }
}

// Formulas need an image ratio, even ones that do not read it. With no matrix the constant formula
// 2 is passed over and the commercial ratio gives 1.5 * 2 = 3; once a 16:9 ratio is stated, the
// same formula gives 2 * 2 = 4.
TEST(CommercialRangeTest, ProjectorWithoutMatrixUsesCommercialRatiosOnly) {
  const NumericFields numbers{{"CommercialRatioMin", 1.5}};
  const TextFields texts{{"FormulaRatioLW_SW", "2"}, {"FormulaRatioLT_SW", "3"}};
  const DistanceRange d = ThrowDistanceRangeAtWidth({}, numbers, texts, 2.0);
  ExpectOptional(d.shortest, 3.0);
  ExpectOptional(d.longest, std::nullopt);
  // Positive stated ratio terms are enough for the formulas.
  const DistanceRange r = ThrowDistanceRangeAtWidth({{"RMH", 16}, {"RMV", 9}}, numbers, texts, 2.0);
  ExpectOptional(r.shortest, 4.0);
  ExpectOptional(r.longest, 6.0);
  // With the formulas out of use, the effective range comes from the commercial ratio itself and
  // so agrees with it.
  const CommercialCheck c = CheckCommercialCompatibility({}, numbers, texts, 2.0);
  EXPECT_TRUE(c.checked);
  EXPECT_TRUE(c.compatible);
}

// The overall range spans the relations: the smallest of their minimums and the largest of their
// maximums, with absent ends left out.
TEST(CommercialRangeTest, RatioRangesOfRelations) {
  const std::vector<RelationFields> relations{
      {{{"CommercialRatioMin", 1.2}}, {{"FormulaRatioLW_SW", "1.0"}, {"FormulaRatioLT_SW", "1.6"}}},
      {{}, {{"FormulaRatioLW_SW", "0.8"}}},
      {{{"CommercialRatioMin", 2.0}, {"CommercialRatioMax", 4.0}}, {}},
  };
  const RelationRatioRanges none = RatioRangesOfRelations(kFullHd, {}, Present(2.0));
  EXPECT_FALSE(none.minimum.present);
  EXPECT_FALSE(none.maximum.present);
  EXPECT_TRUE(none.relations.empty());

  // Without a width the formulas are not used.
  const RelationRatioRanges plain = RatioRangesOfRelations(kFullHd, relations);
  ASSERT_EQ(plain.relations.size(), 3u);
  ExpectOptional(plain.relations[0].minimum, 1.2);
  ExpectOptional(plain.relations[0].maximum, std::nullopt);
  ExpectOptional(plain.relations[1].minimum, std::nullopt);
  ExpectOptional(plain.minimum, 1.2);
  ExpectOptional(plain.maximum, 4.0);
  EXPECT_EQ(plain.relations[2].relation.numbers.at("CommercialRatioMax"), 4.0);
  // A stated width of 0 behaves like no width, so relation 1, which has just a formula, keeps no
  // minimum.
  EXPECT_TRUE(RatioRangesOfRelations(kFullHd, relations, Present(0.0)).relations[1].minimum.present == false);

  // With a width they fill the gaps only: 1.2 is kept over the formula's 1.0.
  const RelationRatioRanges filled = RatioRangesOfRelations(kFullHd, relations, Present(2.0));
  ExpectOptional(filled.relations[0].minimum, 1.2);
  ExpectOptional(filled.relations[0].maximum, 1.6);
  ExpectOptional(filled.relations[1].minimum, 0.8);
  // The smallest of 1.2, 0.8 and 2.0 is now the formula's 0.8, while the largest maximum is still
  // 4.0 against the formula's 1.6.
  ExpectOptional(filled.minimum, 0.8);
  ExpectOptional(filled.maximum, 4.0);

  // A relation with a single end is not open on the other side: relation 0 has a minimum of 1.2
  // and no maximum, yet 3.0 does not match it. Such an end matches nearby values instead, up to
  // 1.2 * 1.02 = 1.224, so 1.22 is listed and 1.23 is not.
  EXPECT_EQ(RelationsCoveringRatio(kFullHd, relations, 3.0), (std::vector<std::size_t>{2}));
  EXPECT_EQ(RelationsCoveringRatio(kFullHd, relations, 1.22), (std::vector<std::size_t>{0}));  // within 2 %
  EXPECT_EQ(RelationsCoveringRatio(kFullHd, relations, 1.23), (std::vector<std::size_t>{}));
  EXPECT_EQ(RelationsCoveringRatio(kFullHd, relations, 1.5, Present(2.0)), (std::vector<std::size_t>{0}));
  EXPECT_EQ(RelationsCoveringRatio(kFullHd, relations, 0.81, Present(2.0)), (std::vector<std::size_t>{1}));
  EXPECT_EQ(RelationsCoveringRatio(kFullHd, relations, 2.0, Present(2.0)), (std::vector<std::size_t>{2}));
}

// For distances a missing end is open, unlike for ratios: relation 0 starts at 10 and still covers
// 12.5. A relation with neither end is not listed at all.
TEST(CommercialRangeTest, RelationsCoveringDistance) {
  const std::vector<RelationFields> relations{
      {{{"CommercialRatioMin", 5.0}}, {}},                              // shortest 10 at width 2
      {{{"CommercialRatioMax", 5.0}}, {}},                              // longest 10
      {{{"CommercialRatioMin", 4.0}, {"CommercialRatioMax", 6.0}}, {}},  // 8 to 12
      {{}, {}},
  };
  struct Case {
    double target;
    std::vector<std::size_t> listed;
  };
  // The 5 % tolerance widens one-sided ranges: 10 * 0.95 = 9.5 and 10 * 1.05 = 10.5 are still in,
  // 9.4 and 10.6 are out. A range with both ends gets none, so 7.9 misses 8 to 12 although 8 *
  // 0.95 is 7.6, and 12.5 misses it as well.
  const Case cases[] = {
      {9.5, {0, 1, 2}}, {9.4, {1, 2}}, {10.5, {0, 1, 2}}, {10.6, {0, 2}}, {7.9, {1}}, {12.5, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::vector<DistanceMatch> m = RelationsCoveringDistance(kFullHd, relations, 2.0, c.target, 0.05);
    std::vector<std::size_t> listed;
    for (const DistanceMatch& d : m) listed.push_back(d.index);
    EXPECT_EQ(listed, c.listed);
    for (const DistanceMatch& d : m) {
      // Each match must carry the relation found at its index, and its range must equal the one
      // computed directly for that relation, without the tolerance mixed in.
      EXPECT_EQ(d.relation.numbers, relations[d.index].numbers);
      const DistanceRange want = ThrowDistanceRangeAtWidth(kFullHd, relations[d.index].numbers, {}, 2.0);
      EXPECT_EQ(d.range.shortest, want.shortest);
      EXPECT_EQ(d.range.longest, want.longest);
    }
  }
}

// The effective range, from formulas with commercial ratios filling gaps, is compared with the
// commercial one. The image is too small when the effective minimum exceeds the commercial
// maximum, and too large when the effective maximum is below the commercial minimum.
TEST(CommercialRangeTest, CheckCommercialCompatibility) {
  const NumericFields p{{"ChipSizeD", 0.67}, {"MatrixH", 1920}, {"MatrixV", 1080}};
  const TextFields formulas{{"FormulaRatioLW_SW", "2.0"}, {"FormulaRatioLT_SW", "2.5"}};
  struct Case {
    const char* name;
    NumericFields numbers;
    TextFields texts;
    double width;
    bool checked;
    bool compatible;
    std::string message;
  };
  // Mixed sources can give a reversed range: the formula's 2.0 and the commercial 1.8 print as
  // 2.000–1.800. A single effective end stands for both, hence 2.000–2.000. When nothing could be
  // compared, checked and compatible are both false and the message says which side was absent, so
  // callers must read checked first.
  const Case cases[] = {
      {"too small", {{"CommercialRatioMin", 1.2}, {"CommercialRatioMax", 1.8}}, formulas, 2.0, true, false,
       "Image too small: effective TR (2.000\u20132.500) > commercial max (1.800)"},
      {"too large", {{"CommercialRatioMin", 3.0}, {"CommercialRatioMax", 4.0}}, formulas, 2.0, true, false,
       "Image too large: effective TR (2.000\u20132.500) < commercial min (3.000)"},
      {"overlap", {{"CommercialRatioMin", 2.4}, {"CommercialRatioMax", 4.0}}, formulas, 2.0, true, true, ""},
      {"commercial only", {{"CommercialRatioMin", 1.2}, {"CommercialRatioMax", 1.8}}, {}, 2.0, true, true, ""},
      {"commercial minimum only", {{"CommercialRatioMin", 1.2}}, {}, 2.0, true, true, ""},
      {"no maximum: unbounded", {{"CommercialRatioMin", 1.2}}, formulas, 2.0, true, true, ""},
      {"formula and commercial ends", {{"CommercialRatioMax", 1.8}}, {{"FormulaRatioLW_SW", "2"}}, 2.0, true, false,
       "Image too small: effective TR (2.000\u20131.800) > commercial max (1.800)"},
      {"one effective end", {{"CommercialRatioMin", 3.0}}, {{"FormulaRatioLW_SW", "2"}}, 2.0, true, false,
       "Image too large: effective TR (2.000\u20132.000) < commercial min (3.000)"},
      {"nothing at all", {}, {}, 2.0, false, false,
       "FormulaRatio and CommercialRatio absent \u2014 cannot compute effective TR"},
      {"width 0", {{"CommercialRatioMin", 1.2}}, {}, 0.0, false, false,
       "FormulaRatio and CommercialRatio absent \u2014 cannot compute effective TR"},
      {"no commercial ratio", {}, formulas, 2.0, false, false,
       "CommercialRatioMin/Max absent \u2014 cannot check commercial compatibility"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommercialCheck r = CheckCommercialCompatibility(p, c.numbers, c.texts, c.width);
    EXPECT_EQ(r.checked, c.checked);
    EXPECT_EQ(r.compatible, c.compatible);
    EXPECT_EQ(r.message, c.message);
  }
  const CommercialCheck r = CheckCommercialCompatibility(p, cases[0].numbers, formulas, 2.0);
  ExpectOptional(r.effective_minimum, 2.0);
  ExpectOptional(r.effective_maximum, 2.5);
  ExpectOptional(r.commercial_minimum, 1.2);
  ExpectOptional(r.commercial_maximum, 1.8);
  ExpectOptional(r.focal_wide_mm, 2.0 * ChipWidthMm(p));
}

// Guards against a fixed message buffer cutting off long values.
TEST(CommercialRangeTest, CheckCommercialCompatibilityWritesLongNumbersInFull) {
  // Three ratios of 300-odd digits each: the message is written whole.
  const CommercialCheck r = CheckCommercialCompatibility(
      kFullHd, {{"CommercialRatioMin", 1e300}, {"CommercialRatioMax", 2e300}},
      {{"FormulaRatioLW_SW", "1e305"}, {"FormulaRatioLT_SW", "1e306"}}, 1.0);
  ASSERT_FALSE(r.compatible);
  // Enough for any finite double with three decimals: at most 309 integer digits, a sign, the
  // point, the decimals and the terminator.
  char lo[400];
  char hi[400];
  char cmax[400];
  std::snprintf(lo, sizeof lo, "%.3f", 1e305);
  std::snprintf(hi, sizeof hi, "%.3f", 1e306);
  std::snprintf(cmax, sizeof cmax, "%.3f", 2e300);
  EXPECT_EQ(r.message, std::string("Image too small: effective TR (") + lo + "\u2013" + hi + ") > commercial max (" +
                           cmax + ")");
  // The three numbers alone take 310, 311 and 305 characters, so a shortened message could not
  // reach this length.
  EXPECT_GT(r.message.size(), 900u);
}

// Sizes that are not positive are errors and make the check invalid. A deviation from the target
// width is a warning and leaves it valid.
TEST(CommercialRangeTest, CheckImageSize) {
  struct Case {
    const char* name;
    NumericFields relation;
    double x;
    OptionalValue target;
    bool valid;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };
  // With LW 1 the width is x², so x = sqrt(90) gives a width of 90, 10 % off a target of 100. The
  // warning starts above 5 %, and 105 against 100 stays silent. With x 0 both sizes are errors and
  // the stated target adds no warning.
  const Case cases[] = {
      {"LW 0", {{"LW", 0.0}, {"LT", 1.0}}, 2.0, {}, false, {"Invalid calculated width"}, {}},
      {"LT negative", {{"LW", 1.0}, {"LT", -1.0}}, 2.0, {}, false, {"Invalid calculated height"}, {}},
      {"x 0", {}, 0.0, Present(10.0), false, {"Invalid calculated width", "Invalid calculated height"}, {}},
      {"deviation of exactly 5 %", {{"LW", 1.0}}, std::sqrt(105.0), Present(100.0), true, {}, {}},
      {"deviation of 6 %", {{"LW", 100.0}}, std::sqrt(10600.0), Present(100.0), true, {},
       {"Width deviation: 6.0% from target"}},
      {"below target", {{"LW", 1.0}}, std::sqrt(90.0), Present(100.0), true, {},
       {"Width deviation: 10.0% from target"}},
      {"target 0 ignored", {{"LW", 1.0}}, std::sqrt(90.0), Present(0.0), true, {}, {}},
      {"target absent", {{"LW", 1.0}}, std::sqrt(90.0), {}, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageCheck r = CheckImageSize(kFullHd, c.relation, c.x, c.target);
    EXPECT_EQ(r.valid, c.valid);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(r.warnings, c.warnings);
  }
  // The sizes are 8 and 4, so the area is 32, the diagonal sqrt(64 + 16), the pixel density 1920 /
  // 8 = 240 and the aspect 8 / 4 = 2.
  const ImageCheck r = CheckImageSize(kFullHd, {{"LW", 2.0}, {"LT", 4.0}}, 4.0);
  EXPECT_EQ(r.size.first_size, 8.0);
  EXPECT_EQ(r.area, 32.0);
  EXPECT_DOUBLE_EQ(r.diagonal, std::sqrt(80.0));
  EXPECT_EQ(r.pixels_per_width, 240.0);
  EXPECT_EQ(r.aspect, 2.0);
  // The second size is still 16 here, but the diagonal is 0 and not 16, because both sides must be
  // positive.
  const ImageCheck bad = CheckImageSize({}, {{"LW", 0.0}}, 4.0);
  EXPECT_EQ(bad.area, 0.0);
  EXPECT_EQ(bad.diagonal, 0.0);
  EXPECT_EQ(bad.pixels_per_width, 0.0);
  EXPECT_EQ(bad.aspect, 0.0);
  // A huge deviation is written in full.
  const ImageCheck huge = CheckImageSize(kFullHd, {{"LW", 1.0}}, 1e50, Present(1e-100));
  ASSERT_EQ(huge.warnings.size(), 1u);
  EXPECT_GT(huge.warnings[0].size(), 128u);
  EXPECT_TRUE(huge.warnings[0].ends_with("% from target"));
}

TEST(CommercialRangeTest, StrictParserAgreesWithTheLenientOneOnPlainArithmetic) {
  // Random expressions of unsigned numbers, + - * and parentheses: both
  // evaluators give the same value bit for bit.
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_real_distribution<double> number(0.0, 100.0);
  // A std::function lets the lambda call itself. Four draws in ten end in a number, and beyond
  // depth 5 every draw does, which bounds the length of the text.
  std::function<std::string(int)> expression = [&](int depth) -> std::string {
    const int k = pick(rng);
    if (depth > 5 || k < 4) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.4f", number(rng));
      return buffer;
    }
    // No signs are generated, since the evaluators differ on doubled ones: the lenient one reads
    // "--2" as 2.
    if (k < 6) return "(" + expression(depth + 1) + ")";
    if (k == 6) return "sqrt(" + expression(depth + 1) + ")";
    static const char* const kOps[] = {"+", "-", "*", "/"};
    // The language does not fix the order in which the operands and the operator draw from the
    // generator, so different compilers may build different texts from the same seed.
    return expression(depth + 1) + kOps[pick(rng) % 4] + expression(depth + 1);
  };
  int compared = 0;
  for (int i = 0; i < 5000; ++i) {
    const std::string text = expression(0);
    const std::optional<double> lenient = EvaluateLensFormula(text, 0, 0, 0, 0);
    const FormulaOutcome strict = EvaluateLensFormulaOrError(text, 0, 0, 0, 0);
    if (!lenient) continue;  // a negative root or a tiny divisor
    ASSERT_TRUE(std::holds_alternative<double>(strict)) << text << ": " << Message(strict);
    // Exact equality is intended: both must round each number and apply each operation in the same
    // order.
    ASSERT_EQ(std::get<double>(strict), *lenient) << text;
    ++compared;
  }
  // Keeps the test from passing with nearly everything skipped: more than 3000 of the 5000 texts
  // must really be compared.
  EXPECT_GT(compared, 3000);
}

}  // namespace
}  // namespace common_drave
