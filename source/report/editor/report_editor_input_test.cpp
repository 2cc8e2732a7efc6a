// The editor's input on regions drawn by its own controls: the hit test, clicks into buttons and
// fields, text selection by dragging and double clicks, the scroll bar and the wheel, hovering,
// the caret blink, every key of a field being edited (UTF-8 steps, the clipboard, outside text
// that is not UTF-8), and finding a control by its name.
#include "report/editor/report_editor_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/types.h"
#include "cinema_testing.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor_controls.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_recording_host.h"

namespace talvo {
namespace {

// U+FFFD takes three bytes in UTF-8, and carets are byte offsets, so each replacement character
// moves an expected caret by 3.
const std::string kReplacement = "\xEF\xBF\xBD";

constexpr RbFieldKey kTitle{1, 0, 0};
constexpr RbFieldKey kSummary{6, 0, 0};
// Field 8 belongs to a block, so its key also carries section 10 and block 20, the ids SetUp gives
// them; the report's own fields leave both at 0.
constexpr RbFieldKey kBlockText{8, 10, 20};

// Holds an editor bound to a small report, a recording host and a real canvas. The fields are
// drawn by the editor's own controls and clicks are placed by measuring text on the same canvas,
// so the tests go through the real layout instead of fixed pixel positions.
class ReportEditorInputTest : public ::testing::Test {
 protected:
  // The order matters: the report gets its texts before the editor is attached, and the canvas is
  // begun before DrawFields, which draws and measures on it.
  void SetUp() override {
    cinema::testing::ResetHost();
    report.title = "quick brown fox";
    report.summary = "one two\nthree";
    RbSection section;
    section.id = 10;
    section.title = "Rigging";
    RbBlock block;
    block.id = 20;
    block.text = "Block text";
    section.blocks.push_back(block);
    report.sections.push_back(section);
    AttachEditor(editor, &report, &scene, nullptr, &host);
    ASSERT_TRUE(canvas.Begin(600, 400));
    editor.canvas = &canvas;
    editor.scale = 1.0;
    // (-1, -1) is how EditorHover is told that the pointer is outside the area, so the fixture
    // starts with nothing under the pointer.
    editor.pointer_x = editor.pointer_y = -1;
    DrawFields();
  }
  void TearDown() override {
    canvas.End();
    cinema::testing::ResetHost();
  }
  // Title (single line), summary and block text (multi-line), as the sheet draws them.
  void DrawFields() {
    // Drawing appends regions, so the old ones are dropped first; otherwise a redraw would leave
    // each field in the list twice.
    editor.regions.clear();
    // The look is set before each draw call. Its font and size, Ui at 12, must agree with the ones
    // XAfter measures with, or clicks would land on other characters.
    editor.next_field_look = {true, 12, Ui, 1.55, kRbSheetInk, false};
    DrawLineField(editor, 10, 10, 400, kTitle, "Title");
    editor.next_field_look = {true, 12, Ui, 1.55, kRbSheetInk, true};
    DrawTextField(editor, 10, 60, 400, kSummary, "Summary");
    editor.next_field_look = {true, 12, Ui, 1.55, kRbSheetInk, true};
    DrawTextField(editor, 10, 160, 400, kBlockText, "Text");
  }
  // The reference points into editor.regions and is good until the regions are next cleared or
  // added to. A missing field fails the test and yields the first region, so the list must not be
  // empty.
  const RbHitRegion& FieldRegionOf(int32_t field_id) {
    for (const RbHitRegion& r : editor.regions)
      if (r.kind == FieldRegion && r.field_id == field_id) return r;
    ADD_FAILURE() << "no field " << field_id;
    return editor.regions.front();
  }
  // The x of the caret boundary after the prefix in the first line of the field.
  double XAfter(int32_t field_id, std::string_view prefix) {
    // The text starts 3 pixels inside the region's left edge. The prefix is measured as one
    // unwrapped line, so it has to lie in the field's first line.
    return FieldRegionOf(field_id).x + 3 + canvas.MeasureText(prefix, Ui, 12);
  }
  // The title has one line, so half its height hits it. The multi-line fields are taller, so 5
  // pixels below the top is used to stay on their first line.
  double MidY(int32_t field_id) {
    const RbHitRegion& r = FieldRegionOf(field_id);
    return r.field_id == 1 ? r.y + r.h / 2 : r.y + 5;
  }
  // Starts editing the field with the text, caret and anchor given.
  void Focus(int32_t field_id, const std::string& text, int32_t caret, int32_t anchor) {
    *FieldText(editor, {field_id, field_id == 8 ? 10 : 0, field_id == 8 ? 20 : 0}) = text;
    // The regions must be drawn again for the new text, because the click below is placed by them.
    // This also discards regions a test added by hand, so such regions have to be added after
    // Focus.
    DrawFields();
    ASSERT_TRUE(EditorClick(editor, XAfter(field_id, ""), MidY(field_id), false));
    // A click into a field that is already being edited keeps its earlier starting text, so it is
    // set here; Escape would otherwise restore text from a previous Focus.
    editor.focused.starting_text = text;
    // Caret and anchor are byte offsets into the text; the selection lies between them, and equal
    // values mean no selection.
    editor.focused.caret = caret;
    editor.focused.anchor = anchor;
    // The click above may have asked the host for the focus; clearing the records leaves the tests
    // with just what their own input causes.
    host.Clear();
  }
  // Callers finish setting fields through the returned reference before they add the next region,
  // since a growing list may move its elements.
  RbHitRegion& Button(double x, double y, double w, double h, int32_t action, bool disabled = false) {
    RbHitRegion& r = editor.AddRegion(ButtonRegion, x, y, w, h);
    r.action = action;
    r.disabled = disabled;
    return r;
  }

  RbReport report;
  cinema::RbSceneData scene;
  RecordingHost host;
  RbCanvas canvas;
  // Declared last and so destroyed first, before the report and the canvas it points to.
  RbEditor editor;
};

TEST_F(ReportEditorInputTest, TheRegionAddedLastWinsTheHitTestAndClipsCount) {
  editor.regions.clear();
  Button(0, 0, 100, 100, 1);
  Button(50, 50, 100, 100, 2);
  // The clip applies to regions added from here on. The third button would reach down to y 150 but
  // is cut at 120, while the second, added earlier, is still hit at y 149.9.
  editor.region_clip = {0, 0, 1e9, 120};
  Button(200, 100, 50, 50, 3);
  EXPECT_EQ(HitRegionAt(editor, 10, 10), &editor.regions[0]);
  EXPECT_EQ(HitRegionAt(editor, 60, 60), &editor.regions[1]);
  // Edges are half open: the second button spans 50 up to but not including 150, so 149.9 is
  // inside and 150 is not.
  EXPECT_EQ(HitRegionAt(editor, 149.9, 149.9), &editor.regions[1]);
  EXPECT_EQ(HitRegionAt(editor, 150, 60), nullptr);  // the right edge is outside
  EXPECT_EQ(HitRegionAt(editor, 210, 110), &editor.regions[2]);
  EXPECT_EQ(HitRegionAt(editor, 210, 130), nullptr);  // under the clip's bottom
  // The click acts for the region on top.
  EXPECT_FALSE(EditorClick(editor, 60, 60, false));
  // The region's action 2 reaches the host as 1; the button with action 4 in a later test arrives
  // as 3 in the same way.
  EXPECT_EQ(host.actions, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
}

TEST_F(ReportEditorInputTest, DisabledInertAndEmptyClicksDoNothing) {
  editor.regions.clear();
  Button(0, 0, 50, 50, 1, /*disabled=*/true);
  Button(100, 0, 50, 50, 0);
  // Comparing with a full copy also catches a change in a part of the report the test doesn't
  // name.
  const RbReport before = report;
  struct Case {
    const char* what;
    double x, y;
  };
  const Case cases[] = {{"disabled", 10, 10}, {"inert", 110, 10}, {"outside every region", 300, 300}};
  for (const Case& c : cases) {
    EXPECT_FALSE(EditorClick(editor, c.x, c.y, false)) << c.what;
    EXPECT_EQ(editor.drag_mode, 0) << c.what;
  }
  EXPECT_EQ(report, before);
  EXPECT_TRUE(host.actions.empty());
  EXPECT_TRUE(host.changed.empty());
}

TEST_F(ReportEditorInputTest, CheckBoxesAndSwatchesActAndMenusStartNoDrag) {
  editor.regions.clear();
  RbHitRegion& box = editor.AddRegion(CheckboxRegion, 0, 0, 50, 20);
  box.action = 16;
  box.block_id = 20;
  RbHitRegion& swatch = editor.AddRegion(SwatchRegion, 100, 0, 50, 20);
  swatch.action = 14;
  swatch.block_id = 20;
  swatch.index = 3;
  editor.AddRegion(MenuRegion, 200, 0, 50, 20).action = 17;
  const RbReport before = report;
  EXPECT_FALSE(EditorClick(editor, 10, 10, false));
  EXPECT_FALSE(EditorClick(editor, 110, 10, false));
  EXPECT_FALSE(EditorClick(editor, 210, 10, false));
  EXPECT_EQ(editor.drag_mode, 0);
  // The expected report is the earlier copy with two edits, so the comparison shows both that the
  // check box and the swatch acted and that the menu click altered nothing.
  RbReport expected = before;
  expected.sections[0].blocks[0].testPatternAll = false;
  expected.sections[0].blocks[0].layout = RbFrameLayout::TwoSmallOneLarge;
  EXPECT_EQ(report, expected);
  // Each of the two edits reports the id of its block, 20. Text edits are reported as -1 instead,
  // even for a block's text.
  EXPECT_EQ(host.changed, (std::vector<int32_t>{20, 20}));
}

// The click puts caret and anchor at the same offset, 7 after "quick b", and starts drag mode 1.
// Dragging then moves the caret alone, which leaves 7 to 11 selected.
TEST_F(ReportEditorInputTest, AClickIntoAFieldBeginsEditingWithTheCaretUnderThePointer) {
  EXPECT_TRUE(EditorClick(editor, XAfter(1, "quick b"), MidY(1), false));
  EXPECT_EQ(editor.focused.field_id, 1);
  EXPECT_EQ(editor.focused.starting_text, "quick brown fox");
  EXPECT_EQ(editor.focused.caret, 7);
  EXPECT_EQ(editor.focused.anchor, 7);
  EXPECT_EQ(editor.drag_mode, 1);
  EXPECT_EQ(host.focus_requests, 1);
  // Dragging extends the selection from the anchor.
  EXPECT_TRUE(EditorDrag(editor, XAfter(1, "quick brown"), MidY(1)));
  // The same pointer position gives the same caret, so there is nothing to redraw.
  EXPECT_FALSE(EditorDrag(editor, XAfter(1, "quick brown"), MidY(1)));
  EXPECT_EQ(editor.focused.caret, 11);
  EXPECT_EQ(editor.focused.anchor, 7);
  EditorEndDrag(editor);
  EXPECT_EQ(editor.drag_mode, 0);
  EXPECT_FALSE(EditorDrag(editor, XAfter(1, "q"), MidY(1)));
  // A second click into the same field keeps editing it: no new focus request, same starting text.
  report.title = "quick brown fox!";
  EXPECT_TRUE(EditorClick(editor, XAfter(1, "qu"), MidY(1), false));
  // The title gained a "!" in the meantime, yet the starting text is the one from the first click,
  // so Escape would still go back to where editing began.
  EXPECT_EQ(editor.focused.starting_text, "quick brown fox");
  EXPECT_EQ(editor.focused.caret, 2);
  EXPECT_EQ(host.focus_requests, 1);
}

TEST_F(ReportEditorInputTest, ADoubleClickSelectsTheWordAroundThePointer) {
  struct Case {
    std::string prefix;
    int32_t anchor, caret;
  };
  // The anchor goes to the word's start and the caret to its end. After "quick br" the pointer is
  // at offset 8, inside "brown", which spans 6 to 11; at the very end of the text the last word,
  // 12 to 15, is taken.
  const Case cases[] = {{"quick br", 6, 11}, {"q", 0, 5}, {"quick brown fox", 12, 15}};
  for (const Case& c : cases) {
    EndFieldEditing(editor);
    EXPECT_TRUE(EditorClick(editor, XAfter(1, c.prefix), MidY(1), true)) << c.prefix;
    EXPECT_EQ(editor.focused.anchor, c.anchor) << c.prefix;
    EXPECT_EQ(editor.focused.caret, c.caret) << c.prefix;
  }
  // Line feeds end words too.
  EndFieldEditing(editor);
  // Offset 5 is inside "two", whose end at 7 is the line feed; without that stop the selection
  // would run on into "three".
  EXPECT_TRUE(EditorClick(editor, XAfter(6, "one t"), MidY(6), true));
  EXPECT_EQ(editor.focused.anchor, 4);
  EXPECT_EQ(editor.focused.caret, 7);
}

TEST_F(ReportEditorInputTest, AClickElsewhereEndsEditingKeepingTheTextAndStillActs) {
  Focus(1, "quick brown fox", 15, 15);
  ASSERT_TRUE(EditorKey(editor, 'x', 0, "x"));
  // Added after Focus, whose redraw clears the regions, and placed clear of the fields so that the
  // click can't land in one.
  editor.AddRegion(ButtonRegion, 500, 300, 50, 50).action = 4;
  EXPECT_FALSE(EditorClick(editor, 510, 310, false));
  EXPECT_EQ(editor.focused.field_id, 0);
  EXPECT_EQ(report.title, "quick brown foxx");
  EXPECT_EQ(host.actions, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
  // Into another field: the first ends, the second begins.
  Focus(1, "abc", 3, 3);
  // One click both ends the title's editing and begins the summary's, with the caret after the
  // three bytes of "one".
  EXPECT_TRUE(EditorClick(editor, XAfter(6, "one"), MidY(6), false));
  EXPECT_EQ(editor.focused.field_id, 6);
  EXPECT_EQ(editor.focused.caret, 3);
  // Outside every region: editing ends.
  EXPECT_FALSE(EditorClick(editor, 590, 390, false));
  EXPECT_EQ(editor.focused.field_id, 0);
}

// Each row gives a field's text, caret and anchor before one key and what must hold after it. Rows
// don't depend on each other, because Focus sets the whole editing state anew.
TEST_F(ReportEditorInputTest, EveryKeyOfAFieldBeingEdited) {
  const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC";
  struct Case {
    const char* what;
    int32_t field;
    std::string text;
    // A caret past the anchor is a selection made forwards, one before it a selection made
    // backwards. The rows use both, since deletion and collapsing go by the lower and the higher
    // offset, not by which of the two is the caret.
    int32_t caret, anchor, key, modifiers;
    // The text that comes with the key. Control characters in it are dropped: the row typing bytes
    // 1 and 2 is handled, yet the selection 1 to 3 and its text stay.
    std::string typed;
    // A key can be handled without changing anything, such as Backspace at 0. Not handled are a
    // key code that brings no text and Ctrl with a letter that has no command.
    bool handled;
    std::string text_after;
    int32_t caret_after, anchor_after;
    // When editing ends the focused field is reset, so those rows expect caret and anchor 0
    // whatever they were before.
    bool editing_after = true;
  };
  constexpr int32_t S = kRbShift, C = kRbCtrl;
  // Steps go by whole characters: Backspace at 3 in "a" plus a two-byte character goes back to 1.
  // Without Shift, Left on the selection 2 to 5 collapses to 2 instead of stepping to 4. In "one
  // two\nthree" the line feed is byte 7, so Home from 10 gives 8 and End from 1 gives 7. The
  // invalid byte becomes three bytes, so the caret ends at 1 + 3 + 1 = 5.
  const std::vector<Case> cases = {
      {"backspace at 0", 1, "abc", 0, 0, kRbKeyBackspace, 0, "", true, "abc", 0, 0},
      {"backspace after a two-byte character", 1, "a" + e_acute, 3, 3, kRbKeyBackspace, 0, "", true, "a", 1, 1},
      {"backspace over a selection", 1, "abcd", 3, 1, kRbKeyBackspace, 0, "", true, "ad", 1, 1},
      {"delete before a three-byte character", 1, "x" + euro + "y", 1, 1, kRbKeyDelete, 0, "", true, "xy", 1, 1},
      {"delete at the end", 1, "ab", 2, 2, kRbKeyDelete, 0, "", true, "ab", 2, 2},
      {"delete over a selection", 1, "abcd", 1, 3, kRbKeyDelete, 0, "", true, "ad", 1, 1},
      {"shift left", 1, "abcdefg", 5, 5, kRbKeyLeft, S, "", true, "abcdefg", 4, 5},
      {"left collapses to the selection's start", 1, "abcdefg", 5, 2, kRbKeyLeft, 0, "", true, "abcdefg", 2, 2},
      {"left at 0", 1, "abc", 0, 0, kRbKeyLeft, 0, "", true, "abc", 0, 0},
      {"left over a two-byte character", 1, "a" + e_acute, 3, 3, kRbKeyLeft, 0, "", true, "a" + e_acute, 1, 1},
      {"right collapses to the selection's end", 1, "abcd", 1, 3, kRbKeyRight, 0, "", true, "abcd", 3, 3},
      {"right over a three-byte character", 1, euro + "b", 0, 0, kRbKeyRight, 0, "", true, euro + "b", 3, 3},
      {"shift right at the end", 1, "ab", 2, 1, kRbKeyRight, S, "", true, "ab", 2, 1},
      {"up in a single line", 1, "abc", 2, 2, kRbKeyUp, 0, "", true, "abc", 0, 0},
      {"shift down in a single line", 1, "abc", 1, 1, kRbKeyDown, S, "", true, "abc", 3, 1},
      {"home in a single line", 1, "abc", 2, 2, kRbKeyHome, 0, "", true, "abc", 0, 0},
      {"shift end in a single line", 1, "abc", 1, 1, kRbKeyEnd, S, "", true, "abc", 3, 1},
      {"up on the first line", 6, "one two\nthree", 3, 3, kRbKeyUp, 0, "", true, "one two\nthree", 0, 0},
      {"down on the last line", 6, "one two\nthree", 10, 10, kRbKeyDown, 0, "", true, "one two\nthree", 13, 13},
      {"home of the second line", 6, "one two\nthree", 10, 10, kRbKeyHome, 0, "", true, "one two\nthree", 8, 8},
      {"end of the first line", 6, "one two\nthree", 1, 1, kRbKeyEnd, 0, "", true, "one two\nthree", 7, 7},
      {"typing", 1, "abc", 1, 1, 'x', 0, "x", true, "axbc", 2, 2},
      {"typing over a selection", 1, "abcd", 1, 3, 'x', 0, "x", true, "axd", 2, 2},
      {"control characters over a selection", 1, "abcd", 1, 3, 1, 0, "\x01\x02", true, "abcd", 1, 3},
      {"a key without typed text", 1, "abc", 1, 1, 61800, 0, "", false, "abc", 1, 1},
      {"typed text that is not UTF-8", 1, "a", 1, 1, 'x', 0, "\xFF" "b", true, "a" + kReplacement + "b", 5, 5},
      {"ctrl with an unknown key", 1, "abc", 1, 1, 'q', C, "q", false, "abc", 1, 1},
      {"ctrl a", 1, "abc", 1, 1, 'A', C, "", true, "abc", 3, 0},
      {"ctrl a lower case", 1, "abc", 1, 1, 'a', C, "", true, "abc", 3, 0},
      {"enter in a multi-line field", 6, "ab", 1, 1, kRbKeyEnter, 0, "", true, "a\nb", 2, 2},
      {"enter over a selection in a multi-line field", 6, "abc", 0, 2, kRbKeyEnter, 0, "", true, "\nc", 1, 1},
      {"enter in a single-line field ends editing", 1, "ab", 1, 1, kRbKeyEnter, 0, "", true, "ab", 0, 0, false},
      {"ctrl enter in a multi-line field ends editing", 6, "ab", 1, 1, kRbKeyEnter, C, "", true, "ab", 0, 0, false},
      {"tab ends editing", 6, "ab", 1, 1, kRbKeyTab, 0, "", true, "ab", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Focus(c.field, c.text, c.caret, c.anchor);
    // Hidden beforehand, so the check at the end of the loop proves that a handled key shows the
    // caret again at once.
    editor.caret_visible = false;
    EXPECT_EQ(EditorKey(editor, c.key, c.modifiers, c.typed), c.handled);
    const std::string& text = c.field == 1 ? report.title : report.summary;
    EXPECT_EQ(text, c.text_after);
    EXPECT_EQ(editor.focused.field_id != 0, c.editing_after);
    EXPECT_EQ(editor.focused.caret, c.caret_after);
    EXPECT_EQ(editor.focused.anchor, c.anchor_after);
    // A key that alters the text is reported exactly once as -1; one that leaves it as it was,
    // such as Delete at the end, reports nothing.
    EXPECT_EQ(host.changed, text == c.text ? std::vector<int32_t>{} : std::vector<int32_t>{-1});
    if (c.handled && c.editing_after) { EXPECT_TRUE(editor.caret_visible); }
  }
}

TEST_F(ReportEditorInputTest, SelectAllThenTypingReplacesTheWholeText) {
  Focus(1, "quick brown fox", 3, 3);
  EXPECT_TRUE(EditorKey(editor, 'a', kRbCtrl, ""));
  EXPECT_TRUE(EditorKey(editor, 'x', 0, "x"));
  EXPECT_EQ(report.title, "x");
  // Selecting everything moves caret and anchor but leaves the text alone, so the single report
  // comes from the typed character.
  EXPECT_EQ(host.changed, (std::vector<int32_t>{-1}));
}

TEST_F(ReportEditorInputTest, EscapeRestoresTheStartingTextAndReportsOnlyAChange) {
  Focus(8, "Block text", 10, 10);
  EXPECT_TRUE(EditorKey(editor, 's', 0, "s"));
  EXPECT_TRUE(EditorKey(editor, kRbKeyEscape, 0, ""));
  EXPECT_EQ(report.sections[0].blocks[0].text, "Block text");
  EXPECT_EQ(editor.focused.field_id, 0);
  // The first report is the typed "s", the second the restoring of the text, which is a change as
  // well.
  EXPECT_EQ(host.changed, (std::vector<int32_t>{-1, -1}));
  // Without changes: nothing reported.
  Focus(8, "Block text", 10, 10);
  EXPECT_TRUE(EditorKey(editor, kRbKeyEscape, 0, ""));
  EXPECT_TRUE(host.changed.empty());
  EXPECT_EQ(editor.focused.field_id, 0);
}

TEST_F(ReportEditorInputTest, KeysWithoutAFieldOrForAFieldWhoseTextWentAreNotHandled) {
  EXPECT_FALSE(EditorKey(editor, 'x', 0, "x"));
  Focus(8, "Block text", 10, 10);
  report.sections.clear();
  // The field's text is looked up again for the key. With its section gone there is none, so the
  // key is refused and editing ends.
  EXPECT_FALSE(EditorKey(editor, 'x', 0, "x"));
  EXPECT_EQ(editor.focused.field_id, 0);
  // Cancelling a field whose text went reports nothing.
  RbSection section;
  // Focus writes through the pointer FieldText returns, so a block with the ids it asks for,
  // section 10 and block 20, has to exist again.
  section.id = 10;
  section.blocks.push_back({});
  section.blocks[0].id = 20;
  report.sections.push_back(section);
  Focus(8, "abc", 3, 3);
  ASSERT_TRUE(EditorKey(editor, 'd', 0, "d"));
  report.sections.clear();
  // Drops the report of the typed "d", so that anything recorded below would come from the
  // cancelling.
  host.Clear();
  CancelFieldEditing(editor);
  EXPECT_EQ(editor.focused.field_id, 0);
  EXPECT_TRUE(host.changed.empty());
}

TEST_F(ReportEditorInputTest, CopyCutAndPasteGoThroughTheHostsClipboard) {
  // Caret 11 and anchor 6 select "brown". Cutting it leaves the caret at 6 between two spaces, and
  // pasting the four bytes of "kept" there moves it to 10.
  Focus(1, "quick brown fox", 11, 6);
  EXPECT_TRUE(EditorKey(editor, 'c', kRbCtrl, ""));
  EXPECT_EQ(cinema::testing::GetClipboard(), "brown");
  EXPECT_TRUE(host.changed.empty());
  EXPECT_TRUE(EditorKey(editor, 'X', kRbCtrl, ""));
  EXPECT_EQ(report.title, "quick  fox");
  EXPECT_EQ(host.changed, (std::vector<int32_t>{-1}));
  // An empty selection changes nothing, handled.
  cinema::testing::SetClipboard("kept");
  // With nothing selected, cutting must leave the clipboard alone; emptying it would lose what the
  // user copied before.
  EXPECT_TRUE(EditorKey(editor, 'x', kRbCtrl, ""));
  EXPECT_EQ(cinema::testing::GetClipboard(), "kept");
  EXPECT_TRUE(EditorKey(editor, 'v', kRbCtrl, ""));
  EXPECT_EQ(report.title, "quick kept fox");
  EXPECT_EQ(editor.focused.caret, 10);
  // Nothing on the clipboard: handled, nothing changes.
  cinema::testing::SetClipboard(std::nullopt);
  host.Clear();
  EXPECT_TRUE(EditorKey(editor, 'V', kRbCtrl, ""));
  EXPECT_EQ(report.title, "quick kept fox");
  EXPECT_TRUE(host.changed.empty());
}

TEST_F(ReportEditorInputTest, PastedBytesThatAreNotUtf8BecomeReplacementCharacters) {
  Focus(1, "ab", 1, 1);
  // A lead byte without its continuation, a plain "(", a byte that can't occur in UTF-8, and the
  // three bytes of an encoded surrogate, which UTF-8 forbids.
  cinema::testing::SetClipboard(std::string("\xC3(\xFF\xED\xA0\x80", 6));
  EXPECT_TRUE(EditorKey(editor, 'v', kRbCtrl, ""));
  // Replacement goes byte by byte: the lone lead byte gives one, the "(" is kept, the next byte
  // gives one and the surrogate's three bytes give three.
  EXPECT_EQ(report.title, "a" + kReplacement + "(" + kReplacement + kReplacement + kReplacement + kReplacement + "b");
  EXPECT_TRUE(cinema::String::IsUtf8(report.title));
  // Every step stays on a character: a backspace removes one whole replacement character.
  EXPECT_TRUE(EditorKey(editor, kRbKeyBackspace, 0, ""));
  EXPECT_EQ(report.title, "a" + kReplacement + "(" + kReplacement + kReplacement + kReplacement + "b");
}

TEST_F(ReportEditorInputTest, AMegabytePasteIsStoredWhole) {
  std::string big;
  while (big.size() < (1u << 20)) big += "lorem ipsum\n";
  // The loop adds 12 bytes at a time and stops at the first size of at least 1048576, which is
  // 1048584 bytes, ending in a line feed.
  cinema::testing::SetClipboard(big);
  Focus(6, "", 0, 0);
  EXPECT_TRUE(EditorKey(editor, 'v', kRbCtrl, ""));
  EXPECT_EQ(report.summary, big);
  EXPECT_EQ(editor.focused.caret, int32_t(big.size()));
  // However many lines it has, a paste is one edit and is reported once.
  EXPECT_EQ(host.changed, (std::vector<int32_t>{-1}));
  // Into a single-line field the line feeds become spaces.
  report.summary.clear();
  // The summary was emptied first, so the redraw in Focus doesn't have to lay out the megabyte
  // again.
  Focus(1, "", 0, 0);
  EXPECT_TRUE(EditorKey(editor, 'v', kRbCtrl, ""));
  // A line feed and a space are one byte each, so the size stays the same; the Backspace below
  // then removes the last space.
  EXPECT_EQ(report.title.size(), big.size());
  EXPECT_EQ(report.title.find('\n'), std::string::npos);
  EXPECT_TRUE(EditorKey(editor, kRbKeyBackspace, 0, ""));
  EXPECT_EQ(report.title.size(), big.size() - 1);
}

TEST_F(ReportEditorInputTest, TheCaretBlinksOnlyWhileAFieldIsEdited) {
  EXPECT_FALSE(BlinkCaret(editor));
  Focus(1, "abc", 3, 3);
  // Set explicitly so that the first blink is known to hide the caret and the second to show it.
  editor.caret_visible = true;
  EXPECT_TRUE(BlinkCaret(editor));
  EXPECT_FALSE(editor.caret_visible);
  EXPECT_TRUE(BlinkCaret(editor));
  EXPECT_TRUE(editor.caret_visible);
}

// Adds a scroll bar to the fixture. The thumb is 300 * 300 / 1200 = 75 high, which leaves it 225
// pixels to travel for a scroll range of 1200 - 300 = 900, so one pixel of thumb travel is 4
// pixels of content.
class ReportEditorScrollTest : public ReportEditorInputTest {
 protected:
  void SetUp() override {
    ReportEditorInputTest::SetUp();
    editor.regions.clear();
    // H 1200, V 300, T 44: thumb 75, track 225, range 900.
    editor.view_top = 44;
    editor.view_height = 300;
    editor.edit_content_height = 1200;
    editor.pages_content_height = 1200;
    editor.AddRegion(EditScrollRegion, 588, 44, 12, 300);
  }
};

TEST_F(ReportEditorScrollTest, TheWheelScrollsAtMostThreeStepsAndStopsAtTheEnds) {
  struct Case {
    int32_t mode;
    double scale, scroll, steps;
    bool scrolled;
    double after;
  };
  // A step is 48 pixels times the scale, and positive steps scroll up. Five steps count as three,
  // so 500 becomes 356; at scale 2 one step is 96. A step count that is not a number must leave
  // the scroll untouched, or it would spoil the later sums.
  const Case cases[] = {
      {Edit, 1, 500, 5, true, 500 - 3 * 48},
      {Edit, 2, 500, 1, true, 500 - 96},
      {Edit, 1, 0, 1, false, 0},
      {Edit, 1, 10, 1, true, 0},
      {Edit, 1, 0, -100, true, 144},
      {Edit, 1, 900, -1, false, 900},
      {Edit, 1, 100, std::nan(""), false, 100},
      {Pages, 1, 500, -0.5, true, 524},
  };
  for (const Case& c : cases) {
    editor.mode = c.mode;
    editor.scale = c.scale;
    double& scroll = c.mode == Pages ? editor.pages_scroll : editor.edit_scroll;
    // Both scrolls are reset before the case's start goes in through the reference, so nothing
    // carries over from the case before.
    editor.edit_scroll = editor.pages_scroll = 0;
    scroll = c.scroll;
    EXPECT_EQ(EditorWheel(editor, c.steps), c.scrolled) << c.scroll << " " << c.steps;
    EXPECT_DOUBLE_EQ(scroll, c.after) << c.scroll << " " << c.steps;
  }
  // Nothing to scroll: content that fits.
  editor.mode = Edit;
  // Content of 200 in a view of 300 leaves no range, so the scroll has to stay at 0 and not go
  // negative.
  editor.edit_content_height = 200;
  EXPECT_FALSE(EditorWheel(editor, -1));
  EXPECT_EQ(editor.edit_scroll, 0);
}

TEST_F(ReportEditorScrollTest, AClickBesideTheThumbJumpsAndDraggingFollowsThePointer) {
  // Below the thumb (44 to 119): the thumb's centre goes to the pointer, limited to the range.
  EXPECT_TRUE(EditorClick(editor, 594, 343, false));
  EXPECT_EQ(editor.drag_mode, 2);
  EXPECT_DOUBLE_EQ(editor.edit_scroll, 900);
  // Centring the thumb on 343 would put its top 261.5 down the track, past the limit of 225. It
  // stops there, and the grab is measured from the limited position: 74, close to the thumb's
  // lower edge.
  EXPECT_DOUBLE_EQ(editor.drag_grab, 343 - (44 + 225));
  // Half of the 225 pixels of travel is half of the range, 450.
  EXPECT_TRUE(EditorDrag(editor, 594, 343 - 112.5));
  EXPECT_DOUBLE_EQ(editor.edit_scroll, 450);
  EXPECT_FALSE(EditorDrag(editor, 594, 343 - 112.5));
  // A pointer far above the bar is limited to the start of the range.
  EXPECT_TRUE(EditorDrag(editor, 594, -500));
  EXPECT_DOUBLE_EQ(editor.edit_scroll, 0);
  EditorEndDrag(editor);
  // On the thumb: no jump; the grab keeps the pointer's place in it.
  EXPECT_TRUE(EditorClick(editor, 594, 50, false));
  EXPECT_DOUBLE_EQ(editor.edit_scroll, 0);
  EXPECT_DOUBLE_EQ(editor.drag_grab, 6);
  // 22.5 of 225 pixels is a tenth of the travel, so a tenth of 900.
  EXPECT_TRUE(EditorDrag(editor, 594, 50 + 22.5));
  EXPECT_DOUBLE_EQ(editor.edit_scroll, 90);
  EditorEndDrag(editor);
  // The Pages bar moves the Pages scroll only.
  editor.regions.clear();
  editor.AddRegion(PagesScrollRegion, 588, 44, 12, 300);
  // The pointer is where the thumb's centre lies after 112.5 pixels of travel: half its height,
  // 37.5, plus that travel, below the view's top.
  EXPECT_TRUE(EditorClick(editor, 594, 44 + 37.5 + 112.5, false));
  EXPECT_EQ(editor.drag_mode, 3);
  EXPECT_DOUBLE_EQ(editor.pages_scroll, 450);
  EXPECT_DOUBLE_EQ(editor.edit_scroll, 90);
}

TEST_F(ReportEditorInputTest, HoverFollowsEnabledButtonsOnlyAndReportsKeyChanges) {
  editor.regions.clear();
  RbHitRegion& a = Button(0, 0, 100, 50, 5);
  a.section_id = 1;
  // Covers the right half of the first button, so at x 60 the disabled one is on top and the
  // enabled one lies below it.
  Button(50, 0, 100, 50, 6, /*disabled=*/true);
  RbHitRegion& twin = Button(200, 0, 100, 50, 5);
  twin.section_id = 1;
  editor.AddRegion(FieldRegion, 0, 100, 100, 50).field_id = 1;
  struct Step {
    double x, y;
    bool changed;
    int32_t index;
  };
  // The return value follows the hover key, not the index. Moving to the twin changes the index
  // from 0 to 2 but gives false, as both have the same action and section; leaving for the field
  // empties the key and gives true.
  const Step steps[] = {
      {10, 10, true, 0},   {20, 10, false, 0},  // the same button
      {60, 10, false, 0},                       // the disabled button over it is never hovered
      {210, 10, false, 2},                      // another button with the same key
      {10, 110, true, -1},                      // a field is never hovered
      {-1, -1, false, -1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(EditorHover(editor, s.x, s.y), s.changed) << s.x << "," << s.y;
    EXPECT_EQ(editor.hover_index, s.index) << s.x << "," << s.y;
    EXPECT_EQ(editor.pointer_x, s.x);
  }
  EditorHover(editor, 10, 10);
  EXPECT_EQ(editor.hover_key, (RbHoverKey{5, 1, 0, 0, 0}));
  EditorHover(editor, 400, 400);
  EXPECT_EQ(editor.hover_key, RbHoverKey{});
}

TEST_F(ReportEditorInputTest, TheNameTableHas43DistinctNamesAndEachFindsItsControl) {
  const std::span<const RbRegionName> names = RbRegionNames();
  ASSERT_EQ(names.size(), 43u);
  std::set<std::string_view> distinct;
  editor.regions.clear();
  // One control per name, side by side, each matching its entry.
  for (std::size_t i = 0; i < names.size(); ++i) {
    distinct.insert(names[i].name);
    RbHitRegion& r = editor.AddRegion(names[i].field_id ? FieldRegion : ButtonRegion, 10.0 * i, 0, 10, 10);
    r.action = names[i].action;
    r.field_id = names[i].field_id;
    // An index of -1 in the table means the index doesn't count, so such a control gets an
    // arbitrary 7 and must still be found.
    r.index = names[i].index < 0 ? 7 : names[i].index;
  }
  EXPECT_EQ(distinct.size(), 43u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<RbAreaPoint> p = RegionPointByName(editor, names[i].name, 0);
    ASSERT_TRUE(p) << names[i].name;
    EXPECT_EQ(HitRegionAt(editor, p->x, p->y), &editor.regions[i]) << names[i].name;
    // Finding no second occurrence shows that a name doesn't also match a control made for another
    // entry.
    EXPECT_FALSE(RegionPointByName(editor, names[i].name, 1)) << names[i].name;
  }
}

TEST_F(ReportEditorInputTest, NameLookupsMatchActionIndexAndFieldAndCountOccurrences) {
  editor.regions.clear();
  Button(0, 0, 50, 20, 32).index = 1;    // "+ Section" at the top
  Button(0, 30, 50, 20, 32).index = 0;   // first "+ Section" at the end
  Button(0, 60, 50, 20, 32).index = 0;   // second
  editor.AddRegion(FieldRegion, 100, 0, 50, 20).field_id = 1;
  // Action 0 is the default in a name's entry as well, so a lookup of a field must go by the
  // region's kind and field id and not by the action.
  Button(100, 30, 50, 20, 0);            // an inert region is no field
  struct Case {
    const char* name;
    int32_t occurrence;
    // Empty when no control is expected: an occurrence past the last one or below 0, a field that
    // isn't drawn, or an unknown name.
    std::optional<double> y;  // the found point's region top
  };
  const Case cases[] = {
      {"add_section_top", 0, 0},  {"add_section_end", 0, 30}, {"add_section_end", 1, 60},
      {"add_section_end", 2, {}}, {"add_section_end", -1, {}}, {"field_title", 0, 0},
      {"field_place", 0, {}},     {"no_such_control", 0, {}},  {"", 0, {}},
  };
  for (const Case& c : cases) {
    const std::optional<RbAreaPoint> p = RegionPointByName(editor, c.name, c.occurrence);
    ASSERT_EQ(p.has_value(), c.y.has_value()) << c.name << " " << c.occurrence;
    if (p) { EXPECT_EQ(HitRegionAt(editor, p->x, p->y)->y, *c.y) << c.name; }
  }
}

TEST_F(ReportEditorInputTest, TheNamedPointAvoidsRegionsOnTopInItsFixedOrder) {
  // The region's visible box is 1 .. 101 both ways; points are tried row by row.
  struct Case {
    const char* what;
    std::vector<std::vector<double>> covers;  // later regions x, y, w, h
    std::optional<RbAreaPoint> point;
  };
  // The middle row comes first: its centre 51, then 96 and 6, each 5 pixels inside the box. A
  // cover from x 40 to 110 takes the first two and leaves 6. If the whole row is covered, the next
  // row is at y 96, again starting from the centre.
  const std::vector<Case> cases = {
      {"free", {}, RbAreaPoint{51, 51}},
      {"centre covered", {{40, 40, 20, 20}}, RbAreaPoint{96, 51}},
      {"middle row covered right of 40", {{40, 0, 70, 102}}, RbAreaPoint{6, 51}},
      {"middle row covered", {{0, 40, 102, 20}}, RbAreaPoint{51, 96}},
      {"all covered", {{0, 0, 102, 102}}, std::nullopt},
  };
  for (const Case& c : cases) {
    editor.regions.clear();
    Button(0, 0, 102, 102, 27);
    // The covers have action 0 and do nothing when clicked, yet they count: a click there would
    // reach them and not the named control.
    for (const std::vector<double>& r : c.covers) Button(r[0], r[1], r[2], r[3], 0);
    const std::optional<RbAreaPoint> p = RegionPointByName(editor, "blk_select", 0);
    ASSERT_EQ(p.has_value(), c.point.has_value()) << c.what;
    if (!p) continue;
    EXPECT_DOUBLE_EQ(p->x, c.point->x) << c.what;
    EXPECT_DOUBLE_EQ(p->y, c.point->y) << c.what;
  }
  // A region clipped away has no visible box.
  editor.regions.clear();
  // The clip starts at y 200, while the button ends at 102, so nothing of it remains.
  editor.region_clip = {0, 200, 1e9, 1e9};
  Button(0, 0, 102, 102, 27);
  EXPECT_FALSE(RegionPointByName(editor, "blk_select", 0));
}

TEST_F(ReportEditorInputTest, DrawingWithoutAReportPaintsTheBackgroundAndLeavesNoRegions) {
  // Red beforehand, so the pixel read at the end can match the theme only if drawing painted over
  // it.
  canvas.FillRect(0, 0, 600, 400, {1, 0, 0});
  // The regions SetUp drew are still in the list here, so their absence after drawing shows that
  // it clears them even without a report.
  AttachEditor(editor, nullptr, &scene, nullptr, &host);
  DrawEditor(editor, canvas, 600, 400, 1.5);
  EXPECT_TRUE(editor.regions.empty());
  EXPECT_EQ(editor.canvas, &canvas);
  EXPECT_EQ(editor.scale, 1.5);
  EXPECT_EQ(editor.width, 600);
  EXPECT_FALSE(EditorClick(editor, 50, 20, false));
  EXPECT_FALSE(EditorHover(editor, 50, 20));
  EXPECT_FALSE(RegionPointByName(editor, "field_title", 0));
  cinema::Int32 r = 0, g = 0, b = 0;
  canvas.GetBitmap()->GetPixel(300, 200, &r, &g, &b);
  const RbColor& back = editor.theme[kThemeViewBackground];
  // Adding 0.5 before the cast, which cuts off the fraction, rounds the colour part to the nearest
  // whole value.
  EXPECT_EQ(r, cinema::Int32(back.r * 255 + 0.5));
  EXPECT_EQ(g, cinema::Int32(back.g * 255 + 0.5));
  EXPECT_EQ(b, cinema::Int32(back.b * 255 + 0.5));
}

TEST_F(ReportEditorInputTest, DrawingPlacesTheViewBelowTheToolbar) {
  struct Case {
    int32_t height;
    double scale, top, view;
  };
  // The toolbar is 44 pixels times the scale and the view gets the rest: 400 - 88 = 312 at scale
  // 2. An area of 30 is lower than the toolbar, so the view's height stops at 0 instead of
  // becoming -14.
  const Case cases[] = {{400, 1, 44, 356}, {400, 2, 88, 312}, {30, 1, 44, 0}};
  for (const Case& c : cases) {
    DrawEditor(editor, canvas, 600, c.height, c.scale);
    EXPECT_DOUBLE_EQ(editor.view_top, c.top);
    EXPECT_DOUBLE_EQ(editor.view_height, c.view);
  }
}

TEST_F(ReportEditorInputTest, AttachingClearsTheFocusedField) {
  Focus(1, "abc", 1, 1);
  RbReport other;
  // The other report has a title too, so a focus that survived would send the next keys into the
  // wrong report. The editor still points to this local after the test ends, so TearDown must not
  // draw or send input.
  AttachEditor(editor, &other, &scene, nullptr, &host);
  EXPECT_EQ(editor.report, &other);
  EXPECT_EQ(editor.focused.field_id, 0);
}

}  // namespace
}  // namespace talvo
