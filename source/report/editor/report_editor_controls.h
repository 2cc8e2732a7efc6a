// The report editor's own controls drawn on its canvas (button, menu button, check box, label,
// note, tooltip, scroll bar), the in-place text fields of the sheet, and the operations on the
// field being edited.
//
// Positions, sizes and font sizes passed to the drawers are editor units; the drawers multiply
// them by the editor's scale. Hit regions, the pointer, the focused field's text box and its
// scrolls are pixels. Every drawer paints on the editor's canvas and adds its hit region; while
// the editor is measuring it only returns its height. The editing operations measure on the
// editor's canvas and do nothing without one, without a focused field or when the field's
// text no longer exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/editor/report_editor.h"

namespace talvo {

class RbCanvas;

// The fixed greys of the sheet.
inline constexpr RbColor kRbSheetPaper{0.953, 0.953, 0.953};
inline constexpr RbColor kRbSheetInk{0.125, 0.125, 0.125};
inline constexpr RbColor kRbSheetMutedInk{0.431, 0.431, 0.431};
inline constexpr RbColor kRbSheetRuleGrey{0.812, 0.812, 0.812};

// Three quarters of the way to the paper grey.
RbColor RbFaded(const RbColor& colour);

// Which report text a field edits: 1 title, 2 venue, 3 client, 4 dates, 5 version, 6 summary,
// 7 the title of the section, 8 the text and 9 the caption of the block.
struct RbFieldKey {
  int32_t field_id = 0, section_id = 0, block_id = 0;
};

// A line of wrapped text: the byte range [start, end).
struct RbTextLine {
  int32_t start = 0, end = 0;
  friend bool operator==(const RbTextLine&, const RbTextLine&) = default;
};

// The caret's line and the width of that line's text before the caret.
struct RbCaretLine {
  int32_t line = 0;
  double x = 0;
};

// The report's text the field edits, or null (no report, no such section or block, or an
// unknown field id).
std::string* FieldText(RbEditor& editor, const RbFieldKey& field);

// Greedy word wrapping at the width (canvas pixels, style and size as measured by the canvas);
// line feeds end paragraphs, a word wider than the width is broken between characters.
std::vector<RbTextLine> WrapForEditor(RbCanvas& canvas, std::string_view text, double width, int32_t style,
                                      double size);

// The offset after the UTF-8 character at the offset; the length from the length or beyond.
int32_t NextCharBoundary(std::string_view text, int32_t offset);

RbCaretLine CaretLine(RbCanvas& canvas, std::string_view text, const std::vector<RbTextLine>& lines, int32_t offset,
                      int32_t style, double size);

// Drawers. The button returns its region (valid until the next region is added) so that the
// caller can give it a tooltip; null while measuring. A button on the sheet (on_sheet) that is
// not filled writes its label in the sheet's ink (while faded, halfway to the muted ink), which
// keeps it legible on the paper grey in every theme.
RbHitRegion* DrawButton(RbEditor& editor, double x, double y, double w, double h, std::string_view label, double size,
                        bool active, bool disabled, int32_t action, int32_t section_id, int32_t block_id,
                        bool no_outline = false, bool fade_unless_hovered = false, bool on_sheet = false);
// 24 high; block id 0 without a block.
void DrawMenuButton(RbEditor& editor, double x, double y, double w, std::string_view label, int32_t action,
                    int32_t block_id, int32_t frame_index);
double DrawCheckbox(RbEditor& editor, double x, double y, std::string_view label, bool ticked, int32_t action,
                    int32_t block_id, int32_t frame_index);
double DrawLabel(RbEditor& editor, double x, double y, std::string_view text, const RbColor& colour);
double DrawNote(RbEditor& editor, double x, double y, double w, std::string_view text, double size,
                const RbColor& colour);
// The tooltip of the hovered region, over everything drawn before.
void DrawTooltip(RbEditor& editor);
// x is the bar's right edge; offset and heights are those of the scrolled content.
void DrawScrollBar(RbEditor& editor, double x, double y, double visible_height, double content_height, double offset,
                   RbRegionKind kind);
// The fields take the editor's next-field look and reset it.
void DrawLineField(RbEditor& editor, double x, double y, double w, const RbFieldKey& field,
                   std::string_view placeholder);
double DrawTextField(RbEditor& editor, double x, double y, double w, const RbFieldKey& field,
                     std::string_view placeholder);

// Editing of the focused field.
// Starts editing the region's field with the caret at the end; false when its text is gone.
bool BeginEditing(RbEditor& editor, const RbHitRegion& region);
// The caret offset for a pointer position in pixels; -1 without a field being edited.
int32_t CaretFromPoint(RbEditor& editor, double px, double py);
// The caret's wrapped line (the whole text in a single-line field).
RbTextLine CaretLineBounds(RbEditor& editor);
void MoveCaretLines(RbEditor& editor, int32_t delta, bool extend);
// True when the text changed.
bool InsertTypedText(RbEditor& editor, std::string_view typed);
bool DeleteSelection(RbEditor& editor);

}  // namespace talvo
