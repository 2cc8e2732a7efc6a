// The projection surfaces: one line per manager group with its projectors, largest image,
// total image area and the illuminance of the lit ones.
#pragma once

#include "report/tables/report_table.h"

namespace talvo {

RbTable BuildSurfacesTable(const cinema::RbSceneData& scene);

}  // namespace talvo
