/*
 * Fills placeholders in messages and sends finished lines to standard output or to a capture list.
 */
#include "cinema/console.h"

#include <cstdio>
#include <filesystem>

#include "host_state.h"

namespace cinema {

namespace detail {
std::string FormatAt(std::string_view format, const std::string* args, std::size_t count) {
  std::string out;
  std::size_t next = 0;
  for (char c : format) {
    // Once the arguments run out, further @ signs stay as text: "@ of @" with the single argument
    // 3 gives "3 of @".
    if (c == '@' && next < count) {
      out += args[next++];
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace detail

void ConsoleOutput(const ConsoleLine& line) {
  auto& state = internal::State();
  // Covers the capture check and the printing, so lines from different threads do not mix.
  std::lock_guard lock(state.console_mutex);
  if (state.capture_depth > 0) {
    state.captured.push_back(line);
    return;
  }
  if (line.file.empty()) {
    // A line sent without a source location is printed as it is.
    std::printf("%s\n", line.text.c_str());
  } else {
    const std::string file = std::filesystem::path(line.file).filename().string();
    std::printf("%s  [%s:%d]\n", line.text.c_str(), file.c_str(), int(line.line));
  }
  std::fflush(stdout);
}

}  // namespace cinema
