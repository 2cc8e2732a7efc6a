// The report's groups stacked without page breaks, in PDF points, for the editor's hit tests
// and page-break marks.
#pragma once
#include <vector>

#include "report/pages/report_pagination.h"

namespace talvo {

struct RbHitEntry {
  int section_id = 0;
  int block_id = 0;
  double top = 0, height = 0, gap = 0;
  int page_break = 0;  // number of the page this group opens, 0 when none
  std::vector<RbPageItem> items;
};

struct RbHitMap {
  std::vector<RbHitEntry> entries;
  double total_height = 0;
};

RbHitMap StackGroups(const std::vector<RbFlowGroup>& groups, const RbPagination& pagination);

// Page-break number of the section's title, else 0.
int PageBreakAtSection(const RbHitMap& map, int section_id);
// Page-break number of the block's first group, else 0.
int PageBreakAtBlock(const RbHitMap& map, int block_id);

}  // namespace talvo
