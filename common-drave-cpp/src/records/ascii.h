#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace common_drave {

// Every byte through the C-locale lower-case mapping: only A-Z change.
inline std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text with every control byte (below 0x20, and 0x7f) written as "\xNN",
// so that a text from outside cannot steer a terminal or break a line.
inline std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace common_drave
