/*
 * Defines the window test's start, advance and progress calls, which leave the dialog untouched.
 */
#include "report/report_window_check.h"

namespace talvo {

void StartWindowTest(cinema::ReportBuilderDialog&, const std::filesystem::path&) {}
void AdvanceWindowTest(cinema::ReportBuilderDialog&) {}
void WriteWindowProgress(cinema::ReportBuilderDialog&, std::string_view) {}

}  // namespace talvo
