/*
 * Shows a throw ratio on a logarithmic scale and lets the user drag it or type it in. The area
 * draws from its copy of the data and from the state of its text field, and turns input into calls
 * to its owner. The owner stores a new ratio, hands it back to the area to be shown, then reports
 * it to the parent dialog. Drawing also measures the caret positions that mouse handling relies
 * on, so the two share state. Input is ignored until CreateLayout has set the owner.
 */
#include "ui/am_gadget_tr_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cinema/custom_gui.h"
#include "cinema/dialog.h"
#include "cinema/dialogs.h"
#include "cinema/input.h"
#include "cinema/threads.h"
#include "optics/lens/axis_ticks.h"
#include "formatting/number_format.h"
#include "optics/lens/throw_rules.h"
#include "ui/drawn_text.h"
#include "ui/typed_decimal.h"

namespace cinema {

using namespace am_gadgets;
using talvo::kTrScaleMaxBands;
using talvo::TrScaleBand;
using talvo::TrScaleData;

namespace {

bool IsSeparator(char c) { return c == '.' || c == ','; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool HasSeparator(const std::string& s) { return s.find_first_of(".,") != std::string::npos; }

}  // namespace

TrScaleAxis MakeTrScaleAxis(const TrScaleData& data, Int32 width) {
  TrScaleAxis axis;
  // The floor of 1e-6 keeps the logarithm finite when the scale starts at zero or below.
  axis.lowLog = std::log(std::max(data.scale_min, 1e-6));
  axis.highLog = std::log(std::max(data.scale_max, data.scale_min * 1.0001));
  // Also catches a scale whose two ends are both 0, so that the conversions never divide by a zero
  // range.
  if (!(axis.highLog > axis.lowLog)) axis.highLog = axis.lowLog + 0.001;
  // Leaves 10 pixels free on each side: a width of 300 gives a span of 280, from x 10 to 290. Very
  // narrow areas get a span of 1, which keeps the division in TrScaleXToRatio valid.
  axis.span = width - 10 > 11 ? width - 20.0 : 1.0;
  return axis;
}

// Equal factors take equal distances: on a scale from 1 to 4 in a width of 300, ratio 2 lies at 10
// + 280 * 0.5 = 150. Ratios off the scale land on its ends, and NaN on the left end.
double TrScaleRatioToX(const TrScaleAxis& axis, double ratio) {
  const double t = (std::log(std::max(ratio, 1e-6)) - axis.lowLog) / (axis.highLog - axis.lowLog);
  return 10.0 + axis.span * (std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0));
}

double TrScaleXToRatio(const TrScaleAxis& axis, const TrScaleData& data, double x) {
  const double t = std::clamp((x - 10.0) / axis.span, 0.0, 1.0);
  double r = std::exp(axis.lowLog + t * (axis.highLog - axis.lowLog));
  // Going through log and exp can miss an end of the scale by a rounding error, so the result is
  // pulled back to the exact limits.
  if (r < data.scale_min) r = data.scale_min;
  if (r > data.scale_max) r = data.scale_max;
  return r;
}

// Returns what may be inserted, or an empty string to refuse the key. The selection is left out of
// the first argument because the typed character will replace it, so a separator inside the
// selection does not block a new one.
std::string TrScaleTypedText(const std::string& textWithoutSelection, const std::string& typed) {
  if (typed.empty() || textWithoutSelection.size() >= kTypedDecimalMaxLength) return {};
  const char c = typed[0];
  if (IsDigit(c) || (IsSeparator(c) && !HasSeparator(textWithoutSelection))) return std::string(1, c);
  return {};
}

// Drops unsuitable characters instead of refusing the whole text: "a 1.2.3" gives "1.23", or "123"
// if the remaining text already has a separator. At most 16 characters are taken.
std::string TrScalePastedText(const std::string& textWithoutSelection, const std::string& clipboard) {
  bool separator = HasSeparator(textWithoutSelection);
  std::string taken;
  for (const char c : clipboard) {
    if (taken.size() >= 16 || textWithoutSelection.size() + taken.size() >= kTypedDecimalMaxLength) break;
    if (IsDigit(c)) {
      taken += c;
    } else if (IsSeparator(c) && !separator) {
      taken += c;
      separator = true;
    }
  }
  return taken;
}

namespace {

const Vector kAccent(0.498, 0.525, 0.784);
constexpr Int32 kCursorHorizontalDrag = 16;
constexpr Int32 kBoxRight = 10;  // the value box ends 10 pixels before the right edge
// The 86 in DrawMsg and MouseEvent is kBoxRight + kBoxWidth, so a change here must be made there
// too.
constexpr Int32 kBoxWidth = 76;

void Fill(GeUserArea* a, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& c) {
  a->DrawSetPen(c);
  a->DrawRectangle(x1, y1, x2, y2);
}

// Draws s at (x, y) in colour over background (or transparent); returns x + its width.
Int32 Run(GeUserArea* a, Int32 x, Int32 y, const std::string& s, const Vector& colour, const Vector* background) {
  if (background) {
    a->DrawSetTextCol(colour, *background);
  } else {
    a->DrawSetTextCol(colour);
  }
  a->DrawText(s, x, y);
  return x + a->DrawGetTextWidth(s);
}

// Keeps 15 % of the colour and fills the rest with its own grey, so the weighted brightness stays
// the same: (0.64, 0.79, 0.94) becomes about (0.74, 0.77, 0.79).
Vector Greyed(const Vector& c) {
  const double l = (0.3 * c.x + 0.59 * c.y + 0.11 * c.z) * 0.85;
  return Vector(l + 0.15 * c.x, l + 0.15 * c.y, l + 0.15 * c.z);
}

// Converting a double outside the integer's range is undefined, hence the clamp before the cast.
Int32 Pixel(double x) { return Int32(std::clamp(x, -1e9, 1e9)); }

std::string FieldText(double ratio) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", ratio);
  return buffer;
}

}  // namespace

// Does not notify the owner, and leaves an edit in progress untouched.
void TrScaleArea::SetValue(const TrScaleData& v, bool isMixed) {
  value = v;
  mixed = isMixed;
  Redraw();
}

bool TrScaleArea::Init() {
  SetTimer(60);
  return true;
}

// The height covers the title row down to 24, the track from 32 to 49, the ticks down to 54 and
// the labels from 55.
bool TrScaleArea::GetMinSize(Int32& w, Int32& h) {
  w = 150;
  h = 72;
  return true;
}

void TrScaleArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  OffScreenOn();
  GadgetPalette p;
  ReadPalette(&p);
  const Int32 w = GetWidth(), h = GetHeight();
  Fill(this, 0, 0, w - 1, h - 1, p.background);
  const bool editable = value.editable != 0;
  const Int32 titleY = (24 - DrawGetFontHeight()) / 2;
  DrawSetFont(kFontBold);
  // Run returns the x after the title; less the starting 10, R is the title's width alone.
  const Int32 R = Run(this, 10, titleY, "Throw Ratio", editable ? p.tint95 : p.tint38, &p.background) - 10;
  const Int32 bx = w - 86;
  if (editable || field.active) Fill(this, bx, 2, w - 11, 21, HostColour(1001, Vector(0.03, 0.03, 0.04)));
  // An open editor comes before the mixed state, so a value can be typed for projectors that
  // differ.
  if (field.active) {
    DrawEditor(p, bx, 2);
  } else if (mixed) {
    DrawSetFont(kFontStandard);
    const std::string t = "Mixed";
    Run(this, w - DrawGetTextWidth(t) - 16, 2 + (20 - DrawGetFontHeight()) / 2, t, p.tint38, nullptr);
  } else {
    DrawSetFont(kFontBold);
    const std::string t = common_drave::FormatDecimal(value.ratio, common_drave::kNumberStyleField, 0, false);
    if (editable) {
      Run(this, w - DrawGetTextWidth(t) - 16, 2 + (20 - DrawGetFontHeight()) / 2, t, p.tint95, nullptr);
    } else {
      // Without a box around it, the number ends where the box would, 10 pixels from the right
      // edge, instead of 6 pixels further in.
      Run(this, w - DrawGetTextWidth(t) - 10, titleY, t, p.tint38, &p.background);
    }
  }
  if (editable || field.active) OutlineRect(bx, 2, kBoxWidth, 20, kAccent);
  if (!mixed && !value.lens_name.empty()) {
    DrawSetFont(kFontStandard);
    // The name starts 16 pixels after the title and must end 6 before the box. With w = 400 and R
    // = 80 it starts at 106, may be 202 wide and ends at 308; the box starts at 314.
    const String name = ElideString(value.lens_name, w - R - 118);
    Run(this, R + 26, (24 - DrawGetFontHeight()) / 2, name.GetUtf8(), p.tint60, &p.background);
  }

  // Track.
  const Int32 t = w - 10 > 11 ? w - 11 : 10;
  Fill(this, 10, 32, t, 49, p.background * 0.93 + p.text * 0.07);
  DrawSetPen(p.background * 0.68 + p.text * 0.32);
  DrawLine(10, 41, t, 41);
  if (mixed) return;

  const TrScaleAxis axis = MakeTrScaleAxis(value, w);
  const Int32 count = std::min(value.band_count, kTrScaleMaxBands);
  for (Int32 i = 0; i < count; ++i) {
    const TrScaleBand& b = value.bands[std::size_t(i)];
    double lo = b.window_min, hi = b.window_max;
    // A window with one limit missing shrinks to the other: 0 and 2.5 become 2.5 and 2.5. With
    // neither limit positive the band is skipped.
    if (lo <= 0) lo = hi;
    if (hi <= 0) hi = lo;
    if (!(lo > 0)) continue;
    const Int32 x1 = Pixel(TrScaleRatioToX(axis, std::min(lo, hi))), x2 = Pixel(TrScaleRatioToX(axis, std::max(lo, hi)));
    // A band under 2 pixels wide is widened to stay visible: x1 = 150 and x2 = 151 fill pixels 149
    // and 150.
    const Int32 start = x2 - x1 < 2 ? x1 - 1 : x1, end = x2 - x1 < 2 ? x1 + 1 : x2;
    Vector colour = count > 1 ? Vector(b.red, b.green, b.blue) : Vector(0.64, 0.79, 0.94);
    if (!editable) colour = Greyed(colour);
    Fill(this, start, 35, end - 1, 45, colour);
  }
  const Vector m = editable ? Vector(1, 1, 1) : p.background * 0.45 + p.text * 0.55;
  if (count > 1) {
    for (Int32 i = 0; i < count; ++i) {
      const TrScaleBand& b = value.bands[std::size_t(i)];
      if (!b.kind) continue;
      const double u = b.window_min > 0 ? b.window_min : b.window_max;
      const double v = b.window_max > 0 ? b.window_max : b.window_min;
      if (u > 0) {
        Int32 x1 = Pixel(TrScaleRatioToX(axis, std::min(u, v))), x2 = Pixel(TrScaleRatioToX(axis, std::max(u, v)));
        // The frame keeps an inner width of at least 6 pixels around its centre: 150 to 152
        // becomes 148 to 154.
        if (x2 - x1 < 6) {
          const Int32 c = (x1 + x2) / 2;
          x1 = c - 3;
          x2 = c + 3;
        }
        OutlineRect(x1 - 1, 31, x2 - x1 + 2, 20, m);
      }
      // The first band with a kind ends the search, even if it had no positive limit to frame.
      break;
    }
  }
  // Drawn after the bands and the frame so that it stays on top. A ratio off the scale puts the
  // marker at an end, while the box still shows the real number.
  const Int32 x = Pixel(TrScaleRatioToX(axis, value.ratio));
  Fill(this, x - 1, 26, x, 51, m);
  Fill(this, x - 4, 25, x + 3, 26, m);
  DrawGraduation(p, axis);
}

void TrScaleArea::DrawGraduation(const GadgetPalette& p, const TrScaleAxis& axis) {
  DrawSetFont(kFontStandard);
  const Int32 w = GetWidth();
  const common_drave::AxisTicks g = common_drave::GraduateThrowRatioScale(value.scale_min, value.scale_max);
  const auto label = [&g](double r, bool end) {
    if (g.step > 0)
      return common_drave::FormatDecimal(r, common_drave::kNumberStyleFixed, g.decimals + (end ? 1 : 0), end);
    return common_drave::FormatDecimal(r, common_drave::kNumberStyleCompact, 0, false);
  };
  // Left edge of the label at the upper end, worked out in advance so that inner labels can keep
  // clear of it.
  const Int32 limit = w - DrawGetTextWidth(label(value.scale_max, true));
  // A tick within 0.01 % of the one before it is a duplicate (the ends often repeat an inner
  // tick); the first and last of the ticks that remain are the ends, whose labels always show.
  std::vector<double> ticks;
  for (std::size_t i = 0; i < g.ticks.size(); ++i)
    if (i == 0 || g.ticks[i] > g.ticks[i - 1] * 1.0001) ticks.push_back(g.ticks[i]);
  Int32 rightEdge = -10000;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double r = ticks[i];
    const Int32 x = Pixel(TrScaleRatioToX(axis, r));
    DrawSetPen(p.tint60);
    DrawLine(x, 51, x, 54);
    const bool end = i == 0 || i + 1 == ticks.size();
    const std::string text = label(r, end);
    const Int32 lw = DrawGetTextWidth(text);
    // Centres the label on its tick but keeps it inside the area. The inner max stops the upper
    // bound falling below 0, which std::clamp does not allow.
    const Int32 lx = std::clamp(x - lw / 2, 0, std::max(w - lw, 0));
    if (end || (lx > rightEdge + 4 && lx + lw + 4 < limit)) {
      // Labels near a power of ten are drawn brighter. The tolerance of 0.02 in the logarithm is
      // nearly 5 %, so 1.04 counts and 1.05 does not.
      const double decade = std::log10(r);
      const bool power = std::abs(decade - std::round(decade)) <= 0.02;
      Run(this, lx, 55, text, power ? p.tint95 : p.tint38, &p.background);
      rightEdge = lx + lw;
    }
  }
}

// More than drawing: it updates firstShown and caretX, which later clicks and drags use, and
// settles a click that arrived before the text was measured.
void TrScaleArea::DrawEditor(const GadgetPalette& p, Int32 x, Int32 y) {
  DrawSetFont(kFontBold);
  const std::string& t = field.text;
  const Int32 length = Int32(t.size());
  // The text ends 6 pixels inside the box's right edge; what does not fit 4 pixels inside its
  // left edge is left out, the caret kept in sight.
  const TextWindow shown = FitTextWindow(this, t, std::size_t(std::clamp(field.caret, 0, length)), firstShown, kBoxWidth - 10);
  firstShown = shown.first;
  const std::size_t first = shown.first, last = shown.last;
  const Int32 left = x + kBoxWidth - DrawGetTextWidth(t.substr(first, last - first)) - 6;
  const Int32 top = y + (20 - DrawGetFontHeight()) / 2;
  caretX = TextWindowCaretStops(this, t, shown, left);
  if (pendingClickX >= 0) {
    // Setting the anchor as well drops the selection of the whole text that BeginEdit made.
    field.caret = field.anchor = std::clamp(Int32(NearestCaretStop(caretX, pendingClickX)), 0, length);
    pendingClickX = -1;
  }
  const Vector fieldColour = HostColour(1001, Vector(0.03, 0.03, 0.04));
  const Vector selection = fieldColour * 0.45 + Vector(0.2739, 0.28875, 0.4312);
  const Vector textColour = HostColour(1004, p.tint95);
  const Int32 caret = std::clamp(field.caret, 0, length), anchor = std::clamp(field.anchor, 0, length);
  // Clips the selection to the visible characters, so the three runs below join without gaps or
  // overlaps.
  const std::size_t a = std::clamp(std::size_t(std::min(caret, anchor)), first, last),
                    b = std::clamp(std::size_t(std::max(caret, anchor)), first, last);
  const DrawTextRun draw{this, textColour, &top};
  Int32 run = left;
  if (a > first) run = draw(run, t.substr(first, a - first), fieldColour);
  if (b > a) run = draw(run, t.substr(a, b - a), selection);
  if (b < last) draw(run, t.substr(b, last - b), fieldColour);
  if (caretVisible) {
    DrawSetPen(textColour);
    DrawLine(caretX[std::size_t(caret)], top, caretX[std::size_t(caret)], top + DrawGetFontHeight() - 1);
  }
}

// Reads the pointer as it is now, not as an event recorded it. A false result ends the drag loops.
bool TrScaleArea::PointerNow(Int32* x, Int32* y, bool* down) const {
  const InputState s = GetInputState();
  *x = s.x;
  *y = s.y;
  *down = s.left_button;
  return Global2Local(x, y);
}

std::string TrScaleArea::TextWithoutSelection() const {
  const Int32 length = Int32(field.text.size());
  const Int32 a = std::clamp(std::min(field.caret, field.anchor), 0, length);
  const Int32 b = std::clamp(std::max(field.caret, field.anchor), 0, length);
  return field.text.substr(0, std::size_t(a)) + field.text.substr(std::size_t(b));
}

bool TrScaleArea::InputEvent(const BaseContainer& msg) {
  if (!owner) return false;
  if (msg.GetInt32(kInputDevice) == kInputDeviceKeyboard) return KeyEvent(msg);
  if (msg.GetInt32(kInputDevice) == kInputDeviceMouse) return MouseEvent(msg);
  return false;
}

// While an edit is open, each key counts as handled, even one that changes nothing.
bool TrScaleArea::KeyEvent(const BaseContainer& msg) {
  if (!field.active) return false;
  const Int32 key = msg.GetInt32(kInputChannel), qualifier = msg.GetInt32(kInputQualifier);
  if (key == kKeyEnter) {
    CommitEdit();
    return true;
  }
  if (key == kKeyEscape) {
    EndEdit();
    return true;
  }
  const char letter = key >= 'a' && key <= 'z' ? char(key - 'a' + 'A') : char(key);
  if ((qualifier & kQualifierCtrl) && (letter == 'C' || letter == 'X' || letter == 'V')) {
    const Int32 length = Int32(field.text.size());
    const Int32 a = std::clamp(std::min(field.caret, field.anchor), 0, length);
    const Int32 b = std::clamp(std::max(field.caret, field.anchor), 0, length);
    if (letter != 'V' && b > a) {
      CopyStringToClipboard(field.text.substr(std::size_t(a), std::size_t(b - a)));
      if (letter == 'X') field.ReplaceSelection({});
    } else if (letter == 'V') {
      String clip;
      const std::string taken =
          GetStringFromClipboard(&clip) ? TrScalePastedText(TextWithoutSelection(), clip.GetUtf8()) : std::string();
      // An unreadable clipboard or one with no usable characters leaves the selection as it was.
      if (!taken.empty()) field.ReplaceSelection(taken);
    }
  } else {
    TextFieldHandleKey(field, key, qualifier, TrScaleTypedText(TextWithoutSelection(), msg.GetString(kInputText).GetUtf8()));
  }
  caretVisible = true;
  blinkCount = 0;
  Redraw();
  return true;
}

// Holds control until the button is released. The anchor stays put, so moving the caret selects
// text. With no caret positions measured yet it returns at once.
void TrScaleArea::FollowCaret() {
  Int32 x = 0, y = 0;
  bool down = false;
  while (!caretX.empty() && PointerNow(&x, &y, &down) && down) {
    const Int32 stop = std::clamp(Int32(NearestCaretStop(caretX, x)), 0, Int32(field.text.size()));
    if (stop == field.caret) {
      GeSleep(1);
      continue;
    }
    field.caret = stop;
    Redraw();
  }
}

bool TrScaleArea::MouseEvent(const BaseContainer& msg) {
  if (msg.GetInt32(kInputChannel) != kInputChannelLeft || !value.editable) return false;
  Int32 x = Int32(std::floor(msg.GetFloat(kInputX))), y = Int32(std::floor(msg.GetFloat(kInputY)));
  if (!Global2Local(&x, &y)) return false;
  const Int32 w = GetWidth();
  const bool doubleClick = msg.GetBool(kInputDoubleClick);
  if (x >= w - 86 && x < w - kBoxRight && y >= 2 && y <= 21) {
    if (!field.active) BeginEdit();
    caretVisible = true;
    if (doubleClick) {
      field.anchor = 0;
      field.caret = Int32(field.text.size());
      Redraw();
      return true;
    }
    const bool shift = (msg.GetInt32(kInputQualifier) & kQualifierShift) != 0;
    if (caretX.empty()) {
      pendingClickX = x;
    } else {
      field.caret = std::clamp(Int32(NearestCaretStop(caretX, x)), 0, Int32(field.text.size()));
      if (!shift) field.anchor = field.caret;
    }
    Redraw();
    FollowCaret();
    return true;
  }
  // Must come before the axis is built and mixed is tested, since committing can replace the value
  // and clear the mixed state.
  if (field.active) CommitEdit();
  if (mixed) return false;
  if (y < 28 || y > 54) return false;
  if (doubleClick) {
    BeginEdit();
    return true;
  }
  const TrScaleAxis axis = MakeTrScaleAxis(value, w);
  Int32 lastX = x;
  owner->SetValue(TrScaleXToRatio(axis, value, x), true);
  Int32 px = 0, py = 0;
  bool down = false;
  while (PointerNow(&px, &py, &down) && down) {
    if (px == lastX) {
      GeSleep(1);
      continue;
    }
    lastX = px;
    owner->SetValue(TrScaleXToRatio(axis, value, px), true);
  }
  // Closes the drag with a final, non-dragging value, which a plain click on the track sends too.
  owner->SetValue(TrScaleXToRatio(axis, value, lastX), false);
  return true;
}

void TrScaleArea::BeginEdit() {
  field.text = mixed ? std::string() : FieldText(value.ratio);
  field.active = true;
  field.anchor = 0;
  field.caret = Int32(field.text.size());
  // Kept so that CommitEdit can tell an untouched text. The field has three decimals, so
  // committing 1.23456 unchanged would otherwise turn it into 1.235.
  startText = field.text;
  caretX.clear();
  firstShown = 0;
  pendingClickX = -1;
  caretVisible = true;
  blinkCount = 0;
  if (GeDialog* d = GetDialog(); d && areaGadgetId >= 0) d->Activate(areaGadgetId);
  Redraw();
}

void TrScaleArea::CommitEdit() {
  if (!field.active) return;
  double v = 0;
  if (field.text != startText && ParseTypedDecimal(field.text, &v) && v > 0) {
    if (!mixed) v = std::clamp(v, value.scale_min, std::max(value.scale_min, value.scale_max));
    // The edit is closed before the owner is called, so the redraw and the parent's reaction find
    // no open editor.
    EndEdit();
    if (owner) owner->SetValue(v, false);
    return;
  }
  EndEdit();
}

void TrScaleArea::EndEdit() {
  field.active = false;
  field.text.clear();
  startText.clear();
  caretX.clear();
  field.caret = field.anchor = 0;
  hadFocus = false;
  pendingClickX = -1;
  Redraw();
}

void TrScaleArea::Timer(const BaseContainer&) {
  if (!field.active) return;
  if (HasFocus()) {
    hadFocus = true;
  } else if (hadFocus) {
    // Losing the focus commits, but only once the focus has been seen; an edit whose activation
    // has not yet taken effect is not cut short.
    CommitEdit();
    return;
  }
  // Eight ticks of 60 ms switch the caret about every half second.
  if (++blinkCount >= 8) {
    blinkCount = 0;
    caretVisible = !caretVisible;
    Redraw();
  }
}

Int32 TrScaleArea::Message(const BaseContainer& msg, BaseContainer& result) {
  if (msg.GetId() == kMessageCursorInfo && !mixed && value.editable && !field.active) {
    const double x = msg.GetFloat(kInputX), y = msg.GetFloat(kInputY);
    // The same rows in which MouseEvent starts a drag, 28 to 54.
    if (x >= 0 && x < GetWidth() && y > 27 && y <= 54) {
      result.SetInt32(kResultCursor, kCursorHorizontalDrag);
      return 1;
    }
  }
  return VtDrawnArea::Message(msg, result);
}

TrScaleGui::TrScaleGui(const BaseContainer& settings, const CustomGuiData* plugin) : GadgetGui(settings, plugin) {}

bool TrScaleGui::CreateLayout() {
  GadgetGui::CreateLayout();
  area.owner = this;
  area.areaGadgetId = kGadgetAreaId;
  return true;
}

void TrScaleGui::ShowValue() { area.SetValue(cached, mixed); }

void TrScaleGui::SetValue(double ratio, bool inDrag) {
  // Mixed values are left alone during a drag; a final value replaces them.
  if (mixed && inDrag) return;
  mixed = false;
  cached.ratio = common_drave::FloorThrowRatioInput(ratio);
  ShowValue();
  BaseContainer msg(kMessageAction);
  msg.SetInt32(kActionId, area.areaGadgetId);
  // Sends the whole data, scale and bands included, with just the ratio changed.
  msg.SetData(kActionValue, GeData(cached));
  msg.SetBool(kActionDragging, inDrag);
  SendParentMessage(msg);
}

}  // namespace cinema

namespace cinema::am_gadgets {

CustomGuiData* NewTrScaleGuiData() { return NewGuiData<GadgetGuiData<TrScaleGui, kTrScaleGadget>>(); }

}  // namespace cinema::am_gadgets
