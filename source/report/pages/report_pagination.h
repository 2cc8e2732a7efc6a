// Distribution of the report's indivisible flow groups onto pages of the 684-unit column.
#pragma once
#include <string_view>
#include <vector>

#include "report/pages/report_page.h"

namespace talvo {

inline constexpr double kRbColumnHeight = 684;

// One indivisible piece of the flow, in layout units from its own top-left corner.
struct RbFlowGroup {
  double gap = 0;  // dropped when the group opens a page
  double height = 0;
  std::vector<RbPageItem> items;
  bool keep_with_next = false;
  int repeat_index = -1;  // group repeated at the top of a page this group opens; -1: none
  int section_id = 0;     // 0 for the cover
  int block_id = 0;       // 0 for the cover and section titles
  bool new_page = false;
};

struct RbPlacedGroup {
  int group = 0;
  double y = 0;  // offset from the column's top
};

struct RbPagination {
  std::vector<std::vector<RbPlacedGroup>> pages;  // at least one page
  std::vector<int> page_breaks;  // per group: the number of the page it opens, 0 when none
};

// A group that alone needs more than a page is placed on a page of its own and runs past its
// bottom; the first group never opens a page.
RbPagination PaginateGroups(const std::vector<RbFlowGroup>& groups);

inline constexpr double kRbPageScale = 595.276 / 560;

// Scales an item from layout units to PDF points; colours, texts and flags stay.
RbPageItem ScaledToPoints(RbPageItem item);

// The pages in PDF points: the background, the groups shifted into the column, and the footer
// with the page number and the title.
std::vector<RbPage> AssemblePages(const std::vector<RbFlowGroup>& groups, const RbPagination& pagination,
                                  std::string_view title);

}  // namespace talvo
