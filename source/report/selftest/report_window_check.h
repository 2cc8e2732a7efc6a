// The report window's own test: every frame of the demo content rendered through the window's
// timer, then its picture, its PDF and its log written, and the window closed.
#pragma once

#include <filesystem>
#include <string_view>

namespace cinema {
class ReportBuilderDialog;
}

namespace talvo {

void StartWindowTest(cinema::ReportBuilderDialog& dialog, const std::filesystem::path& folder);
// Once per timer tick while the test runs.
void AdvanceWindowTest(cinema::ReportBuilderDialog& dialog);
// One line of dialog_progress.txt.
void WriteWindowProgress(cinema::ReportBuilderDialog& dialog, std::string_view text);

}  // namespace talvo
