// The projector inventory: one line per projector with its model, brightness, resolution,
// lens and power.
#pragma once

#include "report/tables/report_table.h"

namespace talvo {

RbTable BuildInventoryTable(const cinema::RbSceneData& scene);

}  // namespace talvo
