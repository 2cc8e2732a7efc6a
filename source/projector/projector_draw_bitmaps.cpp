/*
 * Builds white bitmaps that differ only in size and alpha, and draws dashed lines as separate
 * segments. Both bitmap getters fill static slots through MakeWhite under one shared mutex. A
 * filled slot is not replaced or freed here, so the pointer stays usable after the lock is
 * released.
 */
#include "projector/projector_draw_bitmaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace talvo {

using namespace cinema;

namespace {

constexpr Int32 kFadeWidth = 4, kFadeHeight = 256;

std::mutex& BitmapMutex() {
  static std::mutex m;
  return m;
}

// A white bitmap with an alpha per row; null when it cannot be made.
BaseBitmap* MakeWhite(Int32 w, Int32 h, Int32 (*alpha)(Int32 row, double arg), double arg) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return nullptr;
  if (bmp->Init(w, h, 32) != kImageOk || (!bmp->HasAlpha() && !bmp->AddAlphaChannel())) {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  for (Int32 y = 0; y < h; ++y) {
    const Int32 a = alpha(y, arg);
    for (Int32 x = 0; x < w; ++x) {
      bmp->SetPixel(x, y, 255, 255, 255);
      bmp->SetAlphaPixel(x, y, a);
    }
  }
  return bmp;
}

}  // namespace

const BaseBitmap* ScreenFillBitmap() {
  static BaseBitmap* fill = nullptr;
  std::lock_guard lock(BitmapMutex());
  if (!fill) fill = MakeWhite(4, 4, [](Int32, double) { return Int32(77); }, 0);
  return fill;
}

const BaseBitmap* ConeFadeBitmap(double opacity) {
  static std::array<BaseBitmap*, 101> fades{};
  // Tested before the clamp, which would let NaN through to the array index.
  if (!std::isfinite(opacity)) return nullptr;
  const auto percent = static_cast<std::size_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 100));
  std::lock_guard lock(BitmapMutex());
  BaseBitmap*& fade = fades[percent];
  // A failed build leaves the slot null, so the next call tries again.
  if (!fade) {
    fade = MakeWhite(
        kFadeWidth, kFadeHeight,
        [](Int32 row, double p) {
          // At 50 percent, row 0 gets 127.5, rounded to 128, and row 255 gets 0.
          const double t = 1.0 - double(row) / double(kFadeHeight - 1);
          return Int32(std::lround(p / 100.0 * t * 255.0));
        },
        double(percent));
  }
  return fade;
}

void DrawDashedLine3D(BaseDraw* bd, const Vector& p1, const Vector& p2, double dash) {
  if (!bd) return;
  const Vector d = p2 - p1;
  const double length = Length(d);
  if (length < 1e-4) return;
  // Length 100 with dash 10 gives n = 6 and a gap of 8, so dashes start at 0, 18 and so on to 90.
  const double n = std::floor(length / (1.8 * dash) + 0.5);
  const double gap = n >= 2 ? (length - n * dash) / (n - 1) : 0;
  if (n < 2 || gap <= 0) {
    bd->DrawLine(p1, p2);
    return;
  }
  const Vector u = d * (1.0 / length);
  for (int i = 0; i < int(n); ++i) {
    const double s = i * (gap + dash);
    bd->DrawLine(p1 + u * s, p1 + u * (s + dash));
  }
}

}  // namespace talvo
