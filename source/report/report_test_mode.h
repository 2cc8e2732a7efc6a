// The report's command-line self test.
#pragma once

namespace talvo {

void ParseReportTestArgs(int argc, char** argv);
// False when no output folder was set, true after a run.
bool RunReportSelfTest();

}  // namespace talvo
