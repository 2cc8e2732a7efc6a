/*
 * Scans the sign and digits into a 64-bit magnitude first, then narrows that to int32, so a value
 * out of range is detected without signed overflow.
 */
#include "records/decimal_text.h"

#include <limits>

namespace common_drave {

std::optional<LeadingDecimal> ScanLeadingDecimal(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsCSpace(text[pos])) ++pos;
  LeadingDecimal result;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) result.negative = text[pos++] == '-';
  const std::size_t digits_start = pos;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    const auto digit = static_cast<uint64_t>(text[pos] - '0');
    // Tests before multiplying: after 1844674407370955161 a digit 5 still fits, while a 6 lowers
    // the bound to 1844674407370955160 and sets overflow. Later digits only move pos.
    if (result.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) result.overflow = true;
    if (!result.overflow) result.magnitude = result.magnitude * 10 + digit;
  }
  if (pos == digits_start) return std::nullopt;
  return result;
}

std::optional<int32_t> ScanLeadingInt32(std::string_view text, std::size_t& pos) {
  const std::optional<LeadingDecimal> decimal = ScanLeadingDecimal(text, pos);
  if (!decimal || decimal->overflow) return std::nullopt;
  const uint64_t limit = decimal->negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (decimal->magnitude > limit) return std::nullopt;
  // Negated as int64, because 2147483648 has no positive int32 form.
  return decimal->negative ? static_cast<int32_t>(-static_cast<int64_t>(decimal->magnitude))
                           : static_cast<int32_t>(decimal->magnitude);
}

}  // namespace common_drave
