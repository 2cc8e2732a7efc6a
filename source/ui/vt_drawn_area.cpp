/*
 * Supplies the painting and mouse handling that drawn panels share. A panel paints by deriving the
 * palette, selecting the font, drawing its rows and recording click zones; InputEvent later
 * searches those zones, so they must match what was last painted. Nothing here empties the zone
 * list or sets the content size: the painting class does both. Scrolling changes scrollY, clamps
 * it and asks for a redraw, and the same geometry serves to draw the bar and to drag it.
 */
#include "ui/vt_drawn_area.h"

#include <algorithm>
#include <cmath>

#include "cinema/dialog.h"
#include "ui/drawn_text.h"

namespace cinema {

namespace {

constexpr Int32 kBarWidth = 12;

// The weights are not normalised, so callers pass pairs that add up to 1 to keep channels within
// 0..1.
Vector Mix(const Vector& a, Float wa, const Vector& b, Float wb) { return a * wa + b * wb; }

Vector HostColour(Int32 id, const Vector& fallback) {
  Int32 r, g, b;
  if (!GetColorRGB(id, &r, &g, &b)) return fallback;
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

}  // namespace

BaseContainer AreaClickMessage(Int32 gadgetId, Int32 action, Int32 value, Int32 value2, Int32 value3,
                               bool doubleClick, bool rightButton) {
  BaseContainer msg(kMessageAction);
  msg.SetInt32(kActionId, gadgetId);
  msg.SetInt32(kClickAction, action);
  msg.SetInt32(kClickValue, value);
  msg.SetInt32(kClickValue2, value2);
  msg.SetInt32(kClickValue3, value3);
  msg.SetBool(kClickDouble, doubleClick);
  msg.SetBool(kClickRight, rightButton);
  return msg;
}

void VtDrawnArea::DerivePalette() {
  const Vector B = HostColour(1000, Vector(0.145, 0.145, 0.145));
  const Vector F = HostColour(1003, Vector(0.894, 0.894, 0.902));
  // Light means a channel average of at least one half. The fallback background sums to 0.435 and
  // so counts as dark.
  const bool light = B.x + B.y + B.z >= 1.5;
  VtPalette& p = palette;
  p.background = B;
  // The host's text colour is pushed away from the background: into 0..0.5 on a light theme, into
  // 0.5..1 on a dark one.
  p.text = light ? F * 0.5 : Vector(0.5, 0.5, 0.5) + F * 0.5;
  p.sunken = B * (light ? 0.91 : 0.8);
  p.band = B * (light ? 0.83 : 0.6);
  p.rowAlt = Mix(B, 0.95, p.text, 0.05);
  p.raised = Mix(B, 0.89, p.text, 0.11);
  p.hairline = Mix(B, 0.87, p.text, 0.13);
  p.textBright = Mix(B, 0.04, p.text, 0.96);
  p.textStrong = Mix(B, 0.12, p.text, 0.88);
  p.textSoft = Mix(B, 0.25, p.text, 0.75);
  p.textDim = Mix(B, 0.58, p.text, 0.42);
  p.selection = Mix(B, 0.8, kVtAccent, 0.2);
}

Int32 VtDrawnArea::SetupFont() {
  DrawSetFont(kFontStandard);
  currentFont = kFontStandard;
  textHeight = DrawGetFontHeight();
  return std::max(textHeight + EmUnits(9), EmUnits(26));
}

Int32 VtDrawnArea::EmUnits(Int32 n) {
  DrawSetFont(kFontStandard);
  const Int32 w = DrawGetTextWidth(String("0"));
  // Measuring changed the selected font, so the caller's is put back from currentFont. Code that
  // selects another font must record it there.
  DrawSetFont(currentFont);
  // Adding 3 before dividing by 7 rounds to the nearest pixel: with a "0" 6 pixels wide, 26 units
  // give 159 / 7 = 22.
  return (n * std::max(w, 1) + 3) / 7;
}

void VtDrawnArea::PushClickZone(Int32 x, Int32 y, Int32 width, Int32 height, Int32 action, Int32 value,
                                Int32 value2) {
  zones.push_back(ClickZone{x, y, x + width, y + height, action, value, value2});
}

void VtDrawnArea::ClampScroll() {
  // Content shorter than the area gives a limit of 0, not a negative one.
  scrollY = std::max(std::min(scrollY, std::max(contentHeight - GetHeight(), 0)), 0);
  scrollX = std::max(std::min(scrollX, std::max(contentWidth - GetWidth(), 0)), 0);
}

bool VtDrawnArea::ScrollBar(ScrollBarGeometry* g) const {
  const Int32 h = GetHeight();
  const Int32 track = h - scrollTop;
  if (h <= 0 || h >= contentHeight || track < 13) return false;
  // The thumb takes the share of the track that is visible: height 120, content 480 and a full
  // track give 30. The 64-bit product cannot overflow.
  g->length = Int32(std::int64_t(h) * track / contentHeight);
  if (g->length < 27) g->length = 26;
  // At least 1, because DragScrollBar divides by it.
  g->travel = std::max(track - g->length, 1);
  g->range = contentHeight - h;
  g->offset = Int32(std::int64_t(g->travel) * scrollY / std::max(g->range, 1));
  return true;
}

void VtDrawnArea::DrawScrollBar() {
  ScrollBarGeometry g;
  if (!ScrollBar(&g)) return;
  const Int32 c = GetWidth() - scrollBarInset - kBarWidth;
  const Int32 top = scrollTop + g.offset;
  DrawSetPen(palette.textDim);
  // The narrower rectangle reaches one pixel further at both ends, which takes the corners off the
  // thumb.
  DrawRectangle(c + 4, top + 2, c + 7, top + g.length - 3);
  DrawRectangle(c + 3, top + 3, c + 8, top + g.length - 4);
}

void VtDrawnArea::DragScrollBar(Int32 x, Int32 y) {
  ScrollBarGeometry g;
  if (!ScrollBar(&g)) return;
  Int32 start = g.offset;
  const Int32 at = y - scrollTop;
  // A press off the thumb first centres it on the pointer, and the drag then goes on from there.
  if (at < g.offset || at >= g.offset + g.length) {
    start = std::max(std::min(at - g.length / 2, g.travel), 0);
    scrollY = Int32(std::int64_t(start) * g.range / g.travel);
    ClampScroll();
    Redraw();
  }
  if (!MouseDragStart(kKeyMouseLeft, x, y, kMouseDragFlagsDefault)) return;
  Float moved = 0;
  for (;;) {
    Float dx = 0, dy = 0;
    const Int32 step = MouseDrag(&dx, &dy, nullptr);
    if (step != kMouseDragContinue) break;
    // Downward motion arrives as a negative delta. The sum is kept unclamped and applied to start,
    // so steps do not add up rounding errors, and a pointer dragged past an end must come back
    // before the thumb moves.
    moved -= dy;
    const Int32 position = std::max(std::min(start + Int32(moved), g.travel), 0);
    scrollY = Int32(std::int64_t(position) * g.range / g.travel);
    ClampScroll();
    Redraw();
  }
  MouseDragEnd();
}

void VtDrawnArea::PaintRowBackground(Int32 y, Int32 width, Int32 height, Int32 index, const std::string& text,
                                     const std::string& rightText, bool selected) {
  const Vector row = selected ? palette.selection : (index % 2 != 0 ? palette.rowAlt : palette.background);
  if (width > 0 && height > 0) {
    DrawSetPen(row);
    DrawRectangle(0, y, width - 1, y + height - 1);
  }
  if (selected) {
    const Int32 stripe = EmUnits(3);
    if (stripe > 0 && height > 0) {
      DrawSetPen(kVtHighlight);
      DrawRectangle(0, y, stripe - 1, y + height - 1);
    }
  }
  SetupFont();
  const Int32 left = EmUnits(12);
  Int32 right = EmUnits(10);
  const Int32 top = y + (height - textHeight) / 2;
  if (!rightText.empty()) {
    DrawTextEndingAt(this, width - right, top, rightText, selected ? palette.textStrong : palette.textDim, row);
    // The right text is placed first, and its width plus a gap is taken from the room left for the
    // main text.
    right += EmUnits(8) + MeasureTextWidth(this, rightText);
  }
  const std::string shown = ElideTextToWidth(this, text, width - right - left);
  DrawTextFrom(this, left, top, shown, selected ? palette.text : palette.textStrong, row);
}

Int32 VtDrawnArea::ListMinHeight(Int32 rows) {
  rows = std::min(rows, 16);
  Int32 limit = 16;
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  if (GetScreenArea(&left, &top, &right, &bottom) && bottom > top) {
    const Int32 rowHeight = SetupFont();
    limit = (bottom - top - EmUnits(400)) / std::max(rowHeight, 1);
  }
  // The minimum of three is applied last, so it wins even when a low screen makes the limit
  // negative.
  rows = std::max(std::min(rows, limit), 3);
  // Without a screen area the font has not been set up yet, and textHeight is needed next.
  SetupFont();
  return rows * std::max(textHeight + EmUnits(9), EmUnits(26)) + std::max(EmUnits(20), textHeight + EmUnits(6));
}

bool VtDrawnArea::InputEvent(const BaseContainer& msg) {
  if (msg.GetInt32(kInputDevice) != kInputDeviceMouse) return false;
  const Int32 channel = msg.GetInt32(kInputChannel);
  if (channel == kInputChannelWheel) {
    if (contentHeight <= GetHeight()) return false;
    Float amount = msg.GetFloat(kInputScroll);
    if (amount == 0) amount = msg.GetInt32(kInputValue) / 120.0;
    amount = std::clamp(amount, -3.0, 3.0);
    // One notch is two text lines: a height of 14 moves 28 pixels, and the clamp above allows at
    // most 84 an event.
    scrollY -= Int32(amount * textHeight * 2);
    ClampScroll();
    Redraw();
    return true;
  }
  if (channel != kInputChannelLeft && channel != kInputChannelRight) return false;
  Int32 x = Int32(msg.GetFloat(kInputX)), y = Int32(msg.GetFloat(kInputY));
  Global2Local(&x, &y);
  const Int32 w = GetWidth();
  // The bar's column is tested before the zones, so a zone underneath it gets no press there.
  if (contentHeight > GetHeight() && y >= scrollTop && w - scrollBarInset - kBarWidth <= x && x < w - scrollBarInset) {
    DragScrollBar(x, y);
    return true;
  }
  const bool right = channel == kInputChannelRight;
  // Searched from the back, so where zones overlap the one recorded last, painted on top, takes
  // the click.
  for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
    if (!it->Contains(x, y)) continue;
    SendParentMessage(
        AreaClickMessage(gadgetId, it->action, it->value, it->value2, 0, msg.GetBool(kInputDoubleClick), right));
    return true;
  }
  OnEmptyClick(x, y, right);
  return true;
}

}  // namespace cinema
