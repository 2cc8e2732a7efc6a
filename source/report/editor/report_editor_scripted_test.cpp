// The editor driven as a user would, through the names of its controls: every click lands on
// the point that the name lookup gives for the drawn sheet, toolbar and inspector.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cinema_testing.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_editor_input.h"
#include "report/editor/report_recording_host.h"
#include "report/scene/report_sample_data.h"

namespace talvo {
namespace {

constexpr int32_t kWidth = 1100, kHeight = 4000;

// Each test begins with a new report of one section, "Overview", that holds one text block,
// attached to an editor and drawn once. The tests click and type through the helpers, then look at
// the report, the editor's state and what the recording host was told.
class ReportEditorScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema::testing::ResetHost();
    scene = BuildSampleSceneData();
    report = NewReport();
    AppendTextBlock(report, AppendSection(report, "Overview"), "First paragraph");
    AttachEditor(editor, &report, &scene, nullptr, &host);
    ASSERT_TRUE(canvas.Begin(kWidth, kHeight));
    Draw();
  }
  void TearDown() override {
    canvas.End();
    cinema::testing::ResetHost();
  }
  void Draw() { DrawEditor(editor, canvas, kWidth, kHeight, 1.0); }
  // Moves the pointer onto the named control and clicks it; false when it is not drawn.
  bool Click(std::string_view name, int32_t occurrence = 0) {
    // The lookup works on the regions of the last draw, so the report is drawn again first to take
    // in whatever the test changed directly.
    Draw();
    const std::optional<RbAreaPoint> p = RegionPointByName(editor, name, occurrence);
    if (!p) return false;
    EditorHover(editor, p->x, p->y);
    // Hovering can change what is drawn, so the sheet is drawn with the pointer in place and the
    // name is looked up a second time; the click uses that second point.
    Draw();
    const std::optional<RbAreaPoint> q = RegionPointByName(editor, name, occurrence);
    if (!q) return false;
    EditorClick(editor, q->x, q->y, false);
    // Stands for releasing the button, so that no drag begun by the click lasts into the next
    // step.
    EditorEndDrag(editor);
    Draw();
    return true;
  }
  void Type(std::string_view text) {
    // Sends one key for each byte, with the byte as both key and typed text. That suits ASCII
    // only, as a longer character would arrive in pieces that are not well-formed UTF-8.
    for (const char c : text) EXPECT_TRUE(EditorKey(editor, c, 0, std::string(1, c)));
  }
  std::vector<RbBlockKind> Kinds(std::size_t section) const {
    std::vector<RbBlockKind> kinds;
    for (const RbBlock& b : report.sections[section].blocks) kinds.push_back(b.kind);
    return kinds;
  }

  // Members are destroyed in reverse order, so the scene, report, host and canvas declared before
  // the editor outlive it.
  cinema::RbSceneData scene;
  RbReport report;
  RecordingHost host;
  RbCanvas canvas;
  RbEditor editor;
};

TEST_F(ReportEditorScriptedTest, SectionsAndEveryBlockKindAreInsertedThroughTheirBars) {
  ASSERT_TRUE(Click("add_section_end"));
  ASSERT_EQ(report.sections.size(), 2u);
  EXPECT_EQ(report.sections[1].title, "New section");
  ASSERT_TRUE(Click("add_page_top"));
  ASSERT_EQ(report.sections.size(), 3u);
  EXPECT_TRUE(report.sections[0].newPage);
  // The bars of the section "Overview" (now the second): before its block, then at its end.
  const int32_t bars_before = 2;  // the first section has a bar before its block and one at its end
  // Every insertion adds a bar, so the bar at the end of "Overview" is number 3, then 4, then 5.
  // Bar 2 stays before the first block, which is why the view added last comes first in the
  // expected order.
  ASSERT_TRUE(Click("add_text", bars_before + 1));
  ASSERT_TRUE(Click("add_render", bars_before + 2));
  ASSERT_TRUE(Click("add_table", bars_before + 3));
  ASSERT_TRUE(Click("add_allvps", bars_before));
  EXPECT_EQ(Kinds(1), (std::vector<RbBlockKind>{RbBlockKind::AllVpsView, RbBlockKind::Text, RbBlockKind::Text,
                                                RbBlockKind::RenderFrames, RbBlockKind::Table}));
  // Inserting a block also selects it.
  EXPECT_EQ(editor.selected_block_id, report.sections[1].blocks[0].id);
}

TEST_F(ReportEditorScriptedTest, ABlockMovesDownAndUpAndIsRemoved) {
  AppendTableBlock(report, report.sections[0], RbTableKind::Inventory);
  // A full copy, so that moving down and up again is shown to restore the whole report and not
  // just the order of its blocks.
  const RbReport before = report;
  ASSERT_TRUE(Click("blk_down", 0));
  EXPECT_EQ(Kinds(0), (std::vector<RbBlockKind>{RbBlockKind::Table, RbBlockKind::Text}));
  // The text block that was moved down is now the second one, so its button is occurrence 1.
  ASSERT_TRUE(Click("blk_up", 1));
  EXPECT_EQ(report, before);
  // Read before the removal, because the block is gone by the time the host's record is checked.
  const int32_t table_id = report.sections[0].blocks[1].id;
  // Forgets the notices of the two moves, leaving only that of the removal to compare.
  host.changed.clear();
  ASSERT_TRUE(Click("blk_remove", 1));
  EXPECT_EQ(Kinds(0), (std::vector<RbBlockKind>{RbBlockKind::Text}));
  EXPECT_EQ(host.changed, (std::vector<int32_t>{table_id}));
}

TEST_F(ReportEditorScriptedTest, TextIsTypedIntoTheSectionTitleAndTheParagraph) {
  ASSERT_TRUE(Click("field_section_title"));
  EXPECT_EQ(host.focus_requests, 1);
  // The click puts the caret wherever its point falls in the title; End makes the typed text an
  // addition at the end.
  EXPECT_TRUE(EditorKey(editor, kRbKeyEnd, 0, ""));
  Type(" and plan");
  EXPECT_TRUE(EditorKey(editor, kRbKeyEnter, 0, ""));  // single line: ends editing
  EXPECT_EQ(report.sections[0].title, "Overview and plan");
  EXPECT_EQ(editor.focused.field_id, 0);
  ASSERT_TRUE(Click("field_block_text"));
  // Selects the whole paragraph, so the first typed letter replaces "First paragraph".
  EXPECT_TRUE(EditorKey(editor, 'a', kRbCtrl, ""));
  Type("New");
  EXPECT_TRUE(EditorKey(editor, kRbKeyEnter, 0, ""));  // multi-line: a line feed
  Type("text");
  EXPECT_TRUE(EditorKey(editor, kRbKeyTab, 0, ""));
  EXPECT_EQ(report.sections[0].blocks[0].text, "New\ntext");
  // Edits of a field's text are reported with -1, unlike block changes, which carry the block's
  // id.
  for (const int32_t id : host.changed) EXPECT_EQ(id, -1);
}

TEST_F(ReportEditorScriptedTest, SelectionHeaderModesAndToolbarByClicks) {
  RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  report.sections[0].blocks.push_back(frames);
  Draw();
  // The inspector is drawn only for a selected block; a click on its body again deselects it.
  EXPECT_FALSE(RegionPointByName(editor, "layout", 0));
  // Occurrence 1 is the frames block, pushed after the text block that the fixture made.
  ASSERT_TRUE(Click("blk_select", 1));
  EXPECT_EQ(editor.selected_block_id, frames.id);
  EXPECT_TRUE(RegionPointByName(editor, "layout", 0));
  ASSERT_TRUE(Click("layout", 1));
  EXPECT_EQ(report.sections[0].blocks[1].layout, RbFrameLayout::SideBySide);
  // One entry in all: choosing the layout is reported with the block's id, while selecting the
  // block is not reported.
  EXPECT_EQ(host.changed, (std::vector<int32_t>{frames.id}));
  ASSERT_TRUE(Click("blk_select", 1));
  EXPECT_EQ(editor.selected_block_id, 0);
  EXPECT_FALSE(RegionPointByName(editor, "layout", 0));
  // The header's remove button, then the bar left in its place.
  ASSERT_TRUE(Click("header_remove"));
  EXPECT_FALSE(report.showHeader);
  EXPECT_FALSE(RegionPointByName(editor, "field_title", 0));
  ASSERT_TRUE(Click("header_add"));
  EXPECT_TRUE(report.showHeader);
  // Pages while a field is edited: the typed text stays, nothing is selected.
  ASSERT_TRUE(Click("blk_select", 0));
  ASSERT_TRUE(Click("field_title"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(EditorKey(editor, kRbKeyDown, 0, ""));  // past the last line: the end
  Type("!");
  ASSERT_TRUE(Click("mode_pages"));
  EXPECT_EQ(editor.mode, Pages);
  // Leaving the edit mode ends the edit as EndFieldEditing does: the typed "!" stays, and no
  // starting text is put back.
  EXPECT_EQ(report.title, "Untitled installation report!");
  EXPECT_EQ(editor.focused.field_id, 0);
  EXPECT_EQ(editor.selected_block_id, 0);
  ASSERT_TRUE(Click("mode_edit"));
  EXPECT_EQ(editor.mode, Edit);
  // The toolbar's commands reach the host and change nothing here.
  const RbReport before = report;
  host.actions.clear();
  for (const char* name : {"demo", "reload", "render_all", "export"}) ASSERT_TRUE(Click(name)) << name;
  // The first number of each pair follows the order of the names clicked, from 0 for "demo" to 3
  // for "export".
  EXPECT_EQ(host.actions, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(report, before);
}

// Every name of the table is reached by a click in one of a few editor states.
TEST_F(ReportEditorScriptedTest, EveryNamedControlIsReachedByAClickInSomeState) {
  // Builds the report anew for each state, since the click made for an earlier name may have
  // changed or removed part of it.
  const auto full_report = [this] {
    report = NewReport();
    RbSection& s = AppendSection(report, "All kinds");
    AppendTextBlock(report, s, "Paragraph");
    RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
    // Each match overwrites the one before, so the block ends up with the last projector camera of
    // the scene, or keeps its standard cameras when there is none.
    for (const cinema::RbCameraChoice& c : scene.cameras)
      if (IsProjectorKey(c.key)) frames.cameras = {c.key};
    s.blocks.push_back(frames);
    AppendTableBlock(report, s, RbTableKind::Inventory);
    s.blocks.push_back(MakeStandardBlock(report, RbBlockKind::AllVpsView));
    RbSection& broken = AppendSection(report, "On a new page");
    broken.newPage = true;
    AppendTextBlock(report, broken, "More");
    AttachEditor(editor, &report, &scene, nullptr, &host);
    // An earlier state or click may have left the pages mode or a selection behind, so both are
    // set again.
    editor.mode = Edit;
    editor.selected_block_id = 0;
  };
  // Returns a function to be run later, hence the captures by value. It rebuilds the report, gives
  // the block of that kind in the first section the wanted table kind, and selects it.
  const auto select_kind = [this, full_report](RbBlockKind kind, RbTableKind table = RbTableKind::Inventory) {
    return [this, full_report, kind, table] {
      full_report();
      for (RbBlock& b : report.sections[0].blocks) {
        if (b.kind != kind) continue;
        b.tableKind = table;
        editor.selected_block_id = b.id;
      }
    };
  };
  const std::vector<std::pair<const char*, std::function<void()>>> states = {
      {"all kinds", full_report},
      {"render frames selected", select_kind(RbBlockKind::RenderFrames)},
      {"all views selected", select_kind(RbBlockKind::AllVpsView)},
      {"inventory selected", select_kind(RbBlockKind::Table, RbTableKind::Inventory)},
      {"rigs selected", select_kind(RbBlockKind::Table, RbTableKind::Rigs)},
      {"placement selected", select_kind(RbBlockKind::Table, RbTableKind::Placement)},
      {"no header", [&] { full_report(); report.showHeader = false; }},
      {"pages", [&] { full_report(); editor.mode = Pages; }},
  };
  std::vector<std::string> unreached;
  for (const RbRegionName& name : RbRegionNames()) {
    bool reached = false;
    for (const auto& [state_name, enter] : states) {
      enter();
      Draw();
      const std::optional<RbAreaPoint> p = RegionPointByName(editor, name.name, 0);
      // Not drawn in this state; the next one is tried, and the first state that shows the name
      // settles it.
      if (!p) continue;
      const RbHitRegion* hit = HitRegionAt(editor, p->x, p->y);
      ASSERT_NE(hit, nullptr) << name.name;
      // The region found at the point must be the named one, so a control lying under another
      // fails here although its name was found.
      EXPECT_TRUE(RbRegionMatchesName(*hit, name)) << name.name << " in " << state_name;
      EditorClick(editor, p->x, p->y, false);
      EditorEndDrag(editor);
      // The click may have started editing a field of a report that the next state replaces.
      EndFieldEditing(editor);
      reached = true;
      break;
    }
    // Names are gathered rather than failed one at a time, so a single run lists all that no state
    // reaches.
    if (!reached) unreached.emplace_back(name.name);
  }
  EXPECT_TRUE(unreached.empty()) << ::testing::PrintToString(unreached);
}

}  // namespace
}  // namespace talvo
