// A number typed into a gadget's value box: digits with one decimal point or comma and an
// optional leading minus, read in the same way whatever the process's locale.
#pragma once

#include <string>

namespace cinema {

// False for a text without a digit, one that is not such a number as a whole, or one whose
// value is not finite (a run of digits too long for a double).
bool ParseTypedDecimal(const std::string& text, double* value);

}  // namespace cinema
