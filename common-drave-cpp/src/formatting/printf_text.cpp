#include "formatting/printf_text.h"

#ifdef _WIN32
#include <clocale>
#else
#include <langinfo.h>
#endif

#include <cfenv>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace common_drave {

std::string PrintfText(const char* format, ...) {
  // Most texts are short: one pass into a stack buffer, a second one only
  // for longer texts.
  char small[64];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string text(static_cast<std::size_t>(n), '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

void AppendFixed(std::string& text, double value, int precision) {
  if (precision < 0) precision = 0;
  // std::to_chars with a precision writes what printf writes in the C locale when rounding to
  // nearest; another locale's point, another rounding mode (printf follows it, to_chars does
  // not), or a text too long for the buffer goes through printf itself.
  char buf[384];
#ifdef _WIN32
  const char* point = std::localeconv()->decimal_point;
#else
  const char* point = nl_langinfo(RADIXCHAR);
#endif
  if (precision <= 32 && point && std::strcmp(point, ".") == 0 && std::fegetround() == FE_TONEAREST) {
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    if (r.ec == std::errc()) {
      text.append(buf, r.ptr);
      return;
    }
  }
  text += PrintfText("%.*f", precision, value);
}

std::string FixedText(double value, int precision) {
  std::string text;
  AppendFixed(text, value, precision);
  return text;
}

}  // namespace common_drave
