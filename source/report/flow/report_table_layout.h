// Table blocks laid out as flow groups across the content column: headings, rows, notes,
// machine rows, red cells, and a split into row groups with a repeated header when taller than
// a page.
#pragma once
#include <vector>

#include "report/document/report_document.h"
#include "report/pages/report_pagination.h"
#include "report/tables/report_table.h"

namespace cinema {
struct RbSceneData;
}

namespace talvo {

void FlowTableBlock(const RbBlock& block, const cinema::RbSceneData& scene, std::vector<RbFlowGroup>& groups);
// Appends the table's groups; true when a cell was drawn red.
bool FlowTable(const RbTable& table, bool expand_stacks, bool flag_shifts, std::vector<RbFlowGroup>& groups);
void FlowRedLegend(std::vector<RbFlowGroup>& groups);

}  // namespace talvo
