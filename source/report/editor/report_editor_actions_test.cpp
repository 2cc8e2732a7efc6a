// What each editor action does to a small report, the mode and the selection, and what it
// reports to the host: each case compares the whole report with the expected one.
#include "report/editor/report_editor_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cinema_testing.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_editor_input.h"
#include "report/editor/report_recording_host.h"

namespace talvo {
namespace {

// Section 1 "Intro" (Text 2, Render frames 3), section 4 "Tables" (Table 5); next id 6.
RbReport SmallReport() {
  // Sections and blocks share one run of ids, so a region that mixes up a section id and a block
  // id finds nothing instead of a wrong match.
  RbReport report;
  report.title = "Hall";
  RbSection& intro = AppendSection(report, "Intro");
  AppendTextBlock(report, intro, "Hello");
  intro.blocks.push_back(MakeStandardBlock(report, RbBlockKind::RenderFrames));
  RbSection& tables = AppendSection(report, "Tables");
  AppendTableBlock(report, tables, RbTableKind::Placement);
  return report;
}

// Arguments left out stay 0, so each case spells out just the ids and indices that matter to its
// action.
RbHitRegion Region(int32_t action, int32_t section_id = 0, int32_t block_id = 0, int32_t frame_index = 0,
                   int32_t index = 0) {
  RbHitRegion r;
  r.action = action;
  r.section_id = section_id;
  r.block_id = block_id;
  r.frame_index = frame_index;
  r.index = index;
  return r;
}

class ReportEditorActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema::testing::ResetHost();
    // The report must be filled before it is attached, and it is later replaced by assignment, so
    // the editor's pointer to this member stays good.
    report = SmallReport();
    AttachEditor(editor, &report, &scene, nullptr, &host);
  }
  void TearDown() override { cinema::testing::ResetHost(); }

  RbReport report;
  cinema::RbSceneData scene;
  RecordingHost host;
  // Declared last and therefore destroyed first, before the report, scene and host that it points
  // to.
  RbEditor editor;
};

// Takes positions, not ids: section 0, block 1 is the Render frames block with id 3.
RbBlock& BlockOf(RbReport& r, std::size_t section, std::size_t block) { return r.sections[section].blocks[block]; }

// The small report with a new section (id 6, one empty Text block 7) first or last.
std::function<void(RbReport&)> NewSection(bool first, bool new_page) {
  // Both flags are captured by value because the function runs after NewSection has returned.
  return [first, new_page](RbReport& r) {
    RbSection s;
    // The ids are written out by hand, so the case fails if the action numbers the block before
    // the section.
    s.id = 6;
    s.title = "New section";
    s.newPage = new_page;
    s.blocks.push_back(RbBlock{});
    s.blocks[0].id = 7;
    r.sections.insert(first ? r.sections.begin() : r.sections.end(), s);
    // Two ids were used, 6 and 7, so the counter has to stand at 8 for the reports to compare
    // equal.
    r.nextId = 8;
  };
}

// Each case runs one action on a fresh small report and applies its expect function to a copy
// taken before. Report, host calls and selection must then all match, so a case with an empty
// expect function also proves that the action touched nothing else.
TEST_F(ReportEditorActionsTest, EachActionChangesTheReportAndReportsAsItsTableSays) {
  struct Case {
    const char* name;
    RbHitRegion region;
    std::function<void(RbReport&)> expect;  // applied to a copy of the report before
    // The ids passed to Changed, in the order of the calls: removing section 1 must give 2, 3 and
    // then -1.
    std::vector<int32_t> changed;
    // Pairs of code and key passed to Action. The key is 0 except when a single block is rendered,
    // where it is the block's id.
    std::vector<std::pair<int32_t, int32_t>> actions = {};
    // The selection expected afterwards. Inserting cases expect 6, the id that the new block
    // receives.
    int32_t selected = 0;
  };
  // With two sections, moving the last one up and moving the first one down are the same swap.
  const auto swap_sections = [](RbReport& r) { std::swap(r.sections[0], r.sections[1]); };
  const std::vector<Case> cases = {
      {"demo", Region(1), [](RbReport&) {}, {}, {{0, 0}}},
      {"reload", Region(2), [](RbReport&) {}, {}, {{1, 0}}},
      {"render all", Region(3), [](RbReport&) {}, {}, {{2, 0}}},
      {"export", Region(4), [](RbReport&) {}, {}, {{3, 0}}},
      {"section up", Region(5, 4), swap_sections, {-1}},
      {"first section up", Region(5, 1), [](RbReport&) {}, {}},
      {"section down", Region(6, 1), swap_sections, {-1}},
      {"last section down", Region(6, 4), [](RbReport&) {}, {}},
      {"section remove", Region(7, 1), [](RbReport& r) { r.sections.erase(r.sections.begin()); }, {2, 3, -1}},
      {"block remove", Region(8, 1, 3),
       [](RbReport& r) { r.sections[0].blocks.pop_back(); }, {3}},
      {"add text before block 3", Region(9, 1, 3),
       [](RbReport& r) {
         // Made on the copy, the block takes id 6 and advances the counter just as the action does
         // on the real report. Position 1 is the place in front of block 3.
         RbBlock b = MakeStandardBlock(r, RbBlockKind::Text);
         r.sections[0].blocks.insert(r.sections[0].blocks.begin() + 1, b);
       },
       {-1}, {}, 6},
      {"add render at the end", Region(10, 4, 0),
       [](RbReport& r) { r.sections[1].blocks.push_back(MakeStandardBlock(r, RbBlockKind::RenderFrames)); },
       {-1}, {}, 6},
      {"add table before a block of another section: the end", Region(11, 4, 2),
       [](RbReport& r) { r.sections[1].blocks.push_back(MakeStandardBlock(r, RbBlockKind::Table)); },
       {-1}, {}, 6},
      {"add all views before the first block", Region(12, 1, 2),
       [](RbReport& r) {
         // Position 0 is the place in front of block 2, the first of its section.
         RbBlock b = MakeStandardBlock(r, RbBlockKind::AllVpsView);
         r.sections[0].blocks.insert(r.sections[0].blocks.begin(), b);
       },
       {-1}, {}, 6},
      {"render block", Region(13, 1, 3), [](RbReport&) {}, {}, {{4, 3}}},
      {"layout", Region(14, 1, 3, 0, 2),
       [](RbReport& r) { BlockOf(r, 0, 1).layout = RbFrameLayout::OneLargeTwoSmall; }, {3}},
      {"layout it already has", Region(14, 1, 3, 0, 0), [](RbReport&) {}, {}},
      {"pattern of frame 2 extends the list", Region(15, 1, 3, 2),
       [](RbReport& r) { BlockOf(r, 0, 1).testPattern = {false, false, true}; }, {3}},
      {"pattern of a negative frame", Region(15, 1, 3, -1), [](RbReport&) {}, {}},
      {"pattern on all", Region(16, 1, 3), [](RbReport& r) { BlockOf(r, 0, 1).testPatternAll = false; }, {3}},
      {"menus are not actions", Region(17, 1, 3), [](RbReport&) {}, {}},
      {"solo of frame 0", Region(22, 1, 3, 0), [](RbReport& r) { BlockOf(r, 0, 1).solo = {true}; }, {3}},
      {"solo all", Region(23, 1, 3), [](RbReport& r) { BlockOf(r, 0, 1).soloAll = true; }, {3}},
      {"page break", Region(26, 4), [](RbReport& r) { r.sections[1].newPage = true; }, {-1}},
      {"select", Region(27, 4, 5), [](RbReport&) {}, {}, {}, 5},
      {"block up", Region(28, 1, 3),
       [](RbReport& r) { std::swap(BlockOf(r, 0, 0), BlockOf(r, 0, 1)); }, {-1}},
      {"first block up", Region(28, 1, 2), [](RbReport&) {}, {}},
      {"block down", Region(29, 1, 2),
       [](RbReport& r) { std::swap(BlockOf(r, 0, 0), BlockOf(r, 0, 1)); }, {-1}},
      {"last block down", Region(29, 4, 5), [](RbReport&) {}, {}},
      {"header remove", Region(31), [](RbReport& r) { r.showHeader = false; }, {-1}},
      {"add section at the end", Region(32, 0, 0, 0, 0), NewSection(false, false), {-1}},
      {"add page at the top", Region(32, 0, 0, 0, 3), NewSection(true, true), {-1}},
      {"add section at the top", Region(32, 0, 0, 0, 1), NewSection(true, false), {-1}},
      {"add page at the end", Region(32, 0, 0, 0, 2), NewSection(false, true), {-1}},
      {"expand stacks", Region(33, 4, 5), [](RbReport& r) { BlockOf(r, 1, 0).expandStacks = false; }, {5}},
      {"flag range", Region(34, 4, 5), [](RbReport& r) { BlockOf(r, 1, 0).flagShifts = false; }, {5}},
      {"unknown section", Region(26, 99), [](RbReport&) {}, {}},
      {"unknown block", Region(8, 1, 99), [](RbReport&) {}, {}},
      {"unknown block to insert before", Region(9, 99, 2), [](RbReport&) {}, {}},
      {"inert", Region(0), [](RbReport&) {}, {}},
      {"unknown action", Region(35, 1, 2), [](RbReport&) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting afresh keeps the ids in the table valid: without it, a removed section or a used id
    // would carry over into the next case.
    report = SmallReport();
    editor.selected_block_id = 0;
    host.changed.clear();
    host.actions.clear();
    // Copied before the action runs, so the expectation is built from the untouched report.
    RbReport expected = report;
    c.expect(expected);
    ApplyAction(editor, c.region);
    EXPECT_EQ(report, expected);
    EXPECT_EQ(host.changed, c.changed);
    EXPECT_EQ(host.actions, c.actions);
    EXPECT_EQ(editor.selected_block_id, c.selected);
    // The two mode actions, 24 and 25, are not in the table, so the mode has to stay as it was.
    EXPECT_EQ(editor.mode, Edit);
  }
}

// The regions name the section and the block by id, so the second move of each pair finds its item
// at the new position and brings it back.
TEST_F(ReportEditorActionsTest, MovesDownThenUpGiveBackTheOrder) {
  const RbReport before = report;
  ApplyAction(editor, Region(6, 1));
  ApplyAction(editor, Region(5, 1));
  ApplyAction(editor, Region(29, 1, 2));
  ApplyAction(editor, Region(28, 1, 2));
  EXPECT_EQ(report, before);
  // Four moves that all succeed give four reports. A move refused at an end of the list would
  // leave one out.
  EXPECT_EQ(host.changed, (std::vector<int32_t>{-1, -1, -1, -1}));
}

TEST_F(ReportEditorActionsTest, HeaderRemovedThenAddedAgain) {
  // The small report starts with its header shown, so removing comes first to make both steps
  // visible.
  ApplyAction(editor, Region(31));
  EXPECT_FALSE(report.showHeader);
  ApplyAction(editor, Region(30));
  EXPECT_TRUE(report.showHeader);
  EXPECT_EQ(host.changed, (std::vector<int32_t>{-1, -1}));
}

TEST_F(ReportEditorActionsTest, SelectingTheSelectedBlockClearsTheSelection) {
  ApplyAction(editor, Region(27, 1, 3));
  EXPECT_EQ(editor.selected_block_id, 3);
  // The same region again: the second click has to undo the first.
  ApplyAction(editor, Region(27, 1, 3));
  EXPECT_EQ(editor.selected_block_id, 0);
  // A deleted block leaves the selection as it was.
  ApplyAction(editor, Region(27, 1, 3));
  ApplyAction(editor, Region(8, 1, 3));
  EXPECT_EQ(editor.selected_block_id, 3);
  // Only the deletion is reported. The three clicks that selected or cleared the block must not
  // reach the host.
  EXPECT_TRUE(host.changed == std::vector<int32_t>{3});
}

TEST_F(ReportEditorActionsTest, ModesSwitchAndPagesEndsEditingKeepingTheTextAndTheSelectionGoes) {
  editor.selected_block_id = 2;
  editor.focused.field_id = 1;
  editor.focused.starting_text = "Old";
  // A field writes straight into the report, so the typed title is already stored while
  // starting_text still holds the old one. Ending the editing must not bring "Old" back.
  report.title = "Typed";
  ApplyAction(editor, Region(25));
  EXPECT_EQ(editor.mode, Pages);
  EXPECT_EQ(editor.focused.field_id, 0);
  EXPECT_EQ(report.title, "Typed");
  EXPECT_EQ(editor.selected_block_id, 0);
  // Set again so that the way back to the Edit mode can be seen to leave a selection alone, unlike
  // the way to Pages.
  editor.selected_block_id = 5;
  ApplyAction(editor, Region(24));
  EXPECT_EQ(editor.mode, Edit);
  EXPECT_EQ(editor.selected_block_id, 5);
  // Switching modes alters the view and not the report, so nothing is reported.
  EXPECT_TRUE(host.changed.empty());
}

TEST_F(ReportEditorActionsTest, TheHeaderSwitchEndsEditing) {
  // Field 6 is the report's summary.
  editor.focused.field_id = 6;
  ApplyAction(editor, Region(31));
  EXPECT_EQ(editor.focused.field_id, 0);
}

TEST_F(ReportEditorActionsTest, NothingWithoutAReportOrSceneDataAndNoCallsWithoutAHost) {
  const RbReport before = report;
  AttachEditor(editor, &report, nullptr, nullptr, &host);
  // With scene data this would remove section 1, and the next call would reach the host with an
  // Action.
  ApplyAction(editor, Region(7, 1));
  ApplyAction(editor, Region(1));
  EXPECT_EQ(report, before);
  EXPECT_TRUE(host.changed.empty());
  EXPECT_TRUE(host.actions.empty());
  AttachEditor(editor, nullptr, &scene, nullptr, &host);
  // Adding a section needs no ids from the region, so only the check for a report stops it here.
  ApplyAction(editor, Region(32));
  // No host: the change is made, nothing is called.
  AttachEditor(editor, &report, &scene, nullptr, nullptr);
  ApplyAction(editor, Region(7, 1));
  ApplyAction(editor, Region(1));
  // One of the two sections is gone, so the removal went through without a host.
  EXPECT_EQ(report.sections.size(), 1u);
  EXPECT_TRUE(host.changed.empty());
  EXPECT_TRUE(host.actions.empty());
}

}  // namespace
}  // namespace talvo
