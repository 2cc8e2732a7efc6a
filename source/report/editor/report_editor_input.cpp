/*
 * Turns pointer input over the report editor into edits, commands, text selection and scrolling,
 * and runs the drawing pass that this input depends on. Drawing empties the region list and hands
 * over to the view, toolbar and tooltip routines; clicks, hover and lookup by name then search
 * that list, so they answer for the latest drawing. A click that starts a text selection or a
 * scroll sets the drag mode, later drag calls act on it, and ending the drag clears it. Scroll
 * limits come from content heights held in the editor.
 */
#include "report/editor/report_editor_input.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "report/editor/report_block_inspector.h"
#include "report/pages/report_canvas.h"
#include "report/editor/report_document_view.h"
#include "report/editor/report_editor_actions.h"
#include "report/editor/report_editor_controls.h"

namespace talvo {

namespace {

constexpr double kToolbarHeight = 44;
constexpr double kWheelStep = 48;
constexpr double kMinThumb = 26;

// The three numbers are the action, the field id and the index, as RbRegionMatchesName uses them.
// A field id of 0 means the entry is matched by action; an index of -1 accepts any index. Action
// 32 is shared by four names, told apart by index alone. The array size must follow the entries:
// too small fails to compile, too large leaves empty entries at the end.
constexpr std::array<RbRegionName, 43> kRegionNames = {{
    {"demo", 1, 0, -1},
    {"reload", 2, 0, -1},
    {"render_all", 3, 0, -1},
    {"export", 4, 0, -1},
    {"sec_up", 5, 0, -1},
    {"sec_down", 6, 0, -1},
    {"sec_remove", 7, 0, -1},
    {"blk_remove", 8, 0, -1},
    {"add_text", 9, 0, -1},
    {"add_render", 10, 0, -1},
    {"add_table", 11, 0, -1},
    {"add_allvps", 12, 0, -1},
    {"render_block", 13, 0, -1},
    {"layout", 14, 0, -1},
    {"pattern", 15, 0, -1},
    {"allpattern", 16, 0, -1},
    {"quality", 17, 0, -1},
    {"ratio", 18, 0, -1},
    {"camera", 19, 0, -1},
    {"vpcols", 20, 0, -1},
    {"source", 21, 0, -1},
    {"solo", 22, 0, -1},
    {"allsolo", 23, 0, -1},
    {"expandstacks", 33, 0, -1},
    {"flagrange", 34, 0, -1},
    {"mode_edit", 24, 0, -1},
    {"mode_pages", 25, 0, -1},
    {"add_section_top", 32, 0, 1},
    {"add_section_end", 32, 0, 0},
    {"add_page_top", 32, 0, 3},
    {"add_page_end", 32, 0, 2},
    {"sec_break", 26, 0, -1},
    {"blk_select", 27, 0, -1},
    {"blk_up", 28, 0, -1},
    {"blk_down", 29, 0, -1},
    {"header_add", 30, 0, -1},
    {"header_remove", 31, 0, -1},
    {"field_title", 0, 1, -1},
    {"field_place", 0, 2, -1},
    {"field_summary", 0, 6, -1},
    {"field_section_title", 0, 7, -1},
    {"field_block_text", 0, 8, -1},
    {"field_block_caption", 0, 9, -1},
}};

bool Editing(const RbEditor& editor) { return editor.focused.field_id != 0; }

// The section and block ids are compared too, because one field id, such as that of a block's
// text, can occur in several blocks.
bool IsFocusedField(const RbEditor& editor, const RbHitRegion& region) {
  const RbFocusedField& f = editor.focused;
  return Editing(editor) && region.kind == FieldRegion && region.field_id == f.field_id &&
         region.field_section_id == f.field_section_id && region.field_block_id == f.field_block_id;
}

// The scroll bar of one mode: H content height, V view height, T view top, L thumb length, F
// track. Shared by the click on the bar and the drag of its thumb.
struct ScrollBar {
  // Points into the editor, so writing through it scrolls the view and ThumbTop follows at once.
  double* scroll;
  double H, V, T, L, F;
  double Range() const { return std::max(H - V, 0.0); }
  double ThumbTop() const { return T + *scroll / std::max(H - V, 1.0) * F; }
};

// With a view of 600, content of 2400 and scale 1, the thumb is 600 * 600 / 2400 = 150 long, the
// track is 450 and the range 1800. A scroll of 900 then puts the thumb 225 below the view top.
// Content of 36000 would give a thumb of 10, so the minimum of 26 applies.
ScrollBar ScrollBarOf(RbEditor& editor, bool pages) {
  ScrollBar b;
  b.scroll = pages ? &editor.pages_scroll : &editor.edit_scroll;
  b.H = pages ? editor.pages_content_height : editor.edit_content_height;
  b.V = editor.view_height;
  b.T = editor.view_top;
  // No bar is drawn unless H > V + 0.5; a region without one must not divide by zero.
  b.L = std::max(b.H > 0 ? b.V * b.V / b.H : 0.0, kMinThumb * editor.scale);
  b.F = std::max(b.V - b.L, 1.0);
  return b;
}

bool IsWordBreak(char c) { return c == ' ' || c == '\n'; }

// Returns true when a drag may follow. A click in the field already being edited skips
// BeginEditing and just moves the caret.
bool BeginFieldClick(RbEditor& editor, const RbHitRegion& region, double x, double y, bool double_click) {
  if (!IsFocusedField(editor, region) && !BeginEditing(editor, region)) return false;
  const std::string* text = FocusedFieldText(editor);
  if (!text) return false;
  RbFocusedField& f = editor.focused;
  const int32_t at = CaretFromPoint(editor, x, y);
  // A negative position leaves caret and anchor where they were.
  if (at >= 0) f.caret = f.anchor = at;
  // Widens the selection both ways to the nearest space or newline; punctuation counts as part of
  // the word. In "red green" with the caret at 6, the anchor moves back to 4 and the caret on to
  // 9. Clamping first keeps both indices inside the text.
  if (double_click) {
    const int32_t n = int32_t(text->size());
    f.anchor = std::clamp(f.anchor, 0, n);
    f.caret = std::clamp(f.caret, 0, n);
    while (f.anchor > 0 && !IsWordBreak((*text)[std::size_t(f.anchor - 1)])) --f.anchor;
    while (f.caret < n && !IsWordBreak((*text)[std::size_t(f.caret)])) ++f.caret;
  }
  editor.caret_visible = true;
  editor.drag_mode = 1;
  return true;
}

bool BeginScrollClick(RbEditor& editor, const RbHitRegion& region, double y) {
  const bool pages = region.kind == PagesScrollRegion;
  const ScrollBar b = ScrollBarOf(editor, pages);
  const double top = b.ThumbTop();
  // A press outside the thumb centres it on the pointer. With the view top at 44, thumb 150, track
  // 450 and range 1800, a press at 344 gives (344 - 44 - 75) / 450 * 1800 = 900.
  if (y < top || y >= top + b.L) *b.scroll = std::clamp((y - b.T - b.L / 2) / b.F * (b.H - b.V), 0.0, b.Range());
  // ThumbTop is computed afresh because the jump above may have moved the thumb; the old top would
  // make it leap on the first drag.
  editor.drag_grab = y - b.ThumbTop();
  editor.drag_mode = pages ? 3 : 2;
  return true;
}

}  // namespace

std::span<const RbRegionName> RbRegionNames() { return kRegionNames; }

bool RbRegionMatchesName(const RbHitRegion& region, const RbRegionName& name) {
  if (name.field_id != 0) return region.kind == FieldRegion && region.field_id == name.field_id;
  return region.kind != FieldRegion && region.action == name.action && (name.index == -1 || region.index == name.index);
}

void AttachEditor(RbEditor& editor, RbReport* report, cinema::RbSceneData* scene, RbFrameStore* frames,
                  cinema::RbEditorHost* host) {
  editor.report = report;
  editor.scene = scene;
  editor.frames = frames;
  editor.host = host;
  editor.focused = {};
}

void DrawEditor(RbEditor& editor, RbCanvas& canvas, int32_t width, int32_t height, double scale) {
  editor.scale = scale;
  editor.canvas = &canvas;
  editor.width = width;
  editor.height = height;
  // Cleared before the early return below, so an editor without a report or scene keeps no regions
  // to click.
  editor.regions.clear();
  editor.measuring = false;
  canvas.FillRect(0, 0, width, height, editor.theme[kThemeViewBackground]);
  if (!editor.report || !editor.scene) return;
  editor.view_top = kToolbarHeight * scale;
  editor.view_height = std::max(height - editor.view_top, 0.0);
  if (editor.mode == Pages)
    DrawPagesView(editor, 0, editor.view_top, width, editor.view_height);
  else
    DrawEditView(editor, 0, editor.view_top, width, editor.view_height);
  // Drawn after the view so that they cover content scrolled beneath them; regions added later
  // also win in HitRegionAt.
  DrawToolbar(editor, width);
  DrawTooltip(editor);
}

// Searches backwards, so the region added last wins where several overlap. The result points into
// the region list and is valid only until that list changes.
const RbHitRegion* HitRegionAt(const RbEditor& editor, double x, double y) {
  for (auto it = editor.regions.rbegin(); it != editor.regions.rend(); ++it)
    if (RbRegionContains(*it, x, y)) return &*it;
  return nullptr;
}

// Returns true only when a text selection or scroll drag has begun. A click anywhere but in the
// focused field, empty space included, ends editing before its own action runs.
bool EditorClick(RbEditor& editor, double x, double y, bool double_click) {
  const RbHitRegion* hit = HitRegionAt(editor, x, y);
  if (Editing(editor) && !(hit && IsFocusedField(editor, *hit))) EndFieldEditing(editor);
  if (!hit) return false;
  // The actions may redraw or change the list; work on a copy of the clicked region.
  const RbHitRegion region = *hit;
  switch (region.kind) {
    case ButtonRegion:
      if (!region.disabled) ApplyAction(editor, region);
      return false;
    case CheckboxRegion:
    case SwatchRegion:
      ApplyAction(editor, region);
      return false;
    case MenuRegion:
      OpenBlockMenu(editor, region);
      return false;
    case FieldRegion: return BeginFieldClick(editor, region, x, y, double_click);
    case EditScrollRegion:
    case PagesScrollRegion: return BeginScrollClick(editor, region, y);
  }
  return false;
}

bool EditorDrag(RbEditor& editor, double x, double y) {
  if (editor.drag_mode == 1) {
    if (!Editing(editor)) return false;
    const int32_t at = CaretFromPoint(editor, x, y);
    if (at < 0 || at == editor.focused.caret) return false;
    // Only the caret moves; the anchor stays where the press put it, so the selection spans the
    // two.
    editor.focused.caret = at;
    return true;
  }
  if (editor.drag_mode == 2 || editor.drag_mode == 3) {
    const ScrollBar b = ScrollBarOf(editor, editor.drag_mode == 3);
    // Inverse of ThumbTop, with the grab offset removed so the thumb keeps its place under the
    // pointer. With the numbers of the 600-high view, top 44 and a grab of 75, y = 494 gives 375 /
    // 450 * 1800 = 1500.
    const double scroll =
        std::clamp((y - editor.drag_grab - b.T) / std::max(b.V - b.L, 1.0) * (b.H - b.V), 0.0, b.Range());
    if (scroll == *b.scroll) return false;
    *b.scroll = scroll;
    return true;
  }
  return false;
}

// Must follow each drag: button and menu clicks leave the mode alone, so EditorDrag would
// otherwise go on with the old one.
void EditorEndDrag(RbEditor& editor) { editor.drag_mode = 0; }

bool EditorWheel(RbEditor& editor, double steps) {
  // A NaN would pass through std::clamp and end up in the scroll offset.
  if (!std::isfinite(steps)) return false;
  // The user area limits its steps to -3 .. 3; any other caller is held to the same.
  steps = std::clamp(steps, -3.0, 3.0);
  const ScrollBar b = ScrollBarOf(editor, editor.mode == Pages);
  // Positive steps scroll towards the top. At scale 2, one step of -1 adds 96 to the offset.
  const double scroll = std::clamp(*b.scroll - kWheelStep * editor.scale * steps, 0.0, b.Range());
  if (scroll == *b.scroll) return false;
  *b.scroll = scroll;
  return true;
}

// Returns true when the hovered button changed. Other regions and disabled buttons are skipped, so
// an enabled button beneath one still counts.
bool EditorHover(RbEditor& editor, double x, double y) {
  editor.pointer_x = x;
  editor.pointer_y = y;
  int32_t index = -1;
  for (int32_t i = int32_t(editor.regions.size()) - 1; i >= 0; --i) {
    const RbHitRegion& r = editor.regions[std::size_t(i)];
    if (r.kind == ButtonRegion && !r.disabled && RbRegionContains(r, x, y)) {
      index = i;
      break;
    }
  }
  RbHoverKey key;
  if (index >= 0) {
    const RbHitRegion& r = editor.regions[std::size_t(index)];
    key = {r.action, r.section_id, r.block_id, r.frame_index, r.index};
  }
  editor.hover_index = index;
  // Compares keys, not indices, since each drawing rebuilds the list and the same button may land
  // at another index.
  const bool changed = !(key == editor.hover_key);
  editor.hover_key = key;
  return changed;
}

// Finds a point where a click would reach the named region; occurrence counts matches from 0 in
// list order. Gives nothing for an unknown name, too few matches, or a region clipped away or
// covered at each point tried.
std::optional<RbAreaPoint> RegionPointByName(const RbEditor& editor, std::string_view name, int32_t occurrence) {
  const auto entry = std::find_if(kRegionNames.begin(), kRegionNames.end(),
                                  [&](const RbRegionName& n) { return n.name == name; });
  if (entry == kRegionNames.end() || occurrence < 0) return std::nullopt;
  const RbHitRegion* region = nullptr;
  int32_t count = 0;
  for (const RbHitRegion& r : editor.regions) {
    if (!RbRegionMatchesName(r, *entry)) continue;
    if (count++ == occurrence) {
      region = &r;
      break;
    }
  }
  if (!region) return std::nullopt;
  // Takes the part inside the clip rectangle, drawn in by 1 on each side to stay off the edges.
  const double left = std::max(region->x, region->clip_x0) + 1;
  const double right = std::min(region->clip_x1, region->x + region->w) - 1;
  const double top = std::max(region->y, region->clip_y0) + 1;
  const double bottom = std::min(region->clip_y1, region->y + region->h) - 1;
  if (right < left || bottom < top) return std::nullopt;
  constexpr double kFractions[] = {0.5, 0.95, 0.05, 0.75, 0.25};
  for (const double fy : kFractions) {
    for (const double fx : kFractions) {
      const RbAreaPoint p{left + (right - left) * fx, top + (bottom - top) * fy};
      // Tries up to 25 points, centre first, and accepts one only if this very region is topmost
      // there. For left 101 and right 201, the first two x values are 151 and 196.
      if (HitRegionAt(editor, p.x, p.y) == region) return p;
    }
  }
  return std::nullopt;
}

}  // namespace talvo
