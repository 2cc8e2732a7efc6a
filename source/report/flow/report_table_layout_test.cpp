// Tables as flow groups: columns, headings, row kinds, red cells and the split across pages.
#include "report/flow/report_table_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/pages/report_colors.h"

using namespace talvo;

namespace {

// Returns the first text run whose whole text matches, or null. The pointer points into the
// vector, so it holds only while the groups it came from are unchanged. A cell that wraps is
// several runs and cannot be found by its full text.
const RbPageItem* FindText(const std::vector<RbPageItem>& items, const std::string& text) {
  for (const RbPageItem& item : items)
    if (item.kind == RbItemKind::TextRun && item.text == text) return &item;
  return nullptr;
}

// Two columns, the second with an accent in UTF-8 so that the upper-casing of headings meets bytes
// outside ASCII. Without weights the columns share the width.
RbTable Table(std::vector<double> weights = {}) {
  RbTable table;
  SetColumns(table, {"Name", "caf\xC3\xA9 shift"});
  table.columnWeights = std::move(weights);
  table.emptyText = "No projector.";
  return table;
}

// The second column's left edge shows the split of a width of 472: weights 1 and 3 put it at 472 /
// 4 = 118, equal shares at 236. Three weights for two columns, or weights that add up to zero,
// count as no weights at all.
TEST(ReportTableLayoutTest, ColumnsFollowWeightsOrShareTheWidthEqually) {
  struct Case {
    std::vector<double> weights;
    double second_left;
  };
  const Case cases[] = {{{1, 3}, 118}, {{}, 236}, {{1, 2, 3}, 236}, {{0, 0}, 236}};
  for (const Case& c : cases) {
    std::vector<RbFlowGroup> groups;
    FlowTable(Table(c.weights), true, true, groups);
    ASSERT_EQ(groups.size(), 1u);
    const RbPageItem* heading = FindText(groups[0].items, "CAF\xC3\xA9 SHIFT");
    ASSERT_NE(heading, nullptr) << "ASCII letters upper-cased, the accent kept";
    EXPECT_DOUBLE_EQ(heading->x, c.second_left + 4);
  }
  // A table without columns adds no group, not even a header.
  std::vector<RbFlowGroup> none;
  EXPECT_FALSE(FlowTable(RbTable{}, true, true, none));
  EXPECT_TRUE(none.empty());
}

TEST(ReportTableLayoutTest, EmptyTableShowsItsTextUnderTheHeader) {
  std::vector<RbFlowGroup> groups;
  FlowTable(Table(), true, true, groups);
  ASSERT_EQ(groups.size(), 1u);
  // One heading line of 11.625 plus 7 around it; the body line below is 13.95, also with 7 around
  // it.
  const double header = 11.625 + 7;
  const RbPageItem* text = FindText(groups[0].items, "No projector.");
  ASSERT_NE(text, nullptr);
  EXPECT_DOUBLE_EQ(text->x, 4);
  EXPECT_EQ(groups[0].items.back().kind, RbItemKind::Rule);
  // The closing rule lies one unit above the group's bottom: 18.625 + 13.95 + 6 = 38.575 in a
  // group 39.575 high.
  EXPECT_DOUBLE_EQ(groups[0].items.back().y, header + 13.95 + 6);
  EXPECT_EQ(groups[0].items.back().colour.r, kRbRowRule.r);
  EXPECT_DOUBLE_EQ(groups[0].height, header + 13.95 + 7);
  EXPECT_EQ(groups[0].gap, 8);
}

// A cell turns red only when it is marked and the switch is on, and the return value follows what
// was drawn, not what was marked. Machine rows vanish when stacks are not expanded, while the note
// about the stack stays.
TEST(ReportTableLayoutTest, RowKindsRedCellsAndSwitches) {
  RbTable table = Table();
  AddRow(table, {{"A", false}, {"+0,6", true}});
  AddNote(table, "Stack of 2 machines");
  AddMachineRow(table, {{"A.1", false}, {"0", false}});
  struct Case {
    bool expand, flag, red;
    bool machine_shown;
  };
  const Case cases[] = {{true, true, true, true}, {false, false, false, false}};
  for (const Case& c : cases) {
    std::vector<RbFlowGroup> groups;
    EXPECT_EQ(FlowTable(table, c.expand, c.flag, groups), c.red);
    ASSERT_EQ(groups.size(), 1u);
    const RbPageItem* shift = FindText(groups[0].items, "+0,6");
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->colour.r, c.red ? kRbRed.r : kRbBody.r);
    const RbPageItem* note = FindText(groups[0].items, "Stack of 2 machines");
    ASSERT_NE(note, nullptr);
    // The cell padding of 4 plus the indent of 12, the same as for a machine row.
    EXPECT_DOUBLE_EQ(note->x, 16);
    EXPECT_EQ(note->colour.r, kRbDarkAccent.r);
    const RbPageItem* machine = FindText(groups[0].items, "A.1");
    EXPECT_EQ(machine != nullptr, c.machine_shown);
    if (machine != nullptr) {
      EXPECT_DOUBLE_EQ(machine->x, 16);  // indented by 12
      EXPECT_EQ(machine->colour.r, kRbSecondary.r);
    }
  }
  std::vector<RbFlowGroup> legend;
  FlowRedLegend(legend);
  ASSERT_EQ(legend.size(), 1u);
  EXPECT_EQ(legend[0].gap, 4);
  EXPECT_EQ(legend[0].items[0].colour.r, kRbRed.r);
}

TEST(ReportTableLayoutTest, TallTableSplitsIntoRowsThatRepeatTheHeader) {
  // Header 18.625, rows 20.95: 31 rows give 668.075 (+ 8 fits), 32 rows do not.
  for (int count : {31, 32, 200}) {
    RbTable table = Table();
    for (int i = 0; i < count; ++i) AddRow(table, {{"P" + std::to_string(i), false}, {"1", false}});
    // With three groups ahead of the table, repeat_index has to be an index into the whole flow:
    // 3, not 0 as counted from the table's own start.
    std::vector<RbFlowGroup> groups(3);  // groups already in the flow
    FlowTable(table, true, true, groups);
    if (count == 31) {
      ASSERT_EQ(groups.size(), 4u);
      continue;
    }
    ASSERT_EQ(groups.size(), size_t(3 + 1 + count));
    // Keeps the header from standing alone at the foot of a page. It also carries the gap before
    // the table, so the rows have none.
    EXPECT_TRUE(groups[3].keep_with_next);
    EXPECT_EQ(groups[3].gap, 8);
    for (size_t i = 4; i < groups.size(); ++i) {
      EXPECT_EQ(groups[i].repeat_index, 3);
      EXPECT_EQ(groups[i].gap, 0);
    }
    const RbPagination pagination = PaginateGroups(groups);
    // The first page is left out because it opens with the three earlier groups.
    for (size_t p = 1; p < pagination.pages.size(); ++p) {
      EXPECT_EQ(pagination.pages[p][0].group, 3) << "header on page " << p + 1;
      ASSERT_GT(pagination.pages[p].size(), 1u);
    }
  }
}

// A row taller than a page breaks between its lines: each piece fits a page under the repeated
// header, every line is kept in order, and nothing on a page reaches past the column.
TEST(ReportTableLayoutTest, ARowTallerThanAPageBreaksBetweenItsLines) {
  for (const RbRowKind kind : {RbRowKind::Ordinary, RbRowKind::Note}) {
    SCOPED_TRACE(kind == RbRowKind::Note ? "a note" : "an ordinary row");
    RbTable table = Table({1, 3});
    std::string names;
    // A note spans the whole width: it needs more names to outgrow a page.
    for (int i = 1, count = kind == RbRowKind::Note ? 3000 : 502; i <= count; ++i) names += (i > 1 ? " P" : "P") + std::to_string(i);
    AddRow(table, {{"Before", false}, {"1", false}});
    AddRow(table, {{names, false}, {"500", false}});
    // The kind is changed after the row was added, so the note keeps both cells and its text goes
    // through the same checks.
    table.rows.back().kind = kind;
    AddRow(table, {{"After", false}, {"1", false}});
    std::vector<RbFlowGroup> groups;
    FlowTable(table, true, true, groups);
    // The header, the rows before and after, and at least two pieces of the tall row make five.
    ASSERT_GT(groups.size(), 4u);
    const double header = groups[0].height;
    std::string words;
    for (size_t g = 1; g < groups.size(); ++g) {
      // The 8 is the gap above the header, so a piece has to fit even on the page where the table
      // starts.
      EXPECT_LE(8 + header + groups[g].height, kRbColumnHeight) << "group " << g;
      for (const RbPageItem& item : groups[g].items) {
        EXPECT_LE(item.y, groups[g].height) << item.text;
        // Joins the lines that start with P, which leaves out Before, After and the numbers. The
        // result equals the input only if no line is lost, repeated or moved.
        if (item.kind == RbItemKind::TextRun && item.text.rfind("P", 0) == 0) words += (words.empty() ? "" : " ") + item.text;
      }
    }
    EXPECT_EQ(words, names);
    const RbPagination pagination = PaginateGroups(groups);
    ASSERT_GT(pagination.pages.size(), 2u);
    for (size_t p = 0; p < pagination.pages.size(); ++p) {
      if (p > 0) {
        EXPECT_EQ(pagination.pages[p][0].group, 0) << "header on page " << p + 1;
      }
      EXPECT_GT(pagination.pages[p].size(), 1u) << "page " << p + 1 << " holds more than the header";
      for (const auto& placed : pagination.pages[p])
        EXPECT_LE(placed.y + groups[size_t(placed.group)].height, kRbColumnHeight) << "page " << p + 1;
    }
  }
}

}  // namespace
