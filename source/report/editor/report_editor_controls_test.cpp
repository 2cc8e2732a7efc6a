// The editor's controls read back from the canvas and the region list (fills in rest, hover and
// active, outlines, region kinds and rectangles), the text fields' layout, caret and scrolling,
// the editing operations over UTF-8 text, and the editor's wrapping.
#include "report/editor/report_editor_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema_testing.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor_host.h"
#include "report/editor/report_recording_host.h"

namespace talvo {
namespace {

// The colour of the fresh surface, so a pixel that is still black is one no control painted.
const RbColor kBlack{0, 0, 0};
const RbColor kWhite{1, 1, 1};

// The fixture holds the report, canvas and host that the editor points at, so those pointers stay
// valid for the whole test. Tests change the report directly and draw again to see the effect.
class ReportEditorControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema::testing::ResetHost();
    report.title = "Grand Hall";
    // The ids 10 and 20 are what keys such as {8, 10, 20} look up. The text's line feed at byte 14
    // makes two paragraphs, bytes 0-14 and 15-22.
    RbSection section;
    section.id = 10;
    section.title = "Rigging";
    RbBlock block;
    block.id = 20;
    block.text = "Two projectors\nstacked";
    block.caption = "Front view";
    // This stores a copy, as does the push of the section below, so later changes must go through
    // report.sections[0].blocks[0].
    section.blocks.push_back(block);
    report.sections.push_back(section);
    editor.report = &report;
    editor.canvas = &canvas;
    editor.host = &host;
    Start(1.0);
  }
  void TearDown() override {
    canvas.End();
    cinema::testing::ResetHost();
  }
  // A black surface of the pixel size at the scale, no regions.
  void Start(double scale, int width = 400, int height = 300) {
    // Ending first lets a test call Start again for each case. SetUp's own call ends a canvas that
    // has not begun yet.
    canvas.End();
    // A failed ASSERT returns from Start only. The calling test goes on, with the scale and
    // regions left as they were.
    ASSERT_TRUE(canvas.Begin(width, height));
    canvas.FillRect(0, 0, width, height, kBlack);
    editor.scale = scale;
    editor.width = width;
    editor.height = height;
    // Only the regions are cleared. The pointer, the focused field, the region clip and the hover
    // index survive Start, so a test that depends on them sets them itself.
    editor.regions.clear();
  }
  RbColor Pixel(int x, int y) { return PixelOf(canvas.GetBitmap(), x, y); }
  // For scans: the bitmap of one GetBitmap.
  static RbColor PixelOf(const cinema::BaseBitmap* bitmap, int x, int y) {
    cinema::Int32 r = 0, g = 0, b = 0;
    bitmap->GetPixel(x, y, &r, &g, &b);
    return {r / 255.0, g / 255.0, b / 255.0};
  }
  void ExpectPixel(int x, int y, const RbColor& c, const std::string& what) {
    const RbColor p = Pixel(x, y);
    // Just over one step of an 8-bit channel, so a colour may be rounded either way when it is
    // stored, but may not differ by two steps.
    const double tolerance = 1.01 / 255;
    EXPECT_NEAR(p.r, c.r, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.g, c.g, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.b, c.b, tolerance) << what << " at " << x << "," << y;
  }
  double Measure(std::string_view text, int32_t style, double size) { return canvas.MeasureText(text, style, size); }
  // Sets the next-field look and draws the field; its region.
  RbHitRegion Field(const RbFieldKey& key, bool multi, double x, double y, double w, double size = 12) {
    // Drawing a field takes this look and resets it, so it has to be set again before every draw.
    // The last member must agree with the drawer chosen below.
    editor.next_field_look = {true, size, Ui, 1.55, kRbSheetInk, multi};
    if (multi)
      DrawTextField(editor, x, y, w, key, "Placeholder");
    else
      DrawLineField(editor, x, y, w, key, "Placeholder");
    // Returned as a copy, because a reference would not survive the next added region. The editor
    // must not be measuring, since then no region is added and there is no last one to read.
    return editor.regions.back();
  }
  // Draws the field, starts editing it and draws it again focused.
  RbHitRegion Edit(const RbFieldKey& key, bool multi, double x, double y, double w, double size = 12) {
    const RbHitRegion region = Field(key, multi, x, y, w, size);
    // Editing begins from a region already drawn, and the caret starts at the end of the text.
    EXPECT_TRUE(BeginEditing(editor, region));
    // Drops the region of the unfocused draw, so the list holds just the focused one afterwards.
    editor.regions.clear();
    return Field(key, multi, x, y, w, size);
  }

  RbReport report;
  RbCanvas canvas;
  RbEditor editor;
  RecordingHost host;
};

TEST(ReportEditorUtf8Test, NextCharBoundaryStepsOverWholeCharacters) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  struct Case {
    int32_t offset, next;
  };
  // The characters take 1, 2, 3, 4 and 1 bytes, so the boundaries are 0, 1, 3, 6, 10 and 11. From
  // 3, the three bytes of the euro sign lead to 6. At 11 or beyond, such as 40, the answer stays
  // at the length.
  const Case cases[] = {{0, 1}, {1, 3}, {3, 6}, {6, 10}, {10, 11}, {11, 11}, {40, 11}};
  for (const Case& c : cases) EXPECT_EQ(NextCharBoundary(text, c.offset), c.next) << c.offset;
  EXPECT_EQ(NextCharBoundary("", 0), 0);
}

TEST(ReportEditorUtf8Test, FadingMovesThreeQuartersToThePaperGrey) {
  // Each channel moves by 0.75 of its distance to 0.953: 0.153 + 0.75 x 0.8 = 0.753, and 1 - 0.75
  // x 0.047 = 0.96475. The third channel is already the paper's and stays.
  const RbColor f = RbFaded({0.153, 1, 0.953});
  EXPECT_NEAR(f.r, 0.753, 1e-12);
  EXPECT_NEAR(f.g, 0.96475, 1e-12);
  EXPECT_NEAR(f.b, 0.953, 1e-12);
}

TEST_F(ReportEditorControlsTest, FieldTextFindsTheReportTextOfEachField) {
  report.venue = "Arena";
  report.summary = "Summary";
  struct Case {
    RbFieldKey key;
    // Compared as an address and not by content. The client, dates and version are all empty here,
    // so equal text would not tell them apart.
    const std::string* text;
  };
  // A reference into the report, so the addresses in the table are those FieldText has to return.
  // Nothing may be added to the vectors while they are in use.
  RbSection& section = report.sections[0];
  // The caption is found by its block id alone, with section id 0. The null cases are a missing
  // section 11, a missing block 21 and the field ids 10 and 0, which name no text.
  const Case cases[] = {
      {{1, 0, 0}, &report.title},          {{2, 0, 0}, &report.venue},
      {{3, 0, 0}, &report.client},         {{4, 0, 0}, &report.dates},
      {{5, 0, 0}, &report.version},        {{6, 0, 0}, &report.summary},
      {{7, 10, 0}, &section.title},        {{8, 10, 20}, &section.blocks[0].text},
      {{9, 0, 20}, &section.blocks[0].caption}, {{7, 11, 0}, nullptr},
      {{8, 10, 21}, nullptr},              {{10, 10, 20}, nullptr},
      {{0, 0, 0}, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FieldText(editor, c.key), c.text) << c.key.field_id << "/" << c.key.section_id << "/" << c.key.block_id;
  // A null report must give null even for field id 1, which needs no section or block.
  editor.report = nullptr;
  EXPECT_EQ(FieldText(editor, {1, 0, 0}), nullptr);
}

TEST_F(ReportEditorControlsTest, WrappingBreaksAtSpacesLineFeedsAndBetweenWholeCharacters) {
  const std::string e3 = "\xC3\xA9\xC3\xA9\xC3\xA9";  // ééé
  struct Case {
    std::string text;
    // Giving the width as a sample text's own width keeps the cases independent of the font's
    // metrics, and requires that a line exactly as wide as the limit still fits.
    std::string fits;  // the width is this text's width
    std::vector<RbTextLine> lines;
  };
  // In "one two three" at the width of "one two", the space at byte 7 belongs to neither line, so
  // the second starts at 8. Empty text still gives one empty line, and a line feed at the end
  // gives an empty last line {3, 3}. In the accented word two characters fill a line, hence steps
  // of four bytes; the space at 12 is skipped and x is {13, 14}.
  const std::vector<Case> cases = {
      {"", "abc", {{0, 0}}},
      {"one two three", "one two", {{0, 7}, {8, 13}}},
      {"one two three", "one two three", {{0, 13}}},
      {"ab\n", "abc", {{0, 2}, {3, 3}}},
      {"a\n\nb", "abc", {{0, 1}, {2, 2}, {3, 4}}},
      // A word wider than the line: whole characters, never inside one.
      {e3 + e3 + " x", "\xC3\xA9\xC3\xA9", {{0, 4}, {4, 8}, {8, 12}, {13, 14}}},
      {"abcabc ab", "abc", {{0, 3}, {3, 6}, {7, 9}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WrapForEditor(canvas, c.text, Measure(c.fits, Ui, 12), Ui, 12), c.lines) << c.text;
  // Narrower than any character: one character a line, the space after it skipped.
  EXPECT_EQ(WrapForEditor(canvas, "\xC3\xA9" "a b", 0.5, Ui, 12),
            (std::vector<RbTextLine>{{0, 2}, {2, 3}, {4, 5}}));
}

// One unbroken word far wider than the line (a pasted title) breaks into lines of whole
// characters at a cost that grows with its length, not with its square: measuring each line
// up to the word's end cost about 1,250 measured bytes per byte of a 100,000-byte word.
TEST_F(ReportEditorControlsTest, AnUnbrokenWordOfAnyLengthWrapsAtALinearCost) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  std::string accents;
  for (int i = 0; i < 50000; ++i) accents += e;
  struct Case {
    std::string text;
    std::string fits;  // the width is this text's width
    int32_t line_bytes;  // every line holds as many bytes
  };
  // 100,000 bytes at 40 bytes a line: 2,500 lines.
  const Case cases[] = {{std::string(100000, 'a'), std::string(40, 'a'), 40},
                        {accents, accents.substr(0, 40), 40}};
  for (const Case& c : cases) {
    // The canvas counts measured bytes as a running total, so the cost is a difference. It
    // includes the 40 bytes measured for the width, which is nothing beside the limit.
    const std::size_t before = canvas.MeasuredBytes();
    const std::vector<RbTextLine> lines = WrapForEditor(canvas, c.text, Measure(c.fits, Ui, 12), Ui, 12);
    const std::size_t measured = canvas.MeasuredBytes() - before;
    // Fatal, because the loop below indexes 2,500 lines.
    ASSERT_EQ(lines.size(), 2500u);
    for (int32_t i = 0; i < 2500; ++i)
      ASSERT_EQ(lines[std::size_t(i)], (RbTextLine{i * c.line_bytes, (i + 1) * c.line_bytes})) << i;
    // The limit is 10,000,000 bytes for a text of 100,000. It leaves wide room for how a line's
    // end is searched, yet fails once each line is measured to the end of the word.
    EXPECT_LE(measured, 100 * c.text.size());
  }
  // Among short words: "ab" alone, 1,000 / 40 = 25 lines of the long word, then "cd" after
  // its space (offsets 1004-1006).
  const std::string mixed = "ab " + std::string(1000, 'a') + " cd";
  std::vector<RbTextLine> expected{{0, 2}};
  for (int32_t i = 0; i < 25; ++i) expected.push_back({3 + 40 * i, 43 + 40 * i});
  expected.push_back({1004, 1006});
  EXPECT_EQ(WrapForEditor(canvas, mixed, Measure(std::string(40, 'a'), Ui, 12), Ui, 12), expected);
}

TEST_F(ReportEditorControlsTest, AButtonIsFilledForRestHoverAndActiveAndOutlinedByItsState) {
  const RbTheme& t = editor.theme;
  struct Case {
    const char* what;
    bool active, disabled, pointer_inside, fade;
    bool filled;
    RbColor fill, outline;
  };
  // Disabled wins over the pointer, which then changes nothing. Active under the pointer has a
  // fill of its own but keeps the accent outline. Fading is lifted by the pointer, which brings
  // back the full border colour and the hover fill.
  const Case cases[] = {
      {"rest", false, false, false, false, false, kBlack, t[kThemeBorder]},
      {"hover", false, false, true, false, true, t[kThemeHoverFill], t[kThemeBorder]},
      {"active", true, false, false, false, true, t[kThemeActiveFill], t[kThemeAccent]},
      {"active hover", true, false, true, false, true, t[kThemeSelection], t[kThemeAccent]},
      {"disabled under the pointer", false, true, true, false, false, kBlack, t[kThemeBorder]},
      {"faded", false, false, false, true, false, kBlack, RbFaded(t[kThemeBorder])},
      {"faded under the pointer", false, false, true, true, true, t[kThemeHoverFill], t[kThemeBorder]},
  };
  for (const Case& c : cases) {
    Start(2.0);
    // The pointer is in pixels while the button is in units: at scale 2 the button covers x 20 to
    // 140 and y 20 to 60, so (30, 30) is inside it and (300, 300) is not.
    editor.pointer_x = c.pointer_inside ? 30 : 300;
    editor.pointer_y = c.pointer_inside ? 30 : 300;
    const RbHitRegion* region =
        DrawButton(editor, 10, 10, 60, 20, "", 11, c.active, c.disabled, 7, 3, 4, false, c.fade);
    ASSERT_NE(region, nullptr);
    // Scale 2: pixels (20, 20) to (139, 59).
    ExpectPixel(24, 24, c.filled ? c.fill : kBlack, std::string(c.what) + " fill");
    // The samples lie on the top row and on the rightmost column, 20 + 120 - 1 = 139. The label is
    // empty, so no glyph can cover a sampled pixel.
    ExpectPixel(80, 20, c.outline, std::string(c.what) + " outline");
    ExpectPixel(139, 40, c.outline, std::string(c.what) + " outline");
    ExpectPixel(80, 62, kBlack, std::string(c.what) + " outside");
    EXPECT_EQ(region->kind, ButtonRegion);
    EXPECT_EQ(region->disabled, c.disabled);
  }
  Start(1.0);
  DrawButton(editor, 10, 10, 60, 20, "", 11, true, false, 7, 3, 4, /*no_outline=*/true);
  // With no outline the corner pixel itself has the fill.
  ExpectPixel(10, 10, t[kThemeActiveFill], "no outline");
}

TEST_F(ReportEditorControlsTest, ButtonLabelsAreCentredInTheirStateColour) {
  const RbTheme& t = editor.theme;
  struct Case {
    bool active, disabled;
    RbColor label;
  };
  const Case cases[] = {{false, false, t[kThemeLabelText]}, {true, false, t[kThemeAccentText]},
                        {false, true, t[kThemeFaintText]}};
  for (const Case& c : cases) {
    Start(1.0);
    // Keeps the pointer off the button, as a hover fill would change the background that the label
    // is told apart from.
    editor.pointer_x = editor.pointer_y = -1;
    // Drawn without an outline, whose pixels would otherwise count as part of the label and
    // stretch its box to the whole button.
    DrawButton(editor, 0, 0, 200, 40, "MMMM", 20, c.active, c.disabled, 1, 0, 0, true);
    const RbColor back = c.active ? t[kThemeActiveFill] : kBlack;
    // The label's pixels: the box of every pixel not of the background.
    int x1 = 400, x2 = -1;
    bool label_colour_seen = false;
    const cinema::BaseBitmap* bitmap = canvas.GetBitmap();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        const RbColor p = PixelOf(bitmap, x, y);
        // The three channel differences together must stay below about five 8-bit steps for a
        // pixel to count as background.
        if (std::abs(p.r - back.r) + std::abs(p.g - back.g) + std::abs(p.b - back.b) < 0.02) continue;
        x1 = std::min(x1, x), x2 = std::max(x2, x);
        // Smoothed glyph edges mix the label colour with the background, so one pixel of the pure
        // colour is enough.
        if (std::abs(p.r - c.label.r) + std::abs(p.g - c.label.g) + std::abs(p.b - c.label.b) < 0.02)
          label_colour_seen = true;
      }
    ASSERT_GE(x2, x1);
    EXPECT_TRUE(label_colour_seen);
    const double w = Measure("MMMM", Ui, 20);
    // The ink of the glyphs need not fill the measured width exactly, hence the 3 pixels of
    // tolerance. The last inked column is inclusive, so one is added before it is compared with
    // the right end.
    EXPECT_NEAR(x1, (200 - w) / 2, 3);
    EXPECT_NEAR(x2 + 1, (200 + w) / 2, 3);
  }
}

TEST_F(ReportEditorControlsTest, ControlsAddTheirRegionsInPixels) {
  Start(2.0);
  // The menu button starts at pixel 40, above this clip's top of 50. Its region still keeps its
  // full rectangle and carries the clip beside it.
  editor.region_clip = {0, 50, 400, 250};
  DrawMenuButton(editor, 10, 20, 100, "Top", 31, 20, 2);
  EXPECT_EQ(DrawCheckbox(editor, 10, 50, "Solo", true, 32, 20, 1), 18.85);
  DrawScrollBar(editor, 200, 0, 100, 400, 0, EditScrollRegion);
  // The content is half a unit higher than the visible part, which still counts as fitting.
  DrawScrollBar(editor, 200, 0, 100, 100.5, 0, PagesScrollRegion);  // everything fits: nothing
  Field({8, 10, 20}, true, 10, 80, 150);
  Field({1, 0, 0}, false, 10, 120, 150);
  // The label is measured at 26, its size of 13 units at scale 2.
  const double box = 38 + Measure("Solo", Ui, 26);
  // The line height is rounded after scaling: 1.55 x 12 x 2 = 37.2 gives 37, so two lines and one
  // unit above and below make 4 + 74 = 78 pixels.
  const double text_h = 2 * 2 + 2 * std::round(1.55 * 12 * 2);  // two paragraphs
  struct Expected {
    RbRegionKind kind;
    double x, y, w, h;
    int32_t action, block_id, frame_index, field_id;
    bool multi_line;
    double clip_y0;
  };
  // Values in units double: the menu button's 24 become 48 and the check box's 18.85 become 37.7.
  // The scroll bar is given its right edge, so its strip of 12 units runs from pixel 376 to 400.
  const std::vector<Expected> expected = {
      {MenuRegion, 20, 40, 200, 48, 31, 20, 2, 0, false, 50},
      {CheckboxRegion, 20, 100, box, 37.7, 32, 20, 1, 0, false, 50},
      {EditScrollRegion, 376, 0, 24, 200, 0, 0, 0, 0, false, 0},
      {FieldRegion, 20, 160, 300, text_h, 0, 0, 0, 8, true, 50},
      {FieldRegion, 20, 240, 300, std::round(1.55 * 12 * 2) + 4, 0, 0, 0, 1, false, 50},
  };
  // Five regions from six calls, as the bar with nothing to scroll adds none.
  ASSERT_EQ(editor.regions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RbHitRegion& r = editor.regions[i];
    const Expected& e = expected[i];
    EXPECT_EQ(r.kind, e.kind) << i;
    EXPECT_NEAR(r.x, e.x, 1e-9) << i;
    EXPECT_NEAR(r.y, e.y, 1e-9) << i;
    EXPECT_NEAR(r.w, e.w, 1e-9) << i;
    EXPECT_NEAR(r.h, e.h, 1e-9) << i;
    EXPECT_EQ(r.action, e.action) << i;
    EXPECT_EQ(r.block_id, e.block_id) << i;
    EXPECT_EQ(r.frame_index, e.frame_index) << i;
    EXPECT_EQ(r.field_id, e.field_id) << i;
    EXPECT_EQ(r.multi_line, e.multi_line) << i;
    EXPECT_EQ(r.clip_y0, e.clip_y0) << i;
  }
  // A field's section and block are kept in members of their own; its plain block_id stays 0, as
  // the table expects.
  EXPECT_EQ(editor.regions[3].field_section_id, 10);
  EXPECT_EQ(editor.regions[3].field_block_id, 20);
  EXPECT_EQ(editor.regions[2].clip_y1, 1e9);  // the whole strip can be grabbed
  EXPECT_EQ(editor.region_clip.y0, 50);       // and the editor's clip stays
}

TEST_F(ReportEditorControlsTest, MeasuringOnlyGivesHeights) {
  editor.measuring = true;
  editor.next_field_look = {true, 12, Ui, 1.55, kRbSheetInk, true};
  // Two lines of round(18.6) = 19 plus 2 make 40.
  EXPECT_EQ(DrawTextField(editor, 0, 0, 150, {8, 10, 20}, ""), 2 + 2 * std::round(1.55 * 12));
  // Measuring uses up the look just as drawing does, so a caller that measures and then draws has
  // to set it twice.
  EXPECT_EQ(editor.next_field_look.size, 0);  // the look was taken
  EXPECT_EQ(DrawLabel(editor, 0, 0, "venue", kWhite), 14.5);
  EXPECT_EQ(DrawNote(editor, 0, 0, 1000, "one\ntwo", 10, kWhite), 2 * 14.5);
  EXPECT_EQ(DrawButton(editor, 0, 0, 10, 10, "x", 10, false, false, 1, 0, 0), nullptr);
  DrawMenuButton(editor, 0, 0, 100, "Top", 1, 0, 0);
  DrawScrollBar(editor, 100, 0, 10, 100, 0, EditScrollRegion);
  EXPECT_TRUE(editor.regions.empty());
  // The canvas is still as Start left it, so none of the calls painted.
  EXPECT_EQ(Pixel(5, 5).r, 0);
}

TEST_F(ReportEditorControlsTest, CheckBoxesShowTheirTickAndAScrollBarItsThumb) {
  const RbTheme& t = editor.theme;
  // The label is empty so that the only white the scan below can find is the tick.
  DrawCheckbox(editor, 10, 10, "", true, 1, 0, 0);
  DrawCheckbox(editor, 40, 10, "", false, 1, 0, 0);
  // Boxes 13 square from y 10 + 2.925.
  ExpectPixel(11, 14, t[kThemeAccent], "ticked box");
  ExpectPixel(45, 18, t[kThemeWorkspace], "open box");
  ExpectPixel(40, 18, t[kThemeMutedText], "open box's outline");
  bool tick = false;
  const cinema::BaseBitmap* bitmap = canvas.GetBitmap();
  // 10 + 2.925 rounds to pixel 13, so these loops cover exactly the 13 x 13 box of the ticked
  // control.
  for (int y = 13; y < 26; ++y)
    for (int x = 10; x < 23; ++x) tick = tick || PixelOf(bitmap, x, y).r > 0.99;
  EXPECT_TRUE(tick);

  // 100 of 400 visible, scrolled half way: the thumb is 26 high, from 2 + 150 / 300 x 74.
  DrawScrollBar(editor, 300, 100, 100, 400, 150, EditScrollRegion);
  // The greatest offset is 400 - 100 = 300, so the thumb starts at 100 + 2 + 37 = 139, between the
  // black row 137 and this one.
  ExpectPixel(292, 140, t[kThemeFaintText], "thumb");
  ExpectPixel(292, 137, kBlack, "above the thumb");
  ExpectPixel(292, 161, kBlack, "below the thumb");
  // The strip that can be grabbed starts at 288, but the thumb drawn in it is narrower.
  ExpectPixel(288, 150, kBlack, "left of the thumb");
}

TEST_F(ReportEditorControlsTest, TooltipsOpenBelowTheirControlAndStayInsideTheView) {
  struct Case {
    double x, y;  // of a 40 x 20 pixel button
    std::string body;
    double tip_x, tip_y_below_or_above;
  };
  const double f = std::round(14);
  // The title's width plus 8 pixels on either side.
  const double title_w = Measure("Render", Ui, 10) + 16;
  // The tip is centred on the control and opens 6 pixels below it: 50 + 20 + 6 = 76. For the
  // button at 270 it would run from 296 to 322, past the view's 300, so it goes above, to 270 - 26
  // - 6 = 238. The last two would cross a side of the view and stop 4 pixels short of it.
  const std::vector<Case> cases = {
      {100, 50, "", 120 - title_w / 2, 76},
      {100, 290 - 20, "", 120 - title_w / 2, 270 - (12 + f) - 6},  // no room below: above
      {380, 50, "", 400 - title_w - 4, 76},
      {0, 50, "Renders every frame block of the report.", 4, 76},
  };
  for (const Case& c : cases) {
    Start(1.0);
    editor.pointer_x = c.x + 5;
    editor.pointer_y = c.y + 5;
    RbHitRegion* region = DrawButton(editor, c.x, c.y, 20, 20, "", 10, false, false, 1, 0, 0);
    ASSERT_NE(region, nullptr);
    // Widened after drawing, so the tip has to be placed by the region, with its centre at x + 20,
    // and not by the 20 units that were painted. The pointer to the region holds as long as no
    // other region is added.
    region->w = 40;
    region->tooltip_title = "Render";
    region->tooltip_body = c.body;
    // Start emptied the list, so the button's region has index 0.
    editor.hover_index = 0;
    DrawTooltip(editor);
    const int tx = int(std::round(c.tip_x)), ty = int(std::round(c.tip_y_below_or_above));
    // The samples run down from the tip's top: the accent strip first, then the panel 4 pixels
    // lower. The border is checked further down, on the left edge.
    ExpectPixel(tx + 3, ty, editor.theme[kThemeAccent], "accent strip of " + c.body);
    ExpectPixel(tx + 3, ty + 4, editor.theme[kThemePanel], "panel of " + c.body);
    ExpectPixel(tx, ty + 8, editor.theme[kThemeBorder], "left edge of " + c.body);
    ExpectPixel(tx - 1, ty + 8, kBlack, "left of " + c.body);
  }
  // Without a title nothing is drawn.
  Start(1.0);
  DrawButton(editor, 100, 50, 20, 20, "", 10, false, false, 1, 0, 0, true);
  editor.hover_index = 0;
  DrawTooltip(editor);
  // A tip for this button would open from y 76, so this pixel would lie within it.
  ExpectPixel(105, 80, kBlack, "no tooltip");
}

TEST_F(ReportEditorControlsTest, ALineFieldShowsItsFocusCaretAndSelection) {
  const RbTheme& t = editor.theme;
  // Not focused: no frame; under the pointer: a rule grey outline.
  Field({1, 0, 0}, false, 10, 10, 200);
  ExpectPixel(10, 10, kBlack, "idle frame");
  editor.pointer_x = 50, editor.pointer_y = 15;
  Field({1, 0, 0}, false, 10, 10, 200);
  ExpectPixel(10, 10, kRbSheetRuleGrey, "hover frame");
  // Takes the pointer away so that the outline seen next comes from the focus alone.
  editor.pointer_x = editor.pointer_y = -1;

  const RbHitRegion region = Edit({1, 0, 0}, false, 10, 10, 200);
  EXPECT_EQ(host.focus_requests, 1);
  // One line of 19 pixels and 2 more: 21.
  const double g = std::round(1.55 * 12) + 2;
  EXPECT_EQ(region.h, g);
  ExpectPixel(10, 10, t[kThemeAccent], "focus outline");
  ExpectPixel(200, 12, kWhite, "focused fill");
  // Caret at the end of "Grand Hall", g - 4 high from y + 2.
  const double c = Measure("Grand Hall", Ui, 12);
  // The text starts 3 pixels inside the field, at 10 + 3, and the caret stands at the width of the
  // text before it.
  const int caret_x = RbRound(13 + c);
  ExpectPixel(caret_x, 13, kRbSheetInk, "caret");
  ExpectPixel(caret_x, int(10 + g - 3), kRbSheetInk, "caret bottom");
  ExpectPixel(caret_x, 11, kWhite, "above the caret");

  // Select "Hall": filled from y + 4, g - 8 high.
  editor.focused.anchor = 6;
  // Hides the caret so that the redraw shows the selection without it.
  editor.caret_visible = false;
  Field({1, 0, 0}, false, 10, 10, 200);
  const int sel_x = RbRound(13 + Measure("Grand ", Ui, 12));
  ExpectPixel(sel_x + 1, 26, t[kThemeSelection], "selection");
  ExpectPixel(sel_x - 2, 26, kWhite, "before the selection");
  ExpectPixel(sel_x + 1, 13, kWhite, "above the selection");
}

TEST_F(ReportEditorControlsTest, AnEmptyLineFieldShowsItsPlaceholderUnlessFocused) {
  report.title.clear();
  Field({1, 0, 0}, false, 10, 10, 200);
  bool grey = false;
  const cinema::BaseBitmap* bitmap = canvas.GetBitmap();
  // The scan starts at x 13, where the text begins. The pointer is not over the field, so no hover
  // outline of the same grey can be taken for the placeholder.
  for (int y = 10; y < 31; ++y)
    for (int x = 13; x < 100; ++x) grey = grey || std::abs(PixelOf(bitmap, x, y).r - kRbSheetRuleGrey.r) < 0.01;
  EXPECT_TRUE(grey);
  // A field whose block is gone shows its placeholder and cannot be edited.
  Start(1.0);
  // The region is added even though block 99 does not exist. The refusal comes from BeginEditing,
  // which leaves the focused field unset and does not ask the host for the focus.
  const RbHitRegion gone = Field({8, 10, 99}, true, 10, 10, 200);
  EXPECT_FALSE(BeginEditing(editor, gone));
  EXPECT_EQ(editor.focused.field_id, 0);
  EXPECT_EQ(host.focus_requests, 0);
}

TEST_F(ReportEditorControlsTest, ALineFieldScrollsToKeepTheCaretInside) {
  report.title = "A very long report title for the grand hall";
  Edit({1, 0, 0}, false, 10, 10, 100);
  // The field's width of 100 less 3 pixels on each side.
  const double box_w = 94;
  const double c = Measure(report.title, Ui, 12);
  // The text moves left just far enough to leave the caret 2 pixels inside the right edge.
  EXPECT_DOUBLE_EQ(editor.focused.scroll_x, c - box_w + 2);
  EXPECT_EQ(editor.focused.box_x, 13);
  // Moving left of the visible part scrolls back to it.
  editor.focused.caret = editor.focused.anchor = 2;
  Field({1, 0, 0}, false, 10, 10, 100);
  EXPECT_DOUBLE_EQ(editor.focused.scroll_x, Measure("A ", Ui, 12));
  // A click at the box's left edge lands at the scrolled position.
  EXPECT_EQ(CaretFromPoint(editor, 13, 15), 2);
}

TEST_F(ReportEditorControlsTest, CaretFromAPointFindsTheClosestUtf8Boundary) {
  report.title = "h\xC3\xA9llo w\xC3\xB6rld";  // héllo wörld
  Edit({1, 0, 0}, false, 10, 10, 300);
  const std::string& t = report.title;
  const double x0 = editor.focused.box_x;
  // The width of the text up to a byte offset, which must be a character boundary.
  auto w = [&](int32_t end) { return Measure(std::string_view(t).substr(0, std::size_t(end)), Ui, 12); };
  struct Case {
    const char* what;
    double px;
    int32_t caret;
  };
  // The two accented letters cover bytes 1-3 and 8-10, so 2 and 9 are never valid answers. A point
  // 0.3 past the middle of the second one goes to its far side, 10.
  const Case cases[] = {
      {"left of the start", x0 - 30, 0},
      {"at the start", x0, 0},
      {"just past h", x0 + w(1) + 0.2, 1},
      {"halfway h|é", x0 + (w(1) + w(3)) / 2, 1},  // a tie takes the earlier
      {"near the end of é", x0 + w(3) - 0.2, 3},
      {"inside ö", x0 + (w(8) + w(10)) / 2 + 0.3, 10},
      {"past the end", x0 + 1000, int32_t(t.size())},
  };
  for (const Case& c : cases) EXPECT_EQ(CaretFromPoint(editor, c.px, 15), c.caret) << c.what;
}

TEST_F(ReportEditorControlsTest, AMultiLineTitleCaretSitsAtTheTextBeforeIt) {
  report.sections[0].title = "Rigging and power";
  const RbHitRegion region = Edit({7, 10, 0}, true, 20, 20, 300, 24);
  // 1.55 x 24 = 37.2 rounds to 37, which makes the field 39 high. The text box starts one pixel
  // below the field's top, at 21.
  const double h = std::round(1.55 * 24);
  EXPECT_EQ(region.h, 2 + h);
  EXPECT_EQ(editor.focused.box_y, 21);
  const double x0 = 23;
  // A click between the two g's of "Rigging" puts the caret between them.
  const double between = x0 + Measure("Rigg", Ui, 24);
  // The pointer and the drawn bar below are both checked against the width of "Rigg" measured as
  // one piece, so a click and the caret it sets agree on the same x.
  EXPECT_EQ(CaretFromPoint(editor, between, 30), 4);
  editor.focused.caret = editor.focused.anchor = 4;
  Field({7, 10, 0}, true, 20, 20, 300, 24);
  const int bar = RbRound(between);
  ExpectPixel(bar, 24, kRbSheetInk, "caret top");
  ExpectPixel(bar, int(21 + h - 2), kRbSheetInk, "caret bottom");
  ExpectPixel(bar, 21, kWhite, "above the caret");
}

TEST_F(ReportEditorControlsTest, MultiLineFieldsWrapMoveBetweenLinesAndSelectLineBreaks) {
  // "one two" / "three" / "" / "four" at a width that holds "one two".
  report.sections[0].blocks[0].text = "one two three\n\nfour";
  // The 6 are the 3 pixels of padding on each side; one more pixel leaves the first line some
  // room.
  const double w = Measure("one two", Ui, 12) + 6 + 1;
  const RbHitRegion region = Edit({8, 10, 20}, true, 10, 10, w);
  const double h = std::round(1.55 * 12);
  EXPECT_EQ(region.h, 2 + 4 * h);
  // From "one t|wo" down: the boundary of "three" closest to the width of "one t".
  int32_t below = 8;
  for (int32_t b = 8; b <= 13; ++b) {
    const double target = Measure("one t", Ui, 12);
    const auto d = [&](int32_t end) { return std::abs(Measure(std::string_view("three").substr(0, std::size_t(end - 8)), Ui, 12) - target); };
    if (d(b) < d(below)) below = b;
  }
  struct Move {
    const char* what;
    int32_t from, delta, to;
  };
  // The wrapped lines are {0, 7}, {8, 13}, {14, 14} and {15, 19}. With no line to move to, the
  // caret goes to the start or the end of the text. From the empty line its x is 0, so moving up
  // lands at 8, the start of "three".
  const Move moves[] = {
      {"up on the first line", 2, -1, 0},       {"down on the last line", 16, 1, 19},
      {"down keeps the caret's x", 5, 1, below}, {"down onto the empty line", 9, 1, 14},
      {"up from the empty line", 14, -1, 8},
  };
  for (const Move& m : moves) {
    editor.focused.caret = editor.focused.anchor = m.from;
    MoveCaretLines(editor, m.delta, false);
    EXPECT_EQ(editor.focused.caret, m.to) << m.what;
    EXPECT_EQ(editor.focused.anchor, m.to) << m.what;
  }
  // Shift keeps the anchor; the line bounds follow the caret.
  editor.focused.caret = editor.focused.anchor = 1;
  MoveCaretLines(editor, 1, true);
  EXPECT_EQ(editor.focused.anchor, 1);
  EXPECT_EQ(CaretLineBounds(editor), (RbTextLine{8, 13}));

  // Selecting from "two" to "four" fills the break after "three" 4 further than the text.
  editor.focused.anchor = 4;
  editor.focused.caret = 17;
  editor.caret_visible = false;
  Field({8, 10, 20}, true, 10, 10, w);
  // The second line starts at 10 + 1 + 19 = 30 and is sampled at half its height. Two pixels past
  // the text are inside the strip of 4 that stands for the break, six are beyond it.
  const double line2 = 10 + 1 + h;
  const int end_of_three = RbRound(13 + Measure("three", Ui, 12));
  ExpectPixel(end_of_three + 2, int(line2 + h / 2), editor.theme[kThemeSelection], "selected break");
  ExpectPixel(end_of_three + 6, int(line2 + h / 2), kWhite, "past the break");
}

TEST_F(ReportEditorControlsTest, AFocusedMultiLineFieldKeepsEveryLineInPlaceWhereverTheCaretIs) {
  // "Two projectors" / "stacked": the caret on the last line and on the first.
  Field({8, 10, 20}, true, 10, 10, 200);
  // The text's top before focusing. It must not move when the field gains the focus, or the text
  // would jump under the pointer that clicked it.
  const double unfocused_top = editor.regions.back().y + 1;
  const RbHitRegion region = Edit({8, 10, 20}, true, 10, 10, 200);
  const double h = std::round(1.55 * 12);
  ASSERT_EQ(region.h, 2 + 2 * h);
  // Offset 22 is the end of the text, 0 its start and 17 inside "stacked".
  for (const int32_t caret : {22, 0, 17}) {
    editor.focused.caret = editor.focused.anchor = caret;
    editor.regions.clear();
    Field({8, 10, 20}, true, 10, 10, 200);
    // The field is as high as its lines, so there is nothing to scroll.
    EXPECT_EQ(editor.focused.scroll_y, 0) << caret;
    EXPECT_EQ(editor.focused.box_y, unfocused_top) << caret;
    // A click in the top row of the first line lands on the first line.
    EXPECT_EQ(CaretFromPoint(editor, 13, 12), 0) << caret;
    // Row 31 is just inside the second line, which starts at 11 + 19 = 30; far to the right it
    // gives that line's end, 22.
    EXPECT_EQ(CaretFromPoint(editor, 1000, 11 + h + 1), 22) << caret;
  }
}

TEST_F(ReportEditorControlsTest, TypingFiltersControlBytesAndReplacesTheSelection) {
  struct Case {
    const char* what;
    bool multi;
    std::string start;
    int32_t caret, anchor;
    std::string typed;
    std::string text;
    int32_t after;
    bool changed;
  };
  // The carriage return is dropped, and the line feed becomes a space in a single line but stays
  // in a multi-line field. Input with nothing left after filtering keeps the selection and reports
  // no change. Over bytes 1 to 3 of "abcd", the two-byte letter leaves the caret at 1 + 2 = 3. A
  // caret at 9 in a text of two bytes is brought back to 2 before "c" goes in.
  const std::vector<Case> cases = {
      {"CR LF into a line", false, "ab", 1, 1, "\r\n", "a b", 2, true},
      {"CR LF into lines", true, "ab", 1, 1, "\r\n", "a\nb", 2, true},
      {"controls over a selection", false, "abc", 0, 2, "\x01\t\x1F", "abc", 0, false},
      {"over a selection", false, "abcd", 3, 1, "\xC3\xA9", "a\xC3\xA9" "d", 3, true},
      {"UTF-8 kept", true, "", 0, 0, "\xE2\x82\xAC x", "\xE2\x82\xAC x", 5, true},
      {"a caret past a shortened text", false, "ab", 9, 9, "c", "abc", 3, true},
  };
  for (const Case& c : cases) {
    report.sections[0].blocks[0].caption = c.start;
    // Set up by hand without drawing, so typing must not need a drawn field. The section id stays
    // 0, as a caption is found by its block alone.
    editor.focused = RbFocusedField{};
    editor.focused.field_id = 9;
    editor.focused.field_block_id = 20;
    editor.focused.multi_line = c.multi;
    editor.focused.caret = c.caret;
    editor.focused.anchor = c.anchor;
    EXPECT_EQ(InsertTypedText(editor, c.typed), c.changed) << c.what;
    EXPECT_EQ(report.sections[0].blocks[0].caption, c.text) << c.what;
    EXPECT_EQ(editor.focused.caret, c.changed ? c.after : c.caret) << c.what;
    EXPECT_EQ(editor.focused.anchor, c.changed ? c.after : c.anchor) << c.what;
  }
  // Deleting the selection leaves both ends at its start.
  report.sections[0].blocks[0].caption = "abcdef";
  // The caret lies after the anchor here, and before it in one of the cases above; either order
  // selects the same bytes.
  editor.focused.caret = 4, editor.focused.anchor = 1;
  EXPECT_TRUE(DeleteSelection(editor));
  EXPECT_EQ(report.sections[0].blocks[0].caption, "aef");
  EXPECT_EQ(editor.focused.caret, 1);
  EXPECT_EQ(editor.focused.anchor, 1);
  // Both ends are now equal, so there is nothing to delete.
  EXPECT_FALSE(DeleteSelection(editor));
  // Without a field being edited nothing changes.
  editor.focused = RbFocusedField{};
  EXPECT_FALSE(InsertTypedText(editor, "x"));
  EXPECT_EQ(CaretFromPoint(editor, 10, 10), -1);
}

// Draws the controls together into one image to look at. It checks that a bitmap exists and can be
// saved, not its pixels.
TEST_F(ReportEditorControlsTest, APictureOfTheControls) {
  Start(1.5, 520, 300);
  canvas.FillRect(0, 0, 520, 300, editor.theme[kThemeViewBackground]);
  // Unit position (100, 20) in pixels, inside the second button, which covers units 90 to 160 by
  // 10 to 34.
  editor.pointer_x = 1.5 * 100, editor.pointer_y = 1.5 * 20;
  DrawButton(editor, 10, 10, 70, 24, "Rest", 11, false, false, 1, 0, 0);
  DrawButton(editor, 90, 10, 70, 24, "Hover", 11, false, false, 1, 0, 0);
  DrawButton(editor, 170, 10, 70, 24, "Active", 11, true, false, 1, 0, 0);
  DrawButton(editor, 250, 10, 70, 24, "Faded", 11, false, false, 1, 0, 0, false, true);
  DrawMenuButton(editor, 10, 44, 140, "Camera: top", 1, 0, 0);
  DrawCheckbox(editor, 160, 46, "Solo", true, 1, 0, 0);
  DrawCheckbox(editor, 220, 46, "Test pattern", false, 1, 0, 0);
  DrawLabel(editor, 10, 76, "Venue", editor.theme[kThemeMutedText]);
  canvas.FillRect(0, 94 * 1.5, 520, 200, kRbSheetPaper);
  report.sections[0].blocks[0].text = "Two projectors stacked on the balcony rail, \xC3\xA9" "dge blended.";
  Edit({8, 10, 20}, true, 10, 100, 240, 11);
  // The caret is at the end of the text, so this selects everything after "Two ".
  editor.focused.anchor = 4;
  editor.regions.clear();
  // The draw inside Edit used up the look, so it is given again, with the same size of 11.
  editor.next_field_look = {true, 11, Ui, 1.55, kRbSheetInk, true};
  DrawTextField(editor, 10, 100, 240, {8, 10, 20}, "");
  Field({1, 0, 0}, false, 10, 160, 160, 14);
  DrawScrollBar(editor, 346, 0, 200, 600, 100, EditScrollRegion);
  // The build has to define this macro as a path.
  const std::filesystem::path dir(TALVO_TEST_PICTURES_DIR);
  std::filesystem::create_directories(dir);
  const cinema::BaseBitmap* picture = canvas.GetBitmap();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Save(cinema::Filename(dir / "report_editor_controls.png")), cinema::kImageOk);
}

}  // namespace
}  // namespace talvo
