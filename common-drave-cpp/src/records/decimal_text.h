#pragma once

// Reading decimal integers from the start of a text the way the C library's
// "%d" and strtol read them, in the C locale and without undefined overflow.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace common_drave {

// isspace in the C locale: blank, tab, line feed, vertical tab, form feed,
// carriage return.
constexpr bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal integer read from `pos`: blank space, an optional sign, then the
// digits up to the first other character.
struct LeadingDecimal {
  bool negative = false;
  uint64_t magnitude = 0;  // the digits' value; meaningful only without overflow
  bool overflow = false;   // the digits pass 2^64 - 1
};

// Nothing when no digit follows the blank space and sign. `pos` moves past
// the digits that were read (past the sign when there were none).
std::optional<LeadingDecimal> ScanLeadingDecimal(std::string_view text, std::size_t& pos);

// The same number when it lies in the int32 range, else nothing.
std::optional<int32_t> ScanLeadingInt32(std::string_view text, std::size_t& pos);

}  // namespace common_drave
