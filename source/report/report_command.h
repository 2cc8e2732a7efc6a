// The installation report's registration and its command-line self test.
#pragma once

namespace talvo {

bool RegisterReportBuilderCommand();
void ParseReportTestArgs(int argc, char** argv);
void RunReportSelfTest();

}  // namespace talvo
