/*
 * Fills a row-major byte mask from the picture, has MakeCoverageMask scale it, and writes the
 * scaled image into a fresh bitmap. An owning pointer holds that bitmap until the last statement,
 * so an early return frees it.
 */
#include "projector/white_icon_bitmap.h"

#include <algorithm>
#include <vector>

#include "geometry/image_buffer.h"
#include "projector/viewport_resources.h"
#include "projector/viewport_textures.h"

namespace talvo {

cinema::BaseBitmap* MakeWhiteIconBitmap(const cinema::BaseBitmap* icon, cinema::Int32 size) {
  if (!icon || size <= 0) return nullptr;
  const cinema::Int32 w = icon->GetBw(), h = icon->GetBh();
  if (w <= 0 || h <= 0) return nullptr;
  // Both factors are widened before they are multiplied: 50000 x 50000 pixels are 2.5 billion, too
  // many for an Int32.
  std::vector<uint8_t> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const bool alpha = icon->HasAlpha();
  for (cinema::Int32 y = 0; y < h; ++y)
    for (cinema::Int32 x = 0; x < w; ++x) {
      cinema::Int32 value = 0;
      if (alpha) {
        value = icon->GetAlphaPixel(x, y);
      } else {
        cinema::Int32 r = 0, g = 0, b = 0;
        icon->GetPixel(x, y, &r, &g, &b);
        value = std::max({r, g, b});
      }
      mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
  const common_drave::RgbaImage image = common_drave::MakeCoverageMask(mask, w, h, size);
  if (image.pixels.empty()) return nullptr;
  BitmapPtr bitmap(cinema::BaseBitmap::Alloc());
  if (!bitmap || bitmap->Init(image.width, image.height, 24) != cinema::kImageOk || !bitmap->AddAlphaChannel())
    return nullptr;
  CopyImageToBitmap(image, bitmap.get(), true);
  // Ownership passes to the caller here; returning get() would hand out a pointer that dies with
  // its owner.
  return bitmap.release();
}

}  // namespace talvo
