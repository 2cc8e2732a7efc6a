/*
 * Defines the scene checks entry point with an empty body, so nothing is logged.
 */
#include "report/report_scene_checks.h"

namespace talvo {

void RunSceneChecks(const std::filesystem::path&, const std::filesystem::path&, bool, TestLog&) {}

}  // namespace talvo
