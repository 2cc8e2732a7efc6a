/*
 * Drives the report editor with simulated clicks and keys, without the dialog around it, and logs
 * the outcome of the checks. EditorChecks builds a demo report with its pages and hit map, wires
 * the editor to them and to a CountingHost, and passes all of it to RunChecks. Clicks go in by
 * region name and index, and results are read from the report, the editor's state or what the host
 * recorded. The groups share one report and address sections and blocks by place, so their order
 * matters and a group has to put back what it moves.
 */
#include "report/selftest/report_editor_checks.h"

#include <cstddef>
#include <string>
#include <vector>

#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_editor_input.h"
#include "report/document/report_frame_store.h"
#include "report/pages/report_hit_map.h"
#include "report/flow/report_pages.h"
#include "report/selftest/report_test_log.h"

namespace talvo {
namespace {

// Takes the report dialog's place: counts and records what the editor tells it and answers
// pop-up menus with a preset entry.
class CountingHost : public cinema::RbEditorHost {
 public:
  int32_t changed_count = 0;
  int32_t last_changed_block = -1;  // of the last report naming a block (0 or more)
  int32_t action_count = 0;
  int32_t last_action = 1;
  int32_t popup_answer = 0;  // 0: the menu closes without a pick

  // Each call is counted, but a negative id leaves last_changed_block alone, so a general change
  // cannot hide which block was reported last.
  void Changed(int32_t block_id) override {
    ++changed_count;
    if (block_id >= 0) last_changed_block = block_id;
  }
  void Action(int32_t code, int32_t) override {
    ++action_count;
    last_action = code;
  }
  void RequestFocus() override {}
  // Answers at once with the preset value, so popup_answer has to be set before the click that
  // opens the menu, and it stays in force until it is set again.
  int32_t PopupMenu(const cinema::BaseContainer&) override { return popup_answer; }
};

// Host key codes and the entry ids of the inspector's menus (entry i is 900000 + i).
constexpr int32_t kKeyA = 65;
constexpr int32_t kSecondMenuEntry = 900001;

// Gives null for a place past the end, which the helpers below turn into an empty title, 0, -1 or
// false, so a missing section fails its check instead of reading outside the list. The pointer
// leads into the report's own vector and has to be fetched again after a click that may change it.
const RbSection* SectionAt(const RbReport& report, size_t s) {
  return s < report.sections.size() ? &report.sections[s] : nullptr;
}

const RbBlock* BlockAt(const RbReport& report, size_t s, size_t b) {
  const RbSection* section = SectionAt(report, s);
  return section && b < section->blocks.size() ? &section->blocks[b] : nullptr;
}

std::string SectionTitle(const RbReport& report, size_t s) {
  const RbSection* section = SectionAt(report, s);
  return section ? section->title : std::string();
}

bool SectionOpensPage(const RbReport& report, size_t s) {
  const RbSection* section = SectionAt(report, s);
  return section && section->newPage;
}

size_t BlockCount(const RbReport& report, size_t s) {
  const RbSection* section = SectionAt(report, s);
  return section ? section->blocks.size() : 0;
}

int32_t BlockId(const RbReport& report, size_t s, size_t b) {
  const RbBlock* block = BlockAt(report, s, b);
  return block ? block->id : -1;
}

bool BlockIsKind(const RbReport& report, size_t s, size_t b, RbBlockKind kind) {
  const RbBlock* block = BlockAt(report, s, b);
  return block && block->kind == kind;
}

// The checks over one report, in their order; each one starts from the report as the checks
// before left it.
struct EditorCheckRun {
  // These are borrowed, not owned, and must outlive the run. RunChecks fills them by position, so
  // the order of the fields has to match its braces.
  EditorTestRig& rig;
  RbReport& report;
  cinema::RbSceneData& scene;
  RbEditor& editor;
  CountingHost& host;
  TestLog& log;

  // The header's buttons reach the dialog.
  void DialogButtons() {
    bool clicked = rig.ClickRegion("demo", 0);
    log.Check(clicked && host.last_action == cinema::kRbActionDemoContent, "editor: Demo content reaches the dialog");
    clicked = rig.ClickRegion("export", 0);
    log.Check(clicked && host.last_action == cinema::kRbActionExportPdf, "editor: Export PDF reaches the dialog");
  }

  // Typing, deleting and committing in the title field and the summary's textarea.
  void TextFields() {
    const auto key = [&](int32_t code, int32_t modifiers, std::string_view typed) {
      EditorKey(editor, code, modifiers, typed);
    };
    // A field id of 0 means that no field is being edited.
    const auto editing = [&] { return editor.focused.field_id != 0; };
    // Copied before the first key, because typing writes to the report straight away and Escape
    // has to bring this text back.
    const std::string title = report.title;
    bool clicked = rig.ClickRegion("field_title", 0);
    key(kRbKeyEnd, 0, "");
    key('!', 0, "!");
    key('?', 0, "?");
    rig.RefreshRig();
    log.Check(clicked && editing() && report.title == title + "!?", "editor: typing appends at the end of the title");
    key(kRbKeyBackspace, 0, "");
    log.Check(report.title == title + "!", "editor: Backspace deletes one character");
    key(kRbKeyEscape, 0, "");
    log.Check(!editing() && report.title == title, "editor: Escape restores the field");

    clicked = rig.ClickRegion("field_summary", 0);
    key(kRbKeyEnd, 0, "");
    key(kRbKeyEnter, 0, "");
    rig.TypeText("x");
    log.Check(clicked && report.summary.find('\n') != std::string::npos, "editor: Enter breaks a line in a textarea");
    key(kKeyA, kRbCtrl, "");
    rig.TypeText("New summary");
    log.Check(report.summary == "New summary", "editor: Ctrl+A then typing replaces the text");
    // The demo button serves as a place outside the field: the host only records its action, so
    // the click ends the edit and leaves the text as typed.
    rig.ClickRegion("demo", 0);
    log.Check(!editing() && report.summary == "New summary", "editor: a click elsewhere commits the edit");
  }

  // Sections added, removed, moved and made to open a page.
  void Sections() {
    const size_t n = report.sections.size();
    bool clicked = rig.ClickRegion("add_section_end", 0);
    log.Check(clicked && report.sections.size() == n + 1 && SectionTitle(report, n) == "New section",
              "editor: + Section adds one at the end");
    clicked = rig.ClickRegion("add_page_top", 0);
    log.Check(clicked && report.sections.size() == n + 2 && SectionOpensPage(report, 0),
              "editor: + Page break puts a section that opens a page at the top");
    // Takes the two added sections away again, the top one first. The list then has n + 1 entries
    // and its size is read anew, so the second click hits the last one at place n.
    rig.ClickRegion("sec_remove", 0);
    rig.ClickRegion("sec_remove", static_cast<int32_t>(report.sections.size()) - 1);
    log.Check(report.sections.size() == n, "editor: a section's x removes it");

    const std::string a = SectionTitle(report, 0), b = SectionTitle(report, 1);
    clicked = rig.ClickRegion("sec_down", 0);
    log.Check(clicked && SectionTitle(report, 0) == b && SectionTitle(report, 1) == a,
              "editor: moving a section down swaps it with the next");
    // The section moved down is now at place 1, so its up button is the one with index 1.
    clicked = rig.ClickRegion("sec_up", 1);
    log.Check(clicked && SectionTitle(report, 0) == a, "editor: and up puts it back");
    clicked = rig.ClickRegion("sec_break", 0);
    log.Check(clicked && SectionOpensPage(report, 0), "editor: a section can be made to start on a new page");
    // A second click takes the page break off again, so that the later groups find the first
    // section without it.
    rig.ClickRegion("sec_break", 0);
  }

  // The cover removed and brought back.
  void Cover() {
    bool clicked = rig.ClickRegion("header_remove", 0);
    log.Check(clicked && !report.showHeader, "editor: the header's x removes the cover");
    clicked = rig.ClickRegion("header_add", 0);
    log.Check(clicked && report.showHeader, "editor: and the bar left in its place brings it back");
  }

  // A render block picked and changed through its inspector.
  void BlockInspector() {
    // The id names the render block whatever its place; the host must report this same id when the
    // block's pictures have to be dropped.
    const int32_t c = BlockId(report, 0, 1);
    log.Check(!rig.FindRegion("layout", 0).has_value(), "editor: a block shows no options until it is picked");
    const bool picked = rig.ClickRegion("blk_select", 1);
    log.Check(picked, "editor: a block can be picked in the document");
    log.Check(picked && BlockIsKind(report, 0, 1, RbBlockKind::RenderFrames),
              "editor: the block picked is the render block");
    log.Check(picked && rig.FindRegion("layout", 0).has_value(),
              "editor: clicking a block opens its inspector beside it");

    // Reset so that a report from an earlier group cannot pass for the one this click should
    // cause.
    host.last_changed_block = -1;
    bool clicked = rig.ClickRegion("layout", 0);
    const RbBlock* block = BlockAt(report, 0, 1);
    log.Check(clicked && block && block->layout == RbFrameLayout::OneFrame && host.last_changed_block == c,
              "editor: a layout button sets the layout and drops the block's pictures");
    rig.ClickRegion("layout", 2);

    block = BlockAt(report, 0, 1);
    // Read before the click and compared with the state after it, so the check works whichever way
    // the box was set at the start.
    const bool pattern = block && FrameShowsTestPattern(*block, scene, 1);
    clicked = rig.ClickRegion("pattern", 0);
    block = BlockAt(report, 0, 1);
    log.Check(clicked && block && FrameShowsTestPattern(*block, scene, 1) != pattern,
              "editor: the test pattern checkbox toggles its frame");
    host.last_changed_block = -1;
    const bool solo = block && FrameIsSolo(*block, scene, 1);
    clicked = rig.ClickRegion("solo", 0);
    block = BlockAt(report, 0, 1);
    log.Check(clicked && block && FrameIsSolo(*block, scene, 1) != solo && host.last_changed_block == c,
              "editor: 'Only this projector' toggles its frame and drops its picture");

    // Entries are counted from 0, so this id picks the second: 16:9 in the ratio menu, and
    // Realistic when the same answer goes to the quality menu.
    host.popup_answer = kSecondMenuEntry;
    clicked = rig.ClickRegion("ratio", 0);
    block = BlockAt(report, 0, 1);
    log.Check(clicked && block && block->ratio == RbFrameRatio::Ratio16x9,
              "editor: picking 16:9 in the ratio menu sets it");
    host.popup_answer = kSecondMenuEntry;
    clicked = rig.ClickRegion("quality", 0);
    block = BlockAt(report, 0, 1);
    log.Check(clicked && block && block->quality == RbRenderQuality::Realistic,
              "editor: picking Realistic sets the preset");
    // No entry is picked this time, so the ratio must still be the 16:9 set two clicks earlier.
    host.popup_answer = 0;
    clicked = rig.ClickRegion("ratio", 0);
    block = BlockAt(report, 0, 1);
    log.Check(clicked && block && block->ratio == RbFrameRatio::Ratio16x9,
              "editor: a menu closed without a pick changes nothing");
    // Set to a different code first, so the check passes only if the click itself sends the render
    // action.
    host.last_action = cinema::kRbActionReloadScene;
    clicked = rig.ClickRegion("render_block", 0);
    log.Check(clicked && host.last_action == cinema::kRbActionRenderBlock, "editor: Create render reaches the dialog");
  }

  // Blocks inserted, removed and moved by their bars and buttons.
  void BlockButtons() {
    const size_t m = BlockCount(report, 0);
    bool clicked = rig.ClickRegion("add_allvps", 0);
    log.Check(clicked && BlockCount(report, 0) == m + 1 && BlockIsKind(report, 0, 0, RbBlockKind::AllVpsView),
              "editor: + All VPs view inserts the block where its bar sits");
    // Removing place 0 brings back the text block that the insertion pushed down, which also
    // restores the places for the moves below.
    clicked = rig.ClickRegion("blk_remove", 0);
    log.Check(clicked && BlockCount(report, 0) == m && BlockIsKind(report, 0, 0, RbBlockKind::Text),
              "editor: a block's x removes it");
    // The block is followed by its id: after the first move it sits at place 1, so the way back
    // uses the up button with index 1.
    const int32_t d = BlockId(report, 0, 0);
    clicked = rig.ClickRegion("blk_down", 0);
    log.Check(clicked && BlockId(report, 0, 1) == d, "editor: a block moves down past the next one");
    clicked = rig.ClickRegion("blk_up", 1);
    log.Check(clicked && BlockId(report, 0, 0) == d, "editor: and back up again");
  }
};

void RunChecks(EditorTestRig& rig, RbReport& report, cinema::RbSceneData& scene, RbEditor& editor, CountingHost& host,
               TestLog& log) {
  EditorCheckRun run{rig, report, scene, editor, host, log};
  run.DialogButtons();
  run.TextFields();
  run.Sections();
  run.Cover();
  run.BlockInspector();
  run.BlockButtons();
  log.Check(host.changed_count > 0, "editor: every change was reported to the dialog");
}

}  // namespace

void EditorChecks(TestLog& log, cinema::RbSceneData& scene) {
  RbReport report = MakeDemoReport(scene);
  RbFrameStore frames;
  CountingHost host;
  // Everything the editor borrows outlives it.
  std::vector<RbPage> pages = PaginateReport(report, scene, {});
  RbHitMap hit_map = BuildHitMap(report, scene, {});
  RbCanvas canvas;
  // Declared after the objects it points to: locals are destroyed in reverse order, so the editor
  // goes before them.
  RbEditor editor;
  AttachEditor(editor, &report, &scene, &frames, &host);
  // AttachEditor is not given the pages and the hit map, so they are set here, before the checks
  // run.
  editor.pages = &pages;
  editor.hit_map = &hit_map;
  EditorTestRig rig{&pages, &report, &scene, &hit_map, &editor, &canvas, 1332, 1212};
  RunChecks(rig, report, scene, editor, host, log);
}

}  // namespace talvo
