// The four-lane form of IlluminanceAtPoints. This file alone is built for
// AVX2, without contraction into fused multiply-adds, and runs only where the
// processor has AVX2. It uses no inline function of another header, so that
// no AVX2 copy of one can stand in for the baseline one elsewhere.

#include "optics/light/projector_light_source_lanes.h"

#if TALVO_FOUR_ILLUMINANCE_LANES
#include <immintrin.h>

namespace common_drave::light_lanes {
namespace {

static_assert(sizeof(Vector3D) == 3 * sizeof(double), "points are packed coordinates");

// The two-lane form's operations on four points at once, in the same order,
// so that every point gets the single call's bits.
template <bool kShifted, bool kGrowthIsK, bool kLit>
std::size_t LuxAtPoints(const BeamTerms& t, const double* f, const Vector3D* points, std::size_t count, double* lux,
                        bool* lit) {
  __m256d m[12];
  for (int j = 0; j < 12; ++j) m[j] = _mm256_set1_pd(f[j]);
  const __m256d sd = _mm256_set1_pd(t.sd);
  const __m256d nominal = _mm256_set1_pd(t.nominal);
  const __m256d shift_x = _mm256_set1_pd(t.shift_x);
  const __m256d shift_y = _mm256_set1_pd(t.shift_y);
  const __m256d w0 = _mm256_set1_pd(t.w0);
  const __m256d w0a = _mm256_set1_pd(t.w0a);
  const __m256d ap = _mm256_set1_pd(t.ap);
  const __m256d w_growth = _mm256_set1_pd(t.w0 - t.ap);
  const __m256d h_growth = _mm256_set1_pd(t.w0a - t.ap);
  const __m256d lumens = _mm256_set1_pd(t.lumens);
  const __m256d apex_plane = _mm256_set1_pd(-1e-6);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d sign = _mm256_set1_pd(-0.0);
  // A source without lumens lights its points with 0 lux.
  const __m256d lumens_keep = t.lumens > 0.0 ? _mm256_castsi256_pd(_mm256_set1_epi32(-1)) : zero;
  // The work on four points in two stages, as in the two-lane form: the loop
  // starts the next four's first stage before the second stage of the four
  // before them. Four points come from twelve packed coordinates.
  struct Front {
    __m256d x, y, z, depth, k;
  };
  const auto front = [&](const double* c) {
    const __m256d a = _mm256_loadu_pd(c);      // x0 y0 z0 x1
    const __m256d b = _mm256_loadu_pd(c + 4);  // y1 z1 x2 y2
    const __m256d e = _mm256_loadu_pd(c + 8);  // z2 x3 y3 z3
    const __m256d t0 = _mm256_permute2f128_pd(a, b, 0x30);  // x0 y0 x2 y2
    const __m256d t1 = _mm256_permute2f128_pd(a, e, 0x21);  // z0 x1 z2 x3
    const __m256d t2 = _mm256_permute2f128_pd(b, e, 0x30);  // y1 z1 y3 z3
    const __m256d x0 = _mm256_shuffle_pd(t0, t1, 0b1010);
    const __m256d y0 = _mm256_shuffle_pd(t0, t2, 0b0101);
    const __m256d z0 = _mm256_shuffle_pd(t1, t2, 0b1010);
    const auto row = [&](int r) {
      return _mm256_add_pd(
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m[4 * r], x0), _mm256_mul_pd(m[4 * r + 1], y0)),
                        _mm256_mul_pd(m[4 * r + 2], z0)),
          m[4 * r + 3]);
    };
    Front f;
    f.x = row(0);
    f.y = row(1);
    f.z = row(2);
    f.depth = _mm256_xor_pd(f.z, sign);
    f.k = _mm256_div_pd(f.depth, sd);
    return f;
  };
  const auto back = [&](const Front& f, __m256d& l) {
    const __m256d k = f.k;
    __m256d cx = zero;
    __m256d cy = zero;
    if constexpr (kShifted) {
      const __m256d growth = kGrowthIsK ? k : _mm256_div_pd(f.depth, nominal);
      cx = _mm256_mul_pd(shift_x, growth);
      cy = _mm256_mul_pd(shift_y, growth);
    }
    const __m256d ax = _mm256_andnot_pd(sign, _mm256_sub_pd(f.x, cx));  // |x - cx|
    const __m256d ay = _mm256_andnot_pd(sign, _mm256_sub_pd(f.y, cy));
    const __m256d w = _mm256_add_pd(_mm256_mul_pd(w_growth, k), ap);
    const __m256d h = _mm256_add_pd(_mm256_mul_pd(h_growth, k), ap);
    __m256d in = _mm256_cmp_pd(f.z, apex_plane, _CMP_NGE_UQ);
    in = _mm256_and_pd(in, _mm256_cmp_pd(ax, _mm256_mul_pd(_mm256_mul_pd(w0, k), half), _CMP_NGT_UQ));
    in = _mm256_and_pd(in, _mm256_cmp_pd(ay, _mm256_mul_pd(_mm256_mul_pd(w0a, k), half), _CMP_NGT_UQ));
    in = _mm256_and_pd(in, _mm256_and_pd(_mm256_cmp_pd(w, zero, _CMP_NLE_UQ), _mm256_cmp_pd(h, zero, _CMP_NLE_UQ)));
    l = _mm256_and_pd(_mm256_div_pd(lumens, _mm256_mul_pd(w, h)), _mm256_and_pd(in, lumens_keep));
    return _mm256_movemask_pd(in);
  };
  const auto* coordinates = reinterpret_cast<const double*>(points);
  std::size_t lit_count = 0;
  const auto finish = [&](const Front& f, std::size_t i) {
    __m256d l;
    const int bits = back(f, l);
    _mm256_storeu_pd(lux + i, l);
    if constexpr (kLit) {
      for (int j = 0; j < 4; ++j) lit[i + j] = (bits >> j) & 1;
    }
    lit_count += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(bits)));
  };
  const std::size_t fours = count / 4;
  if (fours > 0) {
    Front current = front(coordinates);
    for (std::size_t j = 1; j < fours; ++j) {
      const Front next = front(coordinates + 12 * j);
      finish(current, 4 * j - 4);
      current = next;
    }
    finish(current, 4 * fours - 4);
  }
  const std::size_t i = 4 * fours;
  if (i < count) {  // the last one to three points, the last repeated in the lanes left over
    const std::size_t rest = count - i;
    double c[12];
    for (std::size_t j = 0; j < 4; ++j) {
      const double* p = coordinates + 3 * (i + (j < rest ? j : rest - 1));
      c[3 * j] = p[0];
      c[3 * j + 1] = p[1];
      c[3 * j + 2] = p[2];
    }
    __m256d l;
    const int bits = back(front(c), l) & ((1 << rest) - 1);
    double out[4];
    _mm256_storeu_pd(out, l);
    for (std::size_t j = 0; j < rest; ++j) {
      lux[i + j] = out[j];
      if constexpr (kLit) lit[i + j] = (bits >> j) & 1;
    }
    lit_count += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(bits)));
  }
  return lit_count;
}

template <bool kShifted, bool kGrowthIsK>
std::size_t LuxAtPointsOf(const BeamTerms& t, const double* f, const Vector3D* points, std::size_t count,
                          double* lux, bool* lit) {
  return lit ? LuxAtPoints<kShifted, kGrowthIsK, true>(t, f, points, count, lux, lit)
             : LuxAtPoints<kShifted, kGrowthIsK, false>(t, f, points, count, lux, lit);
}

}  // namespace

std::size_t LuxAtPointsFourLanes(const BeamTerms& t, const double* frame, const Vector3D* points, std::size_t count,
                                 double* lux, bool* lit) {
  if (!t.shifted) return LuxAtPointsOf<false, false>(t, frame, points, count, lux, lit);
  if (t.growth_is_k) return LuxAtPointsOf<true, true>(t, frame, points, count, lux, lit);
  return LuxAtPointsOf<true, false>(t, frame, points, count, lux, lit);
}

}  // namespace common_drave::light_lanes
#endif  // TALVO_FOUR_ILLUMINANCE_LANES
