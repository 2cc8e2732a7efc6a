#pragma once

// printf formatting into a string of whatever length the text needs.

#include <string>

namespace common_drave {

// The text that printf would write for the format and arguments, in full;
// empty when the C library cannot produce it (an encoding error). Follows the
// process's numeric locale, as printf does.
__attribute__((format(printf, 1, 2))) std::string PrintfText(const char* format, ...);

// Appends the text of printf's "%.*f" for value and precision (negative counts
// as 0), byte for byte, without going through printf's format parsing: the
// digits are the exact decimal value correctly rounded (ties to even), and the
// point is the numeric locale's, as printf writes it.
void AppendFixed(std::string& text, double value, int precision);

// AppendFixed into a new text.
std::string FixedText(double value, int precision);

}  // namespace common_drave
