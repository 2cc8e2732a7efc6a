/*
 * Finds the bitmap for a command or theme icon. Command icons come from a PNG in the plugin's icon
 * folder or, for some ids, from shapes painted on a large canvas and averaged down with an alpha
 * channel; they are built anew at every call and handed to the caller. Theme icons come from files
 * only and sit in a cache behind a mutex, which lends out raw pointers until ReleaseThemeIcons
 * empties it. A failed load or drawing ends in a null bitmap, with no message.
 */
#include "core/command_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "cinema/clip_map.h"
#include "core/plugin_folder.h"

namespace talvo {

using cinema::BaseBitmap;
using cinema::GeClipMap;

namespace {

// An id whose drawn flag is set needs a case in DrawShapes, or its fallback comes out null.
struct IconFile {
  int32_t id;
  const char* name;
  bool drawn;  // a drawn icon stands in for a missing file
};
constexpr IconFile kIconFiles[] = {
    {kIconCatalog, "ic_catalog", true},
    {kIconSearch, "ic_search", true},
    {kIconDatabaseUpdate, "ic_db_update", true},
    {kIconConfigure, "ic_configure", true},
    {kIconManager, "ic_manager", true},
    {kIconViewportSetup, "ic_viewport_setup", false},
    {kIconReport, "ic_report", false},
    {kIconGenerator, "ic_generator", true},
    {kIconStack, "ic_stack", false},
    {kIconSonde, "ic_sonde", true},
    {kIconLuxMeter, "ic_lux_meter", true},
    {kIconTestPattern, "ic_test_pattern", false},
    {kIconDatabaseTexture, "ic_db_texture", false},
};

const IconFile* FindIconFile(int32_t id) {
  for (const IconFile& f : kIconFiles)
    if (f.id == id) return &f;
  return nullptr;
}

// The file's bitmap when the folder holds an entry of that name (of any kind); a failed
// look-up counts as missing.
IconBitmap LoadIconFrom(const std::filesystem::path& folder, const std::string& file) {
  // Without this, the joined path would be a bare file name looked up in the working directory.
  if (folder.empty()) return nullptr;
  const std::filesystem::path path = folder / file;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)) || ec) return nullptr;
  IconBitmap bmp(BaseBitmap::Alloc());
  if (!bmp || bmp->Init(cinema::Filename(path), -1) != cinema::kImageOk) return nullptr;
  return bmp;
}

// ---- the drawn icons ----

constexpr int32_t kCanvas = 128;  // drawn at four times the icon's size, then reduced

// The integer part of v + 0.5.
int32_t Round(double v) { return int32_t(v + 0.5); }

// A pen (r, g, b, a) paints (r, g, b) on the colour map and grey (a, a, a) on the coverage map;
// every shape is filled on both with the same geometry.
class IconCanvas {
 public:
  IconCanvas() : colour_(GeClipMap::Alloc()), coverage_(GeClipMap::Alloc()) {}
  // Drawing is still open when the canvas is dropped before Reduce, as after a failed DrawShapes,
  // so it is ended here before the maps are freed.
  ~IconCanvas() {
    if (drawing_) {
      colour_->EndDraw();
      coverage_->EndDraw();
    }
    GeClipMap::Free(colour_);
    GeClipMap::Free(coverage_);
  }
  IconCanvas(const IconCanvas&) = delete;
  IconCanvas& operator=(const IconCanvas&) = delete;

  // Has to succeed before any shape is painted. The first rectangle clears both maps to black with
  // no coverage, which Reduce relies on for pixels no shape touches.
  bool Begin() {
    if (!colour_ || !coverage_ || colour_->Init(kCanvas, kCanvas, 32) != cinema::kImageOk ||
        coverage_->Init(kCanvas, kCanvas, 32) != cinema::kImageOk)
      return false;
    colour_->BeginDraw();
    coverage_->BeginDraw();
    drawing_ = true;
    Pen(0, 0, 0, 0);
    PixelRect(0, 0, kCanvas, kCanvas);
    return true;
  }

  // Coverage is kept as an opaque grey, not in the alpha channel, so Reduce can read it from red.
  // A partly transparent colour must be given already multiplied by a / 255, because Reduce
  // divides by the coverage.
  void Pen(int32_t r, int32_t g, int32_t b, int32_t a) {
    colour_->SetColor(r, g, b, 255);
    coverage_->SetColor(a, a, a, 255);
  }
  // Pixel boxes: from (x1, y1) up to, without, (x2, y2).
  void PixelRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    for (GeClipMap* m : {colour_, coverage_}) m->FillRect(x1, y1, x2 - 1, y2 - 1);
  }
  void PixelEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    for (GeClipMap* m : {colour_, coverage_}) m->FillEllipse(x1, y1, x2 - 1, y2 - 1);
  }
  // Shapes in the 32 x 32 design grid.
  void Rect(double x1, double y1, double x2, double y2) {
    PixelRect(Round(4 * x1), Round(4 * y1), Round(4 * x2), Round(4 * y2));
  }
  void Ellipse(double cx, double cy, double rx, double ry) {
    PixelEllipse(Round(4 * (cx - rx)), Round(4 * (cy - ry)), Round(4 * (cx + rx)), Round(4 * (cy + ry)));
  }
  void Polygon(std::initializer_list<std::array<double, 2>> points) {
    std::vector<double> x, y;
    for (const auto& p : points) {
      // Points after the eighth are dropped; the shapes here use three or four.
      if (x.size() == 8) break;
      x.push_back(Round(4 * p[0]));
      y.push_back(Round(4 * p[1]));
    }
    for (GeClipMap* m : {colour_, coverage_}) m->FillPolygon(int32_t(x.size()), x.data(), y.data());
  }
  void ThickLine(double x1, double y1, double x2, double y2, double w) {
    const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
    // A line this short has no usable direction, and a length of 0 would divide by zero below.
    if (length < 1e-6) return;
    // (-dy, dx) * k is the normal scaled to half the width: a line from (0, 0) to (10, 0) with w =
    // 2 has k = 0.1 and corners at y = 1 and y = -1.
    const double k = w / (2 * length);
    Polygon({{x1 - dy * k, y1 + dx * k}, {x2 - dy * k, y2 + dx * k}, {x2 + dy * k, y2 - dx * k},
             {x1 + dy * k, y1 - dx * k}});
  }

  // Each output pixel averages a 4 x 4 block: alpha from the coverage, colour from the colour
  // map divided by that coverage.
  IconBitmap Reduce() {
    // The maps are read only after drawing has ended, and the cleared flag keeps the destructor
    // from ending it twice.
    colour_->EndDraw();
    coverage_->EndDraw();
    drawing_ = false;
    IconBitmap bmp(BaseBitmap::Alloc());
    if (!bmp || bmp->Init(kDrawnIconSize, kDrawnIconSize, 24) != cinema::kImageOk || !bmp->AddAlphaChannel())
      return nullptr;
    for (int32_t y = 0; y < kDrawnIconSize; ++y) {
      for (int32_t x = 0; x < kDrawnIconSize; ++x) {
        int32_t sum[3] = {0, 0, 0}, cover = 0;
        for (int32_t j = 0; j < 4; ++j) {
          for (int32_t i = 0; i < 4; ++i) {
            int32_t r, g, b, a;
            colour_->GetPixelRGBA(4 * x + i, 4 * y + j, &r, &g, &b, &a);
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
            coverage_->GetPixelRGBA(4 * x + i, 4 * y + j, &r, &g, &b, &a);
            cover += r;
          }
        }
        const int32_t alpha = cover / 16;
        int32_t c[3] = {0, 0, 0};
        // Uncovered pixels are black and darken the average, so it is scaled back by 255 / alpha.
        // With 8 of 16 pixels at 200 and full coverage, alpha is 2040 / 16 = 127 and the colour
        // 100 * 255 / 127 = 200. Only a pen with a channel above its a could reach the cap.
        if (alpha > 0)
          for (int k = 0; k < 3; ++k) c[k] = std::min(255, sum[k] / 16 * 255 / alpha);
        bmp->SetPixel(x, y, c[0], c[1], c[2]);
        bmp->SetAlphaPixel(x, y, alpha);
      }
    }
    return bmp;
  }

 private:
  GeClipMap* colour_;
  GeClipMap* coverage_;
  bool drawing_ = false;
};

// The palette of the drawn icons.
constexpr int32_t kLight[3] = {169, 174, 214}, kMid[3] = {127, 134, 200}, kDeep[3] = {84, 90, 153},
                  kInk[3] = {30, 28, 46};

void Pen(IconCanvas& c, const int32_t (&rgb)[3], int32_t a = 255) { c.Pen(rgb[0], rgb[1], rgb[2], a); }

// Shapes are painted back to front, since a later one replaces the colour and coverage beneath it.
// The Pixel calls use the 128 canvas; Rect, Ellipse, Polygon and ThickLine use the 32 grid, so
// grid 8 is pixel 32.
bool DrawShapes(IconCanvas& c, int32_t id) {
  switch (id) {
    case kIconCatalog:
      Pen(c, kLight);
      c.PixelRect(12, 24, 43, 59);
      Pen(c, kMid);
      c.PixelRect(50, 24, 81, 59);
      c.PixelRect(88, 24, 119, 59);
      c.PixelRect(12, 68, 43, 103);
      c.PixelRect(50, 68, 81, 103);
      c.PixelRect(88, 68, 119, 103);
      Pen(c, kInk);
      c.Ellipse(7, 10.5, 1.9, 1.9);
      return true;
    case kIconSearch:
      Pen(c, kDeep);
      c.ThickLine(19, 19, 27.5, 27.5, 5);
      Pen(c, kMid);
      c.Ellipse(13.5, 13.5, 9.5, 9.5);
      c.Pen(0, 0, 0, 0);  // the lens is a hole
      c.Ellipse(13.5, 13.5, 6.3, 6.3);
      return true;
    case kIconDatabaseUpdate:
      Pen(c, kDeep);
      c.PixelEllipse(22, 92, 105, 119);
      c.PixelRect(22, 72, 105, 105);
      Pen(c, kMid);
      c.PixelEllipse(22, 58, 105, 85);
      c.PixelRect(22, 87, 105, 89);
      Pen(c, kLight);
      c.PixelRect(56, 8, 71, 35);
      c.Polygon({{10, 8.5}, {22, 8.5}, {16, 16}});
      return true;
    case kIconConfigure:
      Pen(c, kDeep);
      c.PixelRect(16, 27, 111, 36);
      c.PixelRect(16, 59, 111, 68);
      c.PixelRect(16, 91, 111, 100);
      // The knobs are in grid units: y = 8, 16 and 24 are pixels 32, 64 and 96, the middles of the
      // three rails.
      for (const auto& [x, y] : {std::array<double, 2>{21, 8}, {11, 16}, {23, 24}}) {
        Pen(c, kLight);
        c.Ellipse(x, y, 3.9, 3.9);
        Pen(c, kMid);
        c.Ellipse(x, y, 1.6, 1.6);
      }
      return true;
    case kIconManager:
      for (int32_t i = 0; i < 3; ++i) {
        Pen(c, kDeep);
        c.PixelRect(12, 32 * i + 19, 37, 32 * i + 44);
        Pen(c, kMid);
        c.PixelRect(46, 32 * i + 27, 89, 32 * i + 36);
      }
      c.Pen(240, 208, 140, 255);
      c.ThickLine(25.2, 8.2, 27, 10, 1.9);
      c.ThickLine(27, 10, 30, 5.6, 1.9);
      Pen(c, kLight);
      c.Ellipse(27.6, 16, 1.9, 1.9);
      c.Ellipse(27.6, 24, 1.9, 1.9);
      return true;
    case kIconGenerator:
      // Already multiplied by 170 / 255: Reduce turns 160, 139, 93 back into 240, 208, 139 at
      // alpha 170.
      c.Pen(160, 139, 93, 170);
      c.Polygon({{19, 18}, {31, 9}, {31, 27}});
      Pen(c, kMid);
      c.Rect(3, 12, 17, 24);
      Pen(c, kDeep);
      c.Rect(5, 9, 11, 12);
      Pen(c, kLight);
      c.Ellipse(17, 18, 4.8, 4.8);
      Pen(c, kInk);
      c.Ellipse(17, 18, 2.4, 2.4);
      return true;
    case kIconSonde:
      c.Pen(188, 163, 110, 200);
      c.ThickLine(6, 3, 12.5, 9, 1.8);
      c.ThickLine(26, 3, 19.5, 9, 1.8);
      c.ThickLine(16, 1.5, 16, 7, 1.8);
      Pen(c, kDeep);
      c.Ellipse(16, 27, 7, 2.2);
      Pen(c, kMid);
      c.Rect(14.5, 13, 17.5, 27);
      Pen(c, kLight);
      c.Ellipse(16, 12, 4.6, 4.6);
      Pen(c, kDeep);
      c.Ellipse(16, 12, 2, 2);
      return true;
    case kIconLuxMeter:
      c.Pen(188, 163, 110, 200);
      c.ThickLine(7, 3, 12.5, 8.5, 1.8);
      c.ThickLine(25, 3, 19.5, 8.5, 1.8);
      c.ThickLine(16, 1.5, 16, 6.5, 1.8);
      Pen(c, kLight);
      c.Ellipse(16, 11, 4.2, 3.0);
      Pen(c, kMid);
      c.Rect(8, 12, 24, 28);
      Pen(c, kInk);
      c.Rect(10, 15, 22, 22.5);
      Pen(c, kLight);
      c.Rect(11.5, 17.5, 15.5, 19);
      c.Rect(16.5, 17.5, 20.5, 19);
      return true;
    default:
      return false;
  }
}

// ---- the theme icons ----

constexpr int32_t kThemeSizes[5] = {16, 24, 32, 48, 64};

// The tried flag also records a failed load, so a missing file is looked for once and not at every
// request.
struct ThemeSlot {
  bool tried = false;
  IconBitmap bitmap;
};
// Dark icons take slots 0 to 4 and light ones 5 to 9, both in the order of kThemeSizes; a sixth
// size needs a larger array and a new offset.
struct ThemeCache {
  std::mutex mutex;
  std::array<ThemeSlot, 10> slots;
};
ThemeCache& Themes() {
  static ThemeCache cache;
  return cache;
}

}  // namespace

std::filesystem::path CommandIconFolder() {
  const std::filesystem::path& root = GetPluginPathString();
  if (root.empty()) return {};
  const std::filesystem::path folder = root / "res" / "icons";
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) && !ec ? folder : std::filesystem::path();
}

IconBitmap LoadCommandIconFile(int32_t id) {
  const IconFile* file = FindIconFile(id);
  if (!file) return nullptr;
  return LoadIconFrom(CommandIconFolder(), std::string(file->name) + ".png");
}

IconBitmap DrawFallbackIcon(int32_t id) {
  const IconFile* file = FindIconFile(id);
  if (!file || !file->drawn) return nullptr;
  IconCanvas canvas;
  if (!canvas.Begin() || !DrawShapes(canvas, id)) return nullptr;
  return canvas.Reduce();
}

IconBitmap GetCommandIcon(int32_t id) {
  if (IconBitmap file = LoadCommandIconFile(id)) return file;
  return DrawFallbackIcon(id);
}

// A tie goes to the smaller size, as the comparison is strict and the sizes ascend: 20 gives 16
// and 40 gives 32. The differences are 64-bit so that extreme sizes cannot overflow.
int32_t NearestThemeIconSize(int32_t size) {
  int64_t best = kThemeSizes[0];
  for (const int32_t s : kThemeSizes)
    if (std::llabs(int64_t(s) - size) < std::llabs(best - size)) best = s;
  return int32_t(best);
}

// The bitmap stays the cache's: the pointer is valid until ReleaseThemeIcons, and may be null. The
// lock is held while a file loads, so other callers wait.
const BaseBitmap* GetThemeIcon(bool dark, int32_t size) {
  const int32_t nearest = NearestThemeIconSize(size);
  const size_t index = size_t(std::find(std::begin(kThemeSizes), std::end(kThemeSizes), nearest) - kThemeSizes);
  ThemeCache& cache = Themes();
  std::lock_guard lock(cache.mutex);
  ThemeSlot& slot = cache.slots[index + (dark ? 0 : 5)];
  if (!slot.tried) {
    slot.tried = true;
    slot.bitmap = LoadIconFrom(CommandIconFolder(), std::string("talvo-icone-") + (dark ? "sombre" : "clair") + "-" +
                                                        std::to_string(nearest) + ".png");
  }
  return slot.bitmap.get();
}

// Clears the tried flags as well, so a later request loads the file again. Pointers handed out by
// GetThemeIcon dangle after this.
void ReleaseThemeIcons() {
  ThemeCache& cache = Themes();
  std::lock_guard lock(cache.mutex);
  for (ThemeSlot& slot : cache.slots) slot = ThemeSlot{};
}

}  // namespace talvo
