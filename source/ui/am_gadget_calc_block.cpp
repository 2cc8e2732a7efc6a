/*
 * Draws and edits a small projection calculator in the attribute manager: tabs pick the input
 * quantity, a value box changes it, and five rows set the scene's values beside those that meet
 * the request. Free functions hold the rules for kinds, texts and keys without drawing.
 * CalcBlockArea paints its copy of the record and turns input into calls to its owner,
 * CalcBlockGui, which updates the cached record, hands it back to the area and reports it to the
 * parent. Drawing also stores the label width and caret positions that mouse handling reads.
 */
#include "ui/am_gadget_calc_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cinema/custom_gui.h"
#include "cinema/dialog.h"
#include "cinema/input.h"
#include "cinema/threads.h"
#include "optics/lens/throw_rules.h"
#include "ui/drawn_text.h"
#include "ui/typed_decimal.h"

namespace cinema {

using common_drave::OpticsMode;
using talvo::CalcBlockData;

namespace {

// Widths and distances are kept in scene units of a hundredth of a metre, so 250 is 2.50 m.
constexpr double kUnitsPerMetre = 100.0;

Int32 Size(const std::string& s) { return Int32(std::min<std::size_t>(s.size(), 0x7FFFFFFF)); }

std::string Printf(const char* format, double value) {
  char buffer[64];
  // snprintf returns the full length even when the buffer is too short. A huge value, such as
  // 1e300 with two decimals, needs over 300 characters and is printed a second time into a string
  // of that length plus the closing NUL.
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n < 0) return {};
  if (std::size_t(n) < sizeof buffer) return buffer;
  std::string out(std::size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, value);
  out.resize(std::size_t(n));
  return out;
}

}  // namespace

Int32 CalcBlockInputKind(OpticsMode mode) {
  switch (mode) {
    case OpticsMode::L: return kCalcBlockDistance;
    case OpticsMode::Pixel: return kCalcBlockPixelSize;
    case OpticsMode::Lux: return kCalcBlockIlluminance;
    // SW leaves the switch and shares the return below, so a mode outside the four is also treated
    // as width input.
    case OpticsMode::SW: break;
  }
  return kCalcBlockWidth;
}

OpticsMode CalcBlockKindMode(Int32 kind) {
  switch (kind) {
    case kCalcBlockWidth: return OpticsMode::SW;
    case kCalcBlockPixelSize: return OpticsMode::Pixel;
    case kCalcBlockIlluminance: return OpticsMode::Lux;
    // Distance and every kind without a mode of its own, the height among them, come out as L.
    default: return OpticsMode::L;
  }
}

double FloorCalcBlockInput(Int32 kind, double value) {
  const OpticsMode mode = CalcBlockKindMode(kind);
  constexpr double kFieldCeiling = 1e18;  // a dialog number field's largest value
  // Lengths arrive in scene units while the field counts metres, so their ceiling is 1e18 * 100 =
  // 1e20; pixel size and illuminance use 1e18 directly.
  const double ceiling =
      mode == OpticsMode::SW || mode == OpticsMode::L ? kFieldCeiling * kUnitsPerMetre : kFieldCeiling;
  // std::min would hand a NaN first argument straight through. As minus infinity it reaches
  // ClampByKind as an ordinary, lowest possible number.
  if (std::isnan(value)) value = -HUGE_VAL;
  return common_drave::ClampByKind(mode, std::min(value, ceiling), kUnitsPerMetre);
}

OpticsMode CalcBlockShownMode(const CalcBlockData& data) { return common_drave::OpticsModeFromParameter(data.mode); }

// Each order holds all five kinds once and starts with the input of the mode. The rest keep the
// order distance, width, height, pixel size, illuminance, except that in SW mode the height
// follows the width directly.
std::array<Int32, 5> CalcBlockRowKinds(OpticsMode mode) {
  switch (mode) {
    case OpticsMode::L:
      return {kCalcBlockDistance, kCalcBlockWidth, kCalcBlockHeight, kCalcBlockPixelSize, kCalcBlockIlluminance};
    case OpticsMode::Pixel:
      return {kCalcBlockPixelSize, kCalcBlockDistance, kCalcBlockWidth, kCalcBlockHeight, kCalcBlockIlluminance};
    case OpticsMode::Lux:
      return {kCalcBlockIlluminance, kCalcBlockDistance, kCalcBlockWidth, kCalcBlockHeight, kCalcBlockPixelSize};
    case OpticsMode::SW: break;
  }
  return {kCalcBlockWidth, kCalcBlockHeight, kCalcBlockDistance, kCalcBlockPixelSize, kCalcBlockIlluminance};
}

double CalcBlockSceneValue(const CalcBlockData& data, Int32 kind) {
  switch (kind) {
    case kCalcBlockWidth: return data.width;
    case kCalcBlockDistance: return data.distance;
    case kCalcBlockPixelSize: return data.pixel_size;
    case kCalcBlockIlluminance: return data.illuminance;
    default: return data.height;
  }
}

// Width, pixel size and illuminance each have a requested value apart from the scene's. Distance
// has none: data.distance serves as both, so changing it in L mode changes the scene value itself.
// StoreCalcBlockRequest must keep the same mapping.
double CalcBlockRequestValue(const CalcBlockData& data, Int32 kind) {
  switch (kind) {
    case kCalcBlockWidth: return data.width_wanted;
    case kCalcBlockPixelSize: return data.pixel_size_requested;
    case kCalcBlockIlluminance: return data.illuminance_requested;
    default: return data.distance;
  }
}

void StoreCalcBlockRequest(CalcBlockData* data, Int32 kind, double value) {
  switch (kind) {
    case kCalcBlockWidth: data->width_wanted = value; break;
    case kCalcBlockPixelSize: data->pixel_size_requested = value; break;
    case kCalcBlockIlluminance: data->illuminance_requested = value; break;
    default: data->distance = value; break;
  }
}

std::string FormatCalcBlockValue(Int32 kind, double value) {
  if (kind == kCalcBlockPixelSize) return Printf("%.2f mm", value);
  if (kind == kCalcBlockIlluminance) return Printf("%.0f lux", value);
  return Printf("%.2f m", value / 100.0);
}

// The text an edit starts from: the request without its unit, in the numbers the user types. Pixel
// size gets three decimals here against two in the display, so 1.125 can be edited without losing
// its last digit.
std::string CalcBlockEditText(const CalcBlockData& data) {
  switch (CalcBlockShownMode(data)) {
    case OpticsMode::L: return Printf("%.2f", data.distance / 100.0);
    case OpticsMode::Pixel: return Printf("%.3f", data.pixel_size_requested);
    case OpticsMode::Lux: return Printf("%.0f", data.illuminance_requested);
    case OpticsMode::SW: break;
  }
  return Printf("%.2f", data.width_wanted / 100.0);
}

void CalcBlockEditor::Begin(Int32 editKind, const std::string& start) {
  editing = true;
  kind = editKind;
  text = start;
  // Anchor at the start and caret at the end select the whole text, so the first typed digit
  // replaces it.
  anchor = 0;
  caret = Size(text);
  firstShown = 0;
  caretVisible = true;
  // Focus may not have arrived yet when the edit begins. Timer takes a missing focus as the end of
  // the edit only after it has seen the focus once.
  hadFocus = false;
  blinkCount = 0;
  caretX.clear();
}

void CalcBlockEditor::End() {
  editing = false;
  kind = -1;
  hadFocus = false;
  text.clear();
  caretX.clear();
  caret = anchor = 0;
}

void CalcBlockEditor::ReplaceSelection(const std::string& s) {
  // Clamped first because string::replace throws for a start beyond the text. Then, with "12.50",
  // anchor 1 and caret 4, inserting "3" replaces "2.5" and gives "130" with both marks at 2.
  caret = std::clamp(caret, 0, Size(text));
  anchor = std::clamp(anchor, 0, Size(text));
  const Int32 start = std::min(caret, anchor), end = std::max(caret, anchor);
  text.replace(std::size_t(start), std::size_t(end - start), s);
  caret = anchor = start + Size(s);
}

// Applies one key to the editor and tells the caller whether to commit, cancel or just redraw.
// Keys that change nothing also return Handled, so they are used up while an edit runs. Caret and
// anchor are byte offsets, which works because only ASCII characters can be typed in.
CalcBlockKey CalcBlockEditKey(CalcBlockEditor& e, Int32 key, Int32 qualifier, const std::string& typed) {
  const Int32 length = Size(e.text);
  e.caret = std::clamp(e.caret, 0, length);
  e.anchor = std::clamp(e.anchor, 0, length);
  const bool shift = (qualifier & kQualifierShift) != 0;
  const bool selection = e.caret != e.anchor;
  e.caretVisible = true;
  switch (key) {
    case kKeyEnter: return CalcBlockKey::Commit;
    case kKeyEscape: return CalcBlockKey::Cancel;
    case kKeyBackspace:
      if (selection) {
        e.ReplaceSelection({});
      } else if (e.caret > 0) {
        e.text.erase(std::size_t(e.caret - 1), 1);
        e.caret = e.anchor = e.caret - 1;
      }
      return CalcBlockKey::Handled;
    case kKeyDelete:
      if (selection) {
        e.ReplaceSelection({});
      } else if (e.caret < length) {
        e.text.erase(std::size_t(e.caret), 1);
      }
      return CalcBlockKey::Handled;
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyEnd:
      e.caret = key == kKeyLeft    ? std::max(e.caret - 1, 0)
                : key == kKeyRight ? std::min(e.caret + 1, length)
                : key == kKeyHome  ? 0
                                   : length;
      // With Shift the anchor stays where it was and the selection grows or shrinks with the
      // caret.
      if (!shift) e.anchor = e.caret;
      return CalcBlockKey::Handled;
    default: break;
  }
  if ((qualifier & kQualifierCtrl) && (key == 'A' || key == 'a')) {
    e.anchor = 0;
    e.caret = length;
    return CalcBlockKey::Handled;
  }
  if (typed.empty()) return CalcBlockKey::Handled;
  // Only the first byte counts. A multi-byte UTF-8 character begins with a byte of 0x80 or above
  // and matches none of the accepted characters.
  const char c = typed[0];
  const bool has_separator = e.text.find_first_of(".,") != std::string::npos;
  const bool accepted = (c >= '0' && c <= '9') || ((c == '.' || c == ',') && !has_separator) ||
                        (c == '-' && std::min(e.caret, e.anchor) == 0 && e.text.find('-') == std::string::npos);
  // Selected characters are subtracted because the typed one replaces them, so a full field still
  // takes a digit over a selection.
  const bool room = std::size_t(length - std::abs(e.caret - e.anchor)) < kTypedDecimalMaxLength;
  if (accepted && room) e.ReplaceSelection(std::string(1, c));
  return CalcBlockKey::Handled;
}

}  // namespace cinema

namespace cinema {

using namespace am_gadgets;
using talvo::CalcBlockData;

namespace {

// Indexed by row kind, so the order has to match the values of the kCalcBlock constants.
const char* const kRowLabels[] = {"Screen width", "Distance from target", "Pixel size", "Illuminance",
                                  "Screen height"};
const char* const kTabLabels[] = {"SW", "L", "Pixel", "Lux"};
// Runs parallel to kTabLabels; drawing and the click on a tab use the same index.
constexpr OpticsMode kTabModes[] = {OpticsMode::SW, OpticsMode::L, OpticsMode::Pixel, OpticsMode::Lux};
const Vector kAccent(0.498, 0.525, 0.784);
constexpr Int32 kTop = 26;       // height of the tab row
constexpr Int32 kRowTop = 72;    // first result row
constexpr Int32 kRowHeight = 24;
constexpr Int32 kCursorHorizontalDrag = 16;

// y of a text of the current font centred in the band.
Int32 Centred(GeUserArea* a, Int32 top, Int32 height) { return top + (height - a->DrawGetFontHeight()) / 2; }

void Fill(GeUserArea* a, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& c) {
  a->DrawSetPen(c);
  a->DrawRectangle(x1, y1, x2, y2);
}

void Text(GeUserArea* a, const String& s, Int32 x, Int32 y, const Vector& colour, const Vector* background) {
  if (background) {
    a->DrawSetTextCol(colour, *background);
  } else {
    a->DrawSetTextCol(colour);
  }
  a->DrawText(s, x, y);
}

// The step of one pixel of a value drag, and of one arrow click.
double DragStep(Int32 kind) {
  // Per pixel: 0.005 mm, 5 lux, or one scene unit, which is 1 cm.
  return kind == kCalcBlockPixelSize ? 0.005 : kind == kCalcBlockIlluminance ? 5.0 : 1.0;
}
// Per click: 0.05 mm, otherwise 10, which means 10 lux or 10 cm depending on the kind.
double ArrowStep(Int32 kind) { return kind == kCalcBlockPixelSize ? 0.05 : 10.0; }

}  // namespace

// Replaces only the displayed record. A running edit keeps its text, since the editor is separate
// state.
void CalcBlockArea::SetValue(const CalcBlockData& v, bool isMixed) {
  value = v;
  mixed = isMixed;
  Redraw();
}

bool CalcBlockArea::Init() {
  SetTimer(60);
  return true;
}

bool CalcBlockArea::GetMinSize(Int32& w, Int32& h) {
  w = 150;
  // The header rows and five result rows: 72 + 5 * 24 = 192, the same as the gadget's height hint.
  h = 192;
  return true;
}

void CalcBlockArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  OffScreenOn();
  GadgetPalette p;
  ReadPalette(&p);
  const Int32 w = GetWidth(), h = GetHeight();
  Fill(this, 0, 0, w - 1, h - 1, p.background);
  DrawSetFont(kFontStandard);
  // When the selected objects disagree there is no single record to show, so neither the tabs nor
  // the values are drawn.
  if (mixed) {
    Text(this, "Selection differs", 8, Centred(this, 0, kTop), p.tint38, &p.background);
    return;
  }
  Int32 widest = DrawGetTextWidth("INPUT");
  for (const char* label : kRowLabels) widest = std::max(widest, DrawGetTextWidth(label));
  // At least 40 pixels, otherwise the widest label plus 16 but no more than half the area. At a
  // width of 150, a widest label of 70 would ask for 86 and gets 75. MouseEvent uses the stored
  // result to find the tabs.
  labelWidth = std::max(40, std::min(widest + 16, w / 2));
  const Int32 L = labelWidth;
  const OpticsMode mode = CalcBlockShownMode(value);
  const Int32 kind = CalcBlockInputKind(mode);
  Text(this, "INPUT", 8, Centred(this, 0, kTop), p.tint60, &p.background);

  // Tabs.
  const Int32 F = (w - L) / 4;
  for (Int32 i = 0; i < 4; ++i) {
    const Int32 x0 = L + i * F;
    // The last tab takes what the division leaves over. With w = 150 and L = 75, F is 18 and the
    // last tab is 150 - 54 - 75 = 21 wide, ending at the right edge.
    const Int32 G = i < 3 ? F : w - 3 * F - L;
    const bool selected = mode == kTabModes[i];
    // The fill runs from x0 + 2 to x0 + G - 3, which is one pixel wide at G = 5 and would turn
    // inside out below that.
    if (G > 4)
      Fill(this, x0 + 2, 3, x0 + G - 3, 22,
           selected ? p.background * 0.78 + Vector(0.07238, 0.07766, 0.132) : p.tint9);
    const String label = ElideString(kTabLabels[i], G - 10);
    const Vector colour = selected ? p.text * 0.5 + Vector(0.249, 0.2625, 0.392) : p.tint60;
    Text(this, label, x0 + 2 + (G - DrawGetTextWidth(label) - 4) / 2, Centred(this, 3, 20), colour, nullptr);
    OutlineRect(x0 + 2, 3, G - 4, 20, selected ? kAccent : p.tint15);
  }

  // Input row.
  const Vector panel = p.background * 0.86 + Vector(0.04606, 0.04942, 0.084);
  Fill(this, 0, kTop, w - 1, 53, panel);
  Fill(this, 0, kTop, 1, 53, Vector(0.329, 0.353, 0.6));
  Text(this, ElideString(kRowLabels[kind], L - 12), 8, Centred(this, kTop, 28), p.tint95, &panel);

  // Value box.
  const Int32 X0 = ValueBoxX();
  // The editor replaces the value only while the mode still shows the kind being edited.
  if (editor.editing && editor.kind == kind) {
    DrawEditor(p, X0, kTop, w - X0);
  } else {
    if (w - X0 - 4 > 0) Fill(this, X0 + 2, 29, w - 3, 50, HostColour(1001, Vector(0.03, 0.03, 0.04)));
    DrawSetFont(kFontBold);
    const String text =
        ElideString(FormatCalcBlockValue(kind, CalcBlockRequestValue(value, kind)), w - X0 - (hover ? 38 : 12));
    const Int32 y = Centred(this, 29, 22);
    Text(this, text, w - DrawGetTextWidth(text) - 8, y, p.tint95, nullptr);
    if (hover) {
      Text(this, "<", X0 + 7, y, p.tint95, nullptr);
      Text(this, ">", w - DrawGetTextWidth(">") - 7, y, p.tint95, nullptr);
    }
  }
  OutlineRect(X0 + 2, 29, w - X0 - 4, 22, kAccent);

  // Column headers.
  DrawSetFont(kFontStandard);
  const Int32 G2 = (w - L) / 2;
  const Int32 ends[2] = {L + G2, w};
  const Int32 starts[2] = {L, L + G2};
  Text(this, "FROM SCENE", ends[0] - DrawGetTextWidth("FROM SCENE") - 8, Centred(this, 54, 18), p.tint60,
       &p.background);
  Text(this, "TO HONOUR IT", ends[1] - DrawGetTextWidth("TO HONOUR IT") - 8, Centred(this, 54, 18), p.tint60,
       &p.background);
  DrawSetPen(p.tint15);
  DrawLine(0, 71, w - 1, 71);

  // Result rows.
  const common_drave::HonourRequestResult honour = common_drave::HonourRequest(
      mode, value.width, value.distance, value.pixel_size, value.illuminance, value.width_wanted,
      value.pixel_size_requested, value.illuminance_requested, kUnitsPerMetre);
  const std::array<Int32, 5> rows = CalcBlockRowKinds(mode);
  for (Int32 i = 0; i < 5; ++i) {
    const Int32 y = kRowTop + kRowHeight * i;
    const Int32 row = rows[std::size_t(i)];
    if (i > 0) {
      DrawSetPen(p.background * 0.5 + p.tint15 * 0.5);
      DrawLine(0, y, w - 1, y);
    }
    DrawSetFont(kFontStandard);
    Text(this, ElideString(kRowLabels[row], L - 12), 8, Centred(this, y, kRowHeight), p.tint60, &p.background);
    std::string texts[2] = {FormatCalcBlockValue(row, CalcBlockSceneValue(value, row)), {}};
    // The second column keeps its dash throughout L mode, where the distance has no separate
    // request, and for the height in every mode.
    if (mode != OpticsMode::L && row != kCalcBlockHeight) {
      const double honoured = row == kCalcBlockWidth      ? honour.width
                              : row == kCalcBlockDistance ? honour.distance
                              : row == kCalcBlockPixelSize ? honour.pixel_size
                                                           : honour.lux;
      texts[1] = FormatCalcBlockValue(row, honoured);
    }
    for (Int32 c = 0; c < 2; ++c) {
      const Int32 column = ends[c] - starts[c];
      if (texts[c].empty()) {
        DrawSetFont(kFontStandard);
        Text(this, "-", starts[c] + (column - DrawGetTextWidth("-")) / 2, Centred(this, y, kRowHeight),
             p.background * 0.78 + p.text * 0.22, &p.background);
      } else {
        DrawSetFont(kFontBold);
        const String t = ElideString(texts[c], column - 12);
        Text(this, t, ends[c] - 8 - DrawGetTextWidth(t), Centred(this, y, kRowHeight), p.tint95, &p.background);
      }
    }
  }
}

void CalcBlockArea::DrawEditor(const GadgetPalette& p, Int32 x, Int32 y, Int32 width) {
  const Vector field = HostColour(1001, Vector(0.03, 0.03, 0.04));
  const Vector selection = HostColour(1002, Vector(0.2, 0.45, 0.95));
  const Vector textColour = HostColour(1004, p.tint95);
  const Vector selectedText = HostColour(1157, Vector(1, 1, 1));
  Fill(this, x + 2, y + 3, x + width - 3, y + 24, field);
  DrawSetFont(kFontBold);
  const std::string& t = editor.text;
  const Int32 length = Size(t);
  // Works on clamped copies and leaves the editor's own marks as they are.
  const Int32 caret = std::clamp(editor.caret, 0, length), anchor = std::clamp(editor.anchor, 0, length);
  // The text starts 7 pixels inside the box; what does not fit 7 pixels before its right edge
  // is left out, the caret kept in sight.
  const TextWindow shown = FitTextWindow(this, t, std::size_t(caret), editor.firstShown, width - 14);
  editor.firstShown = shown.first;
  const Int32 first = Int32(shown.first), last = Int32(shown.last);
  // Positions in area coordinates, indexed by offset in the whole text. Clicks and caret drags
  // look them up until the next drawing renews them.
  editor.caretX = TextWindowCaretStops(this, t, shown, x + 7);
  const Int32 fh = DrawGetFontHeight();
  const Int32 ty = y + 3 + (22 - fh) / 2;
  // Cut to the visible window, so a selection that reaches beyond it is painted only up to the
  // window's ends.
  const Int32 start = std::clamp(std::min(caret, anchor), first, last), end = std::clamp(std::max(caret, anchor), first, last);
  if (start != end) Fill(this, editor.caretX[std::size_t(start)], ty, editor.caretX[std::size_t(end)] - 1, ty + fh - 1, selection);
  Text(this, t.substr(shown.first, shown.last - shown.first), x + 7, ty, textColour, nullptr);
  if (start != end) {
    // The selected part is drawn a second time over the whole text, in the colour meant for the
    // selection's background.
    Text(this, t.substr(std::size_t(start), std::size_t(end - start)), editor.caretX[std::size_t(start)], ty,
         selectedText, nullptr);
  } else if (editor.caretVisible) {
    DrawSetPen(textColour);
    DrawLine(editor.caretX[std::size_t(caret)], ty, editor.caretX[std::size_t(caret)], ty + fh - 1);
  }
  // Four bars, each two pixels thick, form the frame that marks the running edit.
  Fill(this, x + 3, y + 3, x + width - 4, y + 4, selection);
  Fill(this, x + 3, y + 23, x + width - 4, y + 24, selection);
  Fill(this, x + 2, y + 4, x + 3, y + 23, selection);
  Fill(this, x + width - 4, y + 4, x + width - 3, y + 23, selection);
}

bool CalcBlockArea::PointerNow(Int32* x, Int32* y, bool* down) const {
  const InputState s = GetInputState();
  *x = s.x;
  *y = s.y;
  *down = s.left_button;
  // A failed conversion returns false, which also ends the drag loops that poll this.
  return Global2Local(x, y);
}

bool CalcBlockArea::InputEvent(const BaseContainer& msg) {
  // The owner is set in CreateLayout; without it there is nobody to take a change. A mixed
  // selection takes no input at all.
  if (!owner || mixed) return false;
  if (msg.GetInt32(kInputDevice) == kInputDeviceKeyboard) return KeyEvent(msg);
  if (msg.GetInt32(kInputDevice) == kInputDeviceMouse) return MouseEvent(msg);
  return false;
}

bool CalcBlockArea::KeyEvent(const BaseContainer& msg) {
  if (!editor.editing) return false;
  const CalcBlockKey r = CalcBlockEditKey(editor, msg.GetInt32(kInputChannel), msg.GetInt32(kInputQualifier),
                                          msg.GetString(kInputText).GetUtf8());
  if (r == CalcBlockKey::Commit) {
    CommitEdit();
  } else if (r == CalcBlockKey::Cancel) {
    CancelEdit();
  } else {
    Redraw();
  }
  return true;
}

bool CalcBlockArea::MouseEvent(const BaseContainer& msg) {
  if (msg.GetInt32(kInputChannel) != kInputChannelLeft) return false;
  // Floor rounds negative positions downwards too: -0.5 becomes -1, where a plain cast would give
  // 0.
  Int32 x = Int32(std::floor(msg.GetFloat(kInputX))), y = Int32(std::floor(msg.GetFloat(kInputY)));
  if (!Global2Local(&x, &y)) return false;
  const Int32 w = GetWidth();
  if (x < 0 || x >= w) return false;
  const Int32 L = labelWidth, X0 = ValueBoxX();
  const bool inBox = y >= kTop && y < 54 && x >= X0;
  if (editor.editing) {
    if (inBox) {
      editor.caret = editor.caretX.empty() ? Size(editor.text) : Int32(NearestCaretStop(editor.caretX, x));
      editor.anchor = editor.caret;
      editor.caretVisible = true;
      Redraw();
      DragCaret();
      return true;
    }
    // A click outside the box first stores the typed value and is then handled as usual, so a
    // click on a tab both commits and switches the mode.
    CommitEdit();
  }
  if (y < kTop && x >= L) {
    // Scales the position to a tab number: with w = 150 and L = 75, x = 130 gives 55 * 4 / 75 = 2,
    // the Pixel tab. The test for w > L avoids a division by zero.
    const Int32 index = std::clamp(w > L ? (x - L) * 4 / (w - L) : 0, 0, 3);
    const OpticsMode tab = kTabModes[index];
    if (!mixed && owner && value.mode != common_drave::OpticsModeParameter(tab)) owner->SelectMode(tab);
    return true;
  }
  if (!inBox) return false;
  const Int32 kind = CalcBlockInputKind(CalcBlockShownMode(value));
  const Int32 r = x - X0, C = w - X0;
  // The outer 13 pixels on each side act as arrows. In a box 75 pixels wide, offsets 0 to 12 step
  // down, 62 to 74 step up, and 13 to 61 drag the value or open the editor.
  if (r >= 13 && r < C - 13) {
    if (msg.GetBool(kInputDoubleClick)) {
      BeginEdit();
    } else {
      DragValue(kind, x);
    }
  } else {
    const double sign = r < 13 ? -1.0 : 1.0;
    owner->SetRequest(kind, CalcBlockRequestValue(value, kind) + sign * ArrowStep(kind), false);
  }
  return true;
}

// Runs until the button is released. Only the caret moves; the anchor stays where the press put
// it, so the drag selects text.
void CalcBlockArea::DragCaret() {
  Int32 x = 0, y = 0;
  bool down = false;
  Int32 last = editor.caret;
  while (PointerNow(&x, &y, &down) && down) {
    const Int32 stop = editor.caretX.empty() ? last : Int32(NearestCaretStop(editor.caretX, x));
    if (stop == last) {
      // Gives up the processor for a moment while the pointer rests, as the loop polls without
      // waiting for events.
      GeSleep(1);
      continue;
    }
    editor.caret = last = stop;
    Redraw();
  }
}

void CalcBlockArea::DragValue(Int32 kind, Int32 startX) {
  // Read once before the loop, because SetRequest changes the value on the way. Each step is
  // computed from this start: from 500, a move of 30 pixels gives 530, or 5.30 m. Moving past a
  // limit and back therefore returns to the same value.
  const double start = CalcBlockRequestValue(value, kind);
  const double step = DragStep(kind);
  Int32 x = 0, y = 0, lastX = startX;
  bool down = false, changed = false;
  while (PointerNow(&x, &y, &down) && down) {
    if (x == lastX) {
      GeSleep(1);
      continue;
    }
    lastX = x;
    changed = true;
    owner->SetRequest(kind, start + (x - startX) * step, true);
  }
  // Repeats the last value with the drag flag off to close the series of drag reports. A press
  // without movement sends nothing, so the first click of a double click leaves the value alone.
  if (changed && owner) owner->SetRequest(kind, start + (lastX - startX) * step, false);
}

void CalcBlockArea::BeginEdit() {
  editor.Begin(CalcBlockInputKind(CalcBlockShownMode(value)), CalcBlockEditText(value));
  if (GeDialog* d = GetDialog(); d && areaGadgetId >= 0) d->Activate(areaGadgetId);
  Redraw();
}

void CalcBlockArea::CommitEdit() {
  if (!editor.editing) return;
  double v = 0;
  // Kind and text must be read before CancelEdit, which resets the one to -1 and clears the other.
  const Int32 kind = editor.kind;
  const bool typed = ParseTypedDecimal(editor.text, &v);
  // Closed before the request goes out, so the redraw it causes shows the value and not the
  // editor. Text that does not parse ends the edit and leaves the old request in place.
  CancelEdit();
  if (typed && owner)
    owner->SetRequest(kind, kind == kCalcBlockWidth || kind == kCalcBlockDistance ? v * 100.0 : v, false);
}

void CalcBlockArea::CancelEdit() {
  editor.End();
  Redraw();
}

// Has two jobs: during an edit it watches the focus and blinks the caret, otherwise it polls the
// pointer to show or hide the arrows over the value box.
void CalcBlockArea::Timer(const BaseContainer&) {
  if (editor.editing) {
    if (HasFocus()) {
      editor.hadFocus = true;
    } else if (editor.hadFocus) {
      CommitEdit();
      return;
    }
    // The caret changes state on every eighth tick. Key presses and clicks make it visible at once
    // but do not restart the count.
    if (++editor.blinkCount >= 8) {
      editor.blinkCount = 0;
      editor.caretVisible = !editor.caretVisible;
      Redraw();
    }
    return;
  }
  if (mixed) return;
  Int32 x = 0, y = 0;
  bool down = false;
  // Covers rows 26 to 53, the same band MouseEvent accepts as the value box.
  const bool on = PointerNow(&x, &y, &down) && GetWidth() >= 1 && y >= kTop && y <= 53 && x >= ValueBoxX() &&
                  x < GetWidth();
  if (on != hover) {
    hover = on;
    Redraw();
  }
}

Int32 CalcBlockArea::Message(const BaseContainer& msg, BaseContainer& result) {
  // Relies on the hover state that Timer last found. During an edit the base class answers, so the
  // drag cursor does not appear over the text.
  if (msg.GetId() == kMessageCursorInfo && !mixed && hover && !editor.editing) {
    result.SetInt32(kResultCursor, kCursorHorizontalDrag);
    return 1;
  }
  return VtDrawnArea::Message(msg, result);
}

CalcBlockGui::CalcBlockGui(const BaseContainer& settings, const CustomGuiData* plugin) : GadgetGui(settings, plugin) {}

bool CalcBlockGui::CreateLayout() {
  GadgetGui::CreateLayout();
  // Links the area to this interface; until then its InputEvent turns everything away.
  area.owner = this;
  area.areaGadgetId = kGadgetAreaId;
  return true;
}

void CalcBlockGui::ShowValue() { area.SetValue(cached, mixed); }

void CalcBlockGui::SetRequest(Int32 kind, double requested, bool inDrag) {
  // While mixed, the cached record stands for only part of the selection, so no change starts from
  // it.
  if (mixed) return;
  // Limits the value before storing it, so arrows, drags and typed numbers all pass through the
  // same bounds. The area is updated next, and the parent is told last.
  StoreCalcBlockRequest(&cached, kind, FloorCalcBlockInput(kind, requested));
  ShowValue();
  Report(true, inDrag);
}

void CalcBlockGui::SelectMode(OpticsMode mode) {
  const Int32 stored = common_drave::OpticsModeParameter(mode);
  // Choosing the current mode again sends no message to the parent.
  if (mixed || cached.mode == stored) return;
  cached.mode = stored;
  ShowValue();
  Report(false, false);
}

void CalcBlockGui::Report(bool withDrag, bool inDrag) {
  BaseContainer msg(kMessageAction);
  msg.SetInt32(kActionId, area.areaGadgetId);
  msg.SetData(kActionValue, GeData(cached));
  // A change of mode is no drag, so its message leaves the flag out altogether.
  if (withDrag) msg.SetBool(kActionDragging, inDrag);
  SendParentMessage(msg);
}

}  // namespace cinema

namespace cinema::am_gadgets {

// A plain function fits the pointer that RegisterGadget expects and keeps the interface class out
// of the shared header.
CustomGuiData* NewCalcBlockGuiData() { return NewGuiData<GadgetGuiData<CalcBlockGui, kCalcBlockGadget>>(); }

}  // namespace cinema::am_gadgets
