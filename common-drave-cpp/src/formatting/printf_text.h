#pragma once

// printf formatting into a string of whatever length the text needs.

#include <string>

namespace common_drave {

// The text that printf would write for the format and arguments, in full;
// empty when the C library cannot produce it (an encoding error). Follows the
// process's numeric locale, as printf does.
__attribute__((format(printf, 1, 2))) std::string PrintfText(const char* format, ...);

}  // namespace common_drave
