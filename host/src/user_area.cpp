/*
 * Implements custom dialog areas that draw by recording. Paint starts a fresh list and calls
 * DrawMsg, whose Draw calls append operations carrying the pen, font and text colours of that
 * moment; RasterizeAreaDrawList later replays the list into a clip map at a given offset. Text is
 * measured with a clip map set up with the same font size and weight as the replay. Position,
 * focus and mouse drags go through the dialog the area is attached to, and fail or report a
 * finished drag without it.
 */
#include "cinema/user_area.h"

#include <algorithm>
#include <cmath>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema/dialog.h"
#include "cinema/threads.h"
#include "host_state.h"

namespace cinema {

namespace {

// The host's dark interface theme.
struct InterfaceColour {
  Int32 id;
  Int32 r, g, b;
};
constexpr InterfaceColour kInterfaceColours[] = {
    {1000, 51, 51, 51},    {1001, 40, 40, 40},    {1002, 64, 64, 64},
    {1003, 214, 214, 216}, {1004, 242, 242, 242}, {1157, 74, 138, 212},
};

// A clip map that only measures (the host's own: injected allocation failures do not reach it).
GeClipMap* MeasuringMap() {
  internal::HostOwnAllocations own;
  return GeClipMap::Alloc();
}
struct Meter {
  GeClipMap* map = MeasuringMap();
  Meter(Int32 font) {
    // Allocation can fail, so users of Meter test map before measuring.
    if (!map) return;
    map->SetFontSize(kUserAreaFontPixels);
    map->SetFontBold(font == kFontBold);
  }
  ~Meter() { GeClipMap::Free(map); }
};

// Clamps first, then rounds to nearest: 0.5 gives 128, and 1.7 gives 255.
Int32 Channel(Float c) { return Int32(std::lround(std::clamp(c, 0.0, 1.0) * 255)); }

}  // namespace

namespace internal {
GeClipMap* HostMeasuringMap() { return MeasuringMap(); }

// Replaces the timer old with one that repeats every ms and returns the new handle, or 0 when ms
// is zero or negative or scheduling fails. Timers fire once, so the callback rearms itself after
// each tick.
UInt64 RepeatTimer(UInt64 old, Int32 ms, std::function<void()> tick) {
  if (old) CancelTimer(old);
  if (ms <= 0) return 0;
  // The callback needs its own handle, which is known only once ScheduleTimer returns; the shared
  // cell is filled in then. If tick cancels the timer, RearmTimer finds no entry and the
  // repetition ends.
  auto handle = std::make_shared<TimerHandle>(0);
  *handle = ScheduleTimer(ms / 1000.0, [handle, ms, tick] {
    tick();
    RearmTimer(*handle, ms / 1000.0);
  });
  return *handle;
}
}  // namespace internal

bool GetColorRGB(Int32 id, Int32* r, Int32* g, Int32* b) {
  std::array<Int32, 3> rgb{};
  bool found = false;
  {
    auto& state = internal::State();
    std::lock_guard lock(state.mutex);
    if (auto it = state.interface_colors.find(id); it != state.interface_colors.end()) {
      // An entry without a value means the colour is reported as missing, even if the built-in
      // table has it. An entry with a value wins over the table.
      if (!it->second) return false;
      rgb = *it->second;
      found = true;
    }
  }
  for (const InterfaceColour& c : kInterfaceColours) {
    if (!found && c.id == id) {
      rgb = {c.r, c.g, c.b};
      found = true;
    }
  }
  if (!found) return false;
  if (r) *r = rgb[0];
  if (g) *g = rgb[1];
  if (b) *b = rgb[2];
  return true;
}

std::vector<std::string> AreaDrawList::Texts() const {
  std::vector<std::string> out;
  for (const AreaTextOp& t : All<AreaTextOp>()) out.push_back(t.text);
  return out;
}

void RasterizeAreaDrawList(const AreaDrawList& list, GeClipMap* map, Int32 ox, Int32 oy) {
  if (!map || list.width <= 0 || list.height <= 0) return;
  // Corners are inclusive: an area 100 wide at ox 10 ends at 109.
  const Int32 ax2 = ox + list.width - 1, ay2 = oy + list.height - 1;
  map->SetClip(ox, oy, ax2, ay2);
  auto colour = [&](const Vector& c) { map->SetColor(Channel(c.x), Channel(c.y), Channel(c.z)); };
  for (const AreaDrawOp& op : list.ops) {
    if (const auto* r = std::get_if<AreaRectOp>(&op)) {
      colour(r->colour);
      map->FillRect(ox + r->x1, oy + r->y1, ox + r->x2, oy + r->y2);
    } else if (const auto* l = std::get_if<AreaLineOp>(&op)) {
      colour(l->colour);
      map->Line(ox + l->x1, oy + l->y1, ox + l->x2, oy + l->y2);
    } else if (const auto* t = std::get_if<AreaTextOp>(&op)) {
      map->SetFontSize(kUserAreaFontPixels);
      map->SetFontBold(t->font == kFontBold);
      // The background goes down before the text and is measured after the font is set, so it fits
      // the weight in use.
      if (t->has_background && !t->text.empty()) {
        colour(t->background);
        map->FillRect(ox + t->x, oy + t->y, ox + t->x + map->GetTextWidth(t->text) - 1,
                      oy + t->y + map->GetTextHeight() - 1);
      }
      colour(t->colour);
      map->TextAt(ox + t->x, oy + t->y, t->text);
    } else if (const auto* b = std::get_if<AreaBitmapOp>(&op)) {
      map->Blit(b->bitmap.get(), ox + b->x, oy + b->y, b->w, b->h, b->sx, b->sy, b->sw, b->sh);
    } else if (const auto* c = std::get_if<AreaClipOp>(&op)) {
      // The area's own clip, within the area.
      if (!c->on || c->w <= 0 || c->h <= 0) {
        map->SetClip(ox, oy, ax2, ay2);
        if (c->on) map->SetClip(ox, oy, ox - 1, oy - 1);  // an empty region: nothing shows
        continue;
      }
      // Cuts the region to the area, so drawing can't spill onto its neighbours. With ox 10, a
      // region at x -5 and 20 wide covers 10 to 24, not 5 to 24.
      const Int32 x1 = std::max(ox + c->x, ox), y1 = std::max(oy + c->y, oy);
      const Int32 x2 = std::min(ox + c->x + c->w - 1, ax2), y2 = std::min(oy + c->y + c->h - 1, ay2);
      if (x2 < x1 || y2 < y1) map->SetClip(-2, -2, -2, -2);  // outside the surface: nothing shows
      else map->SetClip(x1, y1, x2, y2);
    }
  }
  // The map may be shared with other drawing, so the clip and bold setting don't outlast the
  // replay.
  map->ClearClip();
  map->SetFontBold(false);
}

GeUserArea::GeUserArea() = default;

GeUserArea::~GeUserArea() {
  // The timer's callback holds this pointer, so it has to be cancelled before the area goes.
  if (timer_) CancelTimer(timer_);
  if (dialog_) dialog_->Detach(this);
}

void GeUserArea::Redraw() {
  // Only marks and counts the request; drawing waits for Paint.
  redraw_pending_ = true;
  ++redraw_count_;
}

void GeUserArea::SetTimer(Int32 ms) {
  // RunGuarded sits inside the tick, so a throwing Timer is logged and the timer is still rearmed.
  timer_ = internal::RepeatTimer(timer_, ms, [this] { internal::RunGuarded([this] { Timer(BaseContainer()); }); });
}

void GeUserArea::LayoutChanged() {
  if (dialog_) dialog_->Update();
}

bool GeUserArea::Global2Local(Int32* x, Int32* y) const {
  GadgetRect r;
  if (!dialog_ || !dialog_->IsOpen() || !dialog_->GetGadgetRect(id_, &r)) return false;
  // With the dialog at 100 and the gadget at 20 within it, global 150 becomes local 30. On failure
  // the coordinates stay as they were.
  if (x) *x -= dialog_->GetX() + r.x;
  if (y) *y -= dialog_->GetY() + r.y;
  return true;
}

bool GeUserArea::Local2Global(Int32* x, Int32* y) const {
  GadgetRect r;
  if (!dialog_ || !dialog_->IsOpen() || !dialog_->GetGadgetRect(id_, &r)) return false;
  if (x) *x += dialog_->GetX() + r.x;
  if (y) *y += dialog_->GetY() + r.y;
  return true;
}

bool GeUserArea::GetScreenArea(Int32* left, Int32* top, Int32* right, Int32* bottom) const {
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  if (!state.screen || !dialog_ || !dialog_->IsOpen()) return false;
  if (left) *left = state.screen->left;
  if (top) *top = state.screen->top;
  if (right) *right = state.screen->right;
  if (bottom) *bottom = state.screen->bottom;
  return true;
}

bool GeUserArea::SendParentMessage(const BaseContainer& msg) {
  if (!dialog_) return false;
  BaseContainer result;
  dialog_->Message(msg, result);
  // True means that a dialog was there to receive the message, not that it handled it.
  return true;
}

bool GeUserArea::HasFocus() const { return dialog_ && dialog_->GetFocus() == this; }

bool GeUserArea::MouseDragStart(Int32 button, Float x, Float y, Int32 flags) {
  EditorWindow* w = dialog_ ? dialog_->GetWindow() : nullptr;
  Int32 gx = 0, gy = 0;
  // Converting the point 0, 0 yields the area's global origin, which is then added to the local
  // start position.
  if (!w || !Local2Global(&gx, &gy)) return false;
  return w->MouseDragStart(button, x + gx, y + gy, flags);
}

Int32 GeUserArea::MouseDrag(Float* dx, Float* dy, BaseContainer* channels) {
  EditorWindow* w = dialog_ ? dialog_->GetWindow() : nullptr;
  if (!w) {
    // Without a window the outputs are still set, and the finished result ends a caller's drag
    // loop.
    if (dx) *dx = 0;
    if (dy) *dy = 0;
    return kMouseDragFinished;
  }
  const Int32 result = w->MouseDrag(dx, dy, channels);
  // The window's deltas are handed on with the sign reversed: 3 becomes -3.
  if (dx) *dx = -*dx;
  if (dy) *dy = -*dy;
  return result;
}

bool GeUserArea::MouseDragEnd() {
  EditorWindow* w = dialog_ ? dialog_->GetWindow() : nullptr;
  return w && w->MouseDragEnd();
}

void GeUserArea::DrawSetPen(const Vector& colour) { pen_ = colour; }

void GeUserArea::DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  // The pen is copied into the operation, so a later DrawSetPen leaves earlier shapes alone.
  list_.ops.push_back(AreaRectOp{x1, y1, x2, y2, pen_});
}

void GeUserArea::DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  list_.ops.push_back(AreaLineOp{x1, y1, x2, y2, pen_});
}

void GeUserArea::DrawSetFont(Int32 font) { font_ = font == kFontBold ? kFontBold : kFontStandard; }

Int32 GeUserArea::DrawGetFontHeight() const {
  Meter m(font_);
  return m.map ? m.map->GetTextHeight() : 0;
}

Int32 GeUserArea::DrawGetTextWidth(const String& text) const {
  if (text.IsEmpty()) return 0;
  Meter m(font_);
  return m.map ? m.map->GetTextWidth(text) : 0;
}

void GeUserArea::DrawSetTextCol(const Vector& colour, const Vector& background) {
  text_colour_ = colour;
  text_background_on_ = true;
  text_background_ = background;
}

void GeUserArea::DrawSetTextCol(const Vector& colour) {
  text_colour_ = colour;
  text_background_on_ = false;
}

void GeUserArea::DrawText(const String& text, Int32 x, Int32 y) {
  list_.ops.push_back(AreaTextOp{text.GetUtf8(), x, y, font_, text_colour_, text_background_on_,
                                 text_background_on_ ? text_background_ : Vector()});
}

void GeUserArea::DrawBitmap(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 w, Int32 h, Int32 sx, Int32 sy, Int32 sw,
                            Int32 sh, Int32 mode) {
  if (!bitmap) return;
  BaseBitmap* copy = nullptr;
  {
    internal::HostOwnAllocations own;
    // The list is replayed later, so it holds a clone; the caller may change or free its bitmap
    // after this call.
    copy = bitmap->GetClone();
  }
  if (!copy) return;
  // In other modes the alpha is made opaque, on the clone only.
  if (mode != kBitmapDrawAlpha && copy->HasAlpha())
    for (Int32 j = 0; j < copy->GetBh(); ++j)
      for (Int32 i = 0; i < copy->GetBw(); ++i) copy->SetAlphaPixel(i, j, 255);
  // Copies of the list share the clone, and the last one to go releases it through
  // BaseBitmap::Free.
  std::shared_ptr<const BaseBitmap> held(copy, [](const BaseBitmap* b) {
    BaseBitmap* p = const_cast<BaseBitmap*>(b);
    BaseBitmap::Free(p);
  });
  list_.ops.push_back(AreaBitmapOp{std::move(held), x, y, w, h, sx, sy, sw, sh});
}

void GeUserArea::SetClippingRegion(Int32 x, Int32 y, Int32 w, Int32 h) {
  list_.ops.emplace_back(std::in_place_type<AreaClipOp>, true, x, y, w, h);
}

void GeUserArea::ClearClippingRegion() { list_.ops.emplace_back(std::in_place_type<AreaClipOp>); }

void GeUserArea::Paint() {
  list_ = AreaDrawList{width_, height_, {}};
  // Cleared before DrawMsg, so that a Redraw called while drawing stays pending.
  redraw_pending_ = false;
  pen_ = Vector();
  font_ = kFontStandard;
  // If DrawMsg throws, the operations recorded up to then remain in the list.
  internal::RunGuarded([this] { DrawMsg(0, 0, width_ - 1, height_ - 1, BaseContainer()); });
}

}  // namespace cinema
