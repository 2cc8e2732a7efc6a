#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common_drave::mire {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code points of UTF-8 text. Every byte that does not start a complete,
// shortest-form sequence of a scalar value (a stray continuation byte, a
// truncated or overlong sequence, a surrogate, a value above U+10FFFF)
// becomes one U+FFFD and decoding resumes at the next byte.
std::vector<char32_t> DecodeUtf8(std::string_view text);

// The code point as UTF-8 (a scalar value is expected; a surrogate or a value
// above U+10FFFF is written as U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

// The text when it is well-formed UTF-8; otherwise the text with every byte
// that DecodeUtf8 replaces written as U+FFFD.
std::string WellFormedUtf8(std::string_view text);

}  // namespace common_drave::mire
