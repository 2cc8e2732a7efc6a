/*
 * Rasterises strokes by distance: a pixel's coverage is half the stroke thickness plus 0.5, less
 * the distance from the pixel centre to the stroke's centre line. Each Canvas function clips a
 * slightly grown bounding box, computes that coverage per pixel and hands it to Darken, which
 * keeps the darker value, so the order of strokes does not change the picture. The Face and Paint
 * functions convert face centimetres to pixels and end in the same Canvas calls. A
 * CasingFacePainter writes its face's clip into the shared canvas, so the painter built last
 * decides where strokes can land.
 */
#include "geometry/casing_canvas.h"

#include <algorithm>
#include <cmath>

namespace common_drave {
namespace {

// Runs before any conversion to int32_t: NaN passes through std::clamp unchanged, and casting it
// to an integer is undefined.
bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Pixel range [lo, hi) of the box [a, b] grown by `grow`, within [clip0, clip1).
void PixelSpan(double a, double b, double grow, int32_t clip0, int32_t clip1, int32_t& lo, int32_t& hi) {
  // Clamping is done in double before the cast, so 1e300 cannot overflow int32_t. Box [10.3, 12.2]
  // grown by 1 gives floor(9.3) = 9 and ceil(13.2) = 14.
  lo = static_cast<int32_t>(std::clamp(std::floor(a - grow), double(clip0), double(clip1)));
  hi = static_cast<int32_t>(std::clamp(std::ceil(b + grow), double(clip0), double(clip1)));
}

struct ClipBox {
  int32_t x0, x1, y0, y1;
};

// Darken indexes without a bounds check, so the loops must stay inside this intersection of clip
// and image.
ClipBox Clip(const CasingCanvas& c) {
  return {std::max(c.cx0, 0), std::min(c.cx1, c.image.width), std::max(c.cy0, 0),
          std::min(c.cy1, c.image.height)};
}

void Darken(CasingCanvas& c, int32_t i, int32_t j, double q) {
  // The negated test also drops NaN. Written as q <= 0.0 it would let NaN through, std::min(1.0,
  // NaN) would return 1.0 and the pixel would turn black.
  if (!(q > 0.0)) return;
  const auto v = static_cast<uint8_t>(std::lround((1.0 - std::min(1.0, q)) * 255.0));
  uint8_t& pixel = c.image.pixels[static_cast<std::size_t>(j) * c.image.width + i];
  if (v < pixel) pixel = v;
}

}  // namespace

void CanvasRing(CasingCanvas& canvas, double cx, double cy, double r, double t) {
  if (!Finite({cx, cy, r, t})) return;
  // Radius of the ring's centre line. For r = 10, t = 2 it is 9: a pixel centre at distance 9 is
  // solid, one at 10 is half covered, and coverage ends at 10.5.
  const double mid = r - t / 2.0;
  if (mid <= 0.0) return;
  const ClipBox clip = Clip(canvas);
  int32_t i0, i1, j0, j1;
  PixelSpan(cx - r, cx + r, 1.0, clip.x0, clip.x1, i0, i1);
  PixelSpan(cy - r, cy + r, 1.0, clip.y0, clip.y1, j0, j1);
  for (int32_t j = j0; j < j1; ++j) {
    const double dy = j + 0.5 - cy;
    for (int32_t i = i0; i < i1; ++i) {
      const double dx = i + 0.5 - cx;
      Darken(canvas, i, j, t / 2.0 + 0.5 - std::abs(std::hypot(dx, dy) - mid));
    }
  }
}

void CanvasRoundedRect(CasingCanvas& canvas, double x0, double y0, double x1, double y1,
                       double radius, double t) {
  if (!Finite({x0, y0, x1, y1, radius, t})) return;
  const double g = t / 2.0;
  const double hx = (x1 - x0) / 2.0 - g, hy = (y1 - y0) / 2.0 - g;
  if (hx <= 0.0 || hy <= 0.0) return;
  // Corner radius of the centre line, held between 0 and the smaller half extent. A 20 by 10
  // rectangle with radius 3, t 2 has g = 1, hx = 9, hy = 4 and m = 2.
  const double m = radius - g < 0.0 ? 0.0 : std::min({hx, hy, radius - g});
  const double mx = (x0 + x1) / 2.0, my = (y0 + y1) / 2.0;
  const auto coverage = [&](double px, double py) {
    const double dx = std::abs(px - mx) - (hx - m), dy = std::abs(py - my) - (hy - m);
    // Signed distance to the rounded centre line, negative inside; the absolute value below turns
    // the filled shape into an outline.
    const double d = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0) - m;
    return g + 0.5 - std::abs(d);
  };
  const ClipBox clip = Clip(canvas);
  int32_t i0, i1, j0, j1;
  PixelSpan(x0, x1, 1.0, clip.x0, clip.x1, i0, i1);
  PixelSpan(y0, y1, 1.0, clip.y0, clip.y1, j0, j1);
  // Columns that can touch the left and right sides on rows away from the top and bottom.
  int32_t l0, l1, r0, r1;
  PixelSpan(mx - hx - g, mx - hx + g, 1.0, i0, i1, l0, l1);
  PixelSpan(mx + hx - g, mx + hx + g, 1.0, i0, i1, r0, r1);
  for (int32_t j = j0; j < j1; ++j) {
    const double py = j + 0.5;
    // On these rows d reduces to |px - mx| - hx, so only columns near a side can get ink and the
    // interior is skipped.
    const bool side_rows_only = std::abs(py - my) - (hy - m) + m < -(g + 1.0);
    if (!side_rows_only) {
      for (int32_t i = i0; i < i1; ++i) Darken(canvas, i, j, coverage(i + 0.5, py));
      continue;
    }
    for (int32_t i = l0; i < l1; ++i) Darken(canvas, i, j, coverage(i + 0.5, py));
    // Starting at l1 avoids evaluating shared columns twice when a narrow rectangle makes both
    // spans overlap.
    for (int32_t i = std::max(r0, l1); i < r1; ++i) Darken(canvas, i, j, coverage(i + 0.5, py));
  }
}

void CanvasLine(CasingCanvas& canvas, double x0, double y0, double x1, double y1, double t) {
  if (!Finite({x0, y0, x1, y1, t})) return;
  const double grow = t / 2.0 + 1.0;
  const ClipBox clip = Clip(canvas);
  int32_t i0, i1, j0, j1;
  PixelSpan(std::min(x0, x1), std::max(x0, x1), grow, clip.x0, clip.x1, i0, i1);
  PixelSpan(std::min(y0, y1), std::max(y0, y1), grow, clip.y0, clip.y1, j0, j1);
  const double ux = x1 - x0, uy = y1 - y0;
  const double length2 = ux * ux + uy * uy;
  for (int32_t j = j0; j < j1; ++j) {
    for (int32_t i = i0; i < i1; ++i) {
      const double px = i + 0.5 - x0, py = j + 0.5 - y0;
      // Nearest point on the segment; clamping k gives the round ends, and a zero length segment
      // becomes a dot.
      const double k = length2 > 0.0 ? std::clamp((px * ux + py * uy) / length2, 0.0, 1.0) : 0.0;
      Darken(canvas, i, j, t / 2.0 + 0.5 - std::hypot(px - k * ux, py - k * uy));
    }
  }
}

CasingFacePainter::CasingFacePainter(CasingPicture& picture, int32_t face)
    : canvas(picture.canvas), s(picture.s), line_scale(picture.line_scale) {
  // An out-of-range face index is moved to the nearest valid one, so -1 paints face 0.
  const CasingRect& r = picture.atlas.faces[std::clamp(face, 0, kCasingFaceCount - 1)];
  const int32_t w = canvas.image.width, h = canvas.image.height;
  canvas.cx0 = static_cast<int32_t>(std::max(0.0, std::floor(picture.sx * r.x)));
  canvas.cx1 = static_cast<int32_t>(std::min(double(w), std::ceil(picture.sx * (r.x + r.width))));
  canvas.cy0 = static_cast<int32_t>(std::max(0.0, std::floor(picture.sy * r.y)));
  canvas.cy1 = static_cast<int32_t>(std::min(double(h), std::ceil(picture.sy * (r.y + r.height))));
  // Chosen so that PixelX(0) is exactly sx * r.x, while distances within the face use the common
  // scale s and circles stay round.
  ox = picture.sx * r.x / s;
  oy = picture.sy * r.y / s;
  face_width = r.width;
  face_height = r.height;
}

// Thickness comes before radius here, the reverse of CanvasRoundedRect.
void FaceRoundedRect(CasingFacePainter& p, double x0, double y0, double x1, double y1, double thickness,
                     double radius) {
  CanvasRoundedRect(p.canvas, p.PixelX(x0), p.PixelY(y0), p.PixelX(x1), p.PixelY(y1), radius * p.s,
                    thickness * p.line_scale);
}

void FaceLine(CasingFacePainter& p, double x0, double y0, double x1, double y1, double width) {
  CanvasLine(p.canvas, p.PixelX(x0), p.PixelY(y0), p.PixelX(x1), p.PixelY(y1), width * p.line_scale);
}

void FaceScrewMark(CasingFacePainter& p, double cx, double cy, double r) {
  const double x = p.PixelX(cx), y = p.PixelY(cy), arm = 0.6 * r * p.s;
  CanvasRing(p.canvas, x, y, r * p.s, p.line_scale);
  CanvasLine(p.canvas, x - arm, y, x + arm, y, p.line_scale);
  CanvasLine(p.canvas, x, y - arm, x, y + arm, p.line_scale);
}

double PaintFaceBorder(CasingFacePainter& p) {
  const double w = p.face_width, h = p.face_height;
  const double d0 = std::clamp(0.035 * std::min(w, h), 0.5, 2.0);
  FaceRoundedRect(p, 0.0, 0.0, w, h, 3.0, 0.0);
  FaceRoundedRect(p, d0, d0, w - d0, h - d0, 1.0, 0.6 * d0);
  return d0;
}

bool PaintVentGrille(CasingFacePainter& p, double x0, double y0, double x1, double y1) {
  // Row pitch 0.9 * e is at least 5 pixels and e at least 1 cm.
  const double e = std::max(1.0, 5.0 / (0.9 * p.s));
  const double a = x1 - x0, b = y1 - y0;
  // Crossed rectangles, which PaintCasingFront can pass, have a negative size and are refused here
  // too.
  if (!(3.0 * e <= a) || !(2.0 * 0.9 * e <= b)) return false;
  const double f = 0.9 * e, g = 0.55 * e;
  // Largest row count that fits. With e = 1 and b = 20: floor(20.35 / 0.9) = 22 rows take 19.45,
  // and the spare 0.55 is split above and below.
  const auto rows = static_cast<int64_t>(std::floor((b + f - g) / f));
  const int64_t columns = std::max<int64_t>(1, std::llround(a / (4.5 * e)));
  const double top = y0 + (b - ((rows - 1) * f + g)) / 2.0;
  for (int64_t i = 0; i < rows; ++i) {
    const double r0 = top + i * f;
    for (int64_t j = 0; j < columns; ++j) {
      const double c0 = x0 + j * a / columns + 0.06 * e;
      const double c1 = x0 + (j + 1) * a / columns - 0.06 * e;
      CanvasRoundedRect(p.canvas, p.PixelX(c0), p.PixelY(r0), p.PixelX(c1), p.PixelY(r0 + g), 0.08 * e * p.s,
                        p.line_scale);
    }
  }
  return true;
}

}  // namespace common_drave
