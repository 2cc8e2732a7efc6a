// Console output. Every line carries the source file and line it was issued from; "@" in
// the text is replaced by the next argument.
#pragma once

#include <source_location>
#include <sstream>
#include <string>
#include <string_view>

#include "cinema/types.h"

namespace cinema {

struct ConsoleLine {
  std::string file;
  Int32 line = 0;
  std::string text;
};

CINEMA_API void ConsoleOutput(const ConsoleLine& line);

namespace detail {
inline void AppendArg(std::string& out, const String& s) { out += s.GetUtf8(); }
inline void AppendArg(std::string& out, const Filename& f) { out += f.GetString().GetUtf8(); }
inline void AppendArg(std::string& out, std::string_view s) { out += s; }
inline void AppendArg(std::string& out, const char* s) { out += s ? s : ""; }
inline void AppendArg(std::string& out, const std::string& s) { out += s; }
template <class T>
void AppendArg(std::string& out, const T& v) {
  std::ostringstream os;
  os << v;
  out += os.str();
}
CINEMA_API std::string FormatAt(std::string_view format, const std::string* args, std::size_t count);
}  // namespace detail

// A format text that remembers where it was written.
struct LocatedFormat {
  std::string_view text;
  std::source_location where;
  LocatedFormat(const char* t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
  LocatedFormat(std::string_view t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
};

template <class... Args>
void ApplicationOutput(LocatedFormat format, const Args&... args) {
  std::string parts[sizeof...(Args) + 1];
  std::size_t i = 0;
  ((detail::AppendArg(parts[i++], args)), ...);
  ConsoleOutput({format.where.file_name(), Int32(format.where.line()),
                 detail::FormatAt(format.text, parts, sizeof...(Args))});
}

}  // namespace cinema
