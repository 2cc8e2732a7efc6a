/*
 * Computes illuminance by moving a world point into the source's frame, testing it against the
 * image rectangle at its depth and dividing the lumens by the beam's cross-section there. Single
 * calls and the gathering over several sources go through one scalar routine, while batches
 * precompute the source's terms and run a vector kernel chosen by processor and kind of source.
 * Both routes must keep the same operations in the same order, because a batch promises the single
 * call's exact bits. Degenerate sources are turned away before either route divides by the screen
 * distance.
 */
#include "optics/light/projector_light_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "optics/light/projector_light_source_lanes.h"

namespace common_drave {
namespace {

// Written as a negated conjunction so that a NaN in one of the three fields also counts as
// degenerate.
bool Degenerate(const ProjectorLightSource& s) {
  return !(s.screen_width > 0.0 && s.aspect > 0.0 && s.screen_distance > 0.0);
}

// a / b, skipping the division where its result is known exactly.
double DividedBy(double a, double b) { return b == 1.0 ? a : a / b; }

// The beam test and lux for a point in the source's own frame. Divisions
// bound the throughput, so those whose results are known are skipped: a unit
// divisor, and the depth over the nominal distance when that is the screen
// distance.
[[gnu::always_inline]] inline bool LuxAtLocalPoint(const ProjectorLightSource& s, const Vector3D& p, double& lux) {
  if (p.z >= -1e-6) return false;  // behind the lens or on its plane
  const double w0 = s.screen_width;
  const double a = s.aspect;
  const double depth = -p.z;
  // Scale relative to the screen: with the screen at 3 m, a point 1.5 m deep has k = 0.5, so a 2 m
  // image is 1 m wide there.
  const double k = depth / s.screen_distance;
  double cx = 0.0;
  double cy = 0.0;
  // Without a usable nominal distance the shifts are ignored, which also keeps the division by it
  // away from zero.
  if (s.nominal_distance > 1e-6) {
    const double base = s.shift_base_is_height ? w0 * a : w0;
    const double growth = s.nominal_distance == s.screen_distance ? k : depth / s.nominal_distance;
    const double divisor = ShiftDivisor(s.matrix_width);
    // Evaluated left to right with growth as the last factor, so TermsOf can compute the part
    // before it once. A shift of 0.5 on a 2 m image at growth 0.5 gives cx = -0.5.
    cx = -DividedBy(s.lens_shift_h, divisor) * w0 * growth;
    cy = DividedBy(s.lens_shift_v, divisor) * base * growth;
  }
  // Strict comparisons keep the edge inside: a 2 m image centred on the axis still lights x = 1 at
  // the screen. The rectangle narrows to a point at the lens; the aperture enters only the area
  // below.
  if (std::abs(p.x - cx) > w0 * k * 0.5 || std::abs(p.y - cy) > w0 * a * k * 0.5) return false;
  const double ap = std::max(s.aperture_width, 0.0);
  // Runs linearly from the aperture at the lens to the image width at k = 1. An aperture wider
  // than the image shrinks the beam: width 2, aperture 4 and k = 2 give (2 - 4) * 2 + 4 = 0,
  // rejected below.
  const double w = (w0 - ap) * k + ap;
  const double h = (w0 * a - ap) * k + ap;
  if (w <= 0.0 || h <= 0.0) return false;
  // Without lumens lux keeps the 0 that the callers set beforehand, and the point still counts as
  // lit.
  if (s.lumens > 0.0) lux = s.lumens / (w * h);
  return true;
}

using light_lanes::BeamTerms;

// Products are grouped as in LuxAtLocalPoint, since another grouping could round differently. Call
// only for a source that is not degenerate, as the kernels divide by sd.
BeamTerms TermsOf(const ProjectorLightSource& s) {
  BeamTerms t{};
  t.w0 = s.screen_width;
  t.a = s.aspect;
  t.w0a = t.w0 * t.a;
  t.sd = s.screen_distance;
  t.nominal = s.nominal_distance;
  t.ap = std::max(s.aperture_width, 0.0);
  t.lumens = s.lumens;
  t.shifted = s.nominal_distance > 1e-6;
  t.growth_is_k = s.nominal_distance == s.screen_distance;
  const double base = s.shift_base_is_height ? t.w0 * t.a : t.w0;
  const double divisor = ShiftDivisor(s.matrix_width);
  t.shift_x = -DividedBy(s.lens_shift_h, divisor) * t.w0;
  t.shift_y = DividedBy(s.lens_shift_v, divisor) * base;
  return t;
}

#if defined(__SSE2__)
// LuxAtLocalPoint for world points two at a time, without a branch per point:
// both lanes take both sides of every test and the answer is selected by
// masks. The transform, the tests and the lux are the same operations in the
// same order as the single call's, so each point gets its bits.
template <bool kShifted, bool kGrowthIsK, bool kLit>
std::size_t LuxAtPoints(const BeamTerms& t, const Matrix4x4& f, const Vector3D* points, std::size_t count,
                        double* lux, bool* lit) {
  // Each of the first twelve matrix entries fills both lanes; the last row is not read.
  __m128d m[12];
  for (int j = 0; j < 12; ++j) m[j] = _mm_set1_pd(f.m[j]);
  const __m128d sd = _mm_set1_pd(t.sd);
  const __m128d nominal = _mm_set1_pd(t.nominal);
  const __m128d shift_x = _mm_set1_pd(t.shift_x);
  const __m128d shift_y = _mm_set1_pd(t.shift_y);
  const __m128d w0 = _mm_set1_pd(t.w0);
  const __m128d w0a = _mm_set1_pd(t.w0a);
  const __m128d ap = _mm_set1_pd(t.ap);
  const __m128d w_growth = _mm_set1_pd(t.w0 - t.ap);
  const __m128d h_growth = _mm_set1_pd(t.w0a - t.ap);
  const __m128d lumens = _mm_set1_pd(t.lumens);
  const __m128d apex_plane = _mm_set1_pd(-1e-6);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d zero = _mm_setzero_pd();
  // Only the sign bit is set, so xor with it negates and andnot takes the absolute value.
  const __m128d sign = _mm_set1_pd(-0.0);
  // A source without lumens lights its points with 0 lux.
  const __m128d lumens_keep = t.lumens > 0.0 ? _mm_castsi128_pd(_mm_set1_epi32(-1)) : zero;
  // The work on a pair in two stages, the first up to the depth's division;
  // the loop starts the next pair's first stage before the second stage of
  // the pair before it, so that the divisions of two pairs overlap.
  struct Front {
    __m128d x, y, z, depth, k;
  };
  const auto front = [&](const Vector3D& p0, const Vector3D& p1) {
    const __m128d x0 = _mm_setr_pd(p0.x, p1.x);
    const __m128d y0 = _mm_setr_pd(p0.y, p1.y);
    const __m128d z0 = _mm_setr_pd(p0.z, p1.z);
    // Adds left to right with the translation last; regrouping the sum could change the last bit.
    const auto row = [&](int r) {
      return _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(m[4 * r], x0), _mm_mul_pd(m[4 * r + 1], y0)),
                                   _mm_mul_pd(m[4 * r + 2], z0)),
                        m[4 * r + 3]);
    };
    Front f;
    f.x = row(0);
    f.y = row(1);
    f.z = row(2);
    f.depth = _mm_xor_pd(f.z, sign);
    f.k = _mm_div_pd(f.depth, sd);
    return f;
  };
  // Writes the lux of both points to l and returns their lit flags, the first point in bit 0 and
  // the second in bit 1.
  const auto back = [&](const Front& f, __m128d& l) {
    const __m128d k = f.k;
    __m128d cx = zero;
    __m128d cy = zero;
    // Settled at compile time, so an unshifted source pays for neither the products nor a second
    // division.
    if constexpr (kShifted) {
      const __m128d growth = kGrowthIsK ? k : _mm_div_pd(f.depth, nominal);
      cx = _mm_mul_pd(shift_x, growth);
      cy = _mm_mul_pd(shift_y, growth);
    }
    const __m128d ax = _mm_andnot_pd(sign, _mm_sub_pd(f.x, cx));  // |x - cx|
    const __m128d ay = _mm_andnot_pd(sign, _mm_sub_pd(f.y, cy));
    const __m128d w = _mm_add_pd(_mm_mul_pd(w_growth, k), ap);
    const __m128d h = _mm_add_pd(_mm_mul_pd(h_growth, k), ap);
    // The negated compares are true for NaN, just as the scalar tests do not return early on NaN.
    // Plain less-than compares would give such points a different answer.
    __m128d in = _mm_cmpnge_pd(f.z, apex_plane);
    in = _mm_and_pd(in, _mm_cmpngt_pd(ax, _mm_mul_pd(_mm_mul_pd(w0, k), half)));
    in = _mm_and_pd(in, _mm_cmpngt_pd(ay, _mm_mul_pd(_mm_mul_pd(w0a, k), half)));
    in = _mm_and_pd(in, _mm_and_pd(_mm_cmpnle_pd(w, zero), _mm_cmpnle_pd(h, zero)));  // neither w nor h <= 0
    // The division also runs for points outside the beam, where it may yield infinity or NaN; the
    // mask then clears every bit, leaving the +0.0 that the single call reports.
    l = _mm_and_pd(_mm_div_pd(lumens, _mm_mul_pd(w, h)), _mm_and_pd(in, lumens_keep));
    return _mm_movemask_pd(in);
  };
  std::size_t lit_count = 0;
  // Stores two results starting at i, so it may be used for full pairs only.
  const auto finish = [&](const Front& f, std::size_t i) {
    __m128d l;
    const int bits = back(f, l);
    _mm_storeu_pd(lux + i, l);
    // lit may be null when kLit is false and must not be touched then.
    if constexpr (kLit) {
      lit[i] = bits & 1;
      lit[i + 1] = bits >> 1;
    }
    lit_count += static_cast<std::size_t>((bits & 1) + (bits >> 1));
  };
  const std::size_t pairs = count / 2;
  if (pairs > 0) {
    // With five points there are two pairs: the loop starts points 2 and 3, then finishes 0 and 1;
    // the call after it finishes 2 and 3, and point 4 is left for the odd case.
    Front current = front(points[0], points[1]);
    for (std::size_t j = 1; j < pairs; ++j) {
      const Front next = front(points[2 * j], points[2 * j + 1]);
      finish(current, 2 * j - 2);
      current = next;
    }
    finish(current, 2 * pairs - 2);
  }
  if (count % 2 != 0) {  // the last point alone, in both lanes
    const std::size_t i = count - 1;
    __m128d l;
    // Repeating the point avoids reading past the array; only the low lane is stored and counted.
    const int bits = back(front(points[i], points[i]), l);
    _mm_store_sd(lux + i, l);
    if constexpr (kLit) lit[i] = bits & 1;
    lit_count += static_cast<std::size_t>(bits & 1);
  }
  return lit_count;
}

// Tests lit for null once per batch instead of once per pair.
template <bool kShifted, bool kGrowthIsK>
std::size_t LuxAtPointsOf(const BeamTerms& t, const Matrix4x4& f, const Vector3D* points, std::size_t count,
                          double* lux, bool* lit) {
  return lit ? LuxAtPoints<kShifted, kGrowthIsK, true>(t, f, points, count, lux, lit)
             : LuxAtPoints<kShifted, kGrowthIsK, false>(t, f, points, count, lux, lit);
}
#endif  // __SSE2__

}  // namespace

bool IlluminanceLanesAvailable(IlluminanceLanes lanes) {
  switch (lanes) {
    case IlluminanceLanes::kFour:
      return light_lanes::FourLanesAvailable();
    case IlluminanceLanes::kTwo:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    default:
      return true;
  }
}

bool light_lanes::FourLanesAvailable() {
#if TALVO_FOUR_ILLUMINANCE_LANES
  // The processor is asked on the first call only, and the initialisation of a local static is
  // thread-safe.
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

std::size_t ProjectorLightSource::IlluminanceAtPoints(const Matrix4x4& inverse_frame, const Vector3D* points,
                                                      std::size_t count, double* lux, bool* lit) const {
  return IlluminanceAtPointsIn(IlluminanceLanes::kChosen, inverse_frame, points, count, lux, lit);
}

std::size_t ProjectorLightSource::IlluminanceAtPointsIn(IlluminanceLanes lanes, const Matrix4x4& inverse_frame,
                                                        const Vector3D* points, std::size_t count, double* lux,
                                                        bool* lit) const {
  // The outputs are filled even here, so the caller never reads stale values.
  if (Degenerate(*this)) {
    std::fill(lux, lux + count, 0.0);
    if (lit) std::fill(lit, lit + count, false);
    return 0;
  }
  const BeamTerms t = TermsOf(*this);
#if TALVO_FOUR_ILLUMINANCE_LANES
  static const bool four_chosen = light_lanes::FourLanesAvailable() && !__builtin_cpu_is("znver1");
  // kFour needs only processor support, kChosen also the preference above, and kTwo never enters.
  // A kFour request without support falls through to the code below.
  if (lanes == IlluminanceLanes::kFour ? light_lanes::FourLanesAvailable()
                                       : lanes == IlluminanceLanes::kChosen && four_chosen) {
    return light_lanes::LuxAtPointsFourLanes(t, inverse_frame.m.data(), points, count, lux, lit);
  }
#endif
#if defined(__SSE2__)
  // growth_is_k has no effect without a shift, so three specialisations cover all sources.
  if (!t.shifted) return LuxAtPointsOf<false, false>(t, inverse_frame, points, count, lux, lit);
  if (t.growth_is_k) return LuxAtPointsOf<true, true>(t, inverse_frame, points, count, lux, lit);
  return LuxAtPointsOf<true, false>(t, inverse_frame, points, count, lux, lit);
#else
  std::size_t lit_count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool in = IlluminanceAt(inverse_frame, points[i], lux[i]);
    if (lit) lit[i] = in;
    lit_count += in;
  }
  return lit_count;
#endif
}

bool ProjectorLightSource::IlluminanceAndDistanceAt(const Vector3D& point, double& lux,
                                                    double& distance) const {
  lux = 0.0;
  distance = 0.0;
  if (Degenerate(*this)) return false;
  const std::optional<Matrix4x4> inverse = cone_world.Inverse();
  if (!inverse) return false;
  const Vector3D local = inverse->TransformPoint(point);
  if (!LuxAtLocalPoint(*this, local, lux)) {
    lux = 0.0;
    return false;
  }
  // Measured in world space along the ray, not as depth: a point 3 m aside at 4 m depth is 5 m
  // away.
  distance = (point - cone_world.Position()).Length();
  return true;
}

// Relies on the caller's inverse matching cone_world, which is not read here.
bool ProjectorLightSource::IlluminanceAt(const Matrix4x4& inverse_frame, const Vector3D& point,
                                         double& lux) const {
  lux = 0.0;
  if (Degenerate(*this)) return false;
  if (!LuxAtLocalPoint(*this, inverse_frame.TransformPoint(point), lux)) {
    lux = 0.0;
    return false;
  }
  return true;
}

ProjectorLightSource ProjectorLightSourceFromCone(std::string name, const Vector3D& position,
                                                  const Vector3D& negated_x_axis, const Vector3D& y_axis,
                                                  const Vector3D& look_direction, double screen_width,
                                                  double aspect, double throw_ratio, double screen_distance,
                                                  std::pair<double, double> shifts, double lumens,
                                                  double aperture_width) {
  ProjectorLightSource s;
  s.name = std::move(name);
  // The look direction is negated because the beam leaves along -Z.
  s.cone_world = Matrix4x4::FromAxes(position, -negated_x_axis, y_axis, -look_direction);
  s.screen_width = screen_width;
  s.aspect = aspect;
  // A 2 m image at throw ratio 1.5 gives 3 m; if that equals screen_distance, the shift's own
  // division is skipped.
  s.nominal_distance = screen_width * throw_ratio;
  s.screen_distance = screen_distance;
  s.lens_shift_h = shifts.first;
  s.lens_shift_v = shifts.second;
  s.matrix_width = 1.0;
  s.lumens = lumens;
  s.aperture_width = aperture_width;
  s.shift_base_is_height = false;
  return s;
}

IlluminanceResult GatherIlluminanceAtPoint(const std::vector<ProjectorLightSource>& sources,
                                           const Vector3D& point,
                                           const IlluminanceOcclusionTest& occlusion_test) {
  IlluminanceResult result;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const ProjectorLightSource& source = sources[i];
    double lux = 0.0;
    double distance = 0.0;
    // The beam test comes first, so the occlusion test is asked only about sources that reach the
    // point.
    if (!source.IlluminanceAndDistanceAt(point, lux, distance)) continue;
    if (occlusion_test && occlusion_test(i, source, point)) continue;
    // The index is stored because the sort below loses the list order.
    result.contributions.push_back({static_cast<uint64_t>(i), source.name, lux, distance});
    result.total += lux;
  }
  // Stable, so sources of equal lux stay in list order.
  std::stable_sort(result.contributions.begin(), result.contributions.end(),
                   [](const IlluminanceContribution& a, const IlluminanceContribution& b) {
                     return a.lux > b.lux;
                   });
  return result;
}

double PixelSizeMmAtPoint(const ProjectorLightSource& source, const Vector3D& point, int32_t columns) {
  if (columns <= 0 || !(source.screen_distance > 0.0)) return 0.0;
  const std::optional<Matrix4x4> inverse = source.cone_world.Inverse();
  if (!inverse) return 0.0;
  const double z = inverse->TransformPoint(point).z;
  const double ap = std::max(source.aperture_width, 0.0);
  // The same width formula as in the beam test. A 2 m image at 3 m without aperture is 4 m wide at
  // 6 m, so 1000 columns give 4 mm each.
  const double w = (-z / source.screen_distance) * (source.screen_width - ap) + ap;
  return w > 0.0 ? w * 1000.0 / columns : 0.0;
}

double LensApertureWidth(bool is_custom, double custom_width, bool has_lens_geometry, double lens_width) {
  // A custom width that is not positive gives 0.1 even when the lens model has a width of its own.
  if (is_custom) return custom_width > 0.0 ? custom_width : 0.1;
  return has_lens_geometry ? lens_width : 0.1;
}

}  // namespace common_drave
