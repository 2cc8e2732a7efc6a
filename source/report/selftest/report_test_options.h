// The report self test's command-line options: "-vt_report_test" and "-vt_report_test=" (the
// output folder), "-vt_report_scene" and "-vt_report_scene=" (a scene file) and
// "-vt_report_render".
#pragma once

#include <string>

namespace talvo {

// What the command line asked for; an empty folder means no run.
struct ReportTestOptions {
  std::string folder;
  std::string scene;
  bool render = false;
  bool started = false;  // the host has completed its start-up
};

// Scans every argument, the program's own included; missing (null) arguments are skipped and a
// later option replaces an earlier one. An option that takes the next argument takes whatever
// follows it; as the last argument it sets nothing.
// With `taken` (one flag for each argument), also sets the flags of the options it read and of
// their values.
void ScanReportTestArgs(int argc, const char* const* argv, ReportTestOptions& options, bool* taken = nullptr);

}  // namespace talvo
