/*
 * Finds a text by linear search, comparing strings with their lengths and bytes.
 */
#include "records/string_list.h"

#include <algorithm>

namespace common_drave {

bool StringListContains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace common_drave
