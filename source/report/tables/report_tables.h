// The table of a Table block, built from the scene data by the builder of its kind.
#pragma once

#include "report/document/report_document.h"
#include "report/tables/report_table.h"

namespace talvo {

// Any kind outside 1 to 4 builds the inventory.
RbTable BuildReportTable(RbTableKind kind, const cinema::RbSceneData& scene);

}  // namespace talvo
