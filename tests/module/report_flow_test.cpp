// Flow groups of section titles and text blocks.
#include "report/report_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_text.h"

using namespace talvo;

namespace {

// Checks the layout of flow groups as numbers: the items a cover, a section title or a text block
// turns into, their positions, and the height and gap that pagination adds up. Item positions are
// relative to their own group, so expected values are built from line heights and spacings instead
// of page coordinates. The last test passes its groups on to PaginateGroups to show that a long
// text really spreads over pages.
TEST(ReportFlowTest, CoverStacksTitleSummaryAndColumns) {
  RbReport report;
  report.title = "Harbour Lights";
  report.venue = "North pier";
  report.version = "3";
  RbFlowGroup cover = FlowCover(report);
  EXPECT_EQ(cover.gap, 0);
  EXPECT_EQ(cover.section_id, 0);
  // Bar, kicker, one title line, four labels and two values.
  ASSERT_EQ(cover.items.size(), 9u);
  EXPECT_EQ(cover.items[1].text, "VIDEO INSTALLATION REPORT");
  EXPECT_DOUBLE_EQ(cover.items[1].y, 8.84);
  // e is the end of the one-line title block, 52, and a the top of the columns 16 below it, 68.
  // The first label therefore sits at 76.2875.
  const double e = 27.6 + 18.4 + 6, a = e + 16;
  EXPECT_EQ(cover.items[3].text, "VENUE");
  EXPECT_DOUBLE_EQ(cover.items[3].y, a + 8.2875);
  // A column without a value still has its label: items 5 and 6 are the two labels in between,
  // which puts VERSION at 7 and its value at 8.
  EXPECT_EQ(cover.items[4].text, "North pier");
  EXPECT_EQ(cover.items[7].text, "VERSION");
  EXPECT_DOUBLE_EQ(cover.items[7].x, 361.5);
  // One label line and one value line below a: 68 + 11.625 + 14.725 = 94.35.
  EXPECT_DOUBLE_EQ(cover.height, a + 11.625 + 14.725);

  // A summary pushes the columns down by its height; no values leave only the labels' line.
  report = RbReport{};
  report.title = "T";
  report.summary = "One line.";
  cover = FlowCover(report);
  // The summary line takes 17.05 and the gap of 16 moves below it: 52 + 17.05 + 16 + 11.625 =
  // 96.675.
  EXPECT_DOUBLE_EQ(cover.height, e + 17.05 + 16 + 11.625);
  EXPECT_EQ(cover.items[3].text, "One line.");
  EXPECT_EQ(cover.items[3].kind, RbItemKind::TextRun);
}

TEST(ReportFlowTest, SectionTitleCarriesNumberTitleAndRule) {
  struct Case {
    std::string title;
    int index;
    const char* number;
    size_t lines;
  };
  // Numbers are the index plus one, padded to two digits. The 60 letters without a space force a
  // break inside a word.
  const Case cases[] = {
      {"Projection", 0, "01", 1},
      {"", 11, "12", 0},
      {std::string(60, 'W') , 2, "03", 2},
  };
  for (const Case& c : cases) {
    RbSection section;
    section.id = 7;
    section.title = c.title;
    section.newPage = c.index == 2;
    const RbFlowGroup group = FlowSectionTitle(section, c.index);
    EXPECT_EQ(group.gap, 24);
    EXPECT_TRUE(group.keep_with_next);
    EXPECT_EQ(group.new_page, section.newPage);
    EXPECT_EQ(group.section_id, 7);
    EXPECT_EQ(group.block_id, 0);
    // The two extra items are the number and the rule, which stay even when the title is empty.
    ASSERT_EQ(group.items.size(), c.lines + 2) << c.title;
    EXPECT_EQ(group.items[0].text, c.number);
    EXPECT_EQ(group.items[0].y, 14.7);
    const double n = HelveticaWidth(c.number, 15, true);
    // The first title line starts 6 after the number; a second one returns to the left edge, one
    // line lower: 14.7 + 19.5 = 34.2.
    if (c.lines > 0) EXPECT_DOUBLE_EQ(group.items[1].x, n + 6);
    if (c.lines > 1) {
      EXPECT_EQ(group.items[2].x, 0);
      EXPECT_DOUBLE_EQ(group.items[2].y, 34.2);
    }
    // The number fills a line even without a title, hence the minimum of one: the rule is at 25.5
    // for zero or one line and at 45 for two.
    const double rule_y = double(std::max<size_t>(c.lines, 1)) * 19.5 + 6;
    EXPECT_EQ(group.items.back().kind, RbItemKind::Rule);
    EXPECT_DOUBLE_EQ(group.items.back().y, rule_y);
    EXPECT_DOUBLE_EQ(group.height, rule_y + 1);
  }
}

TEST(ReportFlowTest, TextLongerThanAPageBreaksBetweenLines) {
  RbBlock block;
  block.text = "Short note.";
  std::vector<RbFlowGroup> groups = FlowTextBlock(block);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].gap, 8);
  EXPECT_DOUBLE_EQ(groups[0].height, 16.275);
  block.text.clear();
  groups = FlowTextBlock(block);
  // Empty text still yields one group, with no height and no items.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].height, 0);
  EXPECT_TRUE(groups[0].items.empty());

  // 41 lines fit with the gap (675.275 <= 684); 42 do not.
  for (int count : {41, 42}) {
    block.text.clear();
    for (int i = 0; i < count; ++i) block.text += "line " + std::to_string(i) + (i + 1 < count ? "\n" : "");
    groups = FlowTextBlock(block);
    if (count == 41) {
      EXPECT_EQ(groups.size(), 1u);
      continue;
    }
    // Past the limit every line becomes its own group. The block's gap stays with the first one,
    // so the lines keep their normal spacing.
    ASSERT_EQ(groups.size(), 42u);
    EXPECT_EQ(groups[0].gap, 8);
    EXPECT_EQ(groups[1].gap, 0);
    EXPECT_EQ(groups[41].items[0].text, "line 41");
    EXPECT_DOUBLE_EQ(groups[41].items[0].y, 11.6025);
    const RbPagination pagination = PaginateGroups(groups);
    ASSERT_EQ(pagination.pages.size(), 2u);
    EXPECT_EQ(pagination.pages[0].size() + pagination.pages[1].size(), 42u);
  }
}

}  // namespace
