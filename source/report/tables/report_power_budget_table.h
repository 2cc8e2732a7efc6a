// The power budget of the projectors that are switched on: load, current at 230 V, 16 A
// circuits, heat and energy per hour.
#pragma once

#include "report/tables/report_table.h"

namespace talvo {

RbTable BuildPowerBudgetTable(const cinema::RbSceneData& scene);

}  // namespace talvo
