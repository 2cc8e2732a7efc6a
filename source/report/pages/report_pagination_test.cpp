// Pagination of flow groups: page breaks, kept pairs, repeated headings and oversized groups.
#include "report/pages/report_pagination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/pages/report_page_items.h"
#include "report/pages/report_text.h"

using namespace talvo;

namespace {

// Builds a group without items: repeat_index keeps its default of -1 and both ids stay 0, so a
// test that needs a repeated heading sets repeat_index itself.
RbFlowGroup Group(double gap, double height, bool keep = false, bool new_page = false) {
  RbFlowGroup group;
  group.gap = gap;
  group.height = height;
  group.keep_with_next = keep;
  group.new_page = new_page;
  return group;
}

// Each page as its group indices.
std::vector<std::vector<int>> Layout(const RbPagination& pagination) {
  // The y offsets are dropped here, so tests that care about positions must read them from the
  // pagination itself.
  std::vector<std::vector<int>> pages;
  for (const auto& page : pagination.pages) {
    pages.emplace_back();
    for (const RbPlacedGroup& placed : page) pages.back().push_back(placed.group);
  }
  return pages;
}

TEST(ReportPaginationTest, TableOfTwoHundredRowsSplitsWithoutLosingOrRepeatingARow) {
  // A title, a table heading kept with the first row, 200 rows that repeat the heading.
  std::vector<RbFlowGroup> groups = {Group(24, 30, true), Group(8, 20, true)};
  for (int row = 0; row < 200; ++row) {
    RbFlowGroup group = Group(0, 17);
    group.repeat_index = 1;
    groups.push_back(group);
  }
  const RbPagination pagination = PaginateGroups(groups);
  // With pages filled as far as they go, the title ends at 30, the heading spans 38 to 58, and
  // page 1 has room for 36 rows of 17 (58 + 612 = 670). A later page starts its rows at 20 and
  // holds 39 (20 + 663 = 683), which makes six pages.
  ASSERT_GT(pagination.pages.size(), 4u);
  std::vector<int> seen(groups.size(), 0);
  for (size_t p = 0; p < pagination.pages.size(); ++p) {
    const auto& page = pagination.pages[p];
    double bottom = 0;
    for (size_t k = 0; k < page.size(); ++k) {
      const int g = page[k].group;
      // The first group of a later page is the repeated heading. It is left out of the count,
      // since otherwise group 1 would be seen once per page and the check for exactly one
      // placement would fail.
      if (p > 0 && k == 0) {
        EXPECT_EQ(g, 1) << "heading repeated on page " << p + 1;
        EXPECT_EQ(page[k].y, 0);
      } else {
        ++seen[size_t(g)];
      }
      // The previous group's lower edge is the limit, so this catches overlaps while still
      // allowing gaps.
      EXPECT_GE(page[k].y, bottom);
      bottom = page[k].y + groups[size_t(g)].height;
    }
    EXPECT_LE(bottom, kRbColumnHeight) << "page " << p + 1;
    // The break belongs to the first row after the repeated heading, page[1], and not to the
    // heading. Page numbers start at 1, hence p + 1.
    if (p > 0) { EXPECT_EQ(pagination.page_breaks[size_t(page[1].group)], int(p) + 1); }
  }
  for (size_t g = 0; g < groups.size(); ++g) EXPECT_EQ(seen[g], 1) << "group " << g;
  // Rows follow one another: each page continues where the last one stopped.
  int expected = 2;
  // Rows are groups 2 to 201. Page 1 begins with the title and the heading, so its rows start at
  // index 2; later pages skip just the repeated heading.
  for (size_t p = 0; p < pagination.pages.size(); ++p)
    for (size_t k = (p == 0 ? 2 : 1); k < pagination.pages[p].size(); ++k)
      EXPECT_EQ(pagination.pages[p][k].group, expected++);
  EXPECT_EQ(expected, 202);
}

TEST(ReportPaginationTest, BreaksFollowNeedGapsAndFlags) {
  struct Case {
    const char* name;
    std::vector<RbFlowGroup> groups;
    std::vector<std::vector<int>> pages;
    std::vector<double> first_page_y;
  };
  // The column holds 684 units: 600 + 8 + 76 fills it exactly, while 77 gives 685 and breaks. The
  // kept title with its next group would end at 600 + 24 + 30 + 8 + 40 = 702, so both move.
  const Case cases[] = {
      {"an exact fit stays on the page", {Group(0, 600), Group(8, 76)}, {{0, 1}}, {0, 608}},
      {"one unit more breaks, the gap is dropped", {Group(0, 600), Group(8, 77)}, {{0}, {1}}, {0}},
      {"the first group never opens a page", {Group(24, 10, false, true), Group(8, 10)}, {{0, 1}}, {0, 18}},
      {"a new-page flag opens a page", {Group(0, 10), Group(24, 10, false, true)}, {{0}, {1}}, {0}},
      {"a kept title moves with its next group", {Group(0, 600), Group(24, 30, true), Group(8, 40)},
       {{0}, {1, 2}}, {0}},
      // Old rule: the title needs 24 + 30 + 8 + 20 = 82 and stays at 600; the header then needs
      // 8 + 20 + 17 = 45 > 684 - 654 and leaves the title alone. The run needs 99 > 84.
      {"a title kept with a kept table header moves with the header's first row",
       {Group(0, 600), Group(24, 30, true), Group(8, 20, true), Group(0, 17)}, {{0}, {1, 2, 3}}, {0}},
      {"a kept title that ends the flow stays", {Group(0, 600), Group(24, 30, true)}, {{0, 1}}, {0, 624}},
      {"a group taller than a page stays whole on a page of its own",
       {Group(0, 100), Group(8, 900), Group(8, 10)}, {{0}, {1}, {2}}, {0}},
      {"a first group taller than a page", {Group(8, 1000), Group(8, 10)}, {{0}, {1}}, {0}},
  };
  for (const Case& c : cases) {
    const RbPagination pagination = PaginateGroups(c.groups);
    EXPECT_EQ(Layout(pagination), c.pages) << c.name;
    std::vector<double> ys;
    for (const RbPlacedGroup& placed : pagination.pages[0]) ys.push_back(placed.y);
    // Exact comparison of doubles works because the offsets are sums of small whole numbers.
    EXPECT_EQ(ys, c.first_page_y) << c.name;
    EXPECT_EQ(pagination.page_breaks[0], 0) << c.name;
  }
  const RbPagination empty = PaginateGroups({});
  EXPECT_EQ(empty.pages.size(), 1u);
}

TEST(ReportPaginationTest, PagesHoldBackgroundShiftedGroupsAndFooterInPoints) {
  // 600 + 8 + 100 = 708 exceeds 684, so the second group opens page 2 and its item can be checked
  // there.
  std::vector<RbFlowGroup> groups = {Group(0, 600), Group(8, 100)};
  AddFilledRect(groups[1].items, 10, 5, 20, 30, {0.5, 0.5, 0.5});
  groups[1].items.back().clip = true;
  groups[1].items.back().clip_w = 40;
  groups[1].items.back().clip_h = 50;
  // Wide enough to overflow the footer, which forces the title to be shortened.
  const std::string title(200, 'W');
  const std::vector<RbPage> pages = AssemblePages(groups, PaginateGroups(groups), title);
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<RbPageItem>& items = pages[1].items;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, RbItemKind::FilledRect);
  EXPECT_NEAR(items[0].w, 595.276, 1e-9);
  EXPECT_NEAR(items[0].h, 841.89, 1e-3);
  // The group opens page 2 at the column's top, its gap dropped.
  EXPECT_NEAR(items[1].x, 54 * kRbPageScale, 1e-9);
  // The column starts 44 units from the top and the item lies 5 below the group's corner. A gap
  // that was kept would give 57.
  EXPECT_NEAR(items[1].y, 49 * kRbPageScale, 1e-9);
  // The clip's origin shifts with the group, while its width and height are scaled without a
  // shift.
  EXPECT_NEAR(items[1].clip_x, 44 * kRbPageScale, 1e-9);
  EXPECT_NEAR(items[1].clip_y, 44 * kRbPageScale, 1e-9);
  EXPECT_NEAR(items[1].clip_w, 40 * kRbPageScale, 1e-9);
  EXPECT_EQ(items[2].kind, RbItemKind::Rule);
  EXPECT_NEAR(items[2].y, 748.6 * kRbPageScale, 1e-9);
  EXPECT_NEAR(items[2].line_width, kRbPageScale, 1e-9);
  EXPECT_EQ(items[3].text, "2 / 2");
  // The page number is right-aligned: its right edge is the column's, 44 + 472 = 516.
  EXPECT_NEAR(items[3].x + items[3].w, 516 * kRbPageScale, 1e-9);
  EXPECT_NEAR(items[3].font_size, 8 * kRbPageScale, 1e-9);
  EXPECT_NEAR(items[4].y, 764.44 * kRbPageScale, 1e-9);
  // The title gets what the page number leaves of the 472-unit column, less 16 units between them.
  // Measuring in layout units at size 8 matches the scaled result because width and font size
  // scale together.
  EXPECT_EQ(items[4].text, ElideToWidth(title, 8, false, 472 - HelveticaWidth("2 / 2", 8, false) - 16));
  EXPECT_LT(items[4].text.size(), title.size());
  // The group on page 1 has no items, so the page number follows the background and the rule
  // directly at index 2.
  EXPECT_EQ(pages[0].items[2].text, "1 / 2");
  // No groups: one page with the background and the footer.
  const std::vector<RbPage> empty = AssemblePages({}, PaginateGroups({}), "T");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].items.size(), 4u);
  EXPECT_EQ(empty[0].items[2].text, "1 / 1");
}

}  // namespace
