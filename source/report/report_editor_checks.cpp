/*
 * Defines the editor checks entry point, which logs nothing.
 */
#include "report/report_editor_checks.h"

namespace talvo {

void EditorChecks(TestLog&, cinema::RbSceneData&) {}

}  // namespace talvo
