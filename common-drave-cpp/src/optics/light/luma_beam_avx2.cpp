// The depth-map rasteriser's rows and cells with AVX2, four cells at a time. This file alone
// is built for AVX2, without contraction into fused multiply-adds, and runs only where the
// processor has AVX2. It uses no inline function of another header, so that no AVX2 copy of
// one can stand in for the baseline one elsewhere; its rows repeat the baseline loop's
// operations (RasteriseMapTriangle in luma_beam.cpp) in their order, so the same spans.

#include "optics/light/luma_beam_lanes.h"

#if TALVO_LUMA_CELL_LANES
#include <immintrin.h>

namespace common_drave::luma_lanes {
namespace {

struct Terms {
  __m256d inverseDepthA, inverseDepthB, inverseDepthC, inverseD, lowest, highest;
};

// Four cells of the one-cell loop, each with its operations in its order: outside an edge
// (< 0) left; s = clamp((ea a + eb b + ec c) / d, lowest, highest), left unless s > 0; left
// when s x cell < 0.999999999; else the cell takes float(1 / s) when that is nearer. Gives the
// four cells' new floats and whether any changes.
inline bool DrawFour(__m256d a, __m256d b, __m256d c, __m128 heldFloats, const Terms& t, __m128& drawn) {
  const __m256d zero = _mm256_setzero_pd();
  __m256d keep = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(a, zero, _CMP_NLT_UQ), _mm256_cmp_pd(b, zero, _CMP_NLT_UQ)),
                               _mm256_cmp_pd(c, zero, _CMP_NLT_UQ));
  const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, t.inverseDepthA), _mm256_mul_pd(b, t.inverseDepthB)),
                                    _mm256_mul_pd(c, t.inverseDepthC));
  // std::clamp: lowest when below it, else highest when above it, else the value (a NaN too).
  const __m256d s = _mm256_min_pd(t.highest, _mm256_max_pd(t.lowest, _mm256_mul_pd(sum, t.inverseD)));
  keep = _mm256_and_pd(keep, _mm256_cmp_pd(s, zero, _CMP_GT_OQ));
  const __m256d held = _mm256_cvtps_pd(heldFloats);
  keep = _mm256_and_pd(keep, _mm256_cmp_pd(_mm256_mul_pd(s, held), _mm256_set1_pd(0.999999999), _CMP_NLT_UQ));
  if (_mm256_movemask_pd(keep) == 0) return false;
  const __m256d depth = _mm256_div_pd(_mm256_set1_pd(1.0), s);
  keep = _mm256_and_pd(keep, _mm256_cmp_pd(depth, held, _CMP_LT_OQ));
  // The lanes' masks as four 32-bit ones, to choose between the held and the new floats.
  const __m128 mask = _mm_shuffle_ps(_mm_castpd_ps(_mm256_castpd256_pd128(keep)),
                                     _mm_castpd_ps(_mm256_extractf128_pd(keep, 1)), _MM_SHUFFLE(2, 0, 2, 0));
  drawn = _mm_blendv_ps(heldFloats, _mm256_cvtpd_ps(depth), mask);
  return true;
}

// One cell as DrawCell in luma_beam.cpp draws it, for rows too short for the lanes.
inline void DrawOne(float& cell, double ea, double eb, double ec, const double* a, const double* b, const double* c,
                    double inverseD, double lowest, double highest) {
  if (ea < 0 || eb < 0 || ec < 0) return;
  const double v = (ea * a[2] + eb * b[2] + ec * c[2]) * inverseD;
  const double s = v < lowest ? lowest : highest < v ? highest : v;  // std::clamp
  if (!(s > 0)) return;
  if (s * cell < 0.999999999) return;
  const double depth = 1.0 / s;
  if (depth < cell) cell = float(depth);
}

// The edge function of the edge u -> v at (x, y), as EdgeFunction in luma_beam.cpp.
inline double Edge(const double* u, const double* v, double x, double y) {
  return (y - u[1]) * (v[0] - u[0]) - (v[1] - u[1]) * (x - u[0]);
}

// count cells of a row from cells on, the edges at the first ea, eb, ec; room cells lie
// between cells and the map's end.
inline void DrawRow(float* cells, int32_t count, long room, double ea, double eb, double ec, double sa, double sb,
                    double sc, const Terms& t) {
  int32_t k = 0;
  __m128 drawn;
  for (; k + 4 <= count; k += 4, cells += 4) {
    // Each lane's edges stepped from the one before it, one addition per cell.
    const double a1 = ea + sa, a2 = a1 + sa, a3 = a2 + sa;
    const double b1 = eb + sb, b2 = b1 + sb, b3 = b2 + sb;
    const double c1 = ec + sc, c2 = c1 + sc, c3 = c2 + sc;
    if (DrawFour(_mm256_set_pd(a3, a2, a1, ea), _mm256_set_pd(b3, b2, b1, eb), _mm256_set_pd(c3, c2, c1, ec),
                 _mm_loadu_ps(cells), t, drawn))
      _mm_storeu_ps(cells, drawn);
    ea = a3 + sa, eb = b3 + sb, ec = c3 + sc;
  }
  const int32_t rest = count - k;
  if (rest <= 0) return;
  // The last one to three cells; the lanes beyond the row get edges of -1, which leave them.
  const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(rest), _mm_set_epi32(3, 2, 1, 0));
  const __m256d beyond = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(lanes));
  const auto edges = [&](double e, double step) {
    const double e1 = e + step, e2 = e1 + step;
    return _mm256_blendv_pd(_mm256_set1_pd(-1.0), _mm256_set_pd(e2 + step, e2, e1, e), beyond);
  };
  const __m256d a = edges(ea, sa), b = edges(eb, sb), c = edges(ec, sc);
  if (room - k >= 4) {
    // The cells beyond the row are the map's own, read and written back unchanged.
    if (DrawFour(a, b, c, _mm_loadu_ps(cells), t, drawn)) _mm_storeu_ps(cells, drawn);
  } else if (DrawFour(a, b, c, _mm_maskload_ps(cells, lanes), t, drawn)) {
    _mm_maskstore_ps(cells, lanes, drawn);
  }
}

}  // namespace

void DrawTriangleAvx2(const TriangleCells& tri) {
  const double *a = tri.a, *b = tri.b, *c = tri.c;
  const Terms t{_mm256_set1_pd(a[2]),         _mm256_set1_pd(b[2]),       _mm256_set1_pd(c[2]),
                _mm256_set1_pd(tri.inverseD), _mm256_set1_pd(tri.lowest), _mm256_set1_pd(tri.highest)};
  const long n = tri.resolution, end = n * n;
  const double steps[3] = {-(c[1] - b[1]), -(a[1] - c[1]), -(b[1] - a[1])};
  const int32_t x0 = tri.x0, x1 = tri.x1;
  for (int32_t y = tri.y0; y <= tri.y1; ++y) {
    const double cy = y + 0.5;
    double from = x0, to = x1;
    const double e0[3] = {Edge(b, c, x0 + 0.5, cy), Edge(c, a, x0 + 0.5, cy), Edge(a, b, x0 + 0.5, cy)};
    for (int k = 0; k < 3; ++k) {
      // std::max(from, v) and std::min(to, v), as the baseline loop takes them.
      if (steps[k] > 0) {
        const double v = __builtin_floor(x0 - e0[k] / steps[k]) - 1;
        from = from < v ? v : from;
      } else if (steps[k] < 0) {
        const double v = __builtin_ceil(x0 - e0[k] / steps[k]) + 1;
        to = v < to ? v : to;
      } else if (e0[k] < 0) {
        to = -1;
      }
    }
    if (!(from <= to)) continue;
    const int32_t first = int32_t(from), last = int32_t(to);
    const double cx = first + 0.5;
    const long at = long(y) * n + first;
    if (y + 2 <= tri.y1) {
      const float* ahead = tri.depths + at + 2 * n;
      _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(ahead + (last - first)), _MM_HINT_T0);
    }
    double ea = Edge(b, c, cx, cy), eb = Edge(c, a, cx, cy), ec = Edge(a, b, cx, cy);
    const int32_t count = last - first + 1;
    if (count >= 4) {
      DrawRow(tri.depths + at, count, end - at, ea, eb, ec, steps[0], steps[1], steps[2], t);
      continue;
    }
    for (int32_t k = 0; k < count; ++k, ea += steps[0], eb += steps[1], ec += steps[2])
      DrawOne(tri.depths[at + k], ea, eb, ec, a, b, c, tri.inverseD, tri.lowest, tri.highest);
  }
}

}  // namespace common_drave::luma_lanes
#endif
