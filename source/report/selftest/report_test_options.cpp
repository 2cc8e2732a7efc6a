/*
 * Reads the self test's options in one pass from left to right, writing into the caller's options
 * and leaving alone what the arguments do not name.
 */
#include "report/selftest/report_test_options.h"

#include <string_view>

namespace talvo {
namespace {

constexpr std::string_view kTestOption = "-vt_report_test";
constexpr std::string_view kSceneOption = "-vt_report_scene";
constexpr std::string_view kRenderOption = "-vt_report_render";

// The text after "<option>=" when the argument begins so; the text may be empty.
bool ValueAfterEquals(std::string_view argument, std::string_view option, std::string* value) {
  // The size test comes first so that the character after the option exists when it is read; it
  // also turns away the bare option without "=".
  if (argument.size() <= option.size() || !argument.starts_with(option) || argument[option.size()] != '=')
    return false;
  *value = std::string(argument.substr(option.size() + 1));
  return true;
}

}  // namespace

void ScanReportTestArgs(int argc, const char* const* argv, ReportTestOptions& options, bool* taken) {
  for (int i = 0; argv && i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string_view a = argv[i];
    const bool has_next = i + 1 < argc && argv[i + 1];
    const int option = i;
    std::string value;
    if (a == kTestOption && has_next)
      options.folder = argv[++i];
    else if (ValueAfterEquals(a, kTestOption, &value))
      options.folder = value;
    else if (a == kSceneOption && has_next)
      options.scene = argv[++i];
    else if (ValueAfterEquals(a, kSceneOption, &value))
      options.scene = value;
    else if (a == kRenderOption)
      options.render = true;
    else
      continue;
    // By now i may have moved on to the value: an option at 3 with its folder at 4 sets flags 3
    // and 4.
    if (taken)
      for (int k = option; k <= i; ++k) taken[k] = true;
  }
}

}  // namespace talvo
