#include "formatting/printf_text.h"

#include <cstdarg>
#include <cstdio>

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

}  // namespace common_drave
