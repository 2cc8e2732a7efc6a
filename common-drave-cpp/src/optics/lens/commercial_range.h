#pragma once

// Lens calculations on field maps: projector and lens-relation data handed
// over as maps from column name to value instead of database rows. Chip
// size, image ratio, focal-length and throw-distance ranges, the throw-ratio
// ranges of a projector's lenses, and the checks of an effective range
// against the commercial one and of a computed image size.
//
// Lengths are metres unless a name says otherwise; the chip diagonal
// "ChipSizeD" is in inches. Fields read: "MatrixH", "MatrixV", "ChipSizeD",
// "RMH", "RMV" of the projector; "CommercialRatioMin", "CommercialRatioMax",
// "LW", "LT", "FormulaRatioLW_SW" and "FormulaRatioLT_SW" of a relation.
// A projector map without a usable matrix ("MatrixH" and "MatrixV", or
// positive "RMH" and "RMV" where only the image ratio is needed) cannot feed
// the formulas: they count as failed and only commercial ratios are used.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "optics/lens/lens_formula.h"

namespace common_drave {

// Hashes field names so that maps can be searched with a string_view.
struct FieldNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

using NumericFields = std::unordered_map<std::string, double, FieldNameHash, std::equal_to<>>;
using TextFields = std::unordered_map<std::string, std::string, FieldNameHash, std::equal_to<>>;

struct RelationFields {
  NumericFields numbers;
  TextFields texts;
};

struct OptionalValue {
  double value = 0.0;
  bool present = false;

  friend bool operator==(const OptionalValue&, const OptionalValue&) = default;
};

// A number, or the text of the failure.
using FormulaOutcome = std::variant<double, std::string>;

struct FocalRange {
  OptionalValue focal_wide_mm;
  OptionalValue focal_tele_mm;
  OptionalValue ratio_wide;
  OptionalValue ratio_tele;
  OptionalValue chip_width_mm;
};

struct DistanceRange {
  OptionalValue shortest;
  OptionalValue longest;
};

struct ChipSize {
  double width_cm = 0.0;
  double height_cm = 0.0;
};

// Matrix pixel counts, or the two terms of an image ratio.
struct MatrixTerms {
  int32_t h = 0;
  int32_t v = 0;

  friend bool operator==(const MatrixTerms&, const MatrixTerms&) = default;
};

struct ImageSizeFromLens {
  double first_size = 0.0;
  double second_size = 0.0;
  double height_from_matrix = 0.0;
  int32_t matrix_width = 0;
  int32_t matrix_height = 0;
  double lw = 0.0;
  double lt = 0.0;
  double x = 0.0;
};

struct RelationRatioRange {
  OptionalValue minimum;
  OptionalValue maximum;
  RelationFields relation;
};

struct RelationRatioRanges {
  OptionalValue minimum;
  OptionalValue maximum;
  std::vector<RelationRatioRange> relations;  // one per input relation, in input order
};

struct DistanceMatch {
  std::size_t index = 0;
  RelationFields relation;
  DistanceRange range;
};

struct CommercialCheck {
  bool compatible = false;
  bool checked = false;
  OptionalValue effective_minimum;
  OptionalValue effective_maximum;
  OptionalValue commercial_minimum;
  OptionalValue commercial_maximum;
  OptionalValue focal_wide_mm;
  std::string message;  // empty when there is nothing to say
};

struct ImageCheck {
  bool valid = false;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  ImageSizeFromLens size;
  double area = 0.0;
  double diagonal = 0.0;
  double pixels_per_width = 0.0;
  double aspect = 0.0;
};

// Field access.
// Chip width in millimetres from the diagonal and the matrix; 0 unless all
// three fields are positive.
double ChipWidthMm(const NumericFields& projector);
// Chip width and height in centimetres; 2.54 by 2.54 unless all three fields are positive.
ChipSize ChipSizeCm(const NumericFields& projector);
// "MatrixH" and "MatrixV" truncated toward zero; 0 for a field that is
// absent or not a number within the int32 range.
MatrixTerms MatrixOfFields(const NumericFields& projector);
// Positive "RMH" and "RMV" as given, else the matrix reduced by its greatest
// common divisor; (0, 0) when neither is available.
MatrixTerms ImageRatioOfFields(const NumericFields& projector);
double PixelsPerWidth(const NumericFields& projector, double width);
double PositiveProduct(double a, double b);
double PositiveHypot(double a, double b);
// sqrt("LW" x): the inverse of ImageSizeFromLensFields' first size.
double SqrtLwTimes(const NumericFields& relation, double x);
ImageSizeFromLens ImageSizeFromLensFields(const NumericFields& projector, const NumericFields& relation, double x);

// Formulas.
// Substitutes the variables as EvaluateLensFormula does, then parses strictly:
// the number, or "Error: " followed by what failed.
FormulaOutcome EvaluateLensFormulaOrError(std::string_view formula, double sw, double l, int32_t mh, int32_t mv);
// Every W or w becomes the width, every comma a point; then parses strictly.
std::optional<double> EvaluateWidthFormula(std::string_view formula, double width);

// Ranges and checks. A ratio from the maps counts only when positive; a
// formula counts whenever it gives a number.
FocalRange CommercialFocalRange(const NumericFields& projector, const NumericFields& relation);
FocalRange FocalRangeAtWidth(const NumericFields& projector, const NumericFields& relation_numbers,
                             const TextFields& relation_texts, double width);
// Shortest and longest throw distance: the width times the ratio at each end
// (formula first, positive commercial ratio second); a side with no ratio is absent.
DistanceRange ThrowDistanceRangeAtWidth(const NumericFields& projector, const NumericFields& relation_numbers,
                                        const TextFields& relation_texts, double width);
// Commercial ratios first; with a positive width the formulas fill the gaps.
RelationRatioRanges RatioRangesOfRelations(const NumericFields& projector, const std::vector<RelationFields>& relations,
                                           OptionalValue width = {});
std::vector<std::size_t> RelationsCoveringRatio(const NumericFields& projector,
                                                const std::vector<RelationFields>& relations, double ratio,
                                                OptionalValue width = {});
std::vector<DistanceMatch> RelationsCoveringDistance(const NumericFields& projector,
                                                     const std::vector<RelationFields>& relations, double width,
                                                     double target_distance, double relative_tolerance);
CommercialCheck CheckCommercialCompatibility(const NumericFields& projector, const NumericFields& relation_numbers,
                                             const TextFields& relation_texts, double width);
ImageCheck CheckImageSize(const NumericFields& projector, const NumericFields& relation, double x,
                          OptionalValue target_width = {});

// Strict recursive-descent parser over a substituted formula: + - * / with
// the usual precedence, one optional sign before a primary and after * or /,
// parentheses, "sqrt(" and unsigned decimal numbers. The first failure ends
// the parse; its message is kept in `error`.
struct StrictFormulaParser {
  explicit StrictFormulaParser(std::string_view text) : text(text) {}

  // The value of the whole text, or the failure's message. A result that is
  // not finite, and nesting deeper than kLensFormulaMaxNesting, fail too.
  FormulaOutcome Parse();

  double ParseExpression();
  double ParseTerm();
  double ParseUnary();
  double ParsePrimary();

  std::string_view text;
  std::size_t pos = 0;
  std::string error;  // empty while the parse goes well
  int depth = 0;      // open parentheses and sqrt arguments

 private:
  bool Failed() const { return !error.empty(); }
  double Fail(std::string message);
  void SkipSpace();
  bool Accept(char c);  // skips white space, then consumes c when it is next
  double ParseNumber();
  double ParseNested(const char* missing_close);  // an expression and its ")"
};

}  // namespace common_drave
