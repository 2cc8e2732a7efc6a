#pragma once

// Membership in a list of UTF-8 strings.

#include <string>
#include <vector>

namespace common_drave {

// True when some element has the same bytes as the text (two empty strings are equal).
bool StringListContains(const std::vector<std::string>& list, const std::string& text);

}  // namespace common_drave
