#pragma once

#include <string_view>
#include <vector>

namespace common_drave::mire {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code points of UTF-8 text. Every byte that does not start a complete,
// shortest-form sequence of a scalar value (a stray continuation byte, a
// truncated or overlong sequence, a surrogate, a value above U+10FFFF)
// becomes one U+FFFD and decoding resumes at the next byte.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace common_drave::mire
