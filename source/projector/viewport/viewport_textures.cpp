/*
 * Builds the translucent screen fill and the cone's fade ramps as bitmaps and hands out plain
 * pointers to them. Both are painted through CopyImageToBitmap(). A ramp request rounds the
 * opacity to a whole percent, then, under the cache's lock, returns that percent's ramp if the
 * gradient's change count still matches, or samples the gradient and makes a new one. The cache
 * owns the old ramps too, so earlier pointers stay valid.
 */
#include "projector/viewport/viewport_textures.h"

#include <array>
#include <mutex>
#include <vector>

#include "geometry/gradient.h"
#include "projector/projector_prefs.h"
#include "projector/viewport/viewport_resources.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr int32_t kFadeSamples = 256;

struct FadeEntry {
  const BaseBitmap* bitmap = nullptr;
  int32_t count = -1;  // the gradient change count it was built with
};

struct FadeCache {
  std::mutex mutex;
  // Slot n serves n percent, so 0 to 100 takes 101 slots.
  std::array<FadeEntry, 101> entries;
  std::vector<BitmapPtr> bitmaps;  // every ramp made, kept for the process
  bool failed = false;
};

FadeCache& Fades() {
  static FadeCache cache;
  return cache;
}

}  // namespace

void CopyImageToBitmap(const common_drave::RgbaImage& image, BaseBitmap* bitmap, bool with_alpha) {
  // The sizes are multiplied as size_t so that a large image does not overflow 32 bits.
  if (!bitmap || image.channels < 3 ||
      image.pixels.size() < size_t(image.width) * size_t(image.height) * size_t(image.channels))
    return;
  const bool alpha = with_alpha && image.channels == 4 && (bitmap->HasAlpha() || bitmap->AddAlphaChannel());
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
      bitmap->SetPixel(x, y, p[0], p[1], p[2]);
      if (alpha) bitmap->SetAlphaPixel(x, y, p[3]);
    }
  }
}

const BaseBitmap* GetScreenFillBitmap() {
  static const BitmapPtr fill = [] {
    BitmapPtr bitmap(BaseBitmap::Alloc());
    if (!bitmap || bitmap->Init(4, 4, 24) != kImageOk || !bitmap->AddAlphaChannel()) return BitmapPtr();
    CopyImageToBitmap(common_drave::MakeWhiteIcon(), bitmap.get(), true);
    return bitmap;
  }();
  return fill.get();
}

const BaseBitmap* GetConeFadeTexture(const BaseDocument* doc, double opacity) {
  const int32_t index = common_drave::PercentRounded(opacity);
  const int32_t count = GetLumaGradientChangeCount();
  FadeCache& cache = Fades();
  // Held while the ramp is sampled and painted, so two views asking for the same percent do not
  // both build it.
  std::lock_guard<std::mutex> lock(cache.mutex);
  FadeEntry& entry = cache.entries[size_t(index)];
  if (entry.bitmap && entry.count == count) return entry.bitmap;
  if (cache.failed) return nullptr;

  std::vector<double> samples(kFadeSamples);
  if (!SampleLumaGradient(doc, samples.data(), kFadeSamples)) return entry.count == -1 ? nullptr : entry.bitmap;
  BitmapPtr bitmap(BaseBitmap::Alloc());
  if (!bitmap || bitmap->Init(4, kFadeSamples, 24) != kImageOk || !bitmap->AddAlphaChannel()) {
    if (entry.bitmap) return entry.bitmap;  // the older ramp serves until a new one can be made
    cache.failed = true;
    return nullptr;
  }
  CopyImageToBitmap(common_drave::MakeFadeRampImage(samples, opacity), bitmap.get(), true);
  // Moving the owner into the vector does not move the bitmap itself, so this pointer stays good,
  // also when the vector grows.
  entry.bitmap = bitmap.get();
  entry.count = count;
  cache.bitmaps.push_back(std::move(bitmap));
  return entry.bitmap;
}

}  // namespace talvo
