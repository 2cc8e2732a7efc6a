/*
 * Lays the editable sheet out from top to bottom: a caller adds the height each drawer returns to
 * its y and draws the next part there. The same code runs once with editor.measuring set and once
 * without, so that a background or hover region can go down before the content that decides its
 * height; both runs must therefore take the same vertical steps. Text blocks are live fields,
 * while other kinds are painted from the page items in editor.hit_map, which also tells where
 * pages break. Clicks leave here only as action numbers with section and block ids on the regions.
 * Painting the selected block also records its top in editor.selected_block_top.
 */
#include "report/editor/report_document_sheet.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor_controls.h"
#include "report/editor/report_document_view.h"
#include "report/pages/report_hit_map.h"
#include "report/pages/report_pagination.h"

namespace talvo {

namespace {

// A line 1 unit thick, in pixels.
double Hairline(double s) { return std::max(s, 1.0); }

// The height in units of a line of the size at the sheet's line factor.
double LineHeight(const RbEditor& editor, double size) { return RbRound(1.55 * size * editor.scale) / editor.scale; }

// Runs the drawer with the measuring flag set and gives back its height.
template <class Drawer>
double Measured(RbEditor& editor, Drawer&& draw) {
  // Measuring nests: a measured DrawSection calls DrawBlock, which measures again. Restoring the
  // former value instead of setting false keeps the outer run from starting to paint halfway.
  const bool was = editor.measuring;
  editor.measuring = true;
  const double height = draw();
  editor.measuring = was;
  return height;
}

// The look of the next field: the sheet's own, line factor 1.55.
void SheetLook(RbEditor& editor, double size, int32_t style, const RbColor& colour, bool multi_line) {
  // Field drawers read this from the editor rather than from a parameter, so it is set right
  // before each field, inside loops too.
  editor.next_field_look = {true, size, style, 1.55, colour, multi_line};
}

// Measures at the pixel size the text is drawn with and converts back to units, so widths agree
// with what DrawCentredText paints at the current scale.
double TextWidth(RbEditor& editor, std::string_view text, int32_t style, double size) {
  return editor.canvas->MeasureText(text, style, size * editor.scale) / editor.scale;
}

// The text with its baseline centred in the line from top, at x (units).
double DrawCentredText(RbEditor& editor, double x, double top, double height, std::string_view text, int32_t style,
                       double size, const RbColor& colour) {
  // The canvas works in pixels, so everything is scaled on the way in and the returned x is
  // divided back. Callers use that result as the text's right end, as the page-break band does to
  // place its remove button.
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  return canvas.DrawText(x * s, canvas.BaselineFor(top * s, height * s, style, size * s), text, style, size * s,
                         colour) /
         s;
}

// Whether the pointer lies in the box of units, edges as the view's hover tests take them.
bool PointerIn(const RbEditor& editor, double x0, double x1, double y0, double y1) {
  // The pointer is kept in pixels. The right and bottom edges are exclusive, so a point on the
  // border of two touching boxes belongs to one of them only.
  const double px = editor.pointer_x / editor.scale, py = editor.pointer_y / editor.scale;
  return x0 <= px && px < x1 && y0 <= py && py < y1;
}

// An inert region over the box: hovering it redraws the faded controls inside at full strength.
bool AddInertRegion(RbEditor& editor, double x, double y, double w, double h) {
  const double s = editor.scale;
  // No action or ids are set on the region, which is what makes it inert. The result tells the
  // caller whether to draw its buttons at full strength in this same pass.
  const RbHitRegion& region = editor.AddRegion(ButtonRegion, x * s, y * s, w * s, h * s);
  return RbRegionContains(region, editor.pointer_x, editor.pointer_y);
}

// A null region is accepted, so callers can pass on the result of DrawButton without testing it
// first.
void SetTooltip(RbHitRegion* region, std::string_view title, std::string_view body = {}) {
  if (!region) return;
  region->tooltip_title = title;
  region->tooltip_body = body;
}

// One button of an insert bar. The texts are views, so they must outlive the DrawBarButtons call;
// the callers here pass literals. The index goes to the region beside the action and tells apart
// buttons that share an action number.
struct BarButton {
  std::string_view label;
  int32_t action;
  int32_t index;
  std::string_view title, body;
};

// Buttons centred in the column with a line on either side, as the block and section bars
// lay them out; fade says whether they are faded unless the pointer is on them.
void DrawBarButtons(RbEditor& editor, double x, double y, double w, const std::vector<BarButton>& buttons,
                    const RbColor& line, bool fade, int32_t section_id, int32_t block_id) {
  const double s = editor.scale;
  std::vector<double> widths;
  double sum = 0;
  for (const BarButton& b : buttons) {
    // 11 units of padding on either side of the label, then a gap of 6 after each button. The sum
    // thus holds one gap too many, which the next step takes off.
    widths.push_back(TextWidth(editor, b.label, Ui, 10) + 22);
    sum += widths.back() + 6;
  }
  // Length of each side line: the width less the buttons and a gap of 6 at both ends, halved. With
  // w 472 and buttons of 70 and 90, sum is 172 and u is (472 - 166 - 12) / 2 = 147; the buttons
  // run from 153 to 319 and the right line starts at 325. If the buttons are too wide, u stops at
  // 0 and they start at x + 6.
  const double u = std::max((w - (sum - 6) - 12) / 2, 0.0);
  editor.canvas->FillRect(x * s, (y + 11) * s, u * s, Hairline(s), line);
  editor.canvas->FillRect((x + w - u) * s, (y + 11) * s, u * s, Hairline(s), line);
  double bx = x + u + 6;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const BarButton& b = buttons[i];
    RbHitRegion* region = DrawButton(editor, bx, y + 1, widths[i], 20, b.label, 10, false, false, b.action, section_id,
                                     block_id, false, fade, true);
    // DrawButton has no parameter for the index, so it is set afterwards, and only when a region
    // came back.
    if (region) region->index = b.index;
    SetTooltip(region, b.title, b.body);
    bx += widths[i] + 6;
  }
}

// The three small buttons of a header, section or block row: 20 by 20, label size 10.
RbHitRegion* SmallButton(RbEditor& editor, double x, double y, std::string_view label, int32_t action,
                         int32_t section_id, int32_t block_id, bool active, bool fade, std::string_view tooltip) {
  RbHitRegion* region = DrawButton(editor, x, y, 20, 20, label, 10, active, false, action, section_id, block_id,
                                   false, fade, true);
  SetTooltip(region, tooltip);
  return region;
}

// Whether the rows from top to bottom (pixels) lie wholly above or below the canvas's clip, so
// that painting them would leave every pixel as it is.
bool OutsideClip(const RbCanvas& canvas, double top, double bottom) {
  // Without a clip nothing can be ruled out, so the caller paints.
  if (canvas.ClipStack().empty()) return false;
  const RbPixelRect& clip = canvas.ClipStack().back();
  return bottom < clip.y1 - 8 || top > clip.y2 + 8;  // room for glyphs past their group
}

}  // namespace

double DrawHeaderFields(RbEditor& editor, double x, double y, double w) {
  // Returns no height without a canvas, since even measuring needs one to find text widths.
  if (!editor.canvas) return 0;
  const RbTheme& theme = editor.theme;
  const double s = editor.scale;
  // Line heights are rounded in whole pixels: size 8 at scale 2 is 24.8 pixels before rounding.
  // The unit height can therefore differ a little between scales and should come from LineHeight,
  // not from a constant.
  const double d = LineHeight(editor, 8);
  // Only direct painting needs this guard. The fields below are called in both runs because their
  // returned heights move everything under them.
  if (!editor.measuring) {
    editor.canvas->FillRect(x * s, (y + d / 2 - 1) * s, 20 * s, 2 * s, theme[kThemeAccent]);
    DrawCentredText(editor, x + 26, y, d, "VIDEO INSTALLATION REPORT", UiBold, 8, theme[kThemePaperAccent]);
  }
  const double title_y = y + d + 6;
  SheetLook(editor, 24, UiSemibold, kRbSheetInk, true);
  const double title_h = DrawTextField(editor, x, title_y, w, {1, 0, 0}, "Project title");
  const double summary_y = title_y + title_h + 6;
  SheetLook(editor, 11, Ui, kRbSheetMutedInk, true);
  const double summary_h = DrawTextField(editor, x, summary_y, std::min(330.0, w), {6, 0, 0},
                                         "Summary of the project\u2026");

  const double columns_y = summary_y + summary_h + 16;
  // Four columns with three gaps of 10. DrawHeader passes 472 - 80 = 392, so each column is 90.5
  // wide and the last one ends at exactly 392.
  const double c = (w - 30) / 4;
  const double m = LineHeight(editor, 7.5);
  constexpr std::string_view kLabels[] = {"VENUE", "CLIENT", "DATES", "VERSION"};
  double tallest = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const double cx = x + i * (c + 10);
    if (!editor.measuring)
      DrawCentredText(editor, cx, columns_y, m, kLabels[i], UiBold, 7.5, kRbSheetMutedInk);
    SheetLook(editor, 9.5, Ui, kRbSheetInk, true);
    // The fields grow with their text, so the row is as high as its tallest column. The field ids
    // 2 to 5 follow the order of kLabels; reordering one without the other puts labels over the
    // wrong values.
    tallest = std::max(tallest, DrawTextField(editor, cx, columns_y + m, c, {2 + i, 0, 0}, "\u2014"));
  }
  // Keeps at least one line plus 2 for the values. columns_y is an absolute position, hence the y
  // taken off to give a height.
  return columns_y + m + std::max(LineHeight(editor, 9.5) + 2, tallest) - y;
}

double DrawHeader(RbEditor& editor, double x, double y, double w) {
  if (!editor.report || !editor.canvas) return 0;
  if (editor.report->showHeader) {
    // The fields get 80 units less than the row, which keeps them clear of the remove button at
    // the right edge. The painting call below must use the same width, or its text would wrap
    // differently from the measured height.
    const double height = Measured(editor, [&] { return DrawHeaderFields(editor, x, y, w - 80); });
    if (!editor.measuring) {
      const bool inside = AddInertRegion(editor, x, y, w, height);
      SmallButton(editor, x + w - 20, y, "\u00d7", 31, 0, 0, false, !inside, "Remove header");
      DrawHeaderFields(editor, x, y, w - 80);
    }
    return height;
  }
  if (!editor.measuring) {
    constexpr std::string_view kLabel = "+ Header";
    const double bw = TextWidth(editor, kLabel, Ui, 10) + 22;
    RbHitRegion* region =
        DrawButton(editor, x + (w - bw) / 2, y + 1, bw, 20, kLabel, 10, false, false, 30, 0, 0, false, true, true);
    SetTooltip(region, "Add the document header",
               "The title, the summary, and the venue, client, dates and version.");
  }
  // A fixed height in both runs; the button takes 20 of it, from 1 to 21.
  return 38;
}

double DrawPageBreakBand(RbEditor& editor, double x, double y, double w, int32_t page, int32_t section_id) {
  constexpr double kHeight = 42;
  if (editor.measuring || !editor.canvas) return kHeight;
  RbCanvas& canvas = *editor.canvas;
  const RbTheme& theme = editor.theme;
  const double s = editor.scale;
  // Reaches 45 units past the column on both sides: the sheet's margin of 44 and one more to cover
  // its outline. A column of 472 gives a band of 562 over a sheet of 560, so the sheet looks cut
  // in two. Of the 42 units, 18 lie above the band and 6 below.
  const double band_x = x - 45, band_y = y + 18, band_w = w + 90, band_h = 18;
  canvas.FillRect(band_x * s, band_y * s, band_w * s, band_h * s, theme[kThemeWorkspace]);
  canvas.FillRect(band_x * s, band_y * s, band_w * s, Hairline(s), theme[kThemeBorder]);
  // The line's thickness is taken off after scaling, since Hairline is in pixels; the line then
  // ends flush with the band's bottom at every scale.
  canvas.FillRect(band_x * s, (band_y + band_h) * s - Hairline(s), band_w * s, Hairline(s), theme[kThemeBorder]);
  if (section_id != 0) {
    const double end =
        DrawCentredText(editor, x, band_y, band_h, "\u2913 PAGE BREAK", UiBold, 10, theme[kThemeAccentLabel]);
    // Sends the same action 26 as the section's own new-page button in its head line.
    DrawButton(editor, end + 6, y + 19, 16, 16, "\u00d7", 10, false, false, 26, section_id, 0, true);
  }
  const std::string label = "PAGE " + std::to_string(page);
  DrawCentredText(editor, x + w - TextWidth(editor, label, UiBold, 10), band_y, band_h, label, UiBold, 10,
                  theme[kThemeMutedText]);
  return kHeight;
}

double DrawSection(RbEditor& editor, double x, double y, double w, int32_t index) {
  // The index comes from the caller's loop over the report's sections; one out of range draws
  // nothing and takes no height.
  if (!editor.report || !editor.canvas || index < 0 || index >= int32_t(editor.report->sections.size())) return 0;
  const RbSection& section = editor.report->sections[std::size_t(index)];
  const RbTheme& theme = editor.theme;
  const double s = editor.scale;
  const double top = y;

  bool inside = false;
  if (!editor.measuring) {
    // The section measures itself by calling itself with the flag set. That inner call skips this
    // branch, so the recursion is one level deep. The area must be known before the head line,
    // because the fading of its buttons depends on whether the pointer is anywhere in the section.
    const double area = Measured(editor, [&] { return DrawSection(editor, x, y, w, index); });
    inside = AddInertRegion(editor, x, y, w, area);
  }

  // A page above 0 means the layout starts a page at this section. The band gets the section's id,
  // and with it the remove button, only if the section asks for the break itself; a break that
  // merely falls here cannot be removed. A section with newPage set shows its band even when the
  // hit map reports no break.
  const int32_t page = editor.hit_map ? PageBreakAtSection(*editor.hit_map, section.id) : 0;
  if (page > 0)
    y += DrawPageBreakBand(editor, x, y, w, page, section.newPage ? section.id : 0);
  else if (section.newPage)
    y += DrawPageBreakBand(editor, x, y, w, 0, section.id);

  const double line = LineHeight(editor, 15);
  if (!editor.measuring) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", index + 1);
    DrawCentredText(editor, x, y + 10, line, number, UiSemibold, 15, theme[kThemePaperAccent]);
  }
  // The title is indented by the width of a sample rather than of the real number, so titles line
  // up from 01 to 99 whatever the digits' widths.
  const double n = TextWidth(editor, "00 ", UiSemibold, 15);
  SheetLook(editor, 15, UiSemibold, kRbSheetInk, false);
  // The field ends at w - 104, which is 15 units before the first button at w - 89.
  DrawLineField(editor, x + n, y + 10, w - 104 - n, {7, section.id, 0}, "Section title");

  const bool fade = !(inside || section.newPage);
  // Four buttons of 20 at steps of 23: 3 * 23 + 20 = 89, so the last one ends at the column's
  // right edge.
  const double bx = x + w - 89;
  SmallButton(editor, bx, y + 10, "\u2913", 26, section.id, 0, section.newPage, fade,
              "Start this section on a new page");
  SmallButton(editor, bx + 23, y + 10, "\u2191", 5, section.id, 0, false, fade, "Move section up");
  SmallButton(editor, bx + 46, y + 10, "\u2193", 6, section.id, 0, false, fade, "Move section down");
  SmallButton(editor, bx + 69, y + 10, "\u00d7", 7, section.id, 0, false, fade, "Delete section");

  const double rule_y = y + 10 + line + 6;
  if (!editor.measuring) editor.canvas->FillRect(x * s, rule_y * s, w * s, Hairline(s), kRbSheetRuleGrey);
  y = rule_y + 1;

  // A block's page band comes above its inserter, and the inserter carries the id of the block
  // that follows. Section id 0 leaves the band without a remove button, as a block has no break
  // flag to clear here.
  for (const RbBlock& block : section.blocks) {
    const int32_t block_page = editor.hit_map ? PageBreakAtBlock(*editor.hit_map, block.id) : 0;
    if (block_page > 0) y += DrawPageBreakBand(editor, x, y, w, block_page, 0);
    y += DrawBlockInserter(editor, x, y, w, section.id, block.id);
    y += DrawBlock(editor, x, y, w, section, block);
  }
  // Id 0 means appending, so this bar also serves a section without blocks.
  y += DrawBlockInserter(editor, x, y, w, section.id, 0);
  return y - top;
}

double PaintBlockItems(RbEditor& editor, double x, double y, int32_t block_id) {
  if (!editor.hit_map) return 0;
  // Pointers into the hit map's entries, good only while that list is unchanged, which holds for
  // this call.
  std::vector<const RbHitEntry*> entries;
  for (const RbHitEntry& entry : editor.hit_map->entries)
    if (entry.block_id == block_id) entries.push_back(&entry);
  if (entries.empty()) return 0;
  const double s = editor.scale;
  const double k = 560 * s / 595.276;  // points to pixels
  const double first_top = entries.front()->top;
  // From the first entry's top to the last one's bottom, gaps between them included. This relies
  // on the entries being listed from top to bottom.
  const double height = (entries.back()->top + entries.back()->height - first_top) * k / s;
  // Skipping the paint for blocks scrolled out of sight must not change the height returned, or
  // the blocks below would jump.
  if (!editor.measuring && editor.canvas && !OutsideClip(*editor.canvas, y * s, (y + height) * s)) {
    const RbPictureSource pictures = EditorPictureSource(editor);
    // Items keep their page coordinates, so the page's origin is placed instead: 44 units left of
    // the column, and high enough that the first entry lands on y. At scale 1, k is about 0.941,
    // so a first top of 300 points puts the origin about 282 pixels above y.
    for (const RbHitEntry* entry : entries)
      editor.canvas->PaintItems(entry->items, (x - 44) * s, y * s - first_top * k, k, pictures);
  }
  return height;
}

double DrawBlockContent(RbEditor& editor, double x, double y, double w, const RbSection& section,
                        const RbBlock& block) {
  if (!editor.canvas) return 0;
  if (block.kind == RbBlockKind::Text) {
    SheetLook(editor, 10.5, Ui, kRbSheetInk, true);
    return DrawTextField(editor, x, y + 8, std::min(367.5, w), {8, section.id, block.id}, "Paragraph text\u2026") + 8;
  }
  const double painted = PaintBlockItems(editor, x, y + 8, block.id);
  if (block.kind == RbBlockKind::RenderFrames || block.kind == RbBlockKind::AllVpsView) {
    // The flow sets a caption below the frames; the field's strip covers it. Without a caption
    // there is no such room, and a strip over the frames' bottom would hide their labels: the
    // strip then goes below them.
    const double g = LineHeight(editor, 9) + 2;
    // At scale 1, g is 14 + 2 = 16. With 200 units painted and a caption, the strip starts at y +
    // 192 and the block takes 208. Without a caption it starts at y + 208 and the block takes 224.
    const bool room = !block.caption.empty();
    const double strip_y = y + 8 + painted - (room ? g : 0);
    const double s = editor.scale;
    if (!editor.measuring) editor.canvas->FillRect(x * s, strip_y * s, w * s, g * s, kRbSheetPaper);
    SheetLook(editor, 9, Ui, kRbSheetMutedInk, false);
    DrawLineField(editor, x, strip_y, w, {9, section.id, block.id}, "Caption\u2026");
    if (!room) return painted + g + 8;
  }
  return painted + 8;
}

double DrawBlock(RbEditor& editor, double x, double y, double w, const RbSection& section, const RbBlock& block) {
  // The bar and the body region are drawn before the content but need its height, so the content
  // is measured first.
  const double height = Measured(editor, [&] { return DrawBlockContent(editor, x, y, w, section, block); });
  if (editor.measuring || !editor.canvas) return height;
  const RbTheme& theme = editor.theme;
  const double s = editor.scale;
  // Id 0 in selected_block_id stands for no selection, so a block with id 0 must not match it.
  const bool selected = block.id != 0 && block.id == editor.selected_block_id;
  const bool hovered = PointerIn(editor, x - 10, x + w + 100, y, y + height);
  if (selected) {
    // Stored in pixels with the scroll already in it. Only a painting run gets here, so measuring
    // leaves the value alone.
    editor.selected_block_top = y * s;
    editor.canvas->FillRect((x - 8) * s, y * s, 2 * s, height * s, theme[kThemeAccent]);
  } else if (hovered) {
    editor.canvas->FillRect((x - 8) * s, y * s, 2 * s, height * s, theme[kThemeBorder]);
  }
  // Covers the whole block and selects nothing by itself; it only carries action 27 with the ids.
  // It is added before the content's fields and buttons, which lie on top of it.
  RbHitRegion& body = editor.AddRegion(ButtonRegion, (x - 8) * s, y * s, (w + 16) * s, height * s);
  body.action = 27;
  body.section_id = section.id;
  body.block_id = block.id;

  DrawBlockContent(editor, x, y, w, section, block);

  const bool fade = !(selected || hovered);
  SmallButton(editor, x + w - 66, y + 2, "\u2191", 28, section.id, block.id, false, fade, "Move up");
  SmallButton(editor, x + w - 43, y + 2, "\u2193", 29, section.id, block.id, false, fade, "Move down");
  SmallButton(editor, x + w - 20, y + 2, "\u00d7", 8, section.id, block.id, false, fade, "Delete block");
  return height;
}

double DrawBlockInserter(RbEditor& editor, double x, double y, double w, int32_t section_id, int32_t before_block_id) {
  constexpr double kHeight = 22;
  if (editor.measuring || !editor.canvas) return kHeight;
  // The hover zone is larger than the bar, by 3 units above and below and 20 at the sides, so the
  // bar lights up as the pointer comes near.
  const bool hovered = PointerIn(editor, x - 20, x + w + 20, y - 3, y + 25);
  const RbColor accent = editor.theme[kThemeAccent];
  // At rest the line is the average of the accent and a light grey: an accent channel of 0.2
  // becomes (0.2 + 0.953) / 2 = 0.5765.
  const RbColor line = hovered ? accent
                               : RbColor{(accent.r + 0.953) / 2, (accent.g + 0.953) / 2, (accent.b + 0.953) / 2};
  DrawBarButtons(editor, x, y, w,
                 {{"+ Text", 9, 0, "Text", "A free paragraph typed directly on the page."},
                  {"+ Render frames", 10, 0, "Render frames",
                   "One to three renders from scene cameras, in a chosen layout. Viewport or Realistic preset, "
                   "aspect from the projector."},
                  {"+ Table", 11, 0, "Table",
                   "A table filled from the scene or the projector database: inventory, placement, surfaces or "
                   "power budget."},
                  {"+ All VPs view", 12, 0, "All VPs view",
                   "One frame per projector in the scene, seen from its own lens, with optional test pattern."}},
                 line, !hovered, section_id, before_block_id);
  return kHeight;
}

double DrawSectionInserter(RbEditor& editor, double x, double y, double w, bool at_top) {
  constexpr double kHeight = 22;
  if (editor.measuring || !editor.canvas) return kHeight;
  // Both buttons send action 32 and differ by index: 0 adds at the end, 1 at the top, and 2 more
  // means that the section starts on a new page. The four cases are thus 0 to 3.
  const int32_t variant = at_top ? 1 : 0;
  DrawBarButtons(editor, x, y, w,
                 {{"+ Section", 32, variant,
                   at_top ? "Insert a new section at the top" : "Add a new section at the end", {}},
                  {"+ Page break", 32, variant + 2,
                   at_top ? "Insert a new section that starts on the next page"
                          : "Add a new section that starts on the next page",
                   {}}},
                 editor.theme[kThemeAccent], true, 0, 0);
  return kHeight;
}

}  // namespace talvo
