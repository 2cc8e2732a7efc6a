// The report document as pages and as a hit map.
#include "report/report_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_scene_data.h"

using namespace talvo;

namespace {

// Builds small reports and checks them in both forms: PaginateReport gives the finished pages,
// BuildHitMap tells which section or block opens a page. Both get the same report, so their page
// counts must agree. Section makes the input, with block ids derived from the section id.
RbSection Section(int id, bool new_page, std::vector<std::string> texts) {
  RbSection section;
  section.id = id;
  section.title = "Section " + std::to_string(id);
  section.newPage = new_page;
  for (size_t i = 0; i < texts.size(); ++i) {
    RbBlock block;
    // Block 41 is the second block of section 4; dividing by ten gives the section back, as long
    // as it has at most ten blocks.
    block.id = id * 10 + int(i);
    block.kind = RbBlockKind::Text;
    block.text = texts[i];
    section.blocks.push_back(block);
  }
  return section;
}

TEST(ReportPagesTest, EmptyReportsStillHaveOnePage) {
  const cinema::RbSceneData scene;
  RbReport report;
  report.title = "Harbour";
  std::vector<RbPage> pages = PaginateReport(report, scene, nullptr);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(pages[0].items.size(), 4u);
  // The page number is the last item but one, since the title follows it.
  EXPECT_EQ(pages[0].items[pages[0].items.size() - 2].text, "1 / 1");
  report.showHeader = false;
  pages = PaginateReport(report, scene, nullptr);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].items.size(), 4u);  // background, rule, page number, title
}

TEST(ReportPagesTest, SectionsBreakPagesAndTheHitMapKnowsWhere) {
  const cinema::RbSceneData scene;
  RbReport report;
  report.title = "Harbour";
  report.showHeader = false;
  std::string most_of_a_page, ten_lines;
  // At 16.275 a line, 36 lines take 585.9 of the 684 a page holds; ten more need 162.75, so block
  // 41 has to move on.
  for (int i = 0; i < 36; ++i) most_of_a_page += "line\n";
  for (int i = 0; i < 10; ++i) ten_lines += "line\n";
  report.sections = {Section(1, true, {"First."}), Section(2, true, {"Second."}), Section(3, false, {}),
                     Section(4, true, {most_of_a_page, ten_lines})};
  const RbHitMap map = BuildHitMap(report, scene, nullptr);
  // The first group never opens a page; section 2 asks for one; the empty section 3 stays.
  EXPECT_EQ(PageBreakAtSection(map, 1), 0);
  // A result is the one-based number of the page that starts there, and 0 means no break.
  EXPECT_EQ(PageBreakAtSection(map, 2), 2);
  EXPECT_EQ(PageBreakAtSection(map, 3), 0);
  EXPECT_EQ(PageBreakAtSection(map, 4), 3);
  EXPECT_EQ(PageBreakAtBlock(map, 41), 4);
  EXPECT_EQ(PageBreakAtBlock(map, 40), 0);
  // Four titles and four text blocks. Entry 4 is the title of section 3, which has items although
  // the section has no blocks.
  ASSERT_EQ(map.entries.size(), 8u);
  EXPECT_FALSE(map.entries[4].items.empty());
  for (const RbHitEntry& entry : map.entries)
    if (entry.block_id != 0) EXPECT_EQ(entry.block_id / 10, entry.section_id);
  const std::vector<RbPage> pages = PaginateReport(report, scene, nullptr);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[3].items[pages[3].items.size() - 2].text, "4 / 4");
}

}  // namespace
