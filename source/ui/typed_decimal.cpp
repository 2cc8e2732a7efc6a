/*
 * Turns typed text into a double, leaving the target untouched on refusal.
 */
#include "ui/typed_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cinema {

bool ParseTypedDecimal(const std::string& text, double* value) {
  std::string s = text;
  std::replace(s.begin(), s.end(), ',', '.');
  // This turns away "inf" and "nan", which from_chars would read.
  if (std::none_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  double v = 0;
  const char* last = s.data() + s.size();
  // Fixed format stops at an exponent: "1e5" ends at the e, short of last.
  const auto [end, error] = std::from_chars(s.data(), last, v, std::chars_format::fixed);
  if (error != std::errc() || end != last || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

}  // namespace cinema
