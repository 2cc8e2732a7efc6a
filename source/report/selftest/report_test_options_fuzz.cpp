// Fuzzes the self test's option scan on argument lists (the input split at NUL bytes, an empty
// piece standing for a missing argument): it reads only the arguments it is given, and a folder
// or scene it records is an argument or the rest of one after its option's "=".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report/selftest/report_test_options.h"

namespace {

bool IsArgumentOrRest(const std::vector<std::string>& args, const std::string& value, std::string_view option) {
  for (const std::string& a : args)
    if (a == value || a == std::string(option) + "=" + value) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.empty() ? nullptr : a.c_str());

  talvo::ReportTestOptions options;
  talvo::ScanReportTestArgs(int(argv.size()), argv.data(), options);
  if (!options.folder.empty() && !IsArgumentOrRest(args, options.folder, "-vt_report_test")) std::abort();
  if (!options.scene.empty() && !IsArgumentOrRest(args, options.scene, "-vt_report_scene")) std::abort();
  if (options.started) std::abort();
  return 0;
}
