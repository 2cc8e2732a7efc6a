// A number typed into a gadget's value box: digits with one decimal point or comma and an
// optional leading minus, read in the same way whatever the process's locale.
#pragma once

#include <cstddef>
#include <string>

namespace cinema {

// The most characters a value box takes: room for any double written out (309 digits before the
// point) with its sign, separator and fraction, so a text beyond a double can still be typed and
// refused.
inline constexpr std::size_t kTypedDecimalMaxLength = 320;

// False for a text without a digit, one that is not such a number as a whole, or one whose
// value is not finite (a run of digits too long for a double).
bool ParseTypedDecimal(const std::string& text, double* value);

}  // namespace cinema
