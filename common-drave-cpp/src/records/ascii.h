#pragma once

#include <string>

namespace common_drave {

// Every byte through the C-locale lower-case mapping: only A-Z change.
inline std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace common_drave
