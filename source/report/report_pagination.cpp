/*
 * Places groups on pages in order, opening a new page when a group asks for one or does not fit,
 * and records each position and break.
 */
#include "report/report_pagination.h"

namespace talvo {

RbPagination PaginateGroups(const std::vector<RbFlowGroup>& groups) {
  RbPagination result;
  result.pages.emplace_back();
  result.page_breaks.assign(groups.size(), 0);
  double used = 0, y = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const RbFlowGroup& group = groups[i];
    double need = group.gap + group.height;
    if (group.keep_with_next && i + 1 < groups.size()) need += groups[i + 1].gap + groups[i + 1].height;
    // An empty page takes its group whatever the height, so a group taller than a page is not
    // preceded by a blank one.
    if ((group.new_page || used + need > kRbColumnHeight) && !result.pages.back().empty()) {
      result.pages.emplace_back();
      // One-based number of the page this group opens: the first break stores 2, and 0 means no
      // break.
      result.page_breaks[i] = int(result.pages.size());
      used = y = 0;
      const int repeat = group.repeat_index;
      if (repeat >= 0 && size_t(repeat) < groups.size()) {
        result.pages.back().push_back({repeat, 0});
        used = y = groups[size_t(repeat)].height;
      }
    }
    const double gap = result.pages.back().empty() ? 0 : group.gap;
    result.pages.back().push_back({int(i), y + gap});
    used += group.gap + group.height;
    y += gap + group.height;
  }
  return result;
}

}  // namespace talvo
