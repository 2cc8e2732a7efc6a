// The placement: where each projector stands and points, its surface, throw, lens shift and
// light on the image; rigs add their note and a line per machine.
#pragma once

#include "report/tables/report_table.h"

namespace talvo {

RbTable BuildPlacementTable(const cinema::RbSceneData& scene);

}  // namespace talvo
