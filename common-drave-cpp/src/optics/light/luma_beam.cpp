#include "optics/light/luma_beam.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "optics/light/beam_samples.h"
#include "optics/light/luma_beam_lanes.h"

#if TALVO_LUMA_CELL_LANES
#include <emmintrin.h>
#endif

namespace common_drave {
namespace {

constexpr double kApexPlane = 1e-6;  // points at or behind this depth are outside
constexpr double kNearDepth = 0.02;  // the depth maps cut geometry nearer than 2 cm

// Flux over the cross-section at depth t of a point known to lie in front of the apex:
// false when the point is outside the image window or the cross-section has shrunk to 0.
bool WindowLux(const LumaBeam& b, const Vector3D& p, double t, double& lux) {
  if (std::abs(p.x - t * b.shiftX) > t * b.spreadW / 2 || std::abs(p.y - t * b.shiftY) > t * b.spreadH / 2)
    return false;
  const double w = b.apertureW + t * b.growthW;
  if (!(w > 0.0)) return false;
  const double h = b.apertureH + t * b.growthH;
  if (!(h > 0.0)) return false;
  if (b.lumens > 0.0) lux = b.lumens / (w * h);
  return true;
}

// Cell widths of the map per metre of depth.
double CellSpan(double spread) { return std::max(1e-9, spread) * kDepthMapMargin; }

// The outcode of a source-frame point against the beam's five planes.
unsigned Outcode(const LumaBeam& b, const Vector3D& p) {
  const double t = -p.z;
  unsigned code = 0;
  if (p.z >= -kApexPlane) code |= 1;
  if (p.x > t * (b.shiftX + b.spreadW / 2)) code |= 2;
  if (p.x < t * (b.shiftX - b.spreadW / 2)) code |= 4;
  if (p.y > t * (b.shiftY + b.spreadH / 2)) code |= 8;
  if (p.y < t * (b.shiftY - b.spreadH / 2)) code |= 16;
  return code;
}

// A vertex of the map: grid position and inverse depth. Left unset when declared, so that a
// triangle's clipped polygon costs no clearing.
struct MapVertex {
  double px;
  double py;
  double inverseDepth;
};

MapVertex ToMap(const LumaBeam& b, const Vector3D& p, double t, double n, double cw, double ch) {
  return {((p.x - t * b.shiftX) / (t * cw) + 0.5) * n, ((p.y - t * b.shiftY) / (t * ch) + 0.5) * n, 1.0 / t};
}

// The cell range [first, last] that covers lo..hi, clamped to the grid before any cast.
bool CellRange(double lo, double hi, int32_t n, int32_t& first, int32_t& last) {
  const double a = std::max(0.0, std::floor(lo));
  const double b = std::min(double(n - 1), std::ceil(hi));
  if (!(a <= b)) return false;
  first = int32_t(a);
  last = int32_t(b);
  return true;
}

double EdgeFunction(const MapVertex& u, const MapVertex& v, double x, double y) {
  return (y - u.py) * (v.px - u.px) - (v.py - u.py) * (x - u.px);
}

}  // namespace

// The farthest depth held in each block of kBlock x kBlock cells of a map being built, kept at
// or above the truth (cells only come nearer), so that a surface at least as far as a block's
// bound changes nothing there.
struct BlockBounds {
  static constexpr int32_t kBlock = 8;
  int32_t blocks = 0;  // per side
  std::vector<float> farthest;
  // The cells drawn into since the last Refresh: [x0, x1] x [y0, y1], empty when x0 > x1.
  int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;

  void Note(int32_t cx0, int32_t cx1, int32_t cy0, int32_t cy1) {
    if (x0 > x1) {
      x0 = cx0, x1 = cx1, y0 = cy0, y1 = cy1;
      return;
    }
    x0 = std::min(x0, cx0), x1 = std::max(x1, cx1), y0 = std::min(y0, cy0), y1 = std::max(y1, cy1);
  }
  // Whether a surface no nearer than depth may change a cell of [cx0, cx1] x [cy0, cy1].
  bool MayChange(int32_t cx0, int32_t cx1, int32_t cy0, int32_t cy1, double depth) const {
    for (int32_t by = cy0 / kBlock; by <= cy1 / kBlock; ++by)
      for (int32_t bx = cx0 / kBlock; bx <= cx1 / kBlock; ++bx)
        if (farthest[std::size_t(by) * std::size_t(blocks) + std::size_t(bx)] > depth) return true;
    return false;
  }
  // The blocks of the cells noted since the last call computed anew from the cells.
  void Refresh(const BeamDepthMap& map) {
    if (x0 > x1) return;
    const int32_t n = map.resolution;
    for (int32_t by = y0 / kBlock; by <= y1 / kBlock; ++by) {
      for (int32_t bx = x0 / kBlock; bx <= x1 / kBlock; ++bx) {
        float far = 0.0f;
#if TALVO_LUMA_CELL_LANES
        // A whole block four cells at a time, each lane as std::max(far, cell) takes them (the
        // cell when greater, so a NaN never enters); the lanes then hold no NaN, and their
        // greatest is the one loop's whatever the order.
        if ((by + 1) * kBlock <= n && (bx + 1) * kBlock <= n) {
          static_assert(kBlock == 8);
          __m128 lanes = _mm_setzero_ps();
          for (int32_t y = by * kBlock; y < (by + 1) * kBlock; ++y) {
            const float* row = map.depths.data() + std::size_t(y) * std::size_t(n) + std::size_t(bx * kBlock);
            lanes = _mm_max_ps(_mm_loadu_ps(row), lanes);
            lanes = _mm_max_ps(_mm_loadu_ps(row + 4), lanes);
          }
          lanes = _mm_max_ps(lanes, _mm_movehl_ps(lanes, lanes));
          lanes = _mm_max_ss(lanes, _mm_shuffle_ps(lanes, lanes, 1));
          farthest[std::size_t(by) * std::size_t(blocks) + std::size_t(bx)] = _mm_cvtss_f32(lanes);
          continue;
        }
#endif
        for (int32_t y = by * kBlock; y < std::min(n, (by + 1) * kBlock); ++y) {
          const float* row = map.depths.data() + std::size_t(y) * std::size_t(n);
          for (int32_t x = bx * kBlock; x < std::min(n, (bx + 1) * kBlock); ++x) far = std::max(far, row[x]);
        }
        farthest[std::size_t(by) * std::size_t(blocks) + std::size_t(bx)] = far;
      }
    }
    x1 = -1;
  }
};

namespace {

// One cell of a triangle's row with its edge functions there: outside an edge it keeps its
// depth, inside it keeps the nearer of its depth and the triangle's perspective-correct one.
inline void DrawCell(float& cell, double ea, double eb, double ec, const luma_lanes::RowCells& r) {
  if (ea < 0 || eb < 0 || ec < 0) return;
  // Kept within the corners' values: with map positions of enormous size the weights lose
  // their precision, and a sum far outside would draw a surface at the apex.
  const double s = std::clamp((ea * r.inverseDepthA + eb * r.inverseDepthB + ec * r.inverseDepthC) * r.inverseD,
                              r.lowest, r.highest);
  if (!(s > 0)) return;
  // A cell already nearer is told by a product, without the division: s x cell below 1 by
  // far more than its rounding means 1 / s > cell, and the rounded quotient is then at least
  // cell (a float, so a double exactly), which the test below would not take.
  if (s * cell < 0.999999999) return;
  // Compared in double, so that a depth beyond float's range is never converted; the cell
  // gets the same value as comparing the converted depth would give it.
  const double depth = 1.0 / s;
  if (depth < cell) cell = float(depth);
}

#if TALVO_LUMA_CELL_LANES
// Four cells of DrawCell in two pairs of SSE2 lanes, each with its operations in its order
// (see the AVX2 form in luma_beam_avx2.cpp); the edges are those of the four cells, two by two.
void DrawFourSse2(float* cells, const __m128d (&ea)[2], const __m128d (&eb)[2], const __m128d (&ec)[2],
                  const luma_lanes::RowCells& r) {
  const __m128d zero = _mm_setzero_pd();
  const __m128 heldFloats = _mm_loadu_ps(cells);
  __m128d keep[2], s[2], held[2];
  for (int h = 0; h < 2; ++h) {
    const __m128d a = ea[h], b = eb[h], c = ec[h];
    __m128d k = _mm_and_pd(_mm_and_pd(_mm_cmpnlt_pd(a, zero), _mm_cmpnlt_pd(b, zero)), _mm_cmpnlt_pd(c, zero));
    const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, _mm_set1_pd(r.inverseDepthA)),
                                              _mm_mul_pd(b, _mm_set1_pd(r.inverseDepthB))),
                                   _mm_mul_pd(c, _mm_set1_pd(r.inverseDepthC)));
    // std::clamp: lowest when below it, else highest when above it, else the value (a NaN too).
    s[h] = _mm_min_pd(_mm_set1_pd(r.highest), _mm_max_pd(_mm_set1_pd(r.lowest), _mm_mul_pd(sum, _mm_set1_pd(r.inverseD))));
    k = _mm_and_pd(k, _mm_cmpgt_pd(s[h], zero));
    held[h] = _mm_cvtps_pd(h == 0 ? heldFloats : _mm_movehl_ps(heldFloats, heldFloats));
    keep[h] = _mm_and_pd(k, _mm_cmpnlt_pd(_mm_mul_pd(s[h], held[h]), _mm_set1_pd(0.999999999)));
  }
  if ((_mm_movemask_pd(keep[0]) | _mm_movemask_pd(keep[1])) == 0) return;
  __m128 drawn[2];
  for (int h = 0; h < 2; ++h) {
    const __m128d depth = _mm_div_pd(_mm_set1_pd(1.0), s[h]);
    keep[h] = _mm_and_pd(keep[h], _mm_cmplt_pd(depth, held[h]));
    drawn[h] = _mm_cvtpd_ps(depth);
  }
  const __m128 mask = _mm_shuffle_ps(_mm_castpd_ps(keep[0]), _mm_castpd_ps(keep[1]), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 depths = _mm_movelh_ps(drawn[0], drawn[1]);
  _mm_storeu_ps(cells, _mm_or_ps(_mm_and_ps(mask, depths), _mm_andnot_ps(mask, heldFloats)));
}

void DrawRowSse2(const luma_lanes::RowCells& r) {
  double ea = r.edgeA, eb = r.edgeB, ec = r.edgeC;
  const double sa = r.stepA, sb = r.stepB, sc = r.stepC;
  int32_t k = 0;
  for (; k + 4 <= r.count; k += 4) {
    // Each lane's edges stepped from the one before it, one addition per cell.
    const double a1 = ea + sa, a2 = a1 + sa, a3 = a2 + sa;
    const double b1 = eb + sb, b2 = b1 + sb, b3 = b2 + sb;
    const double c1 = ec + sc, c2 = c1 + sc, c3 = c2 + sc;
    DrawFourSse2(r.cells + k, {_mm_set_pd(a1, ea), _mm_set_pd(a3, a2)}, {_mm_set_pd(b1, eb), _mm_set_pd(b3, b2)},
                 {_mm_set_pd(c1, ec), _mm_set_pd(c3, c2)}, r);
    ea = a3 + sa, eb = b3 + sb, ec = c3 + sc;
  }
  if (k < r.count && r.room - k >= 4) {
    // The last one to three cells with the map's cells beyond them, read and written back
    // unchanged: the lanes beyond the row get edges of -1, which leave them.
    double a[4] = {-1.0, -1.0, -1.0, -1.0}, b[4] = {-1.0, -1.0, -1.0, -1.0}, c[4] = {-1.0, -1.0, -1.0, -1.0};
    for (int j = 0; k + j < r.count; ++j, ea += sa, eb += sb, ec += sc) a[j] = ea, b[j] = eb, c[j] = ec;
    DrawFourSse2(r.cells + k, {_mm_loadu_pd(a), _mm_loadu_pd(a + 2)}, {_mm_loadu_pd(b), _mm_loadu_pd(b + 2)},
                 {_mm_loadu_pd(c), _mm_loadu_pd(c + 2)}, r);
    return;
  }
  for (; k < r.count; ++k, ea += sa, eb += sb, ec += sc) DrawCell(r.cells[k], ea, eb, ec, r);
}
#endif

// Samples each cell at its centre; a cell inside all three edges (edges included) keeps the
// nearer of its depth and the triangle's perspective-correct depth there. With bounds (null:
// none), a triangle behind every block of its cell range is skipped, and the range it may
// draw into is noted.
void RasteriseMapTriangle(BeamDepthMap& map, MapVertex a, MapVertex b, MapVertex c, BlockBounds* bounds,
                          luma_lanes::CellLanes lanes) {
  double d = (c.py - a.py) * (b.px - a.px) - (b.py - a.py) * (c.px - a.px);
  if (!(std::abs(d) > 1e-12)) return;  // also drops non-finite positions
  if (d < 0) {
    std::swap(b, c);
    d = -d;
  }
  const int32_t n = map.resolution;
  int32_t x0, x1, y0, y1;
  if (!CellRange(std::min({a.px, b.px, c.px}), std::max({a.px, b.px, c.px}), n, x0, x1)) return;
  if (!CellRange(std::min({a.py, b.py, c.py}), std::max({a.py, b.py, c.py}), n, y0, y1)) return;
  // Weight of a vertex = edge function of the opposite edge / d; each grows by step per column.
  const double stepA = -(c.py - b.py), stepB = -(a.py - c.py), stepC = -(b.py - a.py);
  const double inverseD = 1.0 / d;
  const double lowest = std::min({a.inverseDepth, b.inverseDepth, c.inverseDepth});
  const double highest = std::max({a.inverseDepth, b.inverseDepth, c.inverseDepth});
  const double steps[3] = {stepA, stepB, stepC};
  if (bounds) {
    // Every depth drawn is 1 / s with s <= highest, so at least 1 / highest: where each block
    // already holds nothing farther, no cell can take it.
    if (!bounds->MayChange(x0, x1, y0, y1, 1.0 / highest)) return;
    bounds->Note(x0, x1, y0, y1);
  }
#if TALVO_LUMA_CELL_LANES
  if (lanes == luma_lanes::CellLanes::kAvx2) {
    luma_lanes::TriangleCells t;
    t.depths = map.depths.data();
    t.resolution = n;
    t.a[0] = a.px, t.a[1] = a.py, t.a[2] = a.inverseDepth;
    t.b[0] = b.px, t.b[1] = b.py, t.b[2] = b.inverseDepth;
    t.c[0] = c.px, t.c[1] = c.py, t.c[2] = c.inverseDepth;
    t.x0 = x0, t.x1 = x1, t.y0 = y0, t.y1 = y1;
    t.inverseD = inverseD, t.lowest = lowest, t.highest = highest;
    luma_lanes::DrawTriangleAvx2(t);
    return;
  }
#endif
  for (int32_t y = y0; y <= y1; ++y) {
    const double cy = y + 0.5;
    // The columns where every edge function may be >= 0, from each edge's crossing of the
    // row, widened by a cell against rounding; the cells of that span are still tested.
    double from = x0, to = x1;
    const double e0[3] = {EdgeFunction(b, c, x0 + 0.5, cy), EdgeFunction(c, a, x0 + 0.5, cy),
                          EdgeFunction(a, b, x0 + 0.5, cy)};
    for (int k = 0; k < 3; ++k) {
      // Edge k is 0 at the column x0 - e0 / step: >= 0 right of it when it grows, left when it falls.
      if (steps[k] > 0)
        from = std::max(from, std::floor(x0 - e0[k] / steps[k]) - 1);
      else if (steps[k] < 0)
        to = std::min(to, std::ceil(x0 - e0[k] / steps[k]) + 1);
      else if (e0[k] < 0)
        to = -1;  // the row lies outside a level edge (from is never below 0)
    }
    if (!(from <= to)) continue;
    const int32_t first = int32_t(from), last = int32_t(to);
    const double cx = first + 0.5;
    // The cells two rows on, at about these columns, are fetched meanwhile.
    if (y + 2 <= y1) {
      const float* ahead = map.depths.data() + std::size_t(y + 2) * std::size_t(n);
      __builtin_prefetch(ahead + first, 1);
      __builtin_prefetch(ahead + last, 1);
    }
    luma_lanes::RowCells r;
    r.cells = map.depths.data() + std::size_t(y) * std::size_t(n) + std::size_t(first);
    r.count = last - first + 1;
    r.edgeA = EdgeFunction(b, c, cx, cy);
    r.edgeB = EdgeFunction(c, a, cx, cy);
    r.edgeC = EdgeFunction(a, b, cx, cy);
    r.stepA = stepA, r.stepB = stepB, r.stepC = stepC;
    r.inverseDepthA = a.inverseDepth, r.inverseDepthB = b.inverseDepth, r.inverseDepthC = c.inverseDepth;
    r.inverseD = inverseD, r.lowest = lowest, r.highest = highest;
#if TALVO_LUMA_CELL_LANES
    if (lanes == luma_lanes::CellLanes::kSse2) {
      r.room = int64_t(map.depths.size()) - int64_t(r.cells - map.depths.data());
      DrawRowSse2(r);
      continue;
    }
#endif
    double ea = r.edgeA, eb = r.edgeB, ec = r.edgeC;
    for (int32_t k = 0; k < r.count; ++k, ea += stepA, eb += stepB, ec += stepC) DrawCell(r.cells[k], ea, eb, ec, r);
  }
}

// The held cell of a grid position; null for a cell the map leaves out (an empty one).
const float* Cell(const BeamDepthMap& map, std::size_t column, std::size_t row) {
  const std::size_t x = column - std::size_t(map.firstColumn), y = row - std::size_t(map.firstRow);
  if (x >= std::size_t(map.columns) || y >= std::size_t(map.rows)) return nullptr;  // also below the first
  return map.depths.data() + y * std::size_t(map.columns) + x;
}

// The map cell of a source-frame point at depth t > 0; false outside the grid.
bool CellOf(const LumaBeam& b, const BeamDepthMap& map, const Vector3D& p, double t, std::size_t& column,
            std::size_t& row) {
  const double n = map.resolution;
  const double px = ((p.x - t * b.shiftX) / (t * CellSpan(b.spreadW)) + 0.5) * n;
  const double py = ((p.y - t * b.shiftY) / (t * CellSpan(b.spreadH)) + 0.5) * n;
  if (!(px >= 0 && px < n && py >= 0 && py < n)) return false;
  column = std::size_t(px);
  row = std::size_t(py);
  return true;
}

}  // namespace

bool LumaBeam::LuxAtSourcePoint(const Vector3D& point, double& lux) const {
  lux = 0.0;
  if (!valid || point.z >= -kApexPlane) return false;
  return WindowLux(*this, point, -point.z, lux);
}

bool LumaBeam::LuxAtWorldPoint(const Vector3D& point, double& lux) const {
  return LuxAtSourcePoint(ToSource(point), lux);
}

bool LumaBeam::MayTouchBox(const Vector3D& min, const Vector3D& max) const {
  if (!valid) return false;
  unsigned mask = 31;
  for (int k = 0; k < 8; ++k) {
    const Vector3D corner{(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z};
    mask &= Outcode(*this, ToSource(corner));
    if (mask == 0) return true;
  }
  return false;
}

bool LumaBeam::MayTouchPolygon(const Vector3D* points, int32_t count) const {
  if (!valid || !points || count <= 0) return false;
  unsigned mask = 31;
  for (int32_t i = 0; i < count; ++i) {
    mask &= Outcode(*this, ToSource(points[i]));
    if (mask == 0) return true;
  }
  return false;
}

LumaBeamFloat LumaBeam::ToFloatRecord() const {
  LumaBeamFloat r{};
  for (int i = 0; i < 12; ++i) r[i] = float(worldToSource.m[i]);
  const double rest[] = {shiftX, shiftY, apertureW, growthW, apertureH, growthH, lumens, valid ? 1.0 : 0.0,
                         apex.x, apex.y, apex.z, kDepthMapMargin, spreadW, spreadH};
  for (int i = 0; i < 14; ++i) r[12 + i] = float(rest[i]);
  return r;
}

uint64_t LumaBeam::Hash() const {
  uint64_t h = kLumaHashBasis;
  for (int i = 0; i < 12; ++i) h = LumaHashDouble(h, worldToSource.m[i]);
  for (double v : {shiftX, shiftY, apertureW, growthW, apertureH, growthH, spreadW, spreadH, lumens})
    h = LumaHashDouble(h, v);
  return LumaHashWord(h, valid ? std::bit_cast<uint64_t>(1.0) : 0);
}

LumaBeam MakeLumaBeam(const ProjectorLightSource& source) {
  LumaBeam b;
  const std::optional<Matrix4x4> inverse = source.cone_world.Inverse();
  if (!inverse) return b;  // a frame without an inverse lights nothing
  b.worldToSource = *inverse;
  b.apex = source.cone_world.Position();
  b.lumens = source.lumens;
  const double w = source.screen_width, a = source.aspect, d = source.screen_distance;
  if (!(w > 0.0 && a > 0.0 && d > 0.0)) return b;
  b.valid = true;
  const double nominal = source.nominal_distance;
  if (nominal > 1e-6) {
    const double k = ShiftDivisor(source.matrix_width);
    const double base = source.shift_base_is_height ? w * a : w;
    b.shiftX = -(source.lens_shift_h / k) * w / nominal;
    b.shiftY = (source.lens_shift_v / k) * base / nominal;
  }
  b.spreadW = w / d;
  b.spreadH = w * a / d;
  b.apertureW = b.apertureH = std::max(0.0, source.aperture_width);
  b.growthW = (w - b.apertureW) / d;
  b.growthH = (w * a - b.apertureW) / d;
  return b;
}

bool BeamDepthMap::Reset(int32_t requested) {
  const int32_t n = requested >= 2 ? requested : 1;
  try {
    // In size_t: the cell count of a large resolution does not fit 32 bits.
    depths.assign(std::size_t(n) * std::size_t(n), kEmptyDepth);
  } catch (const std::exception&) {  // std::bad_alloc or std::length_error
    depths = {};
    resolution = firstColumn = firstRow = columns = rows = 0;
    return false;
  }
  resolution = n;
  firstColumn = firstRow = 0;
  columns = rows = n;
  return true;
}

bool BeamDepthMap::KeepLitCells(const BeamDepthMap& whole, const LumaBeam& beam) {
  if (&whole == this || whole.resolution <= 0 || !whole.HoldsEveryCell()) return false;
  const int32_t n = whole.resolution;
  // A lit point lies within t spreadW / 2 of the image centre across, and its cell within
  // 0.5 / kDepthMapMargin of the grid's centre (CellOf): two cells more cover the rounding.
  // A spread that is not a positive number leaves the whole grid.
  int32_t x0 = 0, x1 = n - 1, y0 = 0, y1 = n - 1;
  const double half = 0.5 / kDepthMapMargin;
  const auto window = [&](double spread, int32_t& lo, int32_t& hi) {
    if (!(spread > 0.0 && std::isfinite(spread))) return;
    lo = std::max(0, int32_t(std::floor(n * (0.5 - half))) - 2);
    hi = std::min(n - 1, int32_t(std::ceil(n * (0.5 + half))) + 2);
  };
  window(beam.spreadW, x0, x1);
  window(beam.spreadH, y0, y1);
  // Within it, the rectangle of the cells that hold a surface.
  int32_t cx0 = n, cx1 = -1, cy0 = n, cy1 = -1;
  for (int32_t y = y0; y <= y1; ++y) {
    const float* row = whole.depths.data() + std::size_t(y) * std::size_t(n);
    int32_t first = x0;
    while (first <= x1 && row[first] == kEmptyDepth) ++first;
    if (first > x1) continue;
    int32_t last = x1;
    while (row[last] == kEmptyDepth) --last;
    cx0 = std::min(cx0, first), cx1 = std::max(cx1, last);
    cy0 = std::min(cy0, y), cy1 = y;
  }
  std::vector<float> kept;
  const int32_t w = cx1 >= cx0 ? cx1 - cx0 + 1 : 0, h = cy1 >= cy0 ? cy1 - cy0 + 1 : 0;
  try {
    kept.resize(std::size_t(w) * std::size_t(h));
  } catch (const std::exception&) {
    return false;
  }
  for (int32_t y = 0; y < h; ++y) {
    const float* from = whole.depths.data() + std::size_t(cy0 + y) * std::size_t(n) + std::size_t(cx0);
    std::copy(from, from + w, kept.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(w)));
  }
  depths.swap(kept);
  resolution = n;
  firstColumn = w > 0 ? cx0 : 0;
  firstRow = h > 0 ? cy0 : 0;
  columns = w;
  rows = h;
  return true;
}

namespace {

void Rasterise(BeamDepthMap& map, const LumaBeam& beam, const ReceiverTriangle* triangles, std::size_t count,
               int32_t skippedOwner, BlockBounds* bounds, luma_lanes::CellLanes lanes) {
  if (!beam.valid || map.resolution <= 0 || !triangles || !map.HoldsEveryCell()) return;
  const double n = map.resolution, cw = CellSpan(beam.spreadW), ch = CellSpan(beam.spreadH);
  for (std::size_t i = 0; i < count; ++i) {
    const ReceiverTriangle& tri = triangles[i];
    if (tri.owner >= 0 && tri.owner == skippedOwner) continue;
    Vector3D p[3];
    double t[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = beam.ToSource(tri.corners[k]);
      t[k] = -p[k].z;
    }
    if (t[0] < kNearDepth && t[1] < kNearDepth && t[2] < kNearDepth) continue;
    // Clipped against the near plane: three or four vertices.
    MapVertex poly[4];
    int m = 0;
    for (int k = 0; k < 3; ++k) {
      const int j = (k + 1) % 3;
      const bool in = t[k] >= kNearDepth;
      if (in) poly[m++] = ToMap(beam, p[k], t[k], n, cw, ch);
      if (in != (t[j] >= kNearDepth)) {
        const double f = (t[k] - kNearDepth) / (t[k] - t[j]);
        poly[m++] = ToMap(beam, p[k] + (p[j] - p[k]) * f, kNearDepth, n, cw, ch);
      }
    }
    if (m < 3) continue;  // only reached through non-finite depths
    bool left = true, right = true, below = true, above = true;
    for (int k = 0; k < m; ++k) {
      left = left && poly[k].px < 0;
      right = right && poly[k].px > n;
      below = below && poly[k].py < 0;
      above = above && poly[k].py > n;
    }
    if (left || right || below || above) continue;
    for (int k = 2; k < m; ++k) RasteriseMapTriangle(map, poly[0], poly[k - 1], poly[k], bounds, lanes);
  }
}

}  // namespace

void BeamDepthMap::RasteriseTriangles(const LumaBeam& beam, const ReceiverTriangle* triangles, std::size_t count,
                                      int32_t skippedOwner) {
  Rasterise(*this, beam, triangles, count, skippedOwner, nullptr, luma_lanes::Chosen());
}

bool luma_lanes::Available(CellLanes lanes) {
  switch (lanes) {
    case CellLanes::kScalar:
      return true;
    case CellLanes::kSse2:
      return TALVO_LUMA_CELL_LANES != 0;
    case CellLanes::kAvx2: {
#if TALVO_LUMA_CELL_LANES
      static const bool available = __builtin_cpu_supports("avx2");
      return available;
#else
      return false;
#endif
    }
  }
  return false;
}

luma_lanes::CellLanes luma_lanes::Chosen() {
  static const CellLanes chosen = Available(CellLanes::kAvx2)   ? CellLanes::kAvx2
                                  : Available(CellLanes::kSse2) ? CellLanes::kSse2
                                                                : CellLanes::kScalar;
  return chosen;
}

void luma_lanes::RasteriseTrianglesIn(CellLanes lanes, BeamDepthMap& map, const LumaBeam& beam,
                                      const ReceiverTriangle* triangles, std::size_t count, int32_t skippedOwner) {
  if (!Available(lanes)) return;
  Rasterise(map, beam, triangles, count, skippedOwner, nullptr, lanes);
}

void luma_lanes::DrawMapTriangleIn(CellLanes lanes, BeamDepthMap& map, const double (&a)[3], const double (&b)[3],
                                   const double (&c)[3]) {
  if (!Available(lanes) || map.resolution <= 0 || !map.HoldsEveryCell()) return;
  RasteriseMapTriangle(map, {a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}, nullptr, lanes);
}

DepthMapBuilder::DepthMapBuilder(BeamDepthMap& map, const LumaBeam& beam)
    : map_(map), beam_(beam), bounds_(std::make_unique<BlockBounds>()) {
  const int32_t n = std::max(0, map.resolution);
  bounds_->blocks = (n + BlockBounds::kBlock - 1) / BlockBounds::kBlock;
  // Unbounded until drawn into: whatever the map held before, nothing is skipped there.
  bounds_->farthest.assign(std::size_t(bounds_->blocks) * std::size_t(bounds_->blocks),
                           std::numeric_limits<float>::infinity());
}

DepthMapBuilder::~DepthMapBuilder() = default;

double DepthMapBuilder::NearDepth(const Vector3D& min, const Vector3D& max) const {
  double t = 1e300;
  for (int k = 0; k < 8; ++k) {
    const Vector3D corner{(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z};
    const double depth = -beam_.ToSource(corner).z;
    if (!(depth == depth)) return -std::numeric_limits<double>::infinity();  // unknown: as near as can be
    t = std::min(t, depth);
  }
  return t;
}

bool DepthMapBuilder::MayShow(const Vector3D& min, const Vector3D& max) const {
  if (!beam_.valid || map_.resolution <= 0) return false;
  const int32_t n = map_.resolution;
  // The box's depth is linear in its points, so its nearest point is a corner; the triangles'
  // own corners differ from the box's by rounding, well inside the margin.
  const double near = NearDepth(min, max);
  const double depth = std::max(near, kNearDepth) * (1 - 1e-9) - 1e-9;
  int32_t x0 = 0, x1 = n - 1, y0 = 0, y1 = n - 1;
  if (near > kNearDepth) {
    // Wholly beyond the near plane, the box's picture lies within that of its corners.
    const double cw = CellSpan(beam_.spreadW), ch = CellSpan(beam_.spreadH);
    double lx = 1e300, hx = -1e300, ly = 1e300, hy = -1e300;
    for (int k = 0; k < 8; ++k) {
      const Vector3D corner{(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z};
      const Vector3D p = beam_.ToSource(corner);
      const MapVertex v = ToMap(beam_, p, -p.z, n, cw, ch);
      lx = std::min(lx, v.px), hx = std::max(hx, v.px), ly = std::min(ly, v.py), hy = std::max(hy, v.py);
    }
    if (std::isfinite(lx) && std::isfinite(hx) && std::isfinite(ly) && std::isfinite(hy) &&
        (!CellRange(lx - 1, hx + 1, n, x0, x1) || !CellRange(ly - 1, hy + 1, n, y0, y1)))
      return false;  // wholly off the grid (else, with a position out of range, the whole map)
  }
  return bounds_->MayChange(x0, x1, y0, y1, depth);
}

void DepthMapBuilder::Draw(const ReceiverTriangle* triangles, std::size_t count, int32_t skippedOwner) {
  if (!map_.HoldsEveryCell()) return;
  Rasterise(map_, beam_, triangles, count, skippedOwner, bounds_.get(), luma_lanes::Chosen());
  bounds_->Refresh(map_);
}

bool BeamDepthMap::IsOccluded(const LumaBeam& beam, const Vector3D& sourcePoint) const {
  const double t = -sourcePoint.z;
  std::size_t column = 0, row = 0;
  if (resolution <= 0 || !(t > 0) || !CellOf(beam, *this, sourcePoint, t, column, row)) return false;
  const float* cell = Cell(*this, column, row);
  return cell && IsBeforeLensGap(*cell, t);
}

double BeamDepthMap::DepthAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= resolution || y >= resolution) return kEmptyDepth;
  const float* cell = Cell(*this, std::size_t(x), std::size_t(y));
  return cell ? *cell : kEmptyDepth;
}

bool BuildBeamDepthMap(BeamDepthMap& map, const LumaBeam& beam, const std::vector<ReceiverTriangle>& triangles,
                       int32_t resolution, int32_t skippedOwner) {
  if (!map.Reset(resolution)) return false;
  map.RasteriseTriangles(beam, triangles.data(), triangles.size(), skippedOwner);
  return true;
}

double SumBeamLux(const LumaBeamSet& set, const Vector3D& point, const int32_t* indices, std::size_t count) {
  const std::size_t beams = set.beams.size();
  const std::size_t entries = indices ? count : beams;
  // In runs of a few beams: first each beam's lux and map cell, whose read is started then,
  // then the shadow tests and the sum in beam order. The cells of different maps are read
  // at once instead of one after the other.
  constexpr std::size_t kRun = 16;
  struct Lit {
    const float* cell;  // the map's cell at the point, null for none (never shadowed)
    double t;           // the point's depth
    double lux;
  };
  Lit run[kRun];
  double sum = 0.0;
  for (std::size_t from = 0; from < entries; from += kRun) {
    std::size_t lit = 0;
    for (std::size_t e = from; e < std::min(entries, from + kRun); ++e) {
      std::size_t i = e;
      if (indices) {
        if (indices[e] < 0) continue;
        i = std::size_t(indices[e]);
      }
      if (i >= beams) continue;
      const LumaBeam& beam = set.beams[i];
      if (!beam.valid) continue;
      Lit& l = run[lit];
      const Vector3D p = beam.ToSource(point);
      l.lux = 0.0;
      if (!beam.LuxAtSourcePoint(p, l.lux)) continue;
      // The cell IsOccluded reads: a lit point lies in front of the apex (t > 0).
      const BeamDepthMap* map = i < set.depthMaps.size() ? set.depthMaps[i] : nullptr;
      l.t = -p.z;
      l.cell = nullptr;
      std::size_t column = 0, row = 0;
      if (map && map->resolution > 0 && CellOf(beam, *map, p, l.t, column, row)) l.cell = Cell(*map, column, row);
      if (l.cell) __builtin_prefetch(l.cell);
      ++lit;
    }
    for (std::size_t k = 0; k < lit; ++k) {
      if (run[k].cell && IsBeforeLensGap(*run[k].cell, run[k].t)) continue;
      sum += run[k].lux;
    }
  }
  return sum;
}

void CollectBeamsTouchingBox(const std::vector<LumaBeam>& beams, const Vector3D& min, const Vector3D& max,
                             std::vector<int32_t>& out) {
  out.clear();
  for (std::size_t i = 0; i < beams.size(); ++i)
    if (beams[i].MayTouchBox(min, max)) out.push_back(int32_t(i));
}

}  // namespace common_drave
