/*
 * Converts between UTF-8 bytes and code points, replacing malformed input instead of failing.
 * WellFormedUtf8 repairs text by a round trip, feeding the decoder's output to AppendUtf8, so both
 * directions agree on which values are legal.
 */
#include "mire/utf8.h"

#include <cstdint>

namespace common_drave::mire {

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  // Each pass of the loop consumes at least one byte and adds one code point, so this reservation
  // is never outgrown.
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2, cp = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3, cp = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4, cp = b & 0x07, minimum = 0x10000;
    }
    bool valid = length > 0 && i + length <= n;
    for (int k = 1; valid && k < length; ++k) {
      const uint8_t c = p[i + k];
      if ((c & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that a two-byte
    // sequence must reach.
    valid = valid && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (valid) {
      out.push_back(cp);
      i += length;
    } else {
      out.push_back(kReplacementCharacter);
      ++i;
    }
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string WellFormedUtf8(std::string_view text) {
  const std::vector<char32_t> code_points = DecodeUtf8(text);
  std::string out;
  // Only a first estimate, as a replaced byte grows to three.
  out.reserve(text.size());
  for (const char32_t c : code_points) AppendUtf8(out, c);
  return out;
}

}  // namespace common_drave::mire
