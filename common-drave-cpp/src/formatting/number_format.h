#pragma once

// Number texts of the dialogs and gadgets: decimals, image ratios and lux.
// They are printf texts and so follow the process's numeric locale.

#include <cstdint>
#include <string>

namespace common_drave {

// Styles of FormatDecimal; any other value formats as Fixed.
enum NumberStyle : int32_t {
  kNumberStyleDefault = 0,  // two decimals below 10, one below 100, else none
  kNumberStyleCompact = 1,  // two decimals below 1, one below 10, else none
  kNumberStyleField = 2,    // three decimals
  kNumberStyleFixed = 3,    // precision decimals, optionally trimmed
};

// precision and trim_zeros apply to Fixed only; a negative precision counts
// as 0. Trimming removes trailing zeros but keeps one digit behind the point.
std::string FormatDecimal(double value, int32_t style, int32_t precision, bool trim_zeros);

// Width and height of an image ratio; (0, 0) when unknown.
struct ImageRatio {
  int32_t width = 0;
  int32_t height = 0;

  friend bool operator==(const ImageRatio&, const ImageRatio&) = default;
};

// The stated ratio rounded, when both parts round to a positive int32 (not
// reduced); else the matrix reduced by its greatest common divisor, 8:5 given
// as 16:10 with sixteen_ten; else (0, 0).
ImageRatio ReduceImageRatio(double ratio_w, double ratio_h, int32_t matrix_columns, int32_t matrix_rows,
                            bool sixteen_ten);

// ReduceImageRatio written "W:H"; empty when the ratio is unknown.
std::string FormatImageRatioText(double ratio_w, double ratio_h, int32_t matrix_columns, int32_t matrix_rows,
                                 bool sixteen_ten);

// "%.1f klux" of lux / 1000 from 10000 lux, "%.0f lux" from 100, else "%.1f lux".
std::string FormatLuxValue(double lux);

}  // namespace common_drave
