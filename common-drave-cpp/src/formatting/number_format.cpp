/*
 * Turns numbers into display texts in two steps: the raw value picks the decimals, the unit or the
 * source of a ratio, and only then is the text written and rounded. Because the choice comes
 * first, a value just below a limit keeps the form of the lower range even when it rounds up to
 * the limit.
 */
#include "formatting/number_format.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "formatting/printf_text.h"

namespace common_drave {
namespace {

// Trailing zeros off a text with a point, one digit kept behind the point.
void TrimTrailingZeros(std::string& text) {
  // Without this, "20" written with no decimals would lose its zero and read "2".
  if (text.find('.') == std::string::npos) return;
  while (text.size() >= 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
}

// x rounded to the nearest integer when that is a positive int32, else 0.
int32_t PositiveRounded(double x) {
  const double r = std::round(x);
  // The range is tested before the cast, because casting a double outside int32 is undefined. NaN
  // fails the comparisons and gives 0 too.
  return r > 0.0 && r <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(r) : 0;
}

}  // namespace

std::string FormatDecimal(double value, int32_t style, int32_t precision, bool trim_zeros) {
  switch (style) {
    case kNumberStyleDefault:
      // The comparison is signed, so -12.5 counts as below 10 and becomes "-12.50".
      return FixedText(value, value < 10.0 ? 2 : value < 100.0 ? 1 : 0);
    case kNumberStyleCompact:
      return FixedText(value, value < 1.0 ? 2 : value < 10.0 ? 1 : 0);
    case kNumberStyleField:
      return FixedText(value, 3);
    default:
      break;
  }
  std::string text = FixedText(value, std::max(precision, 0));
  if (trim_zeros) TrimTrailingZeros(text);
  return text;
}

ImageRatio ReduceImageRatio(double ratio_w, double ratio_h, int32_t matrix_columns, int32_t matrix_rows,
                            bool sixteen_ten) {
  const int32_t w = PositiveRounded(ratio_w);
  const int32_t h = PositiveRounded(ratio_h);
  // One unusable part discards the stated pair; the two sources are never mixed.
  if (w > 0 && h > 0) return {w, h};
  if (matrix_columns > 0 && matrix_rows > 0) {
    // Both sides are above 0 here, so d is at least 1. For 1920 x 1200 it is 240, which gives 8:5.
    const int32_t d = std::gcd(matrix_columns, matrix_rows);
    ImageRatio ratio{matrix_columns / d, matrix_rows / d};
    if (sixteen_ten && ratio == ImageRatio{8, 5}) ratio = {16, 10};
    return ratio;
  }
  return {};
}

std::string FormatImageRatioText(double ratio_w, double ratio_h, int32_t matrix_columns, int32_t matrix_rows,
                                 bool sixteen_ten) {
  const ImageRatio ratio = ReduceImageRatio(ratio_w, ratio_h, matrix_columns, matrix_rows, sixteen_ten);
  if (ratio.width <= 0 || ratio.height <= 0) return {};
  return std::to_string(ratio.width) + ":" + std::to_string(ratio.height);
}

std::string FormatLuxValue(double lux) {
  // 9999.9 stays below this limit and is written "10000 lux", not "10.0 klux".
  if (lux >= 10000.0) return PrintfText("%.1f klux", lux / 1000.0);
  if (lux >= 100.0) return PrintfText("%.0f lux", lux);
  return PrintfText("%.1f lux", lux);
}

}  // namespace common_drave
