/*
 * Draws the editor's controls and edits the text of its fields. Callers give positions in editor
 * units; buttons, menus, check boxes and fields turn them into pixels with the scale, add a hit
 * region and then paint, so hovering can be judged from the region just made. A field draws its
 * text in the lines of WrapForEditor, and the caret functions wrap the same way, so a click finds
 * the character that was painted. Drawing a focused field stores its box and look in
 * editor.focused for those functions. FieldText resolves a field to the string in the report,
 * which editing changes in place.
 */
#include "report/editor/report_editor_controls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor_host.h"

namespace talvo {

namespace {

constexpr RbColor kWhite{1, 1, 1};

// A line 1 unit thick.
double Hairline(double s) { return std::max(s, 1.0); }

// Works on bytes a to z alone. The bytes of a longer UTF-8 character are left as they are, so "é"
// stays lower case and the text stays well formed.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

int32_t Length(std::string_view text) { return int32_t(text.size()); }

// An offset kept inside the text, for a caret or anchor that outlived a shorter text.
int32_t Clamped(std::string_view text, int32_t offset) { return std::clamp(offset, 0, Length(text)); }

// Offsets are clamped first, and an empty or reversed range gives 0 without asking the canvas.
double Width(RbCanvas& canvas, std::string_view text, int32_t from, int32_t to, int32_t style, double size) {
  from = Clamped(text, from);
  to = Clamped(text, to);
  return to > from ? canvas.MeasureText(text.substr(std::size_t(from), std::size_t(to - from)), style, size) : 0.0;
}

// The boundary of [start, end) whose width from start is closest to x, the earlier on a tie.
// Widths grow with the prefix, so the boundaries are searched by halves: a caret in a long
// (pasted) line costs a few measures, not one measure of a growing prefix per character.
int32_t ClosestBoundary(RbCanvas& canvas, std::string_view text, RbTextLine line, double x, int32_t style,
                        double size) {
  // The start and the end of the line both count, so a line of three characters has four
  // boundaries. With widths 0, 10, 20 and 30, an x of 14 gives the second one and an x of 16 the
  // third.
  std::vector<int32_t> bounds{line.start};
  for (int32_t b = line.start; b < line.end;) {
    b = NextCharBoundary(text, b);
    if (b > line.end) break;
    bounds.push_back(b);
  }
  const auto width = [&](int32_t i) { return Width(canvas, text, line.start, bounds[std::size_t(i)], style, size); };
  // The first boundary whose width is at least w; the count when none is.
  const auto first_at_least = [&](double w) {
    int32_t lo = 0, hi = int32_t(bounds.size());
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (width(mid) < w)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  const int32_t after = first_at_least(x);
  // x is at or left of the line's start.
  if (after == 0) return bounds.front();
  // The earliest boundary as wide as the one before x.
  const double before_width = width(after - 1);
  const int32_t before = first_at_least(before_width);
  // x is beyond the whole line, so there is no later boundary to compare with.
  if (after == int32_t(bounds.size())) return bounds[std::size_t(before)];
  // A tie, up to rounding, keeps the earlier.
  return width(after) - x < x - before_width - 1e-9 ? bounds[std::size_t(after)] : bounds[std::size_t(before)];
}

// All three ids have to agree, since every block's text has the same field id 8. The test for 0
// keeps an empty key from matching when nothing is focused.
bool IsFocused(const RbEditor& editor, const RbFieldKey& field) {
  const RbFocusedField& f = editor.focused;
  return f.field_id != 0 && f.field_id == field.field_id && f.field_section_id == field.section_id &&
         f.field_block_id == field.block_id;
}

bool PointerInside(const RbEditor& editor, const RbHitRegion& region) {
  return RbRegionContains(region, editor.pointer_x, editor.pointer_y);
}

// The field's frame: white with an accent outline when focused, a rule grey outline under the
// pointer.
void DrawFieldFrame(RbEditor& editor, const RbHitRegion& region, bool focused) {
  RbCanvas& canvas = *editor.canvas;
  const double line = Hairline(editor.scale);
  if (focused) {
    canvas.FillRect(region.x, region.y, region.w, region.h, kWhite);
    canvas.StrokeRect(region.x, region.y, region.w, region.h, editor.theme[kThemeAccent], line);
  } else if (PointerInside(editor, region)) {
    canvas.StrokeRect(region.x, region.y, region.w, region.h, kRbSheetRuleGrey, line);
  }
}

// The context of the field being edited: its text, lines as last drawn and measuring look.
struct Editing {
  RbCanvas* canvas = nullptr;
  std::string* text = nullptr;
  int32_t style = 0;
  double size = 0;
  double line_height = 0;
  std::vector<RbTextLine> lines;
};

// Rebuilds the measuring context from the focused field before each caret operation. It fails when
// no field is focused, no canvas is set, or the field's section or block has left the report.
bool StartEditing(RbEditor& editor, Editing* e) {
  RbFocusedField& f = editor.focused;
  if (f.field_id == 0 || !editor.canvas) return false;
  e->text = FieldText(editor, {f.field_id, f.field_section_id, f.field_block_id});
  if (!e->text) return false;
  e->canvas = editor.canvas;
  e->style = f.look.style;
  // The look holds editor units, the canvas measures pixels.
  e->size = f.look.size * editor.scale;
  e->line_height = std::round(f.look.line_factor * f.look.size * editor.scale);
  // Uses the box width stored by the last drawing or by BeginEditing, so the line breaks match
  // those on the screen.
  if (f.multi_line)
    e->lines = WrapForEditor(*e->canvas, *e->text, f.box_w, e->style, e->size);
  else
    e->lines = {{0, Length(*e->text)}};
  // The text may have become shorter since the offsets were set. Clamping here lets the callers
  // use them as positions without checks of their own.
  f.caret = Clamped(*e->text, f.caret);
  f.anchor = Clamped(*e->text, f.anchor);
  return true;
}

}  // namespace

RbColor RbFaded(const RbColor& c) {
  // Keeps a quarter of the distance to the paper: with p at 1, a channel of 0.2 becomes 0.8. The
  // red channel serves for all three, which takes the paper to be a neutral tone.
  const double p = kRbSheetPaper.r;
  return {(c.r - p) * 0.25 + p, (c.g - p) * 0.25 + p, (c.b - p) * 0.25 + p};
}

// Fields 1 to 6 belong to the report, 7 to a section, 8 and 9 to a block. The pointer leads into
// the report's own vectors, so it must not be kept across adding or removing sections or blocks.
// Null means an unknown field, or a section or block that no longer exists.
std::string* FieldText(RbEditor& editor, const RbFieldKey& field) {
  RbReport* report = editor.report;
  if (!report) return nullptr;
  switch (field.field_id) {
    case 1: return &report->title;
    case 2: return &report->venue;
    case 3: return &report->client;
    case 4: return &report->dates;
    case 5: return &report->version;
    case 6: return &report->summary;
    default: break;
  }
  for (RbSection& section : report->sections) {
    if (field.field_id == 7 && section.id == field.section_id) return &section.title;
    for (RbBlock& block : section.blocks) {
      if (block.id != field.block_id) continue;
      if (field.field_id == 8) return &block.text;
      if (field.field_id == 9) return &block.caption;
    }
  }
  return nullptr;
}

// Steps over UTF-8 continuation bytes: in "éa" offset 0 leads to 2 and then to 3. Below the end
// the result is larger than the offset, which is what lets the loops built on it finish.
int32_t NextCharBoundary(std::string_view text, int32_t offset) {
  const int32_t n = Length(text);
  if (offset >= n) return n;
  int32_t i = std::max(offset, 0) + 1;
  while (i < n && (static_cast<unsigned char>(text[std::size_t(i)]) & 0xC0) == 0x80) ++i;
  return i;
}

namespace {

// Words longer than this are measured in steps: a pasted word may run far past the line.
constexpr int32_t kFirstProbeBytes = 32;

// The end of the first prefix of [from, to) (ending on a character boundary) that is wider
// than the width; -1 when all of [from, to) fits. [from, word) is text before the word that
// ends at `to`. Widths grow with the prefix, so a long word is measured up to ends that double
// their distance from its start: the bytes measured stay within a few times the line's,
// however long the word. A word of normal length is measured once, whole.
int32_t FirstTooWide(RbCanvas& canvas, std::string_view text, int32_t from, int32_t word, int32_t to, double width,
                     int32_t style, double size) {
  // A word of 100 bytes is measured up to 32 and 64 bytes and then whole, unless an earlier prefix
  // is already too wide.
  for (int32_t probe = kFirstProbeBytes; probe < to - word; probe *= 2) {
    int32_t end = word + probe;
    while (end < to && (static_cast<unsigned char>(text[std::size_t(end)]) & 0xC0) == 0x80) ++end;
    // Moving to a character boundary has reached the end of the word, which the last measure
    // covers anyway.
    if (end >= to) break;
    if (Width(canvas, text, from, end, style, size) > width) return end;
    // Doubling once more would overflow the 32-bit probe.
    if (probe > std::numeric_limits<int32_t>::max() / 2) break;
  }
  return Width(canvas, text, from, to, style, size) > width ? to : -1;
}

}  // namespace

// Breaks the text into byte ranges, first at newlines and then greedily at spaces; a word wider
// than the line is cut between characters. The newline, and the single space at a break, belong to
// no line. That is why offsets between two lines exist and CaretLine has to place them.
std::vector<RbTextLine> WrapForEditor(RbCanvas& canvas, std::string_view text, double width, int32_t style,
                                      double size) {
  std::vector<RbTextLine> lines;
  const int32_t n = Length(text);
  int32_t p = 0;
  // Runs for p == n as well, so a text that ends in a newline gets an empty last line: "a\n" gives
  // {0, 1} and {2, 2}. The caret needs that line to stand on.
  while (p <= n) {
    int32_t q = p;
    while (q < n && text[std::size_t(q)] != '\n') ++q;
    // The paragraph [p, q).
    if (q == p) lines.push_back({p, p});
    int32_t r = p;
    // The last word end found and where its search began: no space lies between them, so a
    // search from anywhere between ends there too (a long word broken over many lines is
    // scanned once).
    int32_t scanned_from = -1, scanned_end = -1;
    while (r < q) {
      // Word by word while the text from r to the word's end fits.
      int32_t fitted = -1;
      int32_t too_wide = q;  // an end past which nothing fits
      for (int32_t e = r;;) {
        int32_t word_end = e;
        // The position lies within the stretch already searched, so the stored word end is reused.
        if (scanned_from >= 0 && e >= scanned_from && e <= scanned_end) {
          word_end = scanned_end;
        } else {
          while (word_end < q && text[std::size_t(word_end)] != ' ') ++word_end;
          scanned_from = e;
          scanned_end = word_end;
        }
        const int32_t over = FirstTooWide(canvas, text, r, e, word_end, width, style, size);
        if (over >= 0) {
          too_wide = over;
          break;
        }
        // In "one two three" with room for "one two", this becomes 3, then 7; the third word is
        // too wide, so the line is {0, 7} and the next starts at 8.
        fitted = word_end;
        if (word_end >= q) break;
        e = word_end + 1;
      }
      if (fitted >= 0) {
        lines.push_back({r, fitted});
        r = fitted < q ? fitted + 1 : q;  // past the space that follows
        continue;
      }
      // Not even the first word fits: whole characters, at least one; the last boundary up to
      // the prefix found too wide whose text fits, searched by halves.
      std::vector<int32_t> bounds;
      // Boundaries past the prefix known to be too wide cannot fit, so they are not collected.
      for (int32_t b = NextCharBoundary(text, r); b <= too_wide && b <= q; b = NextCharBoundary(text, b)) {
        bounds.push_back(b);
        if (b >= q) break;
      }
      // The search finds the first boundary that is too wide, and the one before it is taken.
      // Starting at 1 keeps the first character on the line even if the width is 0, so that r
      // moves on and the loop ends. With room for four letters, "abcdef" becomes {0, 4} and {4,
      // 6}.
      int32_t lo = 1, hi = int32_t(bounds.size());  // bounds[0] is taken in any case
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (Width(canvas, text, r, bounds[std::size_t(mid)], style, size) > width)
          hi = mid;
        else
          lo = mid + 1;
      }
      const int32_t end = bounds.empty() ? NextCharBoundary(text, r) : bounds[std::size_t(lo - 1)];
      lines.push_back({r, end});
      // A space right at the cut is dropped, as at an ordinary break; otherwise the next line
      // would begin with it.
      r = end < q && text[std::size_t(end)] == ' ' ? end + 1 : end;
    }
    p = q + 1;
  }
  if (lines.empty()) lines.push_back({0, 0});
  return lines;
}

// The last line that starts at or before the offset wins. With lines {0, 4} and {4, 6}, offset 4
// is the start of the second line; with {0, 7} and {8, 13}, offset 7 is still the end of the
// first.
RbCaretLine CaretLine(RbCanvas& canvas, std::string_view text, const std::vector<RbTextLine>& lines, int32_t offset,
                      int32_t style, double size) {
  RbCaretLine caret;
  for (int32_t i = 0; i < int32_t(lines.size()); ++i)
    if (lines[std::size_t(i)].start <= offset) caret.line = i;
  if (lines.empty()) return caret;
  const RbTextLine& line = lines[std::size_t(caret.line)];
  // An offset behind the line's end, such as one after a space dropped at the break, is shown at
  // the end.
  caret.x = Width(canvas, text, line.start, std::min(offset, line.end), style, size);
  return caret;
}

// Returns the new region so that the caller can fill in more of it, which has to happen before
// another region is added and the vector may move. While only heights are measured there is no
// region and the result is null.
RbHitRegion* DrawButton(RbEditor& editor, double x, double y, double w, double h, std::string_view label, double size,
                        bool active, bool disabled, int32_t action, int32_t section_id, int32_t block_id,
                        bool no_outline, bool fade_unless_hovered, bool on_sheet) {
  if (editor.measuring || !editor.canvas) return nullptr;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  const RbTheme& theme = editor.theme;
  // Added before painting because the hover test below needs the region together with its clip: a
  // button scrolled out of view must not light up.
  RbHitRegion& region = editor.AddRegion(ButtonRegion, x * s, y * s, w * s, h * s);
  region.action = action;
  region.section_id = section_id;
  region.block_id = block_id;
  region.disabled = disabled;
  // A disabled button never counts as hovered, so it gets no hover fill and stays faded if fading
  // was asked for.
  const bool hovered = !disabled && PointerInside(editor, region);
  const bool faded = fade_unless_hovered && !hovered;

  if (active)
    canvas.FillRect(x * s, y * s, w * s, h * s, theme[hovered ? kThemeSelection : kThemeActiveFill]);
  else if (hovered)
    canvas.FillRect(x * s, y * s, w * s, h * s, theme[kThemeHoverFill]);
  if (!no_outline) {
    const RbColor outline = theme[active && !disabled ? kThemeAccent : kThemeBorder];
    canvas.StrokeRect(x * s, y * s, w * s, h * s, faded ? RbFaded(outline) : outline, Hairline(s));
  }
  const RbColor text = theme[disabled ? kThemeFaintText : active ? kThemeAccentText : kThemeLabelText];
  // The theme's label colours are made for the interface's own grounds: on the bare paper the
  // dark theme's light greys would all but vanish.
  // Faded there, the label goes halfway to the muted ink and its outline fades as elsewhere.
  const bool on_paper = on_sheet && !active && !hovered && !disabled;
  constexpr RbColor kQuietInk{(kRbSheetInk.r + kRbSheetMutedInk.r) / 2, (kRbSheetInk.g + kRbSheetMutedInk.g) / 2,
                              (kRbSheetInk.b + kRbSheetMutedInk.b) / 2};
  const RbColor label_colour = on_paper ? (faded ? kQuietInk : kRbSheetInk) : faded ? RbFaded(text) : text;
  // The measured width is already in pixels and must not be scaled again. A label wider than its
  // button sticks out equally on both sides.
  const double label_w = canvas.MeasureText(label, Ui, size * s);
  canvas.DrawText(x * s + (w * s - label_w) / 2, canvas.BaselineFor(y * s, h * s, Ui, size * s), label, Ui, size * s,
                  label_colour);
  return &region;
}

void DrawMenuButton(RbEditor& editor, double x, double y, double w, std::string_view label, int32_t action,
                    int32_t block_id, int32_t frame_index) {
  if (editor.measuring || !editor.canvas) return;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  const RbTheme& theme = editor.theme;
  RbHitRegion& region = editor.AddRegion(MenuRegion, x * s, y * s, w * s, 24 * s);
  region.action = action;
  region.block_id = block_id;
  region.frame_index = frame_index;
  canvas.FillRect(x * s, y * s, w * s, 24 * s, theme[kThemeWorkspace]);
  canvas.StrokeRect(x * s, y * s, w * s, 24 * s, theme[kThemeBorder], Hairline(s));
  // Cuts a long label off before the arrow. In a button 120 wide the label may run from 8 to 100,
  // while the arrow takes 105 to 113.
  canvas.PushClip((x + 8) * s, y * s, (w - 28) * s, 24 * s);
  canvas.DrawText((x + 8) * s, canvas.BaselineFor(y * s, 24 * s, Ui, 13 * s), label, Ui, 13 * s,
                  theme[kThemePrimaryText]);
  canvas.PopClip();
  const double cx = (x + w - 11) * s, cy = (y + 12) * s;
  // Never thinner than one pixel, so the arrow remains visible at small scales.
  const double stroke = std::max(double(RbRound(1.2 * s)), 1.0);
  // Two strokes that meet at the bottom form an arrow pointing down.
  canvas.DrawLine(cx - 4 * s, cy - 2 * s, cx, cy + 2 * s, theme[kThemePrimaryText], stroke);
  canvas.DrawLine(cx, cy + 2 * s, cx + 4 * s, cy - 2 * s, theme[kThemePrimaryText], stroke);
}

double DrawCheckbox(RbEditor& editor, double x, double y, std::string_view label, bool ticked, int32_t action,
                    int32_t block_id, int32_t frame_index) {
  constexpr double kHeight = 18.85, kBox = 13;
  // The height does not depend on the label, so it can be returned without a canvas, and measuring
  // and drawing lay out alike.
  if (editor.measuring || !editor.canvas) return kHeight;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  const RbTheme& theme = editor.theme;
  const double label_w = canvas.MeasureText(label, Ui, 13 * s);
  // The label belongs to the clickable area. Its width was measured in pixels, so only the box and
  // the gap are scaled.
  RbHitRegion& region = editor.AddRegion(CheckboxRegion, x * s, y * s, (kBox + 6) * s + label_w, kHeight * s);
  region.action = action;
  region.block_id = block_id;
  region.frame_index = frame_index;
  // Centres the box in the row: (18.85 - 13) / 2 leaves 2.925 units above it.
  const double bx = x * s, by = (y + (kHeight - kBox) / 2) * s;
  if (ticked) {
    canvas.FillRect(bx, by, kBox * s, kBox * s, theme[kThemeAccent]);
    const double stroke = std::max(double(RbRound(1.6 * s)), 1.0);
    canvas.DrawLine(bx + 3 * s, by + 6.5 * s, bx + 5.5 * s, by + 9 * s, kWhite, stroke);
    canvas.DrawLine(bx + 5.5 * s, by + 9 * s, bx + 10 * s, by + 3.5 * s, kWhite, stroke);
  } else {
    canvas.FillRect(bx, by, kBox * s, kBox * s, theme[kThemeWorkspace]);
    canvas.StrokeRect(bx, by, kBox * s, kBox * s, theme[kThemeMutedText], Hairline(s));
  }
  canvas.DrawText((x + 19) * s, canvas.BaselineFor(y * s, kHeight * s, Ui, 13 * s), label, Ui, 13 * s,
                  theme[kThemeLabelText]);
  return kHeight;
}

double DrawLabel(RbEditor& editor, double x, double y, std::string_view text, const RbColor& colour) {
  constexpr double kHeight = 14.5;
  // The same fixed height comes back whether or not anything is painted, so a measuring pass
  // agrees with the drawing.
  if (editor.measuring || !editor.canvas) return kHeight;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  canvas.DrawText(x * s, canvas.BaselineFor(y * s, kHeight * s, UiBold, 10 * s), UpperAscii(text), UiBold, 10 * s,
                  colour);
  return kHeight;
}

double DrawNote(RbEditor& editor, double x, double y, double w, std::string_view text, double size,
                const RbColor& colour) {
  if (!editor.canvas) return 0;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  // Wrapping is needed while measuring too, since the height follows from the number of lines:
  // three lines of size 10 take 3 x 14.5 = 43.5 units.
  const std::vector<RbTextLine> lines = WrapForEditor(canvas, text, w * s, Ui, size * s);
  const double line_h = 1.45 * size;
  if (!editor.measuring) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double top = (y + double(i) * line_h) * s;
      const std::string_view line = text.substr(std::size_t(lines[i].start), std::size_t(lines[i].end - lines[i].start));
      canvas.DrawText(x * s, canvas.BaselineFor(top, line_h * s, Ui, size * s), line, Ui, size * s, colour);
    }
  }
  return double(lines.size()) * line_h;
}

void DrawTooltip(RbEditor& editor) {
  if (editor.measuring || !editor.canvas) return;
  // The index was found in an earlier state of regions, which may hold fewer entries now.
  if (editor.hover_index < 0 || editor.hover_index >= int32_t(editor.regions.size())) return;
  const RbHitRegion region = editor.regions[std::size_t(editor.hover_index)];
  if (region.tooltip_title.empty()) return;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  const RbTheme& theme = editor.theme;
  const double f = RbRound(10 * 1.4 * s);
  const bool has_body = !region.tooltip_body.empty();
  // With a body the width is fixed and the body wraps inside it; a title alone sets the width
  // itself, with 8 units of space on each side.
  const double w = has_body ? 180 * s : canvas.MeasureText(region.tooltip_title, Ui, 10 * s) + 16 * s;
  const std::vector<RbTextLine> body =
      has_body ? WrapForEditor(canvas, region.tooltip_body, w - 16 * s, Ui, 10 * s) : std::vector<RbTextLine>{};
  // At scale 1 a body of two lines gives 6 + 14 + 2 + 28 + 6 = 56 pixels.
  const double h = 6 * s + f + (has_body ? 2 * s : 0) + double(body.size()) * f + 6 * s;
  // Centred on the control but kept 4 units from the edges. The left limit is applied last, so in
  // an area too narrow for both the tooltip starts at the left margin.
  const double x = std::max(std::min(region.x + region.w / 2 - w / 2, editor.width - w - 4 * s), 4 * s);
  double y = region.y + region.h + 6 * s;
  // Does not fit below the control, so it goes above it with the same gap.
  if (y + h > editor.height) y = region.y - h - 6 * s;

  canvas.PushClip(0, 0, editor.width, editor.height);
  canvas.FillRect(x, y, w, h, theme[kThemePanel]);
  canvas.StrokeRect(x, y, w, h, theme[kThemeBorder], Hairline(s));
  canvas.FillRect(x, y, w, 2 * s, theme[kThemeAccent]);
  const double title_top = y + 6 * s;
  if (has_body) {
    canvas.DrawText(x + 8 * s, canvas.BaselineFor(title_top, f, UiBold, 10 * s), UpperAscii(region.tooltip_title),
                    UiBold, 10 * s, theme[kThemeLabelText]);
    const std::string_view text = region.tooltip_body;
    for (std::size_t i = 0; i < body.size(); ++i) {
      const double top = title_top + f + 2 * s + double(i) * f;
      canvas.DrawText(x + 8 * s, canvas.BaselineFor(top, f, Ui, 10 * s),
                      text.substr(std::size_t(body[i].start), std::size_t(body[i].end - body[i].start)), Ui, 10 * s,
                      theme[kThemePrimaryText]);
    }
  } else {
    canvas.DrawText(x + 8 * s, canvas.BaselineFor(title_top, f, Ui, 10 * s), region.tooltip_title, Ui, 10 * s,
                    theme[kThemePrimaryText]);
  }
  canvas.PopClip();
}

void DrawScrollBar(RbEditor& editor, double x, double y, double visible_height, double content_height, double offset,
                   RbRegionKind kind) {
  if (editor.measuring || !editor.canvas) return;
  // Half a unit of tolerance, so a mere rounding difference does not bring up a bar.
  if (content_height <= visible_height + 0.5) return;
  const double s = editor.scale;
  const RbRegionClip clip = editor.region_clip;
  // The bar lies outside the scrolled content, whose clip would cut its region. The clip is put
  // back at once because later controls still rely on it.
  editor.region_clip = {};
  editor.AddRegion(kind, (x - 12) * s, y * s, 12 * s, visible_height * s);
  editor.region_clip = clip;
  // The thumb's share of the track is the visible share of the content: 200 of 800 units gives 50.
  // Long content would make it too small to grab, hence at least 26.
  const double thumb = std::max(visible_height * visible_height / content_height, 26.0);
  // In that example an offset of 300 is half of the 600 that can be scrolled, so the thumb moves
  // by half of the free 150 and starts at y + 77. The 2 here and the 4 taken from its height leave
  // a gap at both ends of the track.
  const double top = y + 2 + offset / std::max(content_height - visible_height, 1.0) * std::max(visible_height - thumb, 1.0);
  editor.canvas->FillRect((x - 12 + 3) * s, top * s, 6 * s, (thumb - 4) * s, editor.theme[kThemeFaintText]);
}

void DrawLineField(RbEditor& editor, double x, double y, double w, const RbFieldKey& field,
                   std::string_view placeholder) {
  // Taken before the early return, so a measuring pass uses up the look as well; left behind, it
  // would pass to the next field.
  const RbFieldLook look = editor.TakeFieldLook();
  if (editor.measuring || !editor.canvas) return;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  const double size = look.size * s;
  const double g = RbRound(look.line_factor * look.size * s) + 2 * s;  // pixels
  const double X = x * s, Y = y * s, W = w * s;
  RbHitRegion& added = editor.AddRegion(FieldRegion, X, Y, W, g);
  added.field_id = field.field_id;
  added.field_section_id = field.section_id;
  added.field_block_id = field.block_id;
  added.look = look;
  added.look.multi_line = false;
  const RbHitRegion region = added;
  const bool focused = IsFocused(editor, field);
  DrawFieldFrame(editor, region, focused);

  const std::string* stored = FieldText(editor, field);
  // A field whose string is not found is drawn like an empty one.
  const std::string_view text = stored ? std::string_view(*stored) : std::string_view();
  const double baseline = canvas.BaselineFor(Y, g, look.style, size);
  const double box_x = X + 3 * s, box_w = W - 6 * s;
  canvas.PushClip(box_x, Y + s, box_w, g - 2 * s);
  if (focused) {
    RbFocusedField& f = editor.focused;
    // Refreshed with each drawing, so clicks and caret moves are measured against where the field
    // is now, also after scrolling or resizing.
    f.box_x = box_x, f.box_y = Y, f.box_w = box_w, f.multi_line = false, f.look = region.look;
    const int32_t caret = Clamped(text, f.caret), anchor = Clamped(text, f.anchor);
    const double c = Width(canvas, text, 0, caret, look.style, size);
    // Scrolls just far enough to show the caret. With a box of 100 pixels at scale 1 and the caret
    // at 130, the scroll becomes 32 and the caret stands at 98, 2 pixels inside the right edge.
    if (c - f.scroll_x > box_w - 2 * s) f.scroll_x = c - box_w + 2 * s;
    // The caret is left of the box, so it becomes the left edge.
    if (c - f.scroll_x < 0) f.scroll_x = c;
    const double origin = box_x - f.scroll_x;
    if (caret != anchor) {
      const double a = Width(canvas, text, 0, std::min(caret, anchor), look.style, size);
      const double b = Width(canvas, text, 0, std::max(caret, anchor), look.style, size);
      // Painted before the text, which would otherwise be covered.
      canvas.FillRect(origin + a, Y + 4 * s, b - a, g - 8 * s, editor.theme[kThemeSelection]);
    }
    // A focused empty field draws no placeholder, just its caret.
    canvas.DrawText(origin, baseline, text, look.style, size, look.colour);
    if (editor.caret_visible) canvas.FillRect(origin + c, Y + 2 * s, Hairline(s), g - 4 * s, look.colour);
  } else if (!text.empty()) {
    // Without focus the text starts at its beginning, whatever scroll an edited field has.
    canvas.DrawText(box_x, baseline, text, look.style, size, look.colour);
  } else {
    canvas.DrawText(box_x, baseline, placeholder, look.style, size, kRbSheetRuleGrey);
  }
  canvas.PopClip();
}

double DrawTextField(RbEditor& editor, double x, double y, double w, const RbFieldKey& field,
                     std::string_view placeholder) {
  // Taken ahead of the returns below for the same reason as in DrawLineField: each look serves one
  // field.
  const RbFieldLook look = editor.TakeFieldLook();
  if (!editor.canvas) return 0;
  RbCanvas& canvas = *editor.canvas;
  const double s = editor.scale;
  const double size = look.size * s;
  const double h = RbRound(look.line_factor * look.size * s);  // line height in pixels
  const std::string* stored = FieldText(editor, field);
  const std::string_view text = stored ? std::string_view(*stored) : std::string_view();
  const double X = x * s, Y = y * s, W = w * s, box_w = W - 6 * s;
  const std::vector<RbTextLine> lines = WrapForEditor(canvas, text, box_w, look.style, size);
  const double height = 2 * s + double(std::max<std::size_t>(lines.size(), 1)) * h;  // pixels
  // The lines were wrapped exactly as for drawing, so both passes give the same height. It is
  // converted back to editor units, in which the caller lays out.
  if (editor.measuring) return height / s;

  RbHitRegion& added = editor.AddRegion(FieldRegion, X, Y, W, height);
  added.field_id = field.field_id;
  added.field_section_id = field.section_id;
  added.field_block_id = field.block_id;
  added.multi_line = true;
  added.look = look;
  added.look.multi_line = true;
  const RbHitRegion region = added;
  const bool focused = IsFocused(editor, field);
  DrawFieldFrame(editor, region, focused);

  RbFocusedField& f = editor.focused;
  int32_t caret = 0, a = 0, b = 0;
  RbCaretLine caret_line;
  if (focused) {
    caret = Clamped(text, f.caret);
    // The anchor may lie on either side of the caret, so the two are put in order for painting.
    a = std::min(caret, Clamped(text, f.anchor));
    b = std::max(caret, Clamped(text, f.anchor));
    caret_line = CaretLine(canvas, text, lines, caret, look.style, size);
    // The field is as tall as its lines, so all of them, the caret's too, are in view: it
    // never scrolls.
    f.scroll_y = 0;
    // The box starts where the first line does, one unit below the frame, because CaretFromPoint
    // divides the distance from it by the line height.
    f.box_x = X + 3 * s, f.box_y = Y + s, f.box_w = box_w, f.multi_line = true, f.look = region.look;
  }
  canvas.PushClip(X + s, Y + s, W - 2 * s, height - 2 * s);
  const double text_x = X + 3 * s;
  auto line_top = [&](std::size_t i) { return Y + s + double(i) * h; };
  if (!focused && text.empty()) {
    canvas.DrawText(text_x, canvas.BaselineFor(line_top(0), h, look.style, size), placeholder, look.style, size,
                    kRbSheetRuleGrey);
  } else {
    if (focused && a < b) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const RbTextLine& l = lines[i];
        // A line that ends just where the selection begins is included, because its newline is
        // selected. With lines {0, 3} and {4, 7} and a selection from 3 to 5, the first line shows
        // only the 4 unit tail that marks the break, and the second its first character.
        if (!(l.start < b && l.end >= a)) continue;
        const double x0 = text_x + Width(canvas, text, l.start, std::max(a, l.start), look.style, size);
        const double x1 =
            text_x + Width(canvas, text, l.start, std::min(l.end, b), look.style, size) + (l.end < b ? 4 * s : 0);
        canvas.FillRect(x0, line_top(i), x1 - x0, h, editor.theme[kThemeSelection]);
      }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const RbTextLine& l = lines[i];
      canvas.DrawText(text_x, canvas.BaselineFor(line_top(i), h, look.style, size),
                      text.substr(std::size_t(l.start), std::size_t(l.end - l.start)), look.style, size, look.colour);
    }
    if (focused && editor.caret_visible)
      canvas.FillRect(text_x + caret_line.x, line_top(std::size_t(caret_line.line)) + s, Hairline(s), h - 2 * s,
                      look.colour);
  }
  canvas.PopClip();
  return height / s;
}

// Gives the focus to the field of a clicked region and puts the caret at the end of its text. When
// the field's string is gone it returns false and leaves the earlier focus untouched.
bool BeginEditing(RbEditor& editor, const RbHitRegion& region) {
  const std::string* text =
      FieldText(editor, {region.field_id, region.field_section_id, region.field_block_id});
  if (!text) return false;
  const double s = editor.scale;
  RbFocusedField& f = editor.focused;
  // Starts from defaults, so no scroll or selection of the previous field carries over.
  f = RbFocusedField{};
  f.field_id = region.field_id;
  f.field_section_id = region.field_section_id;
  f.field_block_id = region.field_block_id;
  f.starting_text = *text;
  f.multi_line = region.multi_line;
  f.look = region.look;
  // The same insets as in DrawLineField and DrawTextField, so CaretFromPoint already works before
  // the field is drawn again.
  f.box_x = region.x + 3 * s;
  f.box_y = region.multi_line ? region.y + s : region.y;
  f.box_w = region.w - 6 * s;
  f.caret = f.anchor = Length(*text);
  editor.caret_visible = true;
  if (editor.host) editor.host->RequestFocus();
  return true;
}

// Gives the byte offset nearest to a pixel position in the focused field, or -1 when no field can
// be edited.
int32_t CaretFromPoint(RbEditor& editor, double px, double py) {
  Editing e;
  if (!StartEditing(editor, &e)) return -1;
  const RbFocusedField& f = editor.focused;
  RbTextLine line = e.lines.front();
  double x = px - f.box_x;
  if (f.multi_line) {
    const double k = e.line_height > 0 ? std::floor((py - f.box_y) / e.line_height) : 0;
    line = e.lines[std::size_t(std::clamp(k, 0.0, double(e.lines.size() - 1)))];
  } else {
    // A single line may be scrolled sideways, so the point is moved into the coordinates of the
    // whole text.
    x += f.scroll_x;
  }
  return ClosestBoundary(*e.canvas, *e.text, line, x, e.style, e.size);
}

// These are the bounds of the line as displayed, so in a wrapped paragraph they cover only the
// part on the caret's line. Without an edited field the result is a default range.
RbTextLine CaretLineBounds(RbEditor& editor) {
  Editing e;
  if (!StartEditing(editor, &e)) return {};
  if (!editor.focused.multi_line) return {0, Length(*e.text)};
  return e.lines[std::size_t(CaretLine(*e.canvas, *e.text, e.lines, editor.focused.caret, e.style, e.size).line)];
}

// Keeps the caret's horizontal position by looking for the nearest boundary on the target line.
// The position is taken anew on every call, so passing through a short line loses the wider one.
// In a single-line field any step up goes to the start and any step down to the end.
void MoveCaretLines(RbEditor& editor, int32_t delta, bool extend) {
  Editing e;
  if (!StartEditing(editor, &e)) return;
  RbFocusedField& f = editor.focused;
  const RbCaretLine from = CaretLine(*e.canvas, *e.text, e.lines, f.caret, e.style, e.size);
  // Computed in 64 bits, so a very large delta cannot overflow.
  const int64_t target = int64_t(from.line) + delta;
  if (target < 0)
    f.caret = 0;
  else if (target >= int64_t(e.lines.size()))
    f.caret = Length(*e.text);
  else
    f.caret = ClosestBoundary(*e.canvas, *e.text, e.lines[std::size_t(target)], from.x, e.style, e.size);
  // When extending, the anchor stays behind and the range between the two is the selection.
  if (!extend) f.anchor = f.caret;
}

// Removes the selected bytes from the report's string and leaves caret and anchor together at the
// gap. False means that there was nothing to remove, though the offsets may have been clamped to
// the text.
bool DeleteSelection(RbEditor& editor) {
  RbFocusedField& f = editor.focused;
  if (f.field_id == 0) return false;
  std::string* text = FieldText(editor, {f.field_id, f.field_section_id, f.field_block_id});
  if (!text) return false;
  f.caret = Clamped(*text, f.caret);
  f.anchor = Clamped(*text, f.anchor);
  if (f.caret == f.anchor) return false;
  const int32_t a = std::min(f.caret, f.anchor), b = std::max(f.caret, f.anchor);
  text->erase(std::size_t(a), std::size_t(b - a));
  f.caret = f.anchor = a;
  return true;
}

// Filters the input, replaces the selection and leaves the caret behind the new text. With "el"
// selected in "Hello", typing "a" gives "Halo" and the caret at 2.
bool InsertTypedText(RbEditor& editor, std::string_view typed) {
  RbFocusedField& f = editor.focused;
  if (f.field_id == 0) return false;
  std::string* text = FieldText(editor, {f.field_id, f.field_section_id, f.field_block_id});
  if (!text) return false;
  std::string kept;
  for (const char ch : typed) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Other control characters are dropped, tabs and carriage returns among them, so "\r\n"
    // becomes a single break. Bytes from 0x80 up pass, which keeps UTF-8 characters whole. A
    // single-line field takes a space for each newline.
    if (c == '\n')
      kept += f.multi_line ? '\n' : ' ';
    else if (c >= 0x20)
      kept += ch;
  }
  // Checked before the selection is deleted, so input of nothing but control characters does not
  // erase it.
  if (kept.empty()) return false;
  DeleteSelection(editor);
  // DeleteSelection has moved the caret to the gap if something was selected; if not, the caret is
  // where it was, within the text.
  const int32_t at = Clamped(*text, f.caret);
  text->insert(std::size_t(at), kept);
  f.caret = f.anchor = at + Length(kept);
  return true;
}

}  // namespace talvo
