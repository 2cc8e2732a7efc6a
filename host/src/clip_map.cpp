/*
 * Draws shapes, text and bitmaps into a 32-bit cairo image and gives its pixels back as straight
 * colours. Init makes the surface, BeginDraw opens a context on it, the shape, text, clip and
 * bitmap calls paint and log an operation, and EndDraw closes the context; with no context open
 * those calls do nothing. SetPixelRGBA and GetPixelRGBA reach the surface memory directly, so they
 * work outside a drawing and convert to and from premultiplied alpha. Text is measured on a
 * throwaway context, and font work shares one mutex across maps.
 */
#include "cinema/clip_map.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <string>

#include "cinema/bitmap.h"
#include "cairo_font_lock.h"
#include "cinema/container.h"
#include "font_fallback.h"
#include "host_state.h"

namespace cinema {

// The mutex is not recursive: code that holds it, such as a callback given to Measure, must not
// call GetTextWidth, GetTextHeight or TextAt.
std::mutex& internal::CairoFontMutex() {
  static std::mutex mutex;
  return mutex;
}

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";

cairo_surface_t* Surface(void* s) { return static_cast<cairo_surface_t*>(s); }
cairo_t* Context(void* c) { return static_cast<cairo_t*>(c); }

// Measuring and drawing both go through here, so widths match what is drawn. With metric hinting
// off, advances stay fractional instead of being rounded per glyph.
void UseFont(cairo_t* cr, Float size, bool bold = false) {
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  // cairo_set_font_options copies the options, so they can be destroyed here.
  cairo_font_options_destroy(options);
}

// Calls fn with each run of the text, the run's font selected on the context; the context
// holds the host font at the size (UseFont). Characters the host font lacks come from the
// first installed font that has them.
template <class Fn>
void ForEachFontRun(cairo_t* cr, Float size, bool bold, const char* text, Fn&& fn) {
  // Tracks whether the context still holds the host font, so UseFont runs again only after a
  // fallback face has replaced it. The last run's face stays selected on return; callers drop it
  // by restoring or destroying the context.
  bool host_font = true;
  for (const internal::FontRun& run : internal::SplitByFont(cr, text, kFontFamily, bold)) {
    if (run.face)
      cairo_set_font_face(cr, run.face);
    else if (!host_font)
      UseFont(cr, size, bold);
    host_font = !run.face;
    fn(std::string(run.text));
  }
}

// Runs fn with a context for measuring text at the size.
template <class Fn>
auto Measure(Float size, bool bold, Fn&& fn) {
  // Held until fn has returned and the context is gone. One pixel is enough for the surface, since
  // fn only asks for extents.
  std::lock_guard lock(internal::CairoFontMutex());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  UseFont(cr, size, bold);
  auto result = fn(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return result;
}

Int32 Clamp255(Int32 v) { return std::clamp<Int32>(v, 0, 255); }

// The faces cairo draws with, by the style names the font list gives them.
struct HostFont {
  const char* style;
  bool bold;
};
// The order matters: entry 0 is the default font, and the positions become the ids that
// EnumerateFonts hands out.
constexpr HostFont kHostFonts[] = {{"Book", false}, {"Bold", true}};

BaseContainer FontDescription(const HostFont& font) {
  BaseContainer desc;
  desc.SetString(kFontDescFamily, kFontFamily);
  desc.SetString(kFontDescStyle, font.style);
  return desc;
}

// Family and style must both match exactly. The result points into kHostFonts, so it needs no
// freeing; null means the host does not draw that font.
const HostFont* FindHostFont(const BaseContainer* desc) {
  if (!desc || desc->GetString(kFontDescFamily).GetUtf8() != kFontFamily) return nullptr;
  for (const HostFont& font : kHostFonts)
    if (desc->GetString(kFontDescStyle).GetUtf8() == font.style) return &font;
  return nullptr;
}

}  // namespace

// Returns null when a simulated allocation failure is due or when memory runs out, so callers must
// check the result.
GeClipMap* GeClipMap::Alloc() {
  if (internal::State().ConsumeAllocationFailure()) return nullptr;
  return new (std::nothrow) GeClipMap();
}

// Takes the pointer by reference to null it. A null map is accepted, as deleting null does
// nothing.
void GeClipMap::Free(GeClipMap*& map) {
  delete map;
  map = nullptr;
}

GeClipMap::~GeClipMap() { Release(); }

// Destroying a context can drop references to fonts, hence the font mutex. The zeroed size and
// null pointers make later drawing and pixel calls do nothing, and a second Release is harmless.
void GeClipMap::Release() {
  if (cr_) {
    std::lock_guard lock(internal::CairoFontMutex());
    cairo_destroy(Context(cr_));
  }
  if (surface_) cairo_surface_destroy(Surface(surface_));
  cr_ = surface_ = nullptr;
  width_ = height_ = 0;
}

// The new surface is made before the old one is released, so a failed Init leaves the map, its
// pixels and its log as they were. 24 and 32 bits both give an ARGB32 surface; another depth, such
// as 16, is a wrong type.
Int32 GeClipMap::Init(Int32 width, Int32 height, Int32 bits) {
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || (bits != 24 && bits != 32))
    return kImageWrongType;
  // The product is formed in size_t because two sides that are valid alone could overflow Int32
  // when multiplied.
  if (std::size_t(width) * std::size_t(height) > kMaxBitmapPixels || internal::State().ConsumeAllocationFailure())
    return kImageOutOfMemory;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // cairo returns an error surface rather than null on failure, and that one has to be destroyed
  // as well.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return kImageOutOfMemory;
  }
  // This also closes a drawing that was still open, so BeginDraw is needed again. Colour and font
  // settings carry over to the new surface.
  Release();
  surface_ = s;
  width_ = width;
  height_ = height;
  ops_.clear();
  return kImageOk;
}

// Copies through SetPixelRGBA, which needs no open drawing and logs nothing, so the operation log
// is empty afterwards.
Int32 GeClipMap::Init(const BaseBitmap* bitmap) {
  if (!bitmap) return kImageWrongType;
  const Int32 result = Init(bitmap->GetBw(), bitmap->GetBh(), 32);
  if (result != kImageOk) return result;
  for (Int32 y = 0; y < height_; ++y) {
    for (Int32 x = 0; x < width_; ++x) {
      Int32 r, g, b;
      bitmap->GetPixel(x, y, &r, &g, &b);
      SetPixelRGBA(x, y, r, g, b, bitmap->GetAlphaPixel(x, y));
    }
  }
  return kImageOk;
}

// A second call while a drawing is open returns early and keeps its context, clip and log.
void GeClipMap::BeginDraw() {
  if (!surface_ || cr_) return;
  ops_.clear();  // the log holds one drawing: a map drawn again and again stays its size
  cairo_t* cr = cairo_create(Surface(surface_));
  // Without antialiasing a shape sets whole pixels or leaves them alone; TextAt switches to grey
  // smoothing for itself.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  cr_ = cr;
}

void GeClipMap::EndDraw() {
  if (!cr_) return;
  {
    std::lock_guard lock(internal::CairoFontMutex());
    cairo_destroy(Context(cr_));
  }
  cr_ = nullptr;
  // Pushes pending drawing into the image memory.
  cairo_surface_flush(Surface(surface_));
}

// Works without an open drawing. BeginDraw then clears the log entry, but the colour stays in
// force. Components outside 0 to 255 are clamped before they are logged: 300 becomes 255.
void GeClipMap::SetColor(Int32 r, Int32 g, Int32 b, Int32 a) {
  r_ = Clamp255(r), g_ = Clamp255(g), b_ = Clamp255(b), a_ = Clamp255(a);
  ops_.emplace_back(std::in_place_type<ClipColorOp>, r_, g_, b_, a_);
}

void GeClipMap::FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (!cr_) return;
  ops_.emplace_back(std::in_place_type<ClipRectOp>, x1, y1, x2, y2);
  cairo_t* cr = Context(cr_);
  cairo_set_source_rgba(cr, r_ / 255.0, g_ / 255.0, b_ / 255.0, a_ / 255.0);
  // Both corners are included and may come in either order: (2, 3) to (5, 6) gives a 4 x 4
  // rectangle at (2, 3), covering columns 2 to 5 and rows 3 to 6.
  cairo_rectangle(cr, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
  cairo_fill(cr);
}

void GeClipMap::Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (!cr_) return;
  ops_.emplace_back(std::in_place_type<ClipLineOp>, x1, y1, x2, y2);
  cairo_t* cr = Context(cr_);
  cairo_set_source_rgba(cr, r_ / 255.0, g_ / 255.0, b_ / 255.0, a_ / 255.0);
  if (x1 == x2 && y1 == y2) {
    // cairo strokes nothing for a path of one point, whatever its cap: the piece is its pixel.
    cairo_rectangle(cr, x1, y1, 1, 1);
    cairo_fill(cr);
    return;
  }
  // The ends lie on pixel centres and the square cap adds half a pixel beyond each. From (3, 4) to
  // (4, 4) the stroke runs from 3.5 to 4.5, with caps from 3 to 5, which covers pixels 3 and 4
  // exactly.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(cr);
}

void GeClipMap::FillEllipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (!cr_) return;
  ops_.emplace_back(std::in_place_type<ClipEllipseOp>, x1, y1, x2, y2);
  // The box includes both corners: 30 to 49 across is 20 wide, so the centre lies at 40 and the
  // radius is 10.
  const Float w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  cairo_t* cr = Context(cr_);
  cairo_set_source_rgba(cr, r_ / 255.0, g_ / 255.0, b_ / 255.0, a_ / 255.0);
  // The unit circle is laid down under a scaled matrix and filled after the restore. That works
  // because the path is not part of cairo's saved state and keeps its shape.
  cairo_save(cr);
  cairo_translate(cr, std::min(x1, x2) + w / 2, std::min(y1, y2) + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
}

// Fewer than three points or a missing array draws nothing and logs nothing. The log copies the
// points, so the caller's arrays need not outlive the call.
void GeClipMap::FillPolygon(Int32 count, const Float* x, const Float* y) {
  if (!cr_ || count < 3 || !x || !y) return;
  ops_.push_back(ClipPolygonOp{{x, x + count}, {y, y + count}});
  cairo_t* cr = Context(cr_);
  cairo_set_source_rgba(cr, r_ / 255.0, g_ / 255.0, b_ / 255.0, a_ / 255.0);
  cairo_move_to(cr, x[0] + 0.5, y[0] + 0.5);
  for (Int32 i = 1; i < count; ++i) cairo_line_to(cr, x[i] + 0.5, y[i] + 0.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void GeClipMap::SetFontSize(Float pixels) {
  // Zero, negative, infinite and NaN sizes keep the previous size; NaN already fails the first
  // comparison.
  if (pixels > 0 && std::isfinite(pixels)) font_size_ = pixels;
}

// Replaces what the tree held with one group under id 0, the family, whose entries 0 and 1
// describe the Book and Bold faces.
bool GeClipMap::EnumerateFonts(BaseContainer* tree) {
  if (!tree) return false;
  tree->FlushAll();
  BaseContainer family;
  Int32 id = 0;
  for (const HostFont& font : kHostFonts) family.SetContainer(id++, FontDescription(font));
  tree->SetContainer(0, family);
  return true;
}

bool GeClipMap::GetDefaultFont(BaseContainer* font) {
  if (!font) return false;
  *font = FontDescription(kHostFonts[0]);
  return true;
}

String GeClipMap::GetFontName(const BaseContainer* font, Int32 kind) {
  if (!font) return {};
  const std::string family = font->GetString(kFontDescFamily).GetUtf8();
  const std::string style = font->GetString(kFontDescStyle).GetUtf8();
  switch (kind) {
    case kFontNameFamily: return String(family);
    case kFontNameStyle: return String(style);
    // The plain face goes by its family name alone, so Book gives "DejaVu Sans" and Bold gives
    // "DejaVu Sans Bold".
    case kFontNameDisplay: return String(style.empty() || style == "Book" ? family : family + " " + style);
    default: return {};
  }
}

// An unknown font changes neither weight nor size. A known font with an unusable size still
// changes the weight and returns true, while SetFontSize keeps the old size.
bool GeClipMap::SetFont(const BaseContainer* font, Float pixels) {
  const HostFont* face = FindHostFont(font);
  if (!face) return false;
  bold_ = face->bold;
  SetFontSize(pixels);
  return true;
}

Int32 GeClipMap::GetTextWidth(const String& text) const {
  return Measure(font_size_, bold_, [&](cairo_t* cr) {
    Float advance = 0;
    ForEachFontRun(cr, font_size_, bold_, text.GetUtf8().c_str(), [&](const std::string& run) {
      cairo_text_extents_t e;
      cairo_text_extents(cr, run.c_str(), &e);
      advance += e.x_advance;
    });
    // Rounded up once, after the sum, so that rounding does not build up over runs: 10.4 + 10.4
    // gives 21, not 22. Advances also count trailing spaces, which leave no ink.
    return Int32(std::ceil(advance));
  });
}

// Ascent plus descent of the host font, whatever the text; fallback faces do not enter into it.
Int32 GeClipMap::GetTextHeight() const {
  return Measure(font_size_, bold_, [](cairo_t* cr) {
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    return Int32(std::ceil(e.ascent + e.descent));
  });
}

// The y given is the top of the text, not its baseline. The save and restore keep the font,
// smoothing and colour set here from reaching later shapes.
void GeClipMap::TextAt(Int32 x, Int32 y, const String& text) {
  if (!cr_) return;
  ops_.push_back(ClipTextOp{text.GetUtf8(), x, y, font_size_});
  std::lock_guard lock(internal::CairoFontMutex());
  cairo_t* cr = Context(cr_);
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  UseFont(cr, font_size_, bold_);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_set_source_rgba(cr, r_ / 255.0, g_ / 255.0, b_ / 255.0, a_ / 255.0);
  // cairo_show_text moves the current point on by the run's advance, so successive runs follow
  // each other from this one start.
  cairo_move_to(cr, x, y + fe.ascent);
  ForEachFontRun(cr, font_size_, bold_, text.GetUtf8().c_str(),
                 [&](const std::string& run) { cairo_show_text(cr, run.c_str()); });
  cairo_restore(cr);
}

void GeClipMap::SetClip(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  if (!cr_) return;
  ops_.push_back(ClipClipOp{true, x1, y1, x2, y2});
  cairo_t* cr = Context(cr_);
  // cairo_clip intersects with the clip in force, so without the reset a second SetClip could only
  // shrink the first.
  cairo_reset_clip(cr);
  cairo_rectangle(cr, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
  cairo_clip(cr);
}

void GeClipMap::ClearClip() {
  if (!cr_) return;
  ops_.push_back(ClipClipOp{});
  cairo_reset_clip(Context(cr_));
}

void GeClipMap::Blit(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 w, Int32 h, Int32 sx, Int32 sy, Int32 sw,
                     Int32 sh) {
  if (!cr_ || !bitmap) return;
  // The source part within the bitmap.
  const Int32 x0 = std::clamp(sx, 0, bitmap->GetBw()), y0 = std::clamp(sy, 0, bitmap->GetBh());
  // A negative size counts as zero. For a bitmap 10 wide, sx = -2 and sw = 5 give x0 = 0 and x1 =
  // 3: three source columns remain. An empty part returns below without being logged.
  const Int32 x1 = std::clamp(sx + std::max(sw, 0), 0, bitmap->GetBw());
  const Int32 y1 = std::clamp(sy + std::max(sh, 0), 0, bitmap->GetBh());
  if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return;
  ops_.push_back(ClipBitmapOp{x, y, w, h, sx, sy, sw, sh});
  cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
  if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(src);
    return;
  }
  unsigned char* data = cairo_image_surface_get_data(src);
  const int stride = cairo_image_surface_get_stride(src);
  for (Int32 j = y0; j < y1; ++j) {
    // The stride counts bytes and may include padding, so the row offset is added before the cast
    // to 32-bit pixels.
    auto* row = reinterpret_cast<UInt32*>(data + std::ptrdiff_t(j - y0) * stride);
    for (Int32 i = x0; i < x1; ++i) {
      Int32 r, g, b;
      bitmap->GetPixel(i, j, &r, &g, &b);
      const UInt32 a = UInt32(bitmap->GetAlphaPixel(i, j));
      // ARGB32 holds colours already multiplied by alpha. Adding 127 rounds to nearest: 200 at
      // alpha 128 gives (25600 + 127) / 255 = 100.
      auto pre = [&](Int32 c) { return UInt32((UInt32(Clamp255(c)) * a + 127) / 255); };
      row[i - x0] = (a << 24) | (pre(r) << 16) | (pre(g) << 8) | pre(b);
    }
  }
  cairo_surface_mark_dirty(src);
  cairo_t* cr = Context(cr_);
  cairo_save(cr);
  // The clip is set in map coordinates, before the scaling, and keeps the filtered bitmap inside
  // its target rectangle.
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, Float(w) / (x1 - x0), Float(h) / (y1 - y0));
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(src);
}

// Overwrites the pixel without blending, ignores the clip and logs nothing. Coordinates outside
// the map are ignored.
void GeClipMap::SetPixelRGBA(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b, Int32 a) {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cairo_surface_t* s = Surface(surface_);
  // Direct memory access needs a flush before it, so that pending drawing is written out, and a
  // dirty mark after it, so that cairo drops what it has cached.
  cairo_surface_flush(s);
  auto* row = reinterpret_cast<UInt32*>(cairo_image_surface_get_data(s) + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s));
  const UInt32 A = UInt32(Clamp255(a));
  auto pre = [&](Int32 c) { return UInt32((Clamp255(c) * A + 127) / 255); };
  row[x] = (A << 24) | (pre(r) << 16) | (pre(g) << 8) | pre(b);
  cairo_surface_mark_dirty(s);
}

// Outside the map, or before Init, the result is 0 in all four components. Null output pointers
// are skipped.
void GeClipMap::GetPixelRGBA(Int32 x, Int32 y, Int32* r, Int32* g, Int32* b, Int32* a) const {
  Int32 rr = 0, gg = 0, bb = 0, aa = 0;
  if (surface_ && x >= 0 && y >= 0 && x < width_ && y < height_) {
    cairo_surface_t* s = Surface(surface_);
    cairo_surface_flush(s);
    const auto* row =
        reinterpret_cast<const UInt32*>(cairo_image_surface_get_data(s) + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s));
    const UInt32 p = row[x];
    aa = Int32(p >> 24);
    // Undoes the premultiplying with rounding, and alpha 0 gives 0 instead of a division by zero.
    // The trip can lose a little: 200 at alpha 128 is stored as 100 and read back as (25500 + 64)
    // / 128 = 199.
    auto straight = [&](UInt32 c) { return aa ? Int32((c * 255 + UInt32(aa) / 2) / UInt32(aa)) : 0; };
    rr = straight((p >> 16) & 255), gg = straight((p >> 8) & 255), bb = straight(p & 255);
  }
  if (r) *r = rr;
  if (g) *g = gg;
  if (b) *b = bb;
  if (a) *a = aa;
}

// The caller owns the returned bitmap and frees it with BaseBitmap::Free. Null means there is no
// surface or the bitmap could not be made.
BaseBitmap* GeClipMap::GetBitmap() const {
  if (!surface_) return nullptr;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp || bmp->Init(width_, height_, 32) != kImageOk) {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  for (Int32 y = 0; y < height_; ++y) {
    for (Int32 x = 0; x < width_; ++x) {
      Int32 r, g, b, a;
      GetPixelRGBA(x, y, &r, &g, &b, &a);
      bmp->SetPixel(x, y, r, g, b);
      bmp->SetAlphaPixel(x, y, a);
    }
  }
  return bmp;
}

}  // namespace cinema
