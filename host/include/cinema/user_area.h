// User areas: dialog gadgets that a plug-in paints itself. Every drawing call is appended to
// the area's draw list (plain records that tests read as data); the host rasterises the list
// with cairo and DejaVu Sans, whose metrics the measuring calls answer, so a picture of the
// dialog shows exactly what the list says.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "cinema/container.h"
#include "cinema/input.h"
#include "cinema/types.h"

namespace cinema {

class BaseBitmap;
class GeClipMap;
class GeDialog;

// Fonts of DrawSetFont: 1 the standard interface font, 2 its bold face (DejaVu Sans 12 px).
enum : Int32 { kFontStandard = 1, kFontBold = 2 };
inline constexpr Float kUserAreaFontPixels = 12;

// Interface colours (0..255 a channel): 1000 background, 1001 and 1002 darker and lighter
// backgrounds, 1003 text, 1004 bright text, 1157 the accent. False for an unknown colour or
// one a test made unavailable.
CINEMA_API bool GetColorRGB(Int32 id, Int32* r, Int32* g, Int32* b);

// The recorded calls. Colours are 0..1 a channel.
struct AreaRectOp {  // filled with the pen, corners included
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Vector colour;
  friend bool operator==(const AreaRectOp&, const AreaRectOp&) = default;
};
struct AreaLineOp {
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Vector colour;
  friend bool operator==(const AreaLineOp&, const AreaLineOp&) = default;
};
// Text with its top left at (x, y); without a background only the glyphs are drawn.
struct AreaTextOp {
  std::string text;
  Int32 x = 0, y = 0;
  Int32 font = kFontStandard;
  Vector colour;
  bool has_background = false;
  Vector background;
  friend bool operator==(const AreaTextOp&, const AreaTextOp&) = default;
};
// The part (sx, sy, sw, sh) of a copy of the bitmap, scaled onto (x, y, w, h) with its alpha.
struct AreaBitmapOp {
  std::shared_ptr<const BaseBitmap> bitmap;
  Int32 x = 0, y = 0, w = 0, h = 0;
  Int32 sx = 0, sy = 0, sw = 0, sh = 0;
  friend bool operator==(const AreaBitmapOp&, const AreaBitmapOp&) = default;
};
// Drawing is limited to (x, y, w, h) until the next clip; off lifts the limit.
struct AreaClipOp {
  bool on = false;
  Int32 x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const AreaClipOp&, const AreaClipOp&) = default;
};
using AreaDrawOp = std::variant<AreaRectOp, AreaLineOp, AreaTextOp, AreaBitmapOp, AreaClipOp>;

struct CINEMA_API AreaDrawList {
  Int32 width = 0, height = 0;
  std::vector<AreaDrawOp> ops;
  template <class T>
  std::vector<T> All() const {
    std::vector<T> out;
    for (const AreaDrawOp& op : ops)
      if (const T* t = std::get_if<T>(&op)) out.push_back(*t);
    return out;
  }
  // The texts drawn, in order.
  std::vector<std::string> Texts() const;
};

// Draws the list onto the clip map (between its BeginDraw and EndDraw) with its top left at
// (x, y), clipped to the list's size.
CINEMA_API void RasterizeAreaDrawList(const AreaDrawList& list, GeClipMap* map, Int32 x, Int32 y);

// The cursor query a dialog sends the user area under the pointer after each mouse event
// (Message): the pointer in area pixels as kInputX and kInputY. An area that sets a cursor
// puts its number under kResultCursor in the result and answers nonzero; else the host shows
// its default cursor (0).
inline constexpr Int32 kMessageCursorInfo = FourCC("cuin");

// Mouse-drag results and flags: input.h (kMouseDrag...).
// Bitmap blend mode of DrawBitmap: with the bitmap's alpha.
enum : Int32 { kBitmapDrawAlpha = 1 };

class CINEMA_API GeUserArea {
 public:
  GeUserArea();
  virtual ~GeUserArea();
  GeUserArea(const GeUserArea&) = delete;
  GeUserArea& operator=(const GeUserArea&) = delete;

  // Called once the area is attached to its dialog, and when the dialog initialises its values.
  virtual bool Init() { return true; }
  virtual bool InitValues() { return true; }
  // The smallest size the area wants; false keeps the size the dialog's layout gave.
  virtual bool GetMinSize(Int32& w, Int32& h) { return false; }
  virtual void Sized(Int32 w, Int32 h) {}
  // Paints the region (x1, y1)-(x2, y2) of the area (the whole area headless).
  virtual void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {}
  // Mouse and key events (input.h); positions are global (screen) pixels. True when handled.
  virtual bool InputEvent(const BaseContainer& msg) { return false; }
  virtual bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }
  virtual void Timer(const BaseContainer& msg) {}
  virtual Int32 Message(const BaseContainer& msg, BaseContainer& result) { return 0; }

  // Control.
  Int32 GetWidth() const { return width_; }
  Int32 GetHeight() const { return height_; }
  // Asks for a repaint: the host paints the area before its next picture or input event.
  void Redraw();
  bool IsRedrawPending() const { return redraw_pending_; }
  Int32 RedrawCount() const { return redraw_count_; }
  // Calls Timer every ms milliseconds on the main thread; 0 stops.
  void SetTimer(Int32 ms);
  // The area's minimum size changed: the dialog lays out again.
  void LayoutChanged();
  void OffScreenOn() {}
  // Global (screen) and area pixels; false while the area is not in an open dialog.
  bool Global2Local(Int32* x, Int32* y) const;
  bool Local2Global(Int32* x, Int32* y) const;
  // The screen that holds the area (testing::SetScreen); false when the host cannot say.
  bool GetScreenArea(Int32* left, Int32* top, Int32* right, Int32* bottom) const;
  // Hands the container to the dialog's Message (an action message "bACT" reaches its Command).
  bool SendParentMessage(const BaseContainer& msg);
  bool HasFocus() const;
  GeDialog* GetDialog() const { return dialog_; }
  Int32 GetId() const { return id_; }

  // Modal mouse drags inside the input event, starting at a point of the area; the steps come from the playing input
  // (input.h EditorWindow). A step's deltas are the previous position minus the new one (a
  // move down gives a negative dy), as the host's user areas report them. Without input, a
  // drag finishes at once.
  bool MouseDragStart(Int32 button, Float x, Float y, Int32 flags);
  Int32 MouseDrag(Float* dx, Float* dy, BaseContainer* channels);
  bool MouseDragEnd();

  // Drawing, inside DrawMsg (calls outside it are recorded too, into the next picture).
  void DrawSetPen(const Vector& colour);
  void DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void DrawSetFont(Int32 font);
  Int32 DrawGetFontHeight() const;
  Int32 DrawGetTextWidth(const String& text) const;
  // Text colour on a background colour, or on nothing (glyphs only).
  void DrawSetTextCol(const Vector& colour, const Vector& background);
  void DrawSetTextCol(const Vector& colour);
  void DrawText(const String& text, Int32 x, Int32 y);
  // The part (sx, sy, sw, sh) of the bitmap scaled onto (x, y, w, h); mode kBitmapDrawAlpha
  // blends with the bitmap's alpha, 0 draws it opaque.
  void DrawBitmap(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 w, Int32 h, Int32 sx, Int32 sy, Int32 sw, Int32 sh,
                  Int32 mode);
  void SetClippingRegion(Int32 x, Int32 y, Int32 w, Int32 h);
  void ClearClippingRegion();

  // The list of the last paint.
  const AreaDrawList& GetDrawList() const { return list_; }
  // Paints now: a fresh list, DrawMsg over the whole area. The host calls it.
  void Paint();

 private:
  friend class GeDialog;
  GeDialog* dialog_ = nullptr;
  Int32 id_ = 0;
  Int32 width_ = 0, height_ = 0;
  bool redraw_pending_ = true;
  Int32 redraw_count_ = 0;
  UInt64 timer_ = 0;
  Vector pen_;
  Int32 font_ = kFontStandard;
  Vector text_colour_{1, 1, 1};
  bool text_background_on_ = false;
  Vector text_background_;
  AreaDrawList list_;
};

}  // namespace cinema
