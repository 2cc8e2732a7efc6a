// A projector object's own viewport bitmaps: its name bands (the object's name rendered on a
// dark band) and its dark panel tile. Several views may draw the object at once, so the cache
// is guarded and a band, once handed out, is never redrawn: another text or size gets a new
// band, and the few most recent ones are kept.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "projector/viewport/viewport_resources.h"

namespace talvo {

// A band and the part of its power-of-two texture that it uses.
struct NameBandBitmap {
  const cinema::BaseBitmap* bitmap = nullptr;
  double u = 0, v = 0;
};

// Background of the name band and the panel tile.
inline constexpr uint8_t kHudPanelRgb[3] = {38, 39, 47};

class ViewportBitmapCache {
 public:
  // Bands kept per object: enough for every view of a layout to show its own size.
  static constexpr size_t kMaxNameBands = 8;

  // The band of the text at w x h pixels with the side margin; none for w <= 7 or h <= 5, or
  // when the bitmap cannot be made.
  NameBandBitmap NameBand(const std::string& text, int32_t width, int32_t height, int32_t inset);
  // The 8 x 8 tile, made on the first call; null when it cannot be made.
  const cinema::BaseBitmap* PanelTile();

  // Bands made so far (renders of a text, size or margin not seen among the kept ones).
  int64_t NameBandRenders() const;

 private:
  struct Band {
    std::string text;
    int32_t width = 0, height = 0, inset = 0;
    BitmapPtr bitmap;
    double u = 0, v = 0;
    uint64_t used = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Band> bands_;
  uint64_t clock_ = 0;
  int64_t renders_ = 0;
  bool tile_tried_ = false;
  BitmapPtr tile_;
};

}  // namespace talvo
