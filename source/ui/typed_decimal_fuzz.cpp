// libFuzzer target: a number typed into a value box. A text is accepted only when it is an
// optional leading minus and digits with at most one point or comma, and then reads as the
// C library reads the same text with a point.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/typed_decimal.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The form the reader promises to take: [-]digits[.|,digits], at least one digit.
bool IsTypedDecimal(const std::string& text) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  bool digit = false, separator = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digit = true;
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double value = -12345.0;
  const bool accepted = cinema::ParseTypedDecimal(text, &value);
  if (!IsTypedDecimal(text)) {
    Check(!accepted && value == -12345.0);
    return 0;
  }
  std::string dotted = text;
  std::replace(dotted.begin(), dotted.end(), ',', '.');
  char* end = nullptr;
  errno = 0;
  const double expected = std::strtod(dotted.c_str(), &end);
  Check(end == dotted.c_str() + dotted.size());
  if (!std::isfinite(expected)) {
    Check(!accepted);
    return 0;
  }
  // A value below the smallest double may be refused or read as the C library rounds it.
  if (errno == ERANGE && !accepted) return 0;
  Check(accepted && std::isfinite(value));
  Check(value == expected && std::signbit(value) == std::signbit(expected));
  return 0;
}
