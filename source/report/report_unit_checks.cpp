/*
 * Defines the report's unit checks with an empty body, leaving the log untouched.
 */
#include "report/report_unit_checks.h"

namespace talvo {

void ReportUnitChecks(TestLog&, cinema::RbSceneData&) {}

}  // namespace talvo
