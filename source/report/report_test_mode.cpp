/*
 * Ignores the command-line arguments and reports false for the self test.
 */
#include "report/report_test_mode.h"

namespace talvo {

void ParseReportTestArgs(int, char**) {}

bool RunReportSelfTest() { return false; }

}  // namespace talvo
