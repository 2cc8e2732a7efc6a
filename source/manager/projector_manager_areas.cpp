/*
 * Paints the header, footer, list and summary bar of the manager dialog, and finds what the
 * pointer is over. Each DrawMsg starts with BeginPaint, which empties the click zones, and the
 * header, footer and list then push new zones beside what they draw. The timers of the footer and
 * the list compare the pointer with those zones and redraw when the result changes, so hovering
 * depends on the last painted frame. In the list, heights come first, then the scroll limit, then
 * the columns, then the rows, because each step uses the one before.
 */
#include "manager/projector_manager_areas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "cinema/input.h"
#include "cinema/threads.h"
#include "projector/viewport/white_icon_bitmap.h"
#include "ui/drawn_text.h"

namespace cinema {

namespace {

const Vector kOnGreen{0.498, 0.749, 0.416};
const Vector kSoloPurple{0.694, 0.247, 0.784};
const Vector kSoloRing{0.788, 0.392, 0.867};
const Vector kHeaderRule{0.11, 0.247, 0.42};

// The weights are used as given and not normalised; the callers pass pairs that add up to 1, such
// as 0.91 and 0.09.
Vector Mix(const Vector& a, double wa, const Vector& b, double wb) { return a * wa + b * wb; }

// Both corners belong to the rectangle, which is why callers pass x + w - 1 and guard against
// empty sizes themselves.
void FillRect(GeUserArea* a, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& c) {
  a->DrawSetPen(c);
  a->DrawRectangle(x1, y1, x2, y2);
}

void Line(GeUserArea* a, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& c) {
  a->DrawSetPen(c);
  a->DrawLine(x1, y1, x2, y2);
}

// Frame of (x, y, w, h) without its four corner pixels.
void CutCornerFrame(GeUserArea* a, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& c) {
  // Below three pixels a side without its corners has no length: at w = 2 the top line would run
  // from x + 1 back to x.
  if (w < 3 || h < 3) return;
  a->DrawSetPen(c);
  a->DrawLine(x + 1, y, x + w - 2, y);
  a->DrawLine(x + 1, y + h - 1, x + w - 2, y + h - 1);
  a->DrawLine(x, y + 1, x, y + h - 2);
  a->DrawLine(x + w - 1, y + 1, x + w - 1, y + h - 2);
}

// A disc of the diameter centred on (cx, cy), one rectangle per row.
void FilledCircle(GeUserArea* a, Int32 cx, Int32 cy, Int32 d, const Vector& c) {
  if (d <= 0) return;
  a->DrawSetPen(c);
  const double r = d / 2.0;
  const Int32 top = cy - d / 2;
  for (Int32 j = 0; j < d; ++j) {
    // The row is sampled at its middle, and half is half the chord there. At d = 8, row 0 has dy =
    // -3.5 and half = round(1.94) = 2, so it covers cx - 2 to cx + 1.
    const double dy = j + 0.5 - r;
    const Int32 half = Int32(std::lround(std::sqrt(std::max(r * r - dy * dy, 0.0))));
    if (half <= 0) continue;
    a->DrawRectangle(cx - d / 2 + Int32(std::lround(r)) - half, top + j, cx - d / 2 + Int32(std::lround(r)) + half - 1,
                     top + j);
  }
}

// The one-pixel outline of the same disc.
void CircleOutline(GeUserArea* a, Int32 cx, Int32 cy, Int32 d, const Vector& c) {
  if (d <= 0) return;
  a->DrawSetPen(c);
  const double r = d / 2.0;
  const Int32 left = cx - d / 2, top = cy - d / 2;
  Int32 prev = -1;
  for (Int32 j = 0; j < d; ++j) {
    const double dy = j + 0.5 - r;
    // The same chord as in FilledCircle, so that the outline lies on the disc's edge; change both
    // together.
    const Int32 half = Int32(std::lround(std::sqrt(std::max(r * r - dy * dy, 0.0))));
    const Int32 l = left + Int32(std::lround(r)) - half, rr = left + Int32(std::lround(r)) + half - 1;
    // While the disc widens, each end gets as many pixels as the row gained, so that it joins the
    // row above. At d = 16, half goes from 3 in row 0 to 5 in row 1, which gives two pixels per
    // end. The minimum of 1 keeps the sides drawn where the width stays the same or shrinks.
    const Int32 span = prev < 0 || j == 0 || j == d - 1 ? half : std::max(half - prev, 1);
    if (j == 0 || j == d - 1) {
      a->DrawLine(l, top + j, rr, top + j);
    } else {
      a->DrawLine(l, top + j, l + span - 1, top + j);
      a->DrawLine(rr - span + 1, top + j, rr, top + j);
    }
    prev = j < d / 2 ? half : prev;
    if (j >= d / 2) prev = half;
  }
}

void ThickLine(GeUserArea* a, Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 t, const Vector& c) {
  a->DrawSetPen(c);
  // One square is stamped per step along the longer axis, so neighbouring stamps are at most a
  // pixel apart and leave no gap. A line of no length is handled apart, since n divides below.
  const Int32 n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  if (n == 0) {
    a->DrawRectangle(x1, y1, x1 + t - 1, y1 + t - 1);
    return;
  }
  for (Int32 k = 0; k <= n; ++k) {
    // Multiplying before dividing keeps the slope in integers: from (0, 0) to (10, 5), step 5
    // lands on (5, 2). Taking off t / 2 centres the stamp on the line.
    const Int32 x = x1 + (x2 - x1) * k / n - t / 2, y = y1 + (y2 - y1) * k / n - t / 2;
    a->DrawRectangle(x, y, x + t - 1, y + t - 1);
  }
}

void CheckGlyph(GeUserArea* g, Int32 cx, Int32 cy, Int32 s, const Vector& c) {
  // The glyphs are laid out in thirteenths of s, with minimums that keep them legible when small.
  // At s = 13 the tick runs through (2, 7), (5, 10) and (11, 3) from its top left corner, with a
  // stroke of 2.
  const Int32 a = cx - s / 2, b = cy - s / 2, t = std::max(s * 2 / 13, 2);
  ThickLine(g, a + s * 2 / 13, b + s * 7 / 13, a + s * 5 / 13, b + s * 10 / 13, t, c);
  ThickLine(g, a + s * 5 / 13, b + s * 10 / 13, a + s * 11 / 13, b + s * 3 / 13, t, c);
}

void LampGlyph(GeUserArea* g, Int32 cx, Int32 cy, Int32 s, const Vector& c) {
  const Int32 d = std::max(s * 8 / 13, 5);
  FilledCircle(g, cx, cy - s * 2 / 13, d, c);
  // k is the number of rows less one, as FillRect includes both ends. At s = 13 it is 2, for three
  // rows; for a small s it stays at 1, for two.
  const Int32 k = s * 3 / 13 < 3 ? 1 : s * 3 / 13 - 1;
  FillRect(g, cx - d / 3, cy + s / 13, cx + d / 3, cy + s / 13 + k, c);
  Line(g, cx - d / 3, cy + s * 5 / 13, cx + d / 3, cy + s * 5 / 13, c);
  Line(g, cx - d / 4, cy + s * 7 / 13, cx + d / 4, cy + s * 7 / 13, c);
}

void PadlockGlyph(GeUserArea* g, Int32 cx, Int32 cy, Int32 s, const Vector& c, const Vector& fill) {
  const Int32 q = std::max(s * 7 / 13, 4), f = std::max(s * 10 / 13, 7), b = cy - s / 2, e = b + s - q, a = cx - f / 2;
  // The sides of the shackle need at least one row between its top and the body. The body's
  // minimum height of 4 can use up that space when s is small.
  if (s - q - 1 > 0) {
    Line(g, a + f / 4, b + 1, a + f / 4, e - 1, c);
    Line(g, a + f - f / 4 - 1, b + 1, a + f - f / 4 - 1, e - 1, c);
  }
  Line(g, a + f / 4, b, a + f / 4 + f - f / 2 - 1, b, c);
  FillRect(g, a, e, a + f - 1, b + s - 1, fill);
  CutCornerFrame(g, a, e, f, q, c);
}

void ProjectorGlyph(GeUserArea* g, Int32 cx, Int32 cy, Int32 s, const Vector& c, const Vector& lens) {
  const Int32 d = std::max(s * 12 / 13, 9), h = std::max(s * 8 / 13, 6), e = cx - d / 2, l = cy - h / 2;
  FillRect(g, e + d / 4, l - std::max(s * 2 / 13, 1) + 1, e + d / 4 + d / 3 - 1, l, c);
  FillRect(g, e, l + 1, e + d - 1, l + h, c);
  // The callers pass the row's colour as the lens, so the disc looks like a hole in the body. It
  // has to follow the row's background when that changes.
  FilledCircle(g, cx, cy + 1, std::max(h / 2, 3), lens);
}

void RingGlyph(GeUserArea* g, Int32 cx, Int32 cy, Int32 d, const Vector& fill, const Vector& line) {
  // The fill goes first; the other way round it would cover the outline.
  FilledCircle(g, cx, cy, d, fill);
  CircleOutline(g, cx, cy, d, line);
}

// The vector forms of the tool columns' icons: 0 image width, 1 lens shift, 2 banking.
void ColumnGlyph(GeUserArea* g, Int32 kind, Int32 cx, Int32 cy, Int32 s, const Vector& row, const Vector& c) {
  if (kind == 0) {
    const Int32 w = std::max(s, 9), h = std::max(s * 9 / 13, 6), x = cx - w / 2, y = cy - h / 2;
    CutCornerFrame(g, x, y, w, h, c);
    Line(g, x + 2, cy, x + w - 4, cy, c);
    Line(g, x + 2, cy - 1, x + 2, cy + 1, c);
    Line(g, x + w - 4, cy - 1, x + w - 4, cy + 1, c);
  } else if (kind == 1) {
    // At s = 13 the ring is 9 wide and its four ticks are 2 long, placed outside the ring so that
    // its fill does not touch them.
    const Int32 e = std::max(s * 9 / 13, 7), t = std::max(s * 2 / 13, 2);
    RingGlyph(g, cx, cy, e, row, c);
    FilledCircle(g, cx, cy, std::max(s * 3 / 13, 2), c);
    Line(g, cx - e / 2 - t, cy, cx - e / 2 - 1, cy, c);
    Line(g, cx + e / 2, cy, cx + e / 2 + t - 1, cy, c);
    Line(g, cx, cy - e / 2 - t, cx, cy - e / 2 - 1, c);
    Line(g, cx, cy + e / 2, cx, cy + e / 2 + t - 1, c);
  } else {
    // Any kind other than 0 and 1 ends up here.
    const Int32 d = std::max(s * 5 / 13, 4);
    ThickLine(g, cx - d, cy, cx + d, cy, std::max(s * 2 / 13, 2), c);
    FilledCircle(g, cx, cy, std::max(s * 4 / 13, 3), c);
  }
}

}  // namespace

void ManagerArea::BeginPaint() {
  OffScreenOn();
  DerivePalette();
  // The zones must go before anything is pushed, or those of the previous frame would still answer
  // for places where their item no longer stands.
  zones.clear();
}

void ManagerArea::ColumnIcon(Int32 kind, Int32 cx, Int32 cy, Int32 s, const Vector& row, bool enabled) {
  // The icons are made for one size and kept across rows and paints; only another size discards
  // them.
  if (s != iconSize) {
    for (talvo::BitmapPtr& icon : icons) icon.reset();
    iconSize = s;
    iconsBuilt = false;
  }
  if (!iconsBuilt) {
    for (Int32 k = 0; k < 3; ++k) icons[k] = MakeWhiteIconBitmap(talvo::GetProjectorHudIcon(k), s);
    // Set even if an icon came back null, so that a failed one is not tried again for each row
    // until the size changes.
    iconsBuilt = true;
  }
  // A kind out of range or an icon that could not be made leaves this null, and the vector form is
  // drawn instead.
  const BaseBitmap* icon = kind >= 0 && kind < 3 ? icons[kind].get() : nullptr;
  if (icon && icon->GetBw() > 0 && icon->GetBh() > 0) {
    DrawBitmap(icon, cx - s / 2, cy - s / 2, s, s, 0, 0, icon->GetBw(), icon->GetBh(), kBitmapDrawAlpha);
    return;
  }
  ColumnGlyph(this, kind, cx, cy, s, row, enabled ? palette.textStrong : palette.textDim);
}

bool ManagerHeader::GetMinSize(Int32& w, Int32& h) {
  w = 260, h = 24;
  return true;
}

void ManagerHeader::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  BeginPaint();
  const Int32 W = GetWidth(), H = GetHeight();
  if (W >= 1) {
    const Vector top = Mix(palette.background, 0.91, palette.text, 0.09);
    for (Int32 y = 0; y <= H - 2; ++y) {
      // The blend runs from 0 in the top row to 1 in row H - 2, above the rule: at H = 24, row 11
      // has 11 / 22 = 0.5. Below a height of 3 the divisor could be 0, so the blend is fixed at 0.
      const double g = H < 3 ? 0.0 : double(y) / (H - 2);
      Line(this, 0, y, W - 1, y, top * (1 - g) + palette.sunken * g);
    }
    Line(this, 0, H - 1, W - 1, H - 1, kHeaderRule);
  }
  DrawSetFont(kFontBold);
  DrawTextFrom(this, EmUnits(10), (H - DrawGetFontHeight()) / 2, "Projector Manager", palette.text, palette.background);
  SetupFont();
  const Int32 t = MeasureTextWidth(this, "CUT ALL");
  // The header's right side is laid out from the edge inwards: margin, tick, gap, label. With one
  // pixel per unit, W = 300 and a label of 50, the label starts at 300 - 10 - 50 - 11 - 5 = 224.
  const Int32 xc = W - EmUnits(10) - t - EmUnits(11) - EmUnits(5), ty = (H - textHeight) / 2;
  DrawTextFrom(this, xc, ty, "CUT ALL", palette.textSoft, palette.background);
  CheckGlyph(this, W - EmUnits(10) - EmUnits(11) / 2, H / 2, EmUnits(11), allCut ? kOnGreen : palette.textDim);
  // One zone takes in both label and tick, from a little before the label to the right margin: 218
  // to 290 in the same example.
  PushClickZone(xc - EmUnits(6), 0, W - EmUnits(10) - (xc - EmUnits(6)), H, kManagerCutAll, 0, 0);
  const Int32 xs = xc - EmUnits(8);
  if (H > EmUnits(11)) Line(this, xs, EmUnits(5), xs, H + EmUnits(5) - EmUnits(11) - 1, palette.hairline);
  char count[48];
  std::snprintf(count, sizeof count, "%d / %d ON", int(liveCount), int(totalCount));
  DrawTextEndingAt(this, xs - EmUnits(8), ty, count, palette.textSoft, palette.background);
}

bool ManagerFooter::Init() {
  SetTimer(70);
  return true;
}

void ManagerFooter::Timer(const BaseContainer&) {
  // The pointer is polled, so leaving the area is noticed too: hover then stays -1. A zone's value
  // is the index of its button.
  const InputState state = GetInputState();
  Int32 x = state.x, y = state.y, hover = -1;
  if (Global2Local(&x, &y) && x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight())
    for (const ClickZone& zone : zones)
      if (zone.Contains(x, y)) hover = zone.value;
  // Without this test the footer would repaint at each tick.
  if (hover == hoverButton) return;
  hoverButton = hover;
  Redraw();
}

bool ManagerFooter::GetMinSize(Int32& w, Int32& h) {
  w = 260, h = 24;
  return true;
}

void ManagerFooter::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  BeginPaint();
  const Int32 W = GetWidth(), H = GetHeight();
  if (W > 0 && H > 0) FillRect(this, 0, 0, W - 1, H - 1, palette.background);
  if (W > 0) Line(this, 0, 0, W - 1, 0, palette.hairline);
  SetupFont();
  const Int32 b = std::min(textHeight + EmUnits(6), H - EmUnits(4)), y0 = (H - b) / 2;
  Int32 x = EmUnits(6);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const FooterButton& button = buttons[i];
    const Int32 w = MeasureTextWidth(this, button.label) + 2 * EmUnits(7);
    // The first button that does not fit ends the row, so a narrower one after it is not drawn
    // either and gets no zone.
    if (x + w > W - EmUnits(6)) break;
    const bool hover = button.enabled && Int32(i) == hoverButton;
    const Vector fill = hover ? palette.raised : palette.background;
    const Vector outline = hover ? palette.textSoft : palette.hairline;
    const Vector text = !button.enabled ? palette.textDim : hover ? palette.textBright : palette.textStrong;
    const Int32 r = std::min(b / 3, 4);
    Int32 k = b < 2 * r ? b / 2 : r;
    if (w < 2 * k) k = w / 2;
    // The bottom rows mirror the top ones: with b = 18 and k = 4, row 17 takes the inset of row 0.
    // The rows between have none.
    auto inset = [&](Int32 j) { return j < k ? RoundedCornerInset(j, k) : j >= b - k ? RoundedCornerInset(b - j - 1, k) : 0; };
    for (Int32 j = 0; j < b; ++j) FillRect(this, x + inset(j), y0 + j, x + w - 1 - inset(j), y0 + j, fill);
    if (w > 2 && b > 2) {
      for (Int32 j = 0; j < b; ++j) {
        const Int32 m = inset(j);
        if (j == 0 || j == b - 1) {
          Line(this, x + m, y0 + j, x + w - 1 - m, y0 + j, outline);
          continue;
        }
        // Where the inset is smaller than in the row above, the outline runs on to that row's
        // inset and closes the step. Going from 4 to 2, it covers the offsets 2 to 4.
        const Int32 reach = std::max(m, inset(j - 1));
        Line(this, x + m, y0 + j, x + reach, y0 + j, outline);
        Line(this, x + w - 1 - reach, y0 + j, x + w - 1 - m, y0 + j, outline);
      }
    }
    DrawTextFrom(this, x + EmUnits(7), y0 + (b - textHeight) / 2, button.label, text, fill);
    // A disabled button has no zone, so it can be neither clicked nor hovered.
    if (button.enabled) PushClickZone(x, y0, w, b, button.action, Int32(i), 0);
    x += w + EmUnits(5);
  }
  // x now stands past the last drawn button. The notice needs more than E(60) of free width, else
  // it is left out; a longer text is shortened to the space there is.
  if (!notice.empty() && EmUnits(60) < W - x - EmUnits(12))
    DrawTextEndingAt(this, W - EmUnits(10), (H - textHeight) / 2, ElideTextToWidth(this, notice, W - x - EmUnits(12)),
                     palette.textDim, palette.background);
}

bool ManagerList::Init() {
  SetTimer(80);
  return true;
}

void ManagerList::Timer(const BaseContainer&) {
  bool redraw = false;
  if (field.active) {
    const double now = GeGetTimer();
    // The caret changes at the first tick after the interval has passed, so its rhythm follows the
    // timer's steps.
    if (now - blinkTime >= 500) {
      blinkTime = now;
      caretVisible = !caretVisible;
      redraw = true;
    }
  }
  // Called on its own and not joined to redraw with ||, because it also stores the new hover state
  // and must run even when a redraw is already due.
  if (TrackHover()) redraw = true;
  if (redraw) Redraw();
}

bool ManagerList::TrackHover() {
  const InputState state = GetInputState();
  Int32 x = state.x, y = state.y, index = -1, action = 0;
  if (Global2Local(&x, &y) && x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight())
    for (const ClickZone& zone : zones)
      if (zone.Contains(x, y)) index = zone.value, action = zone.action;
  // The action counts as well as the row: moving from one switch to the next within a row changes
  // which glyph is previewed.
  if (index == hoverIndex && action == hoverAction) return false;
  hoverIndex = index;
  hoverAction = action;
  return true;
}

bool ManagerList::GetMinSize(Int32& w, Int32& h) {
  w = 420, h = 160;
  return true;
}

Int32 ManagerList::RowWidth() const {
  // Space for the scroll bar is given up only when the content is taller than the area, so
  // contentHeight must be up to date before this is asked.
  return GetWidth() - (contentHeight > GetHeight() ? scrollBarInset + 12 : 0);
}

void ManagerList::LayoutColumns() {
  indentX = EmUnits(10);
  // The columns are placed from the right edge leftwards. With one pixel per unit and a row width
  // of 420, bankX is 388, targetX 344 and camX 204. The widths are repeated in the header and in
  // the click zones, and all three must agree.
  bankX = RowWidth() - EmUnits(10) - EmUnits(22);
  sizeX = bankX - EmUnits(22);
  targetX = sizeX - EmUnits(22);
  // The step is E(28) for a column of E(26), which leaves a gap for the header's separator.
  colourX = targetX - EmUnits(28);
  lampX = colourX - EmUnits(22);
  activeX = lampX - EmUnits(22);
  soloX = activeX - EmUnits(24);
  lockX = soloX - EmUnits(20);
  camX = lockX - EmUnits(24);
  nameX = indentX + EmUnits(12);
  // The name takes what the switches leave, 204 - 22 - 6 = 176 in the example, but never less than
  // E(30), even if it then runs under them.
  nameWidth = std::max(EmUnits(30), camX - nameX - EmUnits(6));
}

void ManagerList::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  BeginPaint();
  const Int32 W = GetWidth(), H = GetHeight();
  if (W > 0 && H > 0) FillRect(this, 0, 0, W - 1, H - 1, palette.background);
  DrawSetFont(kFontStandard);
  // Heights are measured in the font the row is painted in, standard for projectors and bold for
  // groups, with a common minimum.
  rowHeight = std::max(DrawGetFontHeight() + EmUnits(2), EmUnits(18));
  DrawSetFont(kFontBold);
  groupRowHeight = std::max(DrawGetFontHeight() + EmUnits(2), EmUnits(18));
  headerHeight = EmUnits(16);
  scrollTop = headerHeight;
  contentHeight = headerHeight + EmUnits(4);
  for (const ManagerItem& item : items) contentHeight += item.isGroup ? groupRowHeight : rowHeight;
  // The content may have shrunk since the last paint, so the scroll position is limited before row
  // positions are derived from it.
  ClampScroll();
  LayoutColumns();
  if (items.empty()) {
    SetupFont();
    const std::string empty = "No projector in this scene.";
    DrawTextFrom(this, (W - MeasureTextWidth(this, empty)) / 2, headerHeight + (H - headerHeight - textHeight) / 2,
                 empty, palette.textDim, palette.background);
    PaintColumnHeader();
    return;
  }
  Int32 y = headerHeight - scrollY;
  ungroupedTop = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Int32 h = items[i].isGroup ? groupRowHeight : rowHeight;
    // Remembers the top of the first row that belongs to no group, which is where the line for a
    // drop outside the groups is drawn. If there is no such row, the end of the list serves.
    if (ungroupedTop < 0 && !items[i].isGroup && !items[i].inGroup) ungroupedTop = y;
    // Rows out of sight are neither painted nor given zones, but y still advances past them.
    if (y + h > headerHeight && y < H) {
      if (items[i].isGroup)
        PaintGroupRow(Int32(i), y, h);
      else
        PaintProjectorRow(Int32(i), y, h);
    }
    y += h;
  }
  if (ungroupedTop < 0) ungroupedTop = y;
  if (dragging && dropValid && dropGroup.empty())
    FillRect(this, 0, std::max(headerHeight, ungroupedTop - 1), RowWidth() - 1,
             std::max(headerHeight, ungroupedTop - 1) + EmUnits(2) - 1, kVtHighlight);
  // Painted after the rows, since a partly scrolled row reaches up under the header and has to be
  // covered.
  PaintColumnHeader();
  DrawScrollBar();
}

void ManagerList::PaintRenameField(Int32 x, Int32 y, Int32 w, Int32 h) {
  fieldX = x, fieldY = y, fieldWidth = w, fieldHeight = h;
  if (w > 0 && h > 0) FillRect(this, x, y, x + w - 1, y + h - 1, palette.sunken);
  CutCornerFrame(this, x, y, w, h, kVtHighlight);
  SetupFont();
  const Int32 p = EmUnits(3);
  const std::string& text = field.text;
  // The byte indices the caret may stand at: the starts of the characters, and the end.
  std::vector<Int32> cuts;
  // In UTF-8 a byte of the form 10xxxxxx continues a character and is skipped. A one-byte letter
  // followed by a two-byte one gives the cuts 0, 1 and 3.
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(Int32(i));
  const auto prefixWidth = [&](std::size_t k) { return MeasureTextWidth(this, text.substr(0, std::size_t(cuts[k]))); };
  // Finds the last cut at or before the caret: with cuts 0, 1, 3 and a caret at 2 it is cut 1.
  // Starting the search at the second entry keeps the index from falling below 0.
  const std::size_t caretCut = std::size_t(std::upper_bound(cuts.begin() + 1, cuts.end(), field.caret) - cuts.begin() - 1);
  const Int32 caretWidth = prefixWidth(caretCut), textWidth = prefixWidth(cuts.size() - 1);
  Int32 caretX = caretWidth;
  const Int32 v = std::max(w - 2 * p, 1);
  // The text scrolls just far enough to show the caret: with v = 100 and the caret at 130, the
  // scroll becomes 30. The clamp then takes back scroll that a shortened text no longer needs.
  if (caretX - fieldScroll > v) fieldScroll = caretX - v;
  if (caretX - fieldScroll < 0) fieldScroll = caretX;
  fieldScroll = std::clamp(fieldScroll, 0, std::max(textWidth - v, 0));
  // Only the stops in sight, and one on either side, are measured: the last stop at or left of
  // the scroll is found by halving (the width grows with the prefix), the rest from it on.
  std::size_t lo = 0, hi = cuts.size() - 1;
  while (lo < hi) {
    // Rounded up on purpose: with lo = 0 and hi = 1, rounding down would give mid = 0 and lo = mid
    // would never advance.
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (prefixWidth(mid) <= fieldScroll) lo = mid;
    else hi = mid - 1;
  }
  const Int32 loWidth = prefixWidth(lo);
  caretStops.clear();
  caretStops.push_back({cuts[lo], loWidth});
  for (std::size_t k = lo + 1; k < cuts.size() && caretStops.back().x <= fieldScroll + v; ++k) {
    // Measured from the first visible stop and not from the start of the text, so a long hidden
    // part costs nothing here. The caret's own stop reuses caretWidth, so the two positions cannot
    // differ by rounding.
    const Int32 width =
        k == caretCut ? caretWidth : loWidth + MeasureTextWidth(this, text.substr(std::size_t(cuts[lo]), std::size_t(cuts[k] - cuts[lo])));
    caretStops.push_back({cuts[k], width});
  }
  // Until here the stops are offsets within the text; now they become positions in the area. With
  // x = 22, p = 3 and a scroll of 30, offset 130 becomes 125.
  for (CaretStop& stop : caretStops) stop.x += x + p - fieldScroll;
  caretX += x + p - fieldScroll;
  // The outermost stops may lie beyond the field, so the text is clipped to the inside of the
  // frame. The region must be cleared again below, or it would cut off the rest of the list.
  SetClippingRegion(x + 1, y + 1, w - 2, h - 2);
  const Int32 ty = y + (h - textHeight) / 2;
  // The text from the first stop to the last: the selection's bounds cut to them.
  const std::size_t first = std::size_t(caretStops.front().byteIndex), last = std::size_t(caretStops.back().byteIndex);
  // With stops from 10 to 40, a selection from 5 to 50 becomes 10 to 40. One wholly out of sight
  // shrinks to nothing, and the middle piece is then skipped.
  const auto inSight = [&](std::size_t i) { return std::clamp(i, first, last); };
  const std::size_t a = inSight(std::size_t(std::min(field.caret, field.anchor))),
                    b = inSight(std::size_t(std::max(field.caret, field.anchor)));
  Int32 tx = DrawTextFrom(this, caretStops.front().x, ty, text.substr(first, a - first), palette.textBright, palette.sunken);
  if (b > a) tx = DrawTextFrom(this, tx, ty, text.substr(a, b - a), Vector(1, 1, 1), kVtAccent);
  DrawTextFrom(this, tx, ty, text.substr(b, last - b), palette.textBright, palette.sunken);
  if (caretVisible && h >= 5) FillRect(this, caretX, y + 2, caretX + std::max(EmUnits(1), 1) - 1, y + h - 3, palette.textBright);
  ClearClippingRegion();
}

void ManagerList::PaintColumnHeader() {
  const Int32 W = GetWidth();
  FillRect(this, 0, 0, W - 1, headerHeight - 1, palette.band);
  Line(this, 0, headerHeight - 1, W - 1, headerHeight - 1, palette.hairline);
  SetupFont();
  const Int32 ty = (headerHeight - textHeight - 1) / 2;
  const struct {
    const char* label;
    Int32 x, w;
  } columns[] = {{"CAM", camX, EmUnits(24)},   {"LK", lockX, EmUnits(20)},  {"SO", soloX, EmUnits(24)},
                 {"A", activeX, EmUnits(22)},  {"L", lampX, EmUnits(22)},   {"COL", colourX, EmUnits(26)},
                 {"TG", targetX, EmUnits(22)}, {"SZ", sizeX, EmUnits(22)},  {"BK", bankX, EmUnits(22)}};
  // The separator stands in the gap between COL and TG. Each label is centred over its column,
  // moved left where it would come nearer than E(7) to the label on its right or nearer than
  // E(3) to the separator: "CAM" is wider than its column.
  const Int32 separatorX = targetX - EmUnits(1);
  const Int32 labelGap = EmUnits(7), separatorGap = EmUnits(3);
  constexpr std::size_t kColumns = std::size(columns);
  Int32 labelX[kColumns];
  Int32 limit = W;
  // Goes from right to left, as each label's limit depends on where the label to its right ended
  // up. If COL is 24 wide, centred at 317 and must end by 340, it moves to 316.
  for (std::size_t k = kColumns; k-- > 0;) {
    const auto& c = columns[k];
    if (c.x < separatorX) limit = std::min(limit, separatorX - separatorGap);
    const Int32 w = MeasureTextWidth(this, c.label);
    labelX[k] = std::min(c.x + (c.w - w) / 2, limit - w);
    limit = labelX[k] - labelGap;
  }
  // After the loop the limit is what the leftmost label leaves free, so the heading is shortened
  // to fit before it.
  DrawTextFrom(this, nameX, ty, ElideTextToWidth(this, "PROJECTOR", std::max(limit - nameX, 0)), palette.textDim,
               palette.band);
  for (std::size_t k = 0; k < kColumns; ++k)
    DrawTextFrom(this, labelX[k], ty, columns[k].label, palette.textDim, palette.band);
  if (headerHeight - EmUnits(7) >= 1)
    Line(this, separatorX, EmUnits(3), separatorX, EmUnits(3) + headerHeight - EmUnits(7) - 1, palette.hairline);
}

void ManagerList::PaintGroupRow(Int32 i, Int32 y, Int32 h) {
  const ManagerItem& item = items[i];
  const Int32 R = RowWidth();
  const bool highlighted = dragging && dropValid && !dropGroup.empty() && dropGroup == item.name;
  const Vector rowColour = highlighted ? Mix(palette.raised, 0.65, kVtAccent, 0.35) : palette.raised;
  if (R > 0) {
    if (h > 0) FillRect(this, 0, y, R - 1, y + h - 1, rowColour);
    Line(this, 0, y + h - 1, R - 1, y + h - 1, palette.hairline);
    if (highlighted) CutCornerFrame(this, 0, y, R, h, kVtHighlight);
  }
  const Int32 t = EmUnits(9), o = indentX - EmUnits(2), v = y + (h - t) / 2;
  // The arrow is built of lines that lose a pixel at both ends: t = 9 gives lengths 9, 7, 5, 3 and
  // 1. Vertical lines make it point right when collapsed, horizontal ones down when open.
  for (Int32 k = 0; k <= (t + 1) / 2 - 1; ++k) {
    if (item.collapsed)
      Line(this, o + k, v + k, o + k, v + t - k - 1, palette.textStrong);
    else
      Line(this, o + k, v + k, o + t - k - 1, v + k, palette.textStrong);
  }
  PushClickZone(0, y, nameX, h, kManagerToggleGroup, i, 0);
  // While the group is being renamed its name has no selection zone, so a click in the field is
  // not reported as selecting the row.
  if (renameIndex == i && field.active) {
    PaintRenameField(nameX, y + EmUnits(1), nameWidth, h - EmUnits(3));
  } else {
    DrawSetFont(kFontBold);
    const Int32 fh = DrawGetFontHeight();
    const Int32 end = DrawTextFrom(this, nameX, y + (h - fh) / 2,
                                   ElideTextToWidth(this, item.name, nameWidth - EmUnits(30)), palette.text, rowColour);
    SetupFont();
    DrawTextFrom(this, end + EmUnits(6), y + (h - textHeight) / 2, std::to_string(item.memberCount),
                 highlighted ? palette.text : palette.textDim, rowColour);
    PushClickZone(nameX, y, nameWidth, h, kManagerSelect, i, 0);
  }
  const Int32 cy = y + h / 2, m = EmUnits(11), d = std::max(m * 8 / 13, 6);
  auto mixed = [&](Int32 cx) { FillRect(this, cx - d / 2, cy, cx - d / 2 + d - 1, cy + std::max(m / 8, 1) - 1, palette.textDim); };
  const Int32 ax = activeX + EmUnits(11), lx = lampX + EmUnits(11);
  // State 1 draws the full glyph, state 2 a short bar for a mixed group, and any other state
  // nothing. The zones are pushed in all cases, so an empty cell can still be clicked.
  if (item.activeState == 1) CheckGlyph(this, ax, cy, m, kOnGreen);
  if (item.activeState == 2) mixed(ax);
  if (item.lampState == 1) LampGlyph(this, lx, cy, m, palette.text);
  if (item.lampState == 2) mixed(lx);
  PushClickZone(activeX, y, EmUnits(22), h, kManagerSwitchActive, i, 0);
  PushClickZone(lampX, y, EmUnits(22), h, kManagerSwitchLamp, i, 0);
}

void ManagerList::PaintProjectorRow(Int32 i, Int32 y, Int32 h) {
  const ManagerItem& item = items[i];
  const talvo::ManagerRow& row = item.row;
  const Int32 R = RowWidth(), cy = y + h / 2, m = EmUnits(11);
  const Vector rowColour = item.selected ? palette.selection : palette.background;
  if (item.selected && R > 0 && h > 0) FillRect(this, 0, y, R - 1, y + h - 1, rowColour);
  // Drawn after the selection's fill, which covers the full row height and would hide it.
  Line(this, 0, y + h - 1, R - 1, y + h - 1, Mix(palette.background, 0.93, palette.text, 0.07));
  if (row.solo) FillRect(this, 0, y, EmUnits(2) - 1, y + h - 2, kSoloPurple);
  const Int32 indent = item.inGroup ? EmUnits(12) : 0;
  if (item.inGroup) {
    const Int32 tx = indentX + EmUnits(2);
    // The branch line stops halfway down the last member's row, at the level of its twig, and
    // otherwise runs on to meet the next row's line.
    Line(this, tx, y, tx, y + (item.lastInGroup ? h / 2 : h) - 1, palette.hairline);
    Line(this, tx, cy, tx + EmUnits(6) - 1, cy, palette.hairline);
  }
  SetupFont();
  const Int32 x0 = nameX + indent, n = nameWidth - indent, ty = y + (h - textHeight) / 2;
  if (renameIndex == i && field.active) {
    PaintRenameField(x0, y + EmUnits(1), n, h - EmUnits(3));
  } else {
    const Int32 end = DrawTextFrom(this, x0, ty, ElideTextToWidth(this, item.name, n),
                                   row.active ? palette.textBright : palette.textDim, rowColour);
    const Int32 room = n - (end - x0);
    // The suffix gets only what the name left over, and is dropped when that is E(24) or less.
    if (!item.suffix.empty() && room > EmUnits(24))
      DrawTextFrom(this, end, ty, ElideTextToWidth(this, item.suffix, room),
                   row.active ? palette.textDim : Mix(palette.background, 0.74, palette.text, 0.26), rowColour);
    PushClickZone(0, y, camX, h, kManagerSelect, i, 0);
  }

  // A switch that is off previews its glyph, dimmed, while the pointer is over it.
  auto preview = [&](Int32 action) { return hoverIndex == i && hoverAction == action; };
  if (item.lookThrough)
    ProjectorGlyph(this, camX + EmUnits(12), cy, m, kVtHighlight, rowColour);
  else if (preview(kManagerLookThrough))
    ProjectorGlyph(this, camX + EmUnits(12), cy, m, palette.textDim, rowColour);
  PushClickZone(camX, y, EmUnits(24), h, kManagerLookThrough, i, 0);
  if (row.locked)
    PadlockGlyph(this, lockX + EmUnits(10), cy, m, palette.textSoft, palette.raised);
  else if (preview(kManagerLock))
    PadlockGlyph(this, lockX + EmUnits(10), cy, m, palette.textDim, rowColour);
  PushClickZone(lockX, y, EmUnits(20), h, kManagerLock, i, 0);
  if (row.solo) {
    FilledCircle(this, soloX + EmUnits(12), cy, EmUnits(8), kSoloPurple);
    CircleOutline(this, soloX + EmUnits(12), cy, EmUnits(8), kSoloRing);
  } else if (preview(kManagerSoloSwitch)) {
    RingGlyph(this, soloX + EmUnits(12), cy, EmUnits(8), rowColour, palette.textDim);
  }
  PushClickZone(soloX, y, EmUnits(24), h, kManagerSoloSwitch, i, 0);
  if (row.active)
    CheckGlyph(this, activeX + EmUnits(11), cy, m, kOnGreen);
  else if (preview(kManagerSwitchActive))
    CheckGlyph(this, activeX + EmUnits(11), cy, m, palette.textDim);
  PushClickZone(activeX, y, EmUnits(22), h, kManagerSwitchActive, i, 0);
  // The lamp glyph needs both flags: a lamp left on in an inactive row is not shown. A muted one
  // is shown dimmed.
  if (row.active && row.lamp)
    LampGlyph(this, lampX + EmUnits(11), cy, m, row.muted ? palette.textDim : palette.text);
  else if (preview(kManagerSwitchLamp))
    LampGlyph(this, lampX + EmUnits(11), cy, m, palette.textDim);
  PushClickZone(lampX, y, EmUnits(22), h, kManagerSwitchLamp, i, 0);
  const Int32 sx = colourX + (EmUnits(26) - EmUnits(16)) / 2, sy = cy - EmUnits(9) / 2;
  FillRect(this, sx, sy, sx + EmUnits(16) - 1, sy + EmUnits(9) - 1, item.displayColour);
  CutCornerFrame(this, sx, sy, EmUnits(16), EmUnits(9), preview(kManagerPickColour) ? palette.textDim : palette.hairline);
  PushClickZone(colourX, y, EmUnits(26), h, kManagerPickColour, i, 0);
  ColumnIcon(1, targetX + EmUnits(11), cy, m, rowColour, true);
  PushClickZone(targetX, y, EmUnits(22), h, kManagerTarget, i, 0);
  ColumnIcon(0, sizeX + EmUnits(11), cy, m, rowColour, true);
  PushClickZone(sizeX, y, EmUnits(22), h, kManagerSize, i, 0);
  ColumnIcon(2, bankX + EmUnits(11), cy, m, rowColour, !row.rotationFixed);
  // With a fixed rotation the cell gets no zone, so it reports no banking action.
  if (!row.rotationFixed) PushClickZone(bankX, y, EmUnits(22), h, kManagerBank, i, 0);
}

bool ManagerSummaryBar::GetMinSize(Int32& w, Int32& h) {
  w = 260, h = 24;
  return true;
}

void ManagerSummaryBar::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  BeginPaint();
  const Int32 W = GetWidth(), H = GetHeight();
  if (W > 0 && H > 0) FillRect(this, 0, 0, W - 1, H - 1, palette.sunken);
  if (W > 0) Line(this, 0, 0, W - 1, 0, palette.hairline);
  SetupFont();
  const Int32 ty = (H - textHeight) / 2, gap = EmUnits(4), right = W - EmUnits(10);
  char text[64];
  std::snprintf(text, sizeof text, "%s%.1f m\u00b2", surfaceApproximate ? "~" : "", surface);
  std::vector<Pair> shown = pairs;
  // The surface joins a copy of the pairs as an entry without a label. Coming last, it is the
  // first to go when space is short.
  shown.push_back({"", text});
  Int32 x = EmUnits(10);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const Pair& pair = shown[k];
    const Int32 lw = pair.label.empty() ? 0 : MeasureTextWidth(this, pair.label) + gap;
    // Label and value are tested together, so a label never stands without its value. The first
    // entry that does not fit ends the bar.
    if (x + lw + MeasureTextWidth(this, pair.value) > right) break;
    // x was moved two gaps past the previous value, so the line falls in the middle of the space.
    // It is drawn only once the next entry is known to fit.
    if (k > 0) Line(this, x - gap, EmUnits(5), x - gap, H - EmUnits(5) - 1, palette.hairline);
    if (!pair.label.empty()) DrawTextFrom(this, x, ty, pair.label, palette.textDim, palette.sunken);
    x = DrawTextFrom(this, x + lw, ty, pair.value, palette.textBright, palette.sunken) + 2 * gap;
  }
}

}  // namespace cinema
