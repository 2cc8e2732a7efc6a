// A fixed scene snapshot for the report's self tests: four projectors (two of them rigs of two
// machines) and seven camera choices. Nothing is read from a document or the database.
#pragma once

#include "report/scene/report_scene_data.h"

namespace talvo {

// A new record on each call.
cinema::RbSceneData BuildSampleSceneData();

}  // namespace talvo
