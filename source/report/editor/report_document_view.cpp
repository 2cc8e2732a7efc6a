/*
 * Draws the editor's toolbar and its two scrolling views: the editable sheet and the preview of
 * finished pages. The entry points take their rectangles in pixels and draw nothing while
 * editor.measuring is set. Each view clamps its scroll against the content height stored by the
 * previous draw, clips painting and regions to its rectangle, paints, stores the new height, and
 * adds a scroll bar once the clip is gone. The edit view runs the sheet's drawers twice, first to
 * size the paper and then to paint on it. The pages view keeps one bitmap per page in
 * editor.page_pictures and repaints it only when it is absent or has the wrong size.
 */
#include "report/editor/report_document_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "cinema/bitmap.h"
#include "report/editor/report_block_inspector.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_document_sheet.h"
#include "report/editor/report_editor_controls.h"
#include "report/document/report_frame_store.h"
#include "report/scene/report_scene_data.h"

namespace talvo {

namespace {

// Toolbar band and the gaps of both views, in units.
constexpr double kToolbarBand = 43;
constexpr double kViewMargin = 24;
// The column is the sheet less both margins: 560 - 2 * 44 = 472. The sheet's drawers hold 560, 44
// and the band's 45 as plain numbers, so a change here has to be made there too.
constexpr double kSheetWidth = 560, kSheetHeight = 792, kSheetMargin = 44, kColumnWidth = 472;
constexpr double kInspectorRoom = 240;
constexpr double kPageGap = 16;

// Changes only the bytes a to z. The bytes of a multi-byte UTF-8 character are all above that
// range, so accented letters and the middle dot pass through unharmed.
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// "DOCUMENT.C4D · DATABASE V2026.09".
std::string DocumentLine(const cinema::RbSceneData* scene) {
  // Works without a scene: the line then reads "UNTITLED · DATABASE UNKNOWN".
  const std::string name = scene && !scene->documentName.empty() ? scene->documentName : "Untitled";
  const std::string version =
      scene && !scene->databaseLabel.empty() ? "v" + scene->databaseLabel : std::string("unknown");
  return UpperAscii(name + " \u00b7 database " + version);
}

// The sheet's content from its top: header, the top section bar when there are sections, each
// section; and, when with_end_bar, the end bar. Returns where it ends (units).
double DrawSheetContent(RbEditor& editor, double x, double y, bool with_end_bar) {
  // The caller must have checked editor.report. With no sections the top bar is left out, because
  // the end bar would sit directly below it and do the same job.
  const std::size_t sections = editor.report->sections.size();
  y += DrawHeader(editor, x, y, kColumnWidth);
  if (sections > 0) y += DrawSectionInserter(editor, x, y, kColumnWidth, true);
  for (std::size_t i = 0; i < sections; ++i) y += DrawSection(editor, x, y, kColumnWidth, int32_t(i));
  if (with_end_bar) y += DrawSectionInserter(editor, x, y, kColumnWidth, false);
  return y;
}

// The panel of the selected block beside the sheet, when that block exists.
void DrawInspectorPanel(RbEditor& editor, double sheet_left) {
  // Must run after the sheet has been painted, since that is when DrawBlock stores
  // selected_block_top. An id that matches no block simply draws no panel.
  if (editor.selected_block_id == 0) return;
  for (const RbSection& section : editor.report->sections)
    for (const RbBlock& block : section.blocks) {
      if (block.id != editor.selected_block_id) continue;
      const double s = editor.scale;
      const double x = sheet_left + kSheetWidth + 10, y = editor.selected_block_top / s;
      // The panel's background goes under its content but depends on the content's height, so the
      // inspector runs once to measure and once to paint, with equal arguments. The panel adds 8
      // units above and below.
      const bool was = editor.measuring;
      editor.measuring = true;
      const double height = DrawInspector(editor, x + 10, y + 8, kRbInspectorContentWidth, section, block);
      editor.measuring = was;
      editor.canvas->FillRect(x * s, y * s, kRbInspectorPanelWidth * s, (height + 16) * s, editor.theme[kThemePanel]);
      editor.canvas->StrokeRect(x * s, y * s, kRbInspectorPanelWidth * s, (height + 16) * s, editor.theme[kThemeBorder], 1);
      DrawInspector(editor, x + 10, y + 8, kRbInspectorContentWidth, section, block);
      return;
    }
}

// The view rectangle becomes the clip of painting and of regions, filled with the workspace.
void BeginView(RbEditor& editor, double x, double y, double w, double h) {
  // PushClip takes a width and a height, while region_clip holds two corners. Each call needs a
  // matching EndView, or the clip stays in force for whatever is drawn next.
  editor.canvas->PushClip(x, y, w, h);
  editor.region_clip = {x, y, x + w, y + h};
  editor.canvas->FillRect(x, y, w, h, editor.theme[kThemeWorkspace]);
}

void EndView(RbEditor& editor) {
  editor.canvas->PopClip();
  editor.region_clip = {};
}

double ClampedScroll(double scroll, double content_height, double visible_height) {
  // When the content is shorter than the view, the upper bound becomes 0 rather than negative, as
  // std::clamp needs its bounds in order. Content 1000 in a view of 600 turns a scroll of 500 into
  // 400.
  return std::clamp(scroll, 0.0, std::max(content_height - visible_height, 0.0));
}

}  // namespace

// The returned source captures the frame store's pointer, so it must not be used after the store
// is gone. Without a store it is empty.
RbPictureSource EditorPictureSource(const RbEditor& editor) {
  const RbFrameStore* frames = editor.frames;
  if (!frames) return {};
  return [frames](int block_id, int frame_index) { return frames->GetPicture(block_id, frame_index); };
}

void DrawToolbar(RbEditor& editor, double width) {
  if (!editor.canvas || editor.measuring) return;
  RbCanvas& canvas = *editor.canvas;
  const RbTheme& theme = editor.theme;
  const double s = editor.scale;
  const double w = width / s;
  // 43 units of band and 1 of rule. The clip is reset at the end so that it does not cut the
  // regions of the views.
  editor.region_clip = {0, 0, width, 44 * s};

  canvas.FillGradient(0, 0, width, kToolbarBand * s, theme[kThemeToolbarTop], theme[kThemeToolbarBottom]);
  canvas.FillRect(0, kToolbarBand * s, width, s, theme[kThemeToolbarRule]);

  // The mark: a letter A in an 18 high box.
  const double stroke = std::max(double(RbRound(1.5 * s)), 1.0);
  canvas.DrawLine(17 * s, 28.25 * s, 23 * s, 14.75 * s, theme[kThemeLogo], stroke);
  canvas.DrawLine(23 * s, 14.75 * s, 29 * s, 28.25 * s, theme[kThemeLogo], stroke);
  canvas.DrawLine(20 * s, 22.25 * s, 26 * s, 22.25 * s, theme[kThemeLogo], stroke);

  const double title_end = canvas.DrawText(42 * s, canvas.BaselineFor(0, kToolbarBand * s, UiSemibold, 13 * s),
                                           "Installation report", UiSemibold, 13 * s, theme[kThemePrimaryText]) /
                           s;

  // Mode switch: two segments in one outline.
  const std::string pages_label =
      "Pages \u00b7 " + std::to_string(editor.pages ? editor.pages->size() : std::size_t(0));
  // The toolbar is laid out from both ends: the title and mode switch from the left, the commands
  // and badge from the right, and the document line takes what remains. The segments touch, so one
  // outline can enclose both.
  const double mode_x = title_end + 10;
  const double edit_w = canvas.MeasureText("Edit", Ui, 13 * s) / s + 22;
  const double pages_w = canvas.MeasureText(pages_label, Ui, 13 * s) / s + 22;
  DrawButton(editor, mode_x, 10.5, edit_w, 22, "Edit", 13, editor.mode == Edit, false, 24, 0, 0, true);
  DrawButton(editor, mode_x + edit_w, 10.5, pages_w, 22, pages_label, 13, editor.mode == Pages, false, 25, 0, 0, true);
  canvas.StrokeRect(mode_x * s, 10.5 * s, (edit_w + pages_w) * s, 22 * s, theme[kThemeBorder], 1);
  const double mode_end = mode_x + edit_w + pages_w;

  // Commands from the right edge leftwards.
  struct Command {
    std::string_view label;
    int32_t action;
  };
  constexpr Command kCommands[] = {{"Export PDF", 4}, {"Render all", 3}, {"Reload from scene", 2}, {"Demo content", 1}};
  // The list runs from right to left, so its first entry sits at the edge. After the loop
  // demo_left is the left edge of the last button drawn, and the badge is placed from it.
  double right = w - 14, demo_left = right;
  for (const Command& c : kCommands) {
    const double bw = canvas.MeasureText(c.label, Ui, 13 * s) / s + 22;
    demo_left = right - bw;
    DrawButton(editor, demo_left, 9.5, bw, 24, c.label, 13, c.action == 4, false, c.action, 0, 0);
    right = demo_left - 10;
  }

  // Section count badge with cut corners.
  const std::string badge =
      std::to_string(editor.report ? editor.report->sections.size() : std::size_t(0)) + " SECTIONS";
  const double badge_w = canvas.MeasureText(badge, UiBold, 10 * s) / s + 16, badge_h = 18.5;
  const double badge_x = demo_left - 10 - badge_w, badge_y = (kToolbarBand - badge_h) / 2;
  // Two overlapping boxes, each a unit shorter at both ends in one direction, leave the four
  // corner squares unpainted.
  canvas.FillRect((badge_x + 1) * s, badge_y * s, (badge_w - 2) * s, badge_h * s, theme[kThemeActiveFill]);
  canvas.FillRect(badge_x * s, (badge_y + 1) * s, badge_w * s, (badge_h - 2) * s, theme[kThemeActiveFill]);
  canvas.DrawText((badge_x + 8) * s, canvas.BaselineFor(badge_y * s, badge_h * s, UiBold, 10 * s), badge, UiBold,
                  10 * s, theme[kThemeAccentLabel]);

  // Document line in the room left between the mode switch and the badge.
  const double line_x = mode_end + 14, line_end = badge_x - 10;
  // In a narrow window the two ends can meet; the line is then dropped. Otherwise the clip cuts
  // off a long document name before it runs under the badge.
  if (line_end > line_x) {
    canvas.PushClip(line_x * s, 0, (line_end - line_x) * s, kToolbarBand * s);
    canvas.DrawText(line_x * s, canvas.BaselineFor(0, kToolbarBand * s, Ui, 10 * s), DocumentLine(editor.scene), Ui,
                    10 * s, theme[kThemeMutedText]);
    canvas.PopClip();
  }
  editor.region_clip = {};
}

void DrawEditView(RbEditor& editor, double x, double y, double w, double h) {
  if (!editor.canvas || !editor.report || editor.measuring) return;
  const double s = editor.scale;
  // The height is the one found by the previous draw, so content that has just become shorter
  // pulls the scroll back on the next draw.
  editor.edit_scroll = ClampedScroll(editor.edit_scroll, editor.edit_content_height, h);
  BeginView(editor, x, y, w, h);

  const double ux = x / s, uy = y / s, uw = w / s, scroll = editor.edit_scroll / s;
  // Centres the sheet in the width left of the inspector's room, but never closer than 24 units to
  // the edge: a width of 1000 gives (1000 - 240 - 560) / 2 = 100, and a width of 800 gives 24.
  const double sheet_left = ux + std::max((uw - kInspectorRoom - kSheetWidth) / 2, kViewMargin);
  const double sheet_top = uy + kViewMargin - scroll;
  const double column_x = sheet_left + kSheetMargin, column_y = sheet_top + kSheetMargin;

  // This run leaves out the end bar, so the bar does not lengthen the paper: it is painted in the
  // 58 units kept free below the content. Setting the flag back to false is right because the
  // function returns early when it was already set.
  editor.measuring = true;
  const double content_end = DrawSheetContent(editor, column_x, column_y, false);
  editor.measuring = false;
  // Content ending 1000 units below the sheet's top gives a sheet of 1058; a short report still
  // gets 792.
  const double sheet_h = std::max(content_end + kSheetMargin + 14 - sheet_top, kSheetHeight);
  editor.canvas->FillRect(sheet_left * s, sheet_top * s, kSheetWidth * s, sheet_h * s, kRbSheetPaper);
  editor.canvas->StrokeRect(sheet_left * s, sheet_top * s, kSheetWidth * s, sheet_h * s, editor.theme[kThemeBorder],
                            1);

  const double bottom = DrawSheetContent(editor, column_x, column_y, true);
  // Adding the scroll back makes the height independent of the current scroll position, which had
  // moved bottom up by that amount.
  editor.edit_content_height = (bottom - uy + scroll + kSheetMargin + kViewMargin) * s;

  DrawInspectorPanel(editor, sheet_left);
  EndView(editor);
  // Drawn after EndView, so the view's clip does not apply to it. The half pixel keeps rounding
  // from showing a bar when the content just fits.
  if (editor.edit_content_height > h + 0.5)
    DrawScrollBar(editor, (x + w) / s, uy, h / s, editor.edit_content_height / s, scroll, EditScrollRegion);
}

void DrawPagesView(RbEditor& editor, double x, double y, double w, double h) {
  if (!editor.canvas || editor.measuring || w <= 1) return;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  editor.pages_scroll = ClampedScroll(editor.pages_scroll, editor.pages_content_height, h);
  BeginView(editor, x, y, w, h);

  // Made on first use and kept, as it is the surface on which each page is painted before being
  // copied.
  if (!editor.page_canvas) editor.page_canvas = std::make_unique<RbCanvas>();
  if (editor.page_pictures_stale) {
    canvas.ClearPictureCache();
    // The page canvas keeps scaled copies of the frame pictures, keyed by their address; a
    // picture rendered after the last layout can sit at a freed one's address.
    editor.page_canvas->ClearPictureCache();
    editor.page_pictures_stale = false;
  }
  const std::size_t count = editor.pages ? editor.pages->size() : 0;
  // Slots match pages by index, and null means not painted yet. The list only grows here.
  if (editor.page_pictures.size() < count) editor.page_pictures.resize(count, nullptr);

  // Page pictures have twice the displayed size in each direction, 1120 by 1584 at scale 1, and
  // are scaled down when drawn.
  const int32_t picture_w = int32_t(std::lround(kSheetWidth * s * 2));
  const int32_t picture_h = int32_t(std::lround(kSheetHeight * s * 2));
  const double page_w = kSheetWidth * s, page_h = kSheetHeight * s;
  const double left = x + std::max((w - page_w) / 2, kViewMargin * s);
  const double first_top = y + kViewMargin * s - editor.pages_scroll;
  const RbPictureSource pictures = EditorPictureSource(editor);
  double bottom = first_top;
  for (std::size_t i = 0; i < count; ++i) {
    const double top = first_top + double(i) * (kSheetHeight + kPageGap) * s;
    bottom = top + page_h;
    // Pages out of view are not painted, so a long report costs only the visible ones. Pictures
    // they already have stay in their slots.
    if (bottom <= y || top >= y + h) continue;
    const RbPage& page = (*editor.pages)[i];
    cinema::BaseBitmap*& picture = editor.page_pictures[i];
    // The size differs after a change of scale. The canvas's cached copies are dropped before the
    // bitmap is freed, since a new one may get the same address. The freed slot must end up null
    // for the repaint below to happen.
    if (picture && (picture->GetBw() != picture_w || picture->GetBh() != picture_h)) {
      canvas.ClearPictureCache();
      cinema::BaseBitmap::Free(picture);
    }
    if (!picture && editor.page_canvas->Begin(picture_w, picture_h)) {
      editor.page_canvas->PaintItems(page.items, 0, 0, 2 * kSheetWidth * s / 595.276, pictures);
      editor.page_canvas->End();
      // The page canvas is used again for the next page, so the slot keeps a clone of its own.
      if (const cinema::BaseBitmap* painted = editor.page_canvas->GetBitmap()) picture = painted->GetClone();
    }
    if (picture) {
      canvas.DrawPicture(picture, left, top, page_w, page_h);
    } else {
      // Without a bitmap the items are painted straight onto the view, at half the factor used
      // above. The clip stands in for the bitmap's edges and keeps items from spilling over the
      // page.
      canvas.PushClip(left, top, page_w, page_h);
      canvas.PaintItems(page.items, left, top, kSheetWidth * s / 595.276, pictures);
      canvas.PopClip();
    }
    canvas.StrokeRect(left, top, page_w, page_h, editor.theme[kThemeBorder], 1);
  }
  // Gaps lie only between pages, hence count - 1. Three pages take 3 * 792 + 2 * 16 = 2408 units,
  // and 2456 with the margins above and below. With no pages bottom stays at first_top.
  if (count > 0) bottom = first_top + double(count) * kSheetHeight * s + double(count - 1) * kPageGap * s;
  editor.pages_content_height = bottom - y + editor.pages_scroll + kViewMargin * s;
  EndView(editor);
  if (editor.pages_content_height > h + 0.5)
    DrawScrollBar(editor, (x + w) / s, y / s, h / s, editor.pages_content_height / s, editor.pages_scroll / s,
                  PagesScrollRegion);
}

}  // namespace talvo
