/*
 * Splits the flow of groups into pages, then turns those pages into drawing instructions. The
 * first step only records group indices and offsets; the second copies each group's items to its
 * place, adds background and footer, and converts to points last, so all arithmetic before that is
 * in layout units.
 */
#include "report/pages/report_pagination.h"

#include <string>

#include "report/pages/report_colors.h"
#include "report/pages/report_page_items.h"
#include "report/pages/report_text.h"

namespace talvo {

RbPagination PaginateGroups(const std::vector<RbFlowGroup>& groups) {
  RbPagination result;
  result.pages.emplace_back();
  result.page_breaks.assign(groups.size(), 0);
  // used counts each placed group's gap, while y is the real offset, without the gap of a group
  // that starts an empty page. A first group with gap 24 and height 30 leaves used at 54 and y at
  // 30.
  double used = 0, y = 0;
  // The groups after a run's first that the page taking the run keeps with it.
  size_t kept_through = 0;
  bool keeping = false;
  for (size_t i = 0; i < groups.size(); ++i) {
    const RbFlowGroup& group = groups[i];
    if (keeping && (i > kept_through || group.new_page)) keeping = false;
    if (!keeping) {
      // A group kept with the next needs room for the run of kept groups and the group that ends
      // it (a section title stays with a table header that is itself kept with its first row),
      // as far as a page holds; the first pair always counts.
      double need = group.gap + group.height;
      size_t end = i;
      while (groups[end].keep_with_next && end + 1 < groups.size()) {
        const double more = groups[end + 1].gap + groups[end + 1].height;
        // With a column of 100, kept groups of 30 and 40 followed by one of 50 stop at need 70, as
        // 120 would not fit.
        if (end > i && need + more > kRbColumnHeight) break;
        need += more;
        ++end;
      }
      // An empty page is never left behind: a group too tall for any page is placed on it anyway,
      // and new_page on the very first group opens nothing.
      if ((group.new_page || used + need > kRbColumnHeight) && !result.pages.back().empty()) {
        result.pages.emplace_back();
        // Taken after the page is added, so numbers count from 1 and the first page is never
        // recorded.
        result.page_breaks[i] = int(result.pages.size());
        used = y = 0;
        const int repeat = group.repeat_index;
        // A negative or out-of-range index means that nothing is repeated.
        if (repeat >= 0 && size_t(repeat) < groups.size()) {
          result.pages.back().push_back({repeat, 0});
          used = y = groups[size_t(repeat)].height;
        }
      }
      // Tested again because the page and used may have changed above. If the run does not fit,
      // its later groups are each checked on their own.
      keeping = end > i && used + need <= kRbColumnHeight;
      kept_through = end;
    }
    const double gap = result.pages.back().empty() ? 0 : group.gap;
    result.pages.back().push_back({int(i), y + gap});
    used += group.gap + group.height;
    y += gap + group.height;
  }
  return result;
}

// Works on its own copy, and must run once per item, after the margins are added.
RbPageItem ScaledToPoints(RbPageItem item) {
  for (double* length : {&item.x, &item.y, &item.w, &item.h, &item.line_width, &item.font_size, &item.clip_x,
                         &item.clip_y, &item.clip_w, &item.clip_h})
    *length *= kRbPageScale;
  return item;
}

std::vector<RbPage> AssemblePages(const std::vector<RbFlowGroup>& groups, const RbPagination& pagination,
                                  std::string_view title) {
  constexpr double kMargin = 44, kColumnWidth = 472, kFooterBaseline = 764.44;
  std::vector<RbPage> pages;
  const size_t count = pagination.pages.size();
  for (size_t p = 0; p < count; ++p) {
    std::vector<RbPageItem> items;
    AddFilledRect(items, 0, 0, 560, 792, kRbBackground);
    for (const RbPlacedGroup& placed : pagination.pages[p]) {
      // Copies the item, since a repeated group is drawn on several pages.
      for (RbPageItem item : groups.at(size_t(placed.group)).items) {
        item.x += kMargin;
        item.y += kMargin + placed.y;
        item.clip_x += kMargin;
        item.clip_y += kMargin + placed.y;
        items.push_back(std::move(item));
      }
    }
    AddRule(items, kMargin, 748.6, kColumnWidth, kRbRule);
    const std::string number = std::to_string(p + 1) + " / " + std::to_string(count);
    const double number_width = HelveticaWidth(number, 8, false);
    AddText(items, kMargin + kColumnWidth - number_width, kFooterBaseline, number, 8, false, kRbSecondary);
    // The title gets what the right-aligned number leaves, less 16: a number 20 wide leaves 472 -
    // 20 - 16 = 436.
    AddText(items, kMargin, kFooterBaseline, ElideToWidth(title, 8, false, kColumnWidth - number_width - 16), 8,
            false, kRbSecondary);
    RbPage page;
    for (RbPageItem& item : items) page.items.push_back(ScaledToPoints(std::move(item)));
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace talvo
