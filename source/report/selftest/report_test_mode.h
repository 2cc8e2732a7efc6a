// The report's command-line self test: its options, read from the host's command line, and the
// run that writes its logs, pictures and PDF files into the output folder.
#pragma once

#include "report/selftest/report_test_options.h"

namespace talvo {

// Records the options (ScanReportTestArgs); after start-up it runs the self test at once.
void ParseReportTestArgs(int argc, char** argv);
// Sets the flags (one for each argument) of the options ParseReportTestArgs reads and their values.
void MarkReportTestArgs(int argc, char** argv, bool* taken);
// False when no output folder was set, true after a run. The folder is used once: a second
// call runs only when the command line has named one again.
bool RunReportSelfTest();

// The options left for the next run.
ReportTestOptions PendingReportTestOptions();
// Forgets the options and the start-up, as in a new host session.
void ResetReportTestOptions();

}  // namespace talvo
