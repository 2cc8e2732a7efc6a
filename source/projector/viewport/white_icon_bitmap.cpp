/*
 * Reduces a picture to one coverage byte per pixel, lets MakeCoverageMask resample those bytes to
 * the requested size, and copies the result into a new 24-bit bitmap with an alpha channel. Each
 * step that fails returns null, and the owning pointer then frees a half-made bitmap.
 */
#include "projector/viewport/white_icon_bitmap.h"

#include <algorithm>
#include <vector>

#include "geometry/image_buffer.h"
#include "projector/viewport/viewport_textures.h"

namespace cinema {

talvo::BitmapPtr MakeWhiteIconBitmap(const BaseBitmap* source, Int32 size) {
  if (!source || size <= 0) return nullptr;
  const Int32 w = source->GetBw(), h = source->GetBh();
  if (w <= 0 || h <= 0) return nullptr;
  std::vector<uint8_t> mask(std::size_t(w) * std::size_t(h));
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      Int32 value = 0;
      if (source->HasAlpha()) {
        value = source->GetAlphaPixel(x, y);
      } else {
        Int32 r = 0, g = 0, b = 0;
        source->GetPixel(x, y, &r, &g, &b);
        value = std::max({r, g, b});
      }
      // The clamp keeps a value outside 0 to 255 from wrapping in the byte cast, where 256 would
      // become 0.
      mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] = uint8_t(std::clamp<Int32>(value, 0, 255));
    }
  const common_drave::RgbaImage icon = common_drave::MakeCoverageMask(mask, w, h, size);
  if (icon.pixels.empty()) return nullptr;
  talvo::BitmapPtr out(BaseBitmap::Alloc());
  if (!out || out->Init(icon.width, icon.height, 24) != kImageOk || !out->AddAlphaChannel()) return nullptr;
  talvo::CopyImageToBitmap(icon, out.get(), true);
  return out;
}

}  // namespace cinema
