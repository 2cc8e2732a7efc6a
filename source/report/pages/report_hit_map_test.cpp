// The hit map: groups stacked without page breaks, with the page each group opens.
#include "report/pages/report_hit_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "report/pages/report_page_items.h"

using namespace talvo;

namespace {

RbFlowGroup Group(int section, int block, double gap, double height) {
  RbFlowGroup group;
  group.section_id = section;
  group.block_id = block;
  group.gap = gap;
  group.height = height;
  return group;
}

TEST(ReportHitMapTest, GroupsStackWithoutBreaksAndKnowThePagesTheyOpen) {
  // Section 1 fills page 1, section 2 (block 20 then 21) begins page 2, block 31 begins page 3.
  std::vector<RbFlowGroup> groups = {Group(1, 0, 24, 30), Group(1, 10, 8, 600), Group(2, 0, 24, 30),
                                     Group(2, 20, 8, 300), Group(2, 21, 8, 100), Group(3, 0, 24, 30),
                                     Group(3, 31, 8, 400)};
  groups[2].keep_with_next = groups[5].keep_with_next = true;
  AddFilledRect(groups[1].items, 2, 3, 4, 5, {});
  const RbHitMap map = StackGroups(groups, PaginateGroups(groups));
  ASSERT_EQ(map.entries.size(), groups.size());
  EXPECT_NEAR(map.entries[0].top, 68 * kRbPageScale, 1e-9);
  EXPECT_NEAR(map.entries[1].top, (44 + 54 + 8) * kRbPageScale, 1e-9);
  EXPECT_NEAR(map.entries[1].height, 600 * kRbPageScale, 1e-9);
  EXPECT_NEAR(map.entries[1].gap, 8 * kRbPageScale, 1e-9);
  EXPECT_NEAR(map.entries[1].items[0].y, (44 + 54 + 8 + 3) * kRbPageScale, 1e-9);
  EXPECT_NEAR(map.entries[1].items[0].x, 46 * kRbPageScale, 1e-9);
  EXPECT_NEAR(map.total_height, (54 + 608 + 54 + 308 + 108 + 54 + 408 + 88) * kRbPageScale, 1e-9);
  struct Case {
    int id, section_break, block_break;
  };
  const Case cases[] = {{1, 0, 0}, {2, 2, 0}, {3, 3, 0}, {10, 0, 0}, {20, 0, 0}, {21, 0, 0}, {31, 0, 0}, {99, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(PageBreakAtSection(map, c.id), c.section_break) << c.id;
  // The titles open the pages; the blocks that follow them sit mid-page.
  EXPECT_EQ(PageBreakAtBlock(map, 20), 0);
  EXPECT_EQ(map.entries[2].page_break, 2);
  EXPECT_EQ(map.entries[5].page_break, 3);
  // A block that begins a page itself.
  std::vector<RbFlowGroup> flow = {Group(1, 0, 24, 30), Group(1, 10, 8, 600), Group(1, 11, 8, 100)};
  flow[0].keep_with_next = true;
  const RbHitMap blocks = StackGroups(flow, PaginateGroups(flow));
  EXPECT_EQ(PageBreakAtBlock(blocks, 11), 2);
  EXPECT_EQ(PageBreakAtBlock(blocks, 10), 0);
  EXPECT_EQ(PageBreakAtSection(blocks, 1), 0);
}

}  // namespace
