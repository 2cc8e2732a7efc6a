/*
 * Lays the groups in one continuous column that ignores page ends, then answers page-break lookups
 * by scanning its entries in order.
 */
#include "report/pages/report_hit_map.h"

namespace talvo {

RbHitMap StackGroups(const std::vector<RbFlowGroup>& groups, const RbPagination& pagination) {
  constexpr double kMargin = 44;
  RbHitMap map;
  double stacked = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const RbFlowGroup& group = groups[i];
    // Counts the gap even for the first group, which pagination drops at a page top: with gap 24
    // the top is 44 + 0 + 24 = 68.
    const double top = kMargin + stacked + group.gap;
    RbHitEntry entry{group.section_id, group.block_id, top * kRbPageScale, group.height * kRbPageScale,
                     group.gap * kRbPageScale, i < pagination.page_breaks.size() ? pagination.page_breaks[i] : 0,
                     {}};
    for (RbPageItem item : group.items) {
      item.x += kMargin;
      item.y += top;
      item.clip_x += kMargin;
      item.clip_y += top;
      entry.items.push_back(ScaledToPoints(std::move(item)));
    }
    map.entries.push_back(std::move(entry));
    stacked += group.gap + group.height;
  }
  map.total_height = (stacked + 2 * kMargin) * kRbPageScale;
  return map;
}

// Block id 0 marks a section's title entry.
int PageBreakAtSection(const RbHitMap& map, int section_id) {
  for (const RbHitEntry& entry : map.entries)
    if (entry.section_id == section_id && entry.block_id == 0) return entry.page_break;
  return 0;
}

// Stops at the block's first entry, so a page opened by a later group of it is not reported.
int PageBreakAtBlock(const RbHitMap& map, int block_id) {
  for (const RbHitEntry& entry : map.entries)
    if (entry.block_id == block_id) return entry.page_break;
  return 0;
}

}  // namespace talvo
