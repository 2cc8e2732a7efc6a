// Clip maps: an RGBA drawing surface in screen pixels (rectangles, lines, ellipses, polygons,
// text in DejaVu Sans, single pixels) drawn with cairo, read back as pixels or as a bitmap.
// Characters DejaVu Sans lacks are drawn, and measured, in the first installed font that has them.
// Every drawing call is also recorded, in call order, for tests to read.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cinema/types.h"

namespace cinema {

class BaseBitmap;
class BaseContainer;

// A font description is a container with the family and style names of one host font.
enum : Int32 { kFontDescFamily = 500, kFontDescStyle = 501 };
// Names of GetFontName.
enum : Int32 { kFontNameFamily = 0, kFontNameStyle = 1, kFontNameDisplay = 2 };

// The recorded calls.
struct ClipColorOp {
  Int32 r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const ClipColorOp&, const ClipColorOp&) = default;
};
struct ClipRectOp {
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // corners included
  friend bool operator==(const ClipRectOp&, const ClipRectOp&) = default;
};
struct ClipLineOp {
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const ClipLineOp&, const ClipLineOp&) = default;
};
struct ClipEllipseOp {
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the box, corners included
  friend bool operator==(const ClipEllipseOp&, const ClipEllipseOp&) = default;
};
struct ClipPolygonOp {
  std::vector<Float> x, y;
  friend bool operator==(const ClipPolygonOp&, const ClipPolygonOp&) = default;
};
struct ClipTextOp {
  std::string text;
  Int32 x = 0, y = 0;  // top left
  Float size = 0;
  friend bool operator==(const ClipTextOp&, const ClipTextOp&) = default;
};
// Drawing is limited to the rectangle (corners included) until the next clip; off clears it.
struct ClipClipOp {
  bool on = false;
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const ClipClipOp&, const ClipClipOp&) = default;
};
// A bitmap's part (sx, sy, sw, sh) scaled onto (x, y, w, h), blended with its alpha.
struct ClipBitmapOp {
  Int32 x = 0, y = 0, w = 0, h = 0;
  Int32 sx = 0, sy = 0, sw = 0, sh = 0;
  friend bool operator==(const ClipBitmapOp&, const ClipBitmapOp&) = default;
};
using ClipMapOp = std::variant<ClipColorOp, ClipRectOp, ClipLineOp, ClipEllipseOp, ClipPolygonOp, ClipTextOp, ClipClipOp,
                               ClipBitmapOp>;

class CINEMA_API GeClipMap {
 public:
  // Null when allocation fails.
  static GeClipMap* Alloc();
  static void Free(GeClipMap*& map);
  ~GeClipMap();

  // A transparent black surface of w x h pixels; bits 32 (24 is taken as 32). Results as
  // BaseBitmap::Init.
  Int32 Init(Int32 width, Int32 height, Int32 bits = 32);
  // The bitmap's pixels and alpha.
  Int32 Init(const BaseBitmap* bitmap);
  Int32 GetBw() const { return width_; }
  Int32 GetBh() const { return height_; }

  // Drawing happens between BeginDraw and EndDraw; calls outside are ignored.
  void BeginDraw();
  void EndDraw();
  void SetColor(Int32 r, Int32 g, Int32 b, Int32 a = 255);
  void FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void FillEllipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // Polygon of count points (at least 3) at pixel centres.
  void FillPolygon(Int32 count, const Float* x, const Float* y);
  // Text in the current colour with its top at y.
  void TextAt(Int32 x, Int32 y, const String& text);
  void SetFontSize(Float pixels);
  // The host's fonts (DejaVu Sans in its Book and Bold styles) as a tree: the root holds one
  // group per family, a group holds the family's font descriptions.
  static bool EnumerateFonts(BaseContainer* tree);
  // The description of the interface's regular font.
  static bool GetDefaultFont(BaseContainer* font);
  // A name of a font description; empty for a missing description or an unknown kind.
  static String GetFontName(const BaseContainer* font, Int32 kind);
  // Uses the described font at the size for the texts that follow (and their metrics); false,
  // leaving the font as it was, for a description of a font the host does not have.
  bool SetFont(const BaseContainer* font, Float pixels);
  // Bold DejaVu Sans for the texts that follow (and their metrics).
  void SetFontBold(bool bold) { bold_ = bold; }
  // Limits drawing to the rectangle (corners included); ClearClip lifts the limit.
  void SetClip(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void ClearClip();
  // Draws the part (sx, sy, sw, sh) of the bitmap scaled onto (x, y, w, h) with the
  // bitmap's alpha (opaque without one); empty parts draw nothing.
  void Blit(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 w, Int32 h, Int32 sx, Int32 sy, Int32 sw, Int32 sh);
  Float GetFontSize() const { return font_size_; }
  Int32 GetTextWidth(const String& text) const;
  Int32 GetTextHeight() const;

  // Straight (not premultiplied) colour; out of range reads as transparent black, writes
  // are ignored.
  void SetPixelRGBA(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b, Int32 a);
  void GetPixelRGBA(Int32 x, Int32 y, Int32* r, Int32* g, Int32* b, Int32* a) const;

  // A copy of the surface as a bitmap with an alpha channel; null on failure. The caller
  // frees it.
  BaseBitmap* GetBitmap() const;

  // What the drawing since the last BeginDraw did, in order.
  const std::vector<ClipMapOp>& GetOps() const { return ops_; }

 private:
  GeClipMap() = default;
  void Release();
  void* surface_ = nullptr;  // cairo_surface_t
  void* cr_ = nullptr;       // cairo_t while drawing
  Int32 width_ = 0, height_ = 0;
  Int32 r_ = 0, g_ = 0, b_ = 0, a_ = 255;
  Float font_size_ = 12;
  bool bold_ = false;
  std::vector<ClipMapOp> ops_;
};

}  // namespace cinema
