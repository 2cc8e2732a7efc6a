/*
 * Turns projector and lens-relation field maps into chip sizes, image ratios, focal and throw
 * ranges, and the checks made on them. Small helpers read the fields as optional values;
 * EffectiveRatios picks the ratio for each end and MakeFocalRange converts ratios into focal
 * lengths. Formula texts first get their variables replaced and then go through a
 * StrictFormulaParser made for that single evaluation. The parser's methods call each other
 * recursively and share a position, a nesting depth and an error text; once the error is set, the
 * loops stop and the failure travels up to Parse. No state is held here between calls.
 */
#include "optics/lens/commercial_range.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <system_error>

#include "formatting/printf_text.h"
#include "records/decimal_text.h"

namespace common_drave {
namespace {

constexpr double kInchMm = 25.4;
constexpr double kInchCm = 2.54;

// Only a missing name gives nullopt; a stored zero or negative number is returned as it is. The
// maps' transparent hash lets find take the string_view without building a std::string.
std::optional<double> Field(const NumericFields& fields, std::string_view name) {
  const auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  return it->second;
}

std::optional<double> PositiveField(const NumericFields& fields, std::string_view name) {
  const std::optional<double> v = Field(fields, name);
  // NaN fails this comparison too, so it counts as absent.
  return v && *v > 0.0 ? v : std::nullopt;
}

OptionalValue PositiveValue(const NumericFields& fields, std::string_view name) {
  const std::optional<double> v = PositiveField(fields, name);
  return v ? OptionalValue{*v, true} : OptionalValue{};
}

// A field truncated toward zero when it is a number within the int32 range.
std::optional<int32_t> Int32Field(const NumericFields& fields, std::string_view name) {
  const std::optional<double> v = Field(fields, name);
  // The bounds lie one outside the int32 range because truncation pulls fractions inward:
  // 2147483647.9 is accepted and becomes 2147483647. The negated form also rejects NaN. Without
  // this test the cast below would be undefined for values that do not fit.
  if (!v || !(*v > -2147483649.0 && *v < 2147483648.0)) return std::nullopt;
  return static_cast<int32_t>(*v);
}

// The image-ratio terms, or nothing when the map gives neither a positive
// stated ratio nor a matrix.
std::optional<MatrixTerms> ImageRatioTerms(const NumericFields& projector) {
  // Both terms must be positive; a single one is ignored and the matrix is used.
  if (PositiveField(projector, "RMH") && PositiveField(projector, "RMV")) {
    const std::optional<int32_t> h = Int32Field(projector, "RMH");
    const std::optional<int32_t> v = Int32Field(projector, "RMV");
    // A stated term too large for int32 also falls through to the matrix.
    if (h && v) return MatrixTerms{*h, *v};
  }
  const std::optional<int32_t> h = Int32Field(projector, "MatrixH");
  const std::optional<int32_t> v = Int32Field(projector, "MatrixV");
  if (!h || !v) return std::nullopt;
  // A matrix of 1920 by 1200 has divisor 240 and becomes 8 by 5. The 64-bit type matters for
  // -2147483648, whose magnitude does not fit in int32.
  const int64_t divisor = std::gcd(static_cast<int64_t>(*h), static_cast<int64_t>(*v));
  if (divisor == 0) return MatrixTerms{*h, *v};  // both 0: nothing to divide by
  return MatrixTerms{static_cast<int32_t>(*h / divisor), static_cast<int32_t>(*v / divisor)};
}

// The ratio that a non-empty relation formula gives at this width, when it gives a number.
OptionalValue FormulaRatio(const TextFields& texts, std::string_view name, double width,
                           const std::optional<MatrixTerms>& terms) {
  // Missing terms, a missing or empty formula and a failed evaluation all look the same to the
  // caller, and the error text is dropped here. A formula result of zero or below still counts as
  // present.
  if (!terms) return {};
  const auto it = texts.find(name);
  if (it == texts.end() || it->second.empty()) return {};
  const FormulaOutcome outcome = EvaluateLensFormulaOrError(it->second, width, 0.0, terms->h, terms->v);
  const double* value = std::get_if<double>(&outcome);
  return value ? OptionalValue{*value, true} : OptionalValue{};
}

struct EndRatios {
  OptionalValue wide;
  OptionalValue tele;
};

// Formula first, positive commercial ratio second.
EndRatios EffectiveRatios(const NumericFields& projector, const NumericFields& numbers, const TextFields& texts,
                          double width) {
  const std::optional<MatrixTerms> terms = ImageRatioTerms(projector);
  // Each end is settled separately, so the wide ratio may come from a formula while the tele ratio
  // is the commercial one.
  EndRatios r{FormulaRatio(texts, "FormulaRatioLW_SW", width, terms),
              FormulaRatio(texts, "FormulaRatioLT_SW", width, terms)};
  if (!r.wide.present) r.wide = PositiveValue(numbers, "CommercialRatioMin");
  if (!r.tele.present) r.tele = PositiveValue(numbers, "CommercialRatioMax");
  return r;
}

// Throw ratio is distance over image width, which is taken as focal length over chip width. A
// ratio of 1.5 on a chip 20 mm wide therefore gives 30 mm.
FocalRange MakeFocalRange(const EndRatios& ratios, double chip_mm) {
  const auto focal = [&](const OptionalValue& ratio) {
    return ratio.present && chip_mm > 0.0 ? OptionalValue{ratio.value * chip_mm, true} : OptionalValue{};
  };
  FocalRange f;
  f.focal_wide_mm = focal(ratios.wide);
  f.focal_tele_mm = focal(ratios.tele);
  // The ratios are passed on even when the chip width is unknown; CheckCommercialCompatibility
  // needs them without any focal length.
  f.ratio_wide = ratios.wide;
  f.ratio_tele = ratios.tele;
  if (chip_mm > 0.0) f.chip_width_mm = {chip_mm, true};
  return f;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ChipWidthMm(const NumericFields& projector) {
  const std::optional<double> d = PositiveField(projector, "ChipSizeD");
  const std::optional<double> h = PositiveField(projector, "MatrixH");
  const std::optional<double> v = PositiveField(projector, "MatrixV");
  if (!d || !h || !v) return 0.0;
  // The matrix supplies only the proportions. With 1600 by 1200 the diagonal is 2000, so the width
  // is 0.8 of it, and a 1 inch chip is 20.32 mm wide.
  return *h / std::hypot(*h, *v) * *d * kInchMm;
}

ChipSize ChipSizeCm(const NumericFields& projector) {
  const std::optional<double> d = PositiveField(projector, "ChipSizeD");
  const std::optional<double> h = PositiveField(projector, "MatrixH");
  const std::optional<double> v = PositiveField(projector, "MatrixV");
  // The fallback is a nonzero square, unlike the 0 from ChipWidthMm, so the result alone does not
  // tell a caller that fields were missing.
  if (!d || !h || !v) return {kInchCm, kInchCm};
  const double diagonal = std::hypot(*h, *v);
  return {*h / diagonal * *d * kInchCm, *v / diagonal * *d * kInchCm};
}

MatrixTerms MatrixOfFields(const NumericFields& projector) {
  // Each field falls back to 0 on its own, whereas ImageRatioTerms gives up the matrix when either
  // one is unusable.
  return {Int32Field(projector, "MatrixH").value_or(0), Int32Field(projector, "MatrixV").value_or(0)};
}

MatrixTerms ImageRatioOfFields(const NumericFields& projector) {
  return ImageRatioTerms(projector).value_or(MatrixTerms{});
}

double PixelsPerWidth(const NumericFields& projector, double width) {
  const std::optional<double> h = Field(projector, "MatrixH");
  // MatrixH is used as stored, without truncation or a sign test; only the divisor is checked.
  return h && width > 0.0 ? *h / width : 0.0;
}

// Zero, negative or NaN in either factor gives 0, so two negatives do not make a positive product.
double PositiveProduct(double a, double b) { return a > 0.0 && b > 0.0 ? a * b : 0.0; }

double PositiveHypot(double a, double b) { return a > 0.0 && b > 0.0 ? std::sqrt(a * a + b * b) : 0.0; }

double SqrtLwTimes(const NumericFields& relation, double x) {
  if (!(x > 0.0)) return 0.0;
  const double lw = Field(relation, "LW").value_or(1.0);
  // With LW 4 and x 9 this gives 6, and ImageSizeFromLensFields turns 6 back into 36 / 4 = 9.
  return lw > 0.0 ? std::sqrt(lw * x) : 0.0;
}

ImageSizeFromLens ImageSizeFromLensFields(const NumericFields& projector, const NumericFields& relation, double x) {
  ImageSizeFromLens s;
  const MatrixTerms matrix = MatrixOfFields(projector);
  s.matrix_width = matrix.h;
  s.matrix_height = matrix.v;
  s.lw = Field(relation, "LW").value_or(1.0);
  s.lt = Field(relation, "LT").value_or(1.0);
  s.x = x;
  // A zero LW or LT yields size 0 instead of a division by zero, and CheckImageSize then reports
  // that size as invalid.
  s.first_size = s.lw == 0.0 ? 0.0 : x * x / s.lw;
  s.second_size = s.lt == 0.0 ? 0.0 : x * x / s.lt;
  if (s.first_size > 0.0 && matrix.h > 0) {
    // The cast comes before the division, since 1080 / 1920 in integers would be 0. With a first
    // size of 4 the height is 2.25.
    s.height_from_matrix = static_cast<double>(matrix.v) / matrix.h * s.first_size;
  }
  return s;
}

FormulaOutcome EvaluateLensFormulaOrError(std::string_view formula, double sw, double l, int32_t mh, int32_t mv) {
  if (formula.empty()) return std::string("Error: empty formula");
  // The parser only views this string, so it has to stay alive until Parse returns. The outcome
  // owns its own message.
  const std::string text = SubstituteLensFormulaVariables(formula, sw, l, mh, mv);
  FormulaOutcome outcome = StrictFormulaParser(text).Parse();
  if (auto* message = std::get_if<std::string>(&outcome)) message->insert(0, "Error: ");
  return outcome;
}

// The formula "1,5*W" at width 2 is read as 1.5 times 2 and gives 3. The reason for a failure is
// not reported, only nullopt.
std::optional<double> EvaluateWidthFormula(std::string_view formula, double width) {
  if (formula.empty()) return std::nullopt;
  const std::string w = FixedSixDecimals(width);
  std::string text;
  text.reserve(formula.size());
  for (const char c : formula) {
    if (c == 'W' || c == 'w') {
      text += w;
    } else {
      text += c == ',' ? '.' : c;
    }
  }
  const FormulaOutcome outcome = StrictFormulaParser(text).Parse();
  const double* value = std::get_if<double>(&outcome);
  return value ? std::optional<double>(*value) : std::nullopt;
}

// Uses the stated commercial ratios alone, so neither a width nor the image ratio is needed.
FocalRange CommercialFocalRange(const NumericFields& projector, const NumericFields& relation) {
  return MakeFocalRange({PositiveValue(relation, "CommercialRatioMin"), PositiveValue(relation, "CommercialRatioMax")},
                        ChipWidthMm(projector));
}

FocalRange FocalRangeAtWidth(const NumericFields& projector, const NumericFields& relation_numbers,
                             const TextFields& relation_texts, double width) {
  // A zero, negative or NaN width leaves every member absent, including the chip width and the
  // commercial ratios.
  if (!(width > 0.0)) return {};
  return MakeFocalRange(EffectiveRatios(projector, relation_numbers, relation_texts, width), ChipWidthMm(projector));
}

DistanceRange ThrowDistanceRangeAtWidth(const NumericFields& projector, const NumericFields& relation_numbers,
                                        const TextFields& relation_texts, double width) {
  const EndRatios r = EffectiveRatios(projector, relation_numbers, relation_texts, width);
  DistanceRange d;
  // A ratio of 1.5 at width 4 gives a distance of 6.
  if (r.wide.present) d.shortest = {width * r.wide.value, true};
  if (r.tele.present) d.longest = {width * r.tele.value, true};
  return d;
}

RelationRatioRanges RatioRangesOfRelations(const NumericFields& projector, const std::vector<RelationFields>& relations,
                                           OptionalValue width) {
  RelationRatioRanges out;
  if (relations.empty()) return out;
  const bool use_formulas = width.present && width.value > 0.0;
  // The terms depend only on the projector, so they are worked out once for all relations.
  const std::optional<MatrixTerms> terms = ImageRatioTerms(projector);
  out.relations.reserve(relations.size());
  for (const RelationFields& relation : relations) {
    RelationRatioRange r{PositiveValue(relation.numbers, "CommercialRatioMin"),
                         PositiveValue(relation.numbers, "CommercialRatioMax"), relation};
    if (use_formulas && !r.minimum.present) {
      r.minimum = FormulaRatio(relation.texts, "FormulaRatioLW_SW", width.value, terms);
    }
    if (use_formulas && !r.maximum.present) {
      r.maximum = FormulaRatio(relation.texts, "FormulaRatioLT_SW", width.value, terms);
    }
    // The overall range runs from the smallest minimum to the largest maximum, so its two ends may
    // come from different relations and need not be reachable with one lens.
    if (r.minimum.present && (!out.minimum.present || r.minimum.value < out.minimum.value)) out.minimum = r.minimum;
    if (r.maximum.present && (!out.maximum.present || r.maximum.value > out.maximum.value)) out.maximum = r.maximum;
    // The move comes last because the overall values above are copied from r.
    out.relations.push_back(std::move(r));
  }
  return out;
}

std::vector<std::size_t> RelationsCoveringRatio(const NumericFields& projector,
                                                const std::vector<RelationFields>& relations, double ratio,
                                                OptionalValue width) {
  const RelationRatioRanges ranges = RatioRangesOfRelations(projector, relations, width);
  std::vector<std::size_t> out;
  // The ranges keep the order of the input, so i is also the index into relations.
  for (std::size_t i = 0; i < ranges.relations.size(); ++i) {
    const OptionalValue& lo = ranges.relations[i].minimum;
    const OptionalValue& hi = ranges.relations[i].maximum;
    bool covered = false;
    if (lo.present && hi.present) {
      covered = lo.value <= ratio && ratio <= hi.value;
    } else if (lo.present) {
      // With one known end the ratio has to lie within 2 percent of it. For 1.5, a ratio of 1.52
      // is covered (1.3 percent off) and 1.54 is not (2.7 percent).
      covered = std::abs(ratio - lo.value) / lo.value <= 0.02;
    } else if (hi.present) {
      covered = std::abs(ratio - hi.value) / hi.value <= 0.02;
    }
    if (covered) out.push_back(i);
  }
  return out;
}

std::vector<DistanceMatch> RelationsCoveringDistance(const NumericFields& projector,
                                                     const std::vector<RelationFields>& relations, double width,
                                                     double target_distance, double relative_tolerance) {
  std::vector<DistanceMatch> out;
  for (std::size_t i = 0; i < relations.size(); ++i) {
    const DistanceRange d = ThrowDistanceRangeAtWidth(projector, relations[i].numbers, relations[i].texts, width);
    bool listed = false;
    if (d.shortest.present && d.longest.present) {
      // With both ends known the limits are exact and inclusive; the tolerance plays no part.
      listed = d.shortest.value <= target_distance && target_distance <= d.longest.value;
    } else if (d.shortest.present) {
      // Only the near limit is known, so there is no upper bound. A shortest distance of 10 with
      // tolerance 0.05 accepts 9.5 and beyond.
      listed = target_distance >= d.shortest.value * (1.0 - relative_tolerance);
    } else if (d.longest.present) {
      listed = target_distance <= d.longest.value * (1.0 + relative_tolerance);
    }
    if (listed) out.push_back({i, relations[i], d});
  }
  return out;
}

CommercialCheck CheckCommercialCompatibility(const NumericFields& projector, const NumericFields& relation_numbers,
                                             const TextFields& relation_texts, double width) {
  // The ratios are filled in before any early return, so a caller can show them even when checked
  // stays false.
  CommercialCheck c;
  c.commercial_minimum = PositiveValue(relation_numbers, "CommercialRatioMin");
  c.commercial_maximum = PositiveValue(relation_numbers, "CommercialRatioMax");
  const FocalRange focal = FocalRangeAtWidth(projector, relation_numbers, relation_texts, width);
  c.effective_minimum = focal.ratio_wide;
  c.effective_maximum = focal.ratio_tele;
  c.focal_wide_mm = focal.focal_wide_mm;

  if (!c.effective_minimum.present && !c.effective_maximum.present) {
    c.message = "FormulaRatio and CommercialRatio absent \u2014 cannot compute effective TR";
    return c;
  }
  if (!c.commercial_minimum.present && !c.commercial_maximum.present) {
    c.message = "CommercialRatioMin/Max absent \u2014 cannot check commercial compatibility";
    return c;
  }
  // When one effective end is missing, the other stands in for it and the range shrinks to a
  // point.
  const double lo = c.effective_minimum.present ? c.effective_minimum.value : c.effective_maximum.value;
  const double hi = c.effective_maximum.present ? c.effective_maximum.value : c.effective_minimum.value;
  const double cmin = c.commercial_minimum.present ? c.commercial_minimum.value : 0.0;
  // A missing commercial maximum becomes infinity, which no finite ratio can exceed.
  const double cmax =
      c.commercial_maximum.present ? c.commercial_maximum.value : std::numeric_limits<double>::infinity();
  c.checked = true;
  // Overlap is enough; the effective range need not lie inside the commercial one. An effective
  // 1.2 to 1.8 is compatible with a commercial 1.5 to 2.0.
  c.compatible = lo <= cmax && hi >= cmin;
  if (c.compatible) return c;
  // A low ratio means a wide image for its distance, hence too large. In the other branch lo
  // exceeds cmax, so the limit printed there is a stated one and not infinity.
  if (hi < cmin) {
    c.message = PrintfText("Image too large: effective TR (%.3f\u2013%.3f) < commercial min (%.3f)", lo, hi, cmin);
  } else {
    c.message = PrintfText("Image too small: effective TR (%.3f\u2013%.3f) > commercial max (%.3f)", lo, hi, cmax);
  }
  return c;
}

ImageCheck CheckImageSize(const NumericFields& projector, const NumericFields& relation, double x,
                          OptionalValue target_width) {
  ImageCheck c;
  c.size = ImageSizeFromLensFields(projector, relation, x);
  c.valid = true;
  const double first = c.size.first_size;
  const double second = c.size.second_size;
  // Written as a negation so that NaN is reported along with zero and negative sizes.
  if (!(first > 0.0)) {
    c.errors.emplace_back("Invalid calculated width");
    c.valid = false;
  }
  if (!(second > 0.0)) {
    c.errors.emplace_back("Invalid calculated height");
    c.valid = false;
  }
  if (target_width.present && target_width.value > 0.0 && first > 0.0) {
    const double deviation = std::abs(first - target_width.value) / target_width.value * 100.0;
    // A target of 4 and a computed 4.3 deviate by 7.5 percent and give a warning. Warnings leave
    // valid untouched.
    if (deviation > 5.0) c.warnings.push_back(PrintfText("Width deviation: %.1f%% from target", deviation));
  }
  if (first > 0.0 && second > 0.0) {
    c.area = first * second;
    c.diagonal = std::sqrt(first * first + second * second);
  }
  const std::optional<double> matrix_h = Field(projector, "MatrixH");
  // Takes the field as stored, not the truncated matrix_width in c.size.
  if (matrix_h && first > 0.0) c.pixels_per_width = *matrix_h / first;
  if (second > 0.0) c.aspect = first / second;
  return c;
}

// Strict parser.

double StrictFormulaParser::Fail(std::string message) {
  // The first message wins, so later failures during unwinding cannot hide the cause. Failed()
  // tests for non-empty text, so a message must never be empty. The 0.0 returned is a placeholder
  // that Parse discards.
  if (error.empty()) error = std::move(message);
  return 0.0;
}

void StrictFormulaParser::SkipSpace() {
  while (pos < text.size() && IsCSpace(text[pos])) ++pos;
}

bool StrictFormulaParser::Accept(char c) {
  // White space stays skipped even when c does not follow.
  SkipSpace();
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

FormulaOutcome StrictFormulaParser::Parse() {
  const double value = ParseExpression();
  // The error is tested before the leftover text, because a failed parse usually stops early and
  // would otherwise be reported as unexpected input.
  if (Failed()) return error;
  SkipSpace();
  if (pos < text.size()) return "unexpected: " + std::string(text.substr(pos));
  // Catches overflow in the arithmetic, as in 1e308*10.
  if (!std::isfinite(value)) return std::string("formula result is not finite");
  return value;
}

// The loop groups from the left: "8-3-2" is (8-3)-2 = 3. After a minus, ParseTerm may take one
// sign of its own, so "2--3" gives 5.
double StrictFormulaParser::ParseExpression() {
  double value = ParseTerm();
  while (!Failed()) {
    if (Accept('+')) {
      value += ParseTerm();
    } else if (Accept('-')) {
      value -= ParseTerm();
    } else {
      break;
    }
  }
  return Failed() ? 0.0 : value;
}

double StrictFormulaParser::ParseTerm() {
  double value = ParseUnary();
  while (!Failed()) {
    const bool multiply = Accept('*');
    if (!multiply && !Accept('/')) break;
    bool negate = false;
    // The sign is taken here because ParsePrimary accepts none: "6/-2" gives -3.
    if (!Accept('+')) negate = Accept('-');
    double operand = ParsePrimary();
    if (Failed()) break;
    if (negate) operand = -operand;
    if (multiply) {
      value *= operand;
    } else if (operand == 0.0) {
      return Fail("division by zero in formula");
    } else {
      value /= operand;
    }
  }
  return Failed() ? 0.0 : value;
}

double StrictFormulaParser::ParseUnary() {
  bool negate = false;
  if (!Accept('+')) negate = Accept('-');
  // Going straight to ParsePrimary limits the sign to one; "--2" fails as an unexpected token.
  const double value = ParsePrimary();
  return negate ? -value : value;
}

double StrictFormulaParser::ParseNested(const char* missing_close) {
  // The caller has already consumed the opening parenthesis. Each level recurses through
  // ParseExpression back to ParsePrimary, so this limit bounds stack use on long runs of
  // parentheses.
  if (++depth > kLensFormulaMaxNesting) return Fail("formula nested too deeply");
  const double value = ParseExpression();
  // Leaving a level gives it back, so groups side by side, as in "(1)+(2)", do not add up towards
  // the limit.
  --depth;
  if (Failed()) return 0.0;
  if (!Accept(')')) return Fail(missing_close);
  return value;
}

double StrictFormulaParser::ParsePrimary() {
  if (Failed()) return 0.0;
  SkipSpace();
  // The name and its parenthesis must be adjacent and in lower case; "sqrt (4)" is an unexpected
  // token.
  if (text.substr(pos).starts_with("sqrt(")) {
    // Steps over the parenthesis as well, as ParseNested expects.
    pos += 5;
    const double argument = ParseNested("expected ) after sqrt");
    if (Failed()) return 0.0;
    if (argument < 0.0) return Fail("sqrt of negative number");
    return std::sqrt(argument);
  }
  if (pos < text.size() && text[pos] == '(') {
    ++pos;
    return ParseNested("expected )");
  }
  if (pos < text.size() && (IsDigit(text[pos]) || text[pos] == '.')) return ParseNumber();
  // The position counts from 0 in the substituted text: "2*x" reports pos 2.
  return Fail("unexpected token at pos " + std::to_string(pos) + " in: " + std::string(text));
}

// The token runs over digits, points, e and E, and a sign right after e or E;
// the longest number at its start is read and the rest passed over.
double StrictFormulaParser::ParseNumber() {
  std::size_t end = pos;
  while (end < text.size()) {
    const char c = text[end];
    if (IsDigit(c) || c == '.') {
      ++end;
    } else if (c == 'e' || c == 'E') {
      ++end;
      // Keeps "2e-3" together as one number, while in "2-3" the token ends before the minus.
      if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    } else {
      break;
    }
  }
  double value = 0.0;
  // from_chars ignores the locale, so the decimal separator is always a point.
  const std::from_chars_result r =
      std::from_chars(text.data() + pos, text.data() + end, value, std::chars_format::general);
  // A lone "." has no digits and "1e999" is out of range for a double; both end the parse with the
  // system's error text.
  if (r.ec != std::errc()) return Fail(std::make_error_code(r.ec).message());
  pos = end;
  return value;
}

}  // namespace common_drave
