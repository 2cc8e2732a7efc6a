/*
 * Draws each shape by finding the pixel range it may touch, clipped to the picture, and computing
 * a coverage for each pixel in it. Every stroke hands that coverage to Blend, which is the only
 * writer after construction. Strokes mix with the bytes already there, so the order of calls
 * matters, and a pixel visited twice in one stroke would come out too strong. The ranges may be
 * generous, since pixels with zero coverage are left alone.
 */
#include "mire/card_canvas.h"

#include <algorithm>
#include <cmath>

namespace common_drave::mire {
namespace {

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// floor(v) + shift, or ceil(v) + shift with up, within [lo, hi] (lo for NaN), without
// converting a value out of range.
int32_t PixelIndex(double v, int32_t lo, int32_t hi, bool up = false, int32_t shift = 0) {
  // Callers take first indices in [0, size] and last indices in [-1, size - 1], so a shape off the
  // picture gives first > last and an empty loop. For x from -50 to -1 the range is 0 to -1.
  v = (up ? std::ceil(v) : std::floor(v)) + shift;
  // Both limits are tested before the cast, because casting a double that does not fit int32_t is
  // undefined. Infinities from overflowing geometry end at a limit as well.
  if (!(v > lo)) return lo;
  return v >= hi ? hi : int32_t(v);
}

// The length of [a, b] within the pixel [i, i + 1].
double Overlap(double a, double b, int32_t i) { return std::max(0.0, std::min(b, i + 1.0) - std::max(a, double(i))); }

}  // namespace

CardCanvas::CardCanvas(int32_t w, int32_t h, const CanvasColour& c) {
  // Width and height stay 0 here, so later strokes find no pixel to write.
  if (w <= 0 || h <= 0) return;
  width = w;
  height = h;
  // Widening before multiplying avoids 32-bit overflow: 50000 x 50000 x 4 does not fit an int32_t.
  rgba.resize(std::size_t(w) * std::size_t(h) * 4);
  const uint8_t px[4] = {uint8_t(std::lround(std::clamp(c[0], 0.0, 1.0) * 255)),
                         uint8_t(std::lround(std::clamp(c[1], 0.0, 1.0) * 255)),
                         uint8_t(std::lround(std::clamp(c[2], 0.0, 1.0) * 255)), 255};
  for (std::size_t k = 0; k < rgba.size(); k += 4) std::copy(px, px + 4, rgba.begin() + std::ptrdiff_t(k));
}

void CardCanvas::Blend(int32_t i, int32_t j, const CanvasColour& c, double a) {
  // Written as !(a > 0) so that a NaN coverage is dropped along with zero and negative ones.
  if (i < 0 || j < 0 || i >= width || j >= height || !(a > 0)) return;
  a = std::min(a, 1.0);
  uint8_t* p = &rgba[(std::size_t(j) * std::size_t(width) + std::size_t(i)) * 4];
  for (int k = 0; k < 3; ++k) {
    const double target = std::clamp(c[k], 0.0, 1.0) * 255.0;
    // Moves the byte towards the target by the share a. White at 0.5 over black gives 127.5,
    // stored as 128; a second such blend gives 192, not 255. The fourth byte is not touched.
    p[k] = uint8_t(std::lround(p[k] + (target - p[k]) * a));
  }
}

void CardCanvas::FillRect(double x0, double y0, double x1, double y1, const CanvasColour& c, double alpha) {
  if (!Finite({x0, y0, x1, y1, alpha})) return;
  // Corners may come in any order; the overlaps below need ascending ends.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  // The last index is ceil(x1) - 1, so an edge on a pixel border does not reach into the next
  // pixel: x from 1.5 to 3 visits pixels 1 and 2.
  const int32_t i0 = PixelIndex(x0, 0, width), i1 = PixelIndex(x1, -1, width - 1, true, -1);
  const int32_t j0 = PixelIndex(y0, 0, height), j1 = PixelIndex(y1, -1, height - 1, true, -1);
  for (int32_t j = j0; j <= j1; ++j) {
    const double cy = Overlap(y0, y1, j);
    // For an axis-aligned rectangle the covered area is exactly the product of the two overlaps.
    for (int32_t i = i0; i <= i1; ++i) Blend(i, j, c, cy * Overlap(x0, x1, i) * alpha);
  }
}

void CardCanvas::Line(double x0, double y0, double x1, double y1, double w, const CanvasColour& c) {
  if (!Finite({x0, y0, x1, y1, w}) || !(w > 0)) return;
  const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  // A zero length has no direction, and the divisions below need one.
  if (!(len > 0)) return;
  const double ux = dx / len, uy = dy / len, half = w / 2;
  // Walk the major axis; on each row (or column) only the pixels near the centre line.
  const bool steep = std::abs(dy) >= std::abs(dx);
  // Half the width measured along a row or column instead of across the stroke, plus a margin for
  // the soft edge. At 45 degrees with w = 2 this is 1.41 + 1.5 = 2.91.
  const double reach = half / std::max(steep ? std::abs(uy) : std::abs(ux), 1e-9) + 1.5;
  const double a0 = steep ? std::min(y0, y1) : std::min(x0, x1), a1 = steep ? std::max(y0, y1) : std::max(x0, x1);
  // The corners of a slanted flat end stick out past the end point by up to half the width.
  const double extent = half + 1.0;
  const int32_t m0 = PixelIndex(a0 - extent, 0, steep ? height : width);
  const int32_t m1 = PixelIndex(a1 + extent, -1, steep ? height - 1 : width - 1, true);
  for (int32_t m = m0; m <= m1; ++m) {
    const double mc = m + 0.5;
    // The divisor is the larger of the two deltas, so it cannot be zero once the length is
    // positive.
    const double centre = steep ? x0 + (mc - y0) * dx / dy : y0 + (mc - x0) * dy / dx;
    const int32_t limit = steep ? width - 1 : height - 1;
    const int32_t n0 = PixelIndex(centre - reach, 0, limit + 1);
    const int32_t n1 = PixelIndex(centre + reach, -1, limit, true);
    for (int32_t n = n0; n <= n1; ++n) {
      const double px = (steep ? n : m) + 0.5 - x0, py = (steep ? m : n) + 0.5 - y0;
      const double along = px * ux + py * uy, across = std::abs(px * uy - py * ux);
      // The first factor fades across the stroke: 1 from half a pixel inside the edge, 0.5 on it,
      // 0 from half a pixel outside. The second does the same at both flat ends.
      const double cover = std::clamp(half + 0.5 - across, 0.0, 1.0) *
                           std::clamp(std::min(along, len - along) + 0.5, 0.0, 1.0);
      if (steep) Blend(n, m, c, cover);
      else Blend(m, n, c, cover);
    }
  }
}

void CardCanvas::Ring(double cx, double cy, double r, double w, const CanvasColour& c) {
  if (!Finite({cx, cy, r, w}) || !(w > 0) || !(r > 0)) return;
  // Radii widened by a pixel on each side, so the ranges include the soft edges.
  const double outer = r + w / 2 + 1.0, inner = std::max(0.0, r - w / 2 - 1.0);
  const int32_t j0 = PixelIndex(cy - outer, 0, height), j1 = PixelIndex(cy + outer, -1, height - 1, true);
  for (int32_t j = j0; j <= j1; ++j) {
    const double y = j + 0.5 - cy;
    const double xo = std::sqrt(std::max(0.0, outer * outer - y * y));
    // Rows that miss the hole get xi = 0, so the two spans meet at the centre column.
    const double xi = std::abs(y) < inner ? std::sqrt(inner * inner - y * y) : 0.0;
    // The pixels of [cx - xo, cx - xi] and [cx + xi, cx + xo], each once.
    const int32_t l0 = PixelIndex(cx - xo, 0, width, false, -1);
    const int32_t l1 = PixelIndex(cx - xi, -1, width - 1, true);
    // Starting after l1 keeps a pixel out of both spans, where it would be blended twice.
    const int32_t r0 = std::max(l1 + 1, PixelIndex(cx + xi, 0, width, false, -1));
    const int32_t r1 = PixelIndex(cx + xo, -1, width - 1, true);
    auto span = [&](int32_t i0, int32_t i1) {
      for (int32_t i = i0; i <= i1; ++i) {
        const double d = std::hypot(i + 0.5 - cx, y);
        Blend(i, j, c, std::clamp(w / 2 + 0.5 - std::abs(d - r), 0.0, 1.0));
      }
    };
    span(l0, l1);
    span(r0, r1);
  }
}

void CardCanvas::Triangle(const std::array<double, 6>& p, const CanvasColour& c) {
  if (!Finite({p[0], p[1], p[2], p[3], p[4], p[5]})) return;
  // Twice the signed area. Its sign gives the winding, and the threshold also rules out coincident
  // corners, whose edge length of 0 would be a divisor below.
  const double area = (p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1]);
  if (!(std::abs(area) > 1e-12)) return;
  const double sign = area > 0 ? 1.0 : -1.0;
  // Each edge as n . q + k, positive inside, in pixels.
  std::array<std::array<double, 3>, 3> edges;
  for (int e = 0; e < 3; ++e) {
    // The modulo closes the outline: for e = 2 the end point is p[0], p[1].
    const double ax = p[2 * e], ay = p[2 * e + 1], bx = p[(2 * e + 2) % 6], by = p[(2 * e + 3) % 6];
    const double l = std::hypot(bx - ax, by - ay);
    // Unit normals make the edge values distances in pixels; the sign turns them inwards for
    // either winding.
    const double nx = -(by - ay) / l * sign, ny = (bx - ax) / l * sign;
    edges[e] = {nx, ny, -(nx * ax + ny * ay)};
  }
  const double x0 = std::min({p[0], p[2], p[4]}), x1 = std::max({p[0], p[2], p[4]});
  const double y0 = std::min({p[1], p[3], p[5]}), y1 = std::max({p[1], p[3], p[5]});
  const int32_t i0 = PixelIndex(x0, 0, width, false, -1), i1 = PixelIndex(x1, -1, width - 1, true);
  const int32_t j0 = PixelIndex(y0, 0, height, false, -1), j1 = PixelIndex(y1, -1, height - 1, true);
  for (int32_t j = j0; j <= j1; ++j)
    for (int32_t i = i0; i <= i1; ++i) {
      double d = 1e300;
      // The smallest of the three distances decides: one negative value puts the pixel centre
      // outside.
      for (const auto& e : edges) d = std::min(d, e[0] * (i + 0.5) + e[1] * (j + 0.5) + e[2]);
      Blend(i, j, c, std::clamp(d + 0.5, 0.0, 1.0));
    }
}

}  // namespace common_drave::mire
