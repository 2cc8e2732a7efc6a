// The depth-map rasteriser's cell loop four cells at a time with AVX2. This file alone is
// built for AVX2, without contraction into fused multiply-adds, and runs only where the
// processor has AVX2. It uses no inline function of another header, so that no AVX2 copy of
// one can stand in for the baseline one elsewhere.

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

}  // namespace

void DrawRowAvx2(const RowCells& row) {
  const Terms t{_mm256_set1_pd(row.inverseDepthA), _mm256_set1_pd(row.inverseDepthB),
                _mm256_set1_pd(row.inverseDepthC), _mm256_set1_pd(row.inverseD),
                _mm256_set1_pd(row.lowest),        _mm256_set1_pd(row.highest)};
  const double sa = row.stepA, sb = row.stepB, sc = row.stepC;
  double ea = row.edgeA, eb = row.edgeB, ec = row.edgeC;
  float* cells = row.cells;
  int32_t k = 0;
  __m128 drawn;
  for (; k + 4 <= row.count; k += 4, cells += 4) {
    // Each lane's edges stepped from the one before it, one addition per cell.
    const double a1 = ea + sa, a2 = a1 + sa, a3 = a2 + sa;
    const double b1 = eb + sb, b2 = b1 + sb, b3 = b2 + sb;
    const double c1 = ec + sc, c2 = c1 + sc, c3 = c2 + sc;
    if (DrawFour(_mm256_set_pd(a3, a2, a1, ea), _mm256_set_pd(b3, b2, b1, eb), _mm256_set_pd(c3, c2, c1, ec),
                 _mm_loadu_ps(cells), t, drawn))
      _mm_storeu_ps(cells, drawn);
    ea = a3 + sa, eb = b3 + sb, ec = c3 + sc;
  }
  const int32_t rest = row.count - k;
  if (rest <= 0) return;
  // The last one to three cells: the lanes beyond the row read and write nothing, and their
  // edges (-1) leave them.
  const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(rest), _mm_set_epi32(3, 2, 1, 0));
  const __m256d beyond = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(lanes));
  const auto edges = [&](double e, double step) {
    const double e1 = e + step, e2 = e1 + step;
    return _mm256_blendv_pd(_mm256_set1_pd(-1.0), _mm256_set_pd(e2 + step, e2, e1, e), beyond);
  };
  if (DrawFour(edges(ea, sa), edges(eb, sb), edges(ec, sc), _mm_maskload_ps(cells, lanes), t, drawn))
    _mm_maskstore_ps(cells, lanes, drawn);
}

}  // namespace common_drave::luma_lanes
#endif
