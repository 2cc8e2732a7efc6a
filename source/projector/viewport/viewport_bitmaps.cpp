/*
 * Renders name bands and a panel tile into bitmaps and keeps them for later draws. Bands are
 * looked up by text, size and margin, and a use counter decides which one leaves when the cache is
 * full; the tile is attempted once. One mutex covers lookup and rendering, so two views asking for
 * the same new band cannot both render it. Callers get plain pointers while the cache keeps the
 * bitmaps.
 */
#include "projector/viewport/viewport_bitmaps.h"

#include <algorithm>

#include "cinema/clip_map.h"
#include "geometry/image_buffer.h"
#include "geometry/name_band.h"
#include "projector/projector_generator.h"
#include "projector/viewport/viewport_textures.h"

namespace talvo {

using namespace cinema;

namespace {

// The band rendered into a new texture of power-of-two sides.
BitmapPtr RenderBandBitmap(const std::string& text, int32_t width, int32_t height, int32_t inset, double* u,
                           double* v) {
  // A band of 100 x 20 lands in a 128 x 32 texture, so u is 100/128 = 0.78125 and v is 20/32 =
  // 0.625.
  const int32_t tw = common_drave::TextureSizeFor(width), th = common_drave::TextureSizeFor(height);
  BitmapPtr bitmap(BaseBitmap::Alloc());
  if (!bitmap || bitmap->Init(tw, th, 24) != kImageOk) return nullptr;
  *u = double(width) / double(tw);
  *v = double(height) / double(th);
  // The whole texture gets the panel colour first, so the area outside the band matches its
  // background.
  for (int32_t y = 0; y < th; ++y)
    for (int32_t x = 0; x < tw; ++x) bitmap->SetPixel(x, y, kHudPanelRgb[0], kHudPanelRgb[1], kHudPanelRgb[2]);
  const common_drave::RgbaImage band = common_drave::RenderNameBand(
      text, width, height, inset, ViewportFontBytes(), 3, kHudPanelRgb[0], kHudPanelRgb[1], kHudPanelRgb[2]);
  CopyImageToBitmap(band, bitmap.get(), false);
  return bitmap;
}

}  // namespace

NameBandBitmap ViewportBitmapCache::NameBand(const std::string& text, int32_t width, int32_t height,
                                             int32_t inset) {
  if (width <= 7 || height <= 5) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  for (Band& band : bands_) {
    if (band.width == width && band.height == height && band.inset == inset && band.text == text) {
      // A hit counts as a use and makes this band the newest, which protects it from the next
      // eviction.
      band.used = ++clock_;
      return {band.bitmap.get(), band.u, band.v};
    }
  }
  Band band{text, width, height, inset, nullptr, 0, 0, ++clock_};
  band.bitmap = RenderBandBitmap(text, width, height, inset, &band.u, &band.v);
  // A failed render is not stored and evicts nothing; the next request tries again.
  if (!band.bitmap) return {};
  ++renders_;
  // One band leaves before one enters, so the list never exceeds kMaxNameBands. The lowest use
  // stamp marks the band unused for longest.
  if (bands_.size() >= kMaxNameBands)
    bands_.erase(std::min_element(bands_.begin(), bands_.end(),
                                  [](const Band& a, const Band& b) { return a.used < b.used; }));
  bands_.push_back(std::move(band));
  return {bands_.back().bitmap.get(), bands_.back().u, bands_.back().v};
}

const BaseBitmap* ViewportBitmapCache::PanelTile() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (tile_tried_) return tile_.get();
  // Set before the attempt, so a failure is remembered too and later calls return null without
  // retrying.
  tile_tried_ = true;
  GeClipMap* map = GeClipMap::Alloc();
  if (map && map->Init(8, 8, 32) == kImageOk) {
    const common_drave::RgbaImage tile = common_drave::MakeScreenFillTile(4);
    for (int32_t y = 0; y < tile.height; ++y)
      for (int32_t x = 0; x < tile.width; ++x) {
        // Four bytes per pixel, row by row: in a tile 8 wide, pixel (3, 2) starts at byte (2 * 8 +
        // 3) * 4 = 76.
        const uint8_t* p = &tile.pixels[size_t(y * tile.width + x) * 4];
        map->SetPixelRGBA(x, y, p[0], p[1], p[2], p[3]);
      }
    tile_.reset(map->GetBitmap());
  }
  GeClipMap::Free(map);
  return tile_.get();
}

int64_t ViewportBitmapCache::NameBandRenders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return renders_;
}

}  // namespace talvo
