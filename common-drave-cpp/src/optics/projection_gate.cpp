/*
 * Fits cones around a shifted image and derives the gate, collar, slide window and open-box sizes.
 * FitTiltedCone aims a LookRotationZ frame at the image centre and measures the corners in it; the
 * gate cone, gate scale and collar build on that fit, while the slide window builds on
 * FitUntiltedConeTangent. Fits keep the image on +z, and NegatedZ turns axes and collar corners to
 * the projector's -Z at the end. The functions share no state and need no call order.
 */
#include "optics/projection_gate.h"

#include <algorithm>
#include <cmath>

namespace common_drave {
namespace {

// NaN fails the comparison too and becomes 1, so callers can divide by the result.
double Floored(double v) { return v > 0.0 ? v : 1.0; }

// Image corners at unit width: (shift.x + 0.5 p, shift.y + 0.5 aspect q, tr) with
// p, q = (-1, -1), (+1, -1), (-1, +1), (+1, +1).
std::array<Vector3D, 4> ImageCorners(double tr, double aspect, const ImageShift& shift) {
  std::array<Vector3D, 4> c;
  constexpr double p[4] = {-1.0, 1.0, -1.0, 1.0};
  constexpr double q[4] = {-1.0, -1.0, 1.0, 1.0};
  for (int i = 0; i < 4; ++i) c[i] = {shift.x + 0.5 * p[i], shift.y + 0.5 * aspect * q[i], tr};
  return c;
}

Vector3D NegatedZ(const Vector3D& v) { return {v.x, v.y, -v.z}; }

}  // namespace

Matrix4x4 LookRotationZ(const Vector3D& f, const Vector3D& up_reference, double angle) {
  const double length = f.Length();
  if (length < 1e-10) return {};
  const Vector3D n{f.x / length, f.y / length, f.z / length};
  Vector3D s = up_reference.Cross(n);
  if (s.Length() < 1e-6) {
    // With |n.x| < 0.9 the cross product with X is at least sqrt(1 - 0.81) = 0.43 long; otherwise
    // the one with Y is at least 0.9, so the division by ls stays well conditioned.
    const Vector3D w = std::abs(n.x) < 0.9 ? Vector3D{1.0, 0.0, 0.0} : Vector3D{0.0, 1.0, 0.0};
    s = w.Cross(n);
  }
  const double ls = s.Length();
  s = {s.x / ls, s.y / ls, s.z / ls};
  Vector3D t = n.Cross(s);
  const double lt = t.Length();
  t = {t.x / lt, t.y / lt, t.z / lt};
  if (angle != 0.0) {
    const double c = std::cos(angle);
    const double sn = std::sin(angle);
    // Both turned axes need the old s and t, so neither is overwritten until both exist. A quarter
    // turn takes s to t and t to -s.
    const Vector3D s2 = t * sn + s * c;
    const Vector3D t2 = t * c - s * sn;
    s = s2;
    t = t2;
  }
  return Matrix4x4::FromAxes({}, s, t, n);
}

TiltedConeFit FitTiltedCone(double throw_ratio, double aspect, const ImageShift& shift, double margin,
                            double max_tan) {
  const double tr = Floored(throw_ratio);
  const double a = Floored(aspect);
  const Vector3D n = Vector3D{shift.x / tr, shift.y / tr, 1.0}.Normalized();
  const Matrix4x4 r = LookRotationZ(n, {0.0, 1.0, 0.0}, 0.0);
  TiltedConeFit fit{r.AxisX(), r.AxisY(), r.AxisZ(), 0.0, 0.0};
  double tan_u = 0.0;
  double tan_v = 0.0;
  for (const Vector3D& c : ImageCorners(tr, a, shift)) {
    const double depth = fit.axis.Dot(c);
    // A corner beside or behind the apex has no usable tangent; it is left out, and the cone does
    // not cover it.
    if (depth > 1e-9) {
      tan_u = std::max(tan_u, std::abs(fit.x_axis.Dot(c)) / depth);
      tan_v = std::max(tan_v, std::abs(fit.y_axis.Dot(c)) / depth);
    }
  }
  // Without a usable corner the tangents are those of the unshifted image: ratio 2 and aspect 0.5
  // give 0.25 and 0.125.
  if (!(tan_u > 0.0) || !(tan_v > 0.0)) {
    tan_u = 1.0 / (2.0 * tr);
    tan_v = tan_u * a;
  }
  fit.max_tan_u = std::min(max_tan, tan_u * margin);
  fit.max_tan_v = std::min(max_tan, tan_v * margin);
  return fit;
}

GateCone FitTiltedProjectionCone(double throw_ratio, double aspect, const ImageShift& shift, double margin,
                                 double max_tan) {
  const TiltedConeFit f = FitTiltedCone(throw_ratio, aspect, shift, margin, max_tan);
  const Vector3D axis = NegatedZ(f.axis);
  // Mirroring z reverses handedness, so tilt_z is -axis to keep the three tilt axes right-handed.
  return {axis, NegatedZ(f.x_axis), NegatedZ(f.y_axis), -axis, f.max_tan_u, f.max_tan_v};
}

double ProjectionGateScale(double throw_ratio, double aspect, const ImageShift& shift, double clearance) {
  const double tr = Floored(throw_ratio);
  const double a = Floored(aspect);
  const TiltedConeFit f = FitTiltedCone(tr, a, shift, 1.02, 11.43);
  double m = 1e30;
  for (const Vector3D& c : ImageCorners(tr, a, shift)) m = std::min(m, f.axis.Dot(c));
  return clearance / std::max(0.05, m);
}

CollarQuad CollarCorners(double throw_ratio, double aspect, const ImageShift& shift, double clearance,
                         double spread) {
  const TiltedConeFit f = FitTiltedCone(throw_ratio, aspect, shift, 1.02, 11.43);
  const double tr = Floored(throw_ratio);
  const double a = Floored(aspect);
  // This order walks round the quad, whereas ImageCorners goes row by row.
  constexpr double p[4] = {-1.0, 1.0, 1.0, -1.0};
  constexpr double q[4] = {-1.0, -1.0, 1.0, 1.0};
  CollarQuad quad;
  for (int i = 0; i < 4; ++i) {
    const Vector3D corner{shift.x + 0.5 * p[i], shift.y + 0.5 * a * q[i], tr};
    // All corners are checked before any is written, so an invalid quad keeps its default corners.
    // The negated test also rejects a NaN depth.
    if (!(f.axis.Dot(corner) > 1e-9)) return quad;
  }
  for (int i = 0; i < 4; ++i) {
    const Vector3D c = (f.axis + f.x_axis * (spread * f.max_tan_u * p[i]) +
                        f.y_axis * (spread * f.max_tan_v * q[i])) *
                       clearance;
    quad.corners[i] = NegatedZ(c);
  }
  quad.valid = true;
  return quad;
}

double FitUntiltedConeTangent(double throw_ratio, double aspect, const ImageShift& shift, double margin,
                              double max_tan) {
  const double tr = Floored(throw_ratio);
  const double a = Floored(aspect);
  double r = 0.0;
  for (const Vector3D& c : ImageCorners(tr, a, shift)) r = std::max(r, std::hypot(c.x / tr, c.y / tr));
  return std::min(max_tan, r * margin);
}

GoboWindowFit UntiltedGoboWindow(double throw_ratio, double aspect, const ImageShift& shift) {
  const double tr = Floored(throw_ratio);
  const double a = Floored(aspect);
  const double t = FitUntiltedConeTangent(throw_ratio, aspect, shift, 1.02, 11.43);
  // The window is the square around the cone's circle. u0 runs from the image's left edge, v0
  // downwards from its top edge in image heights.
  return {t, 2.0 * t * tr, 0.5 - shift.x - t * tr, (shift.y + a / 2.0 - t * tr) / a};
}

double OpenBoxCacheScale(double throw_ratio, double base) {
  return std::max(2.0, 1.0 / Floored(throw_ratio)) * base;
}

OpenBoxExtents OpenBoxCacheExtents(double throw_ratio, double b, double c, double d, double base) {
  const double f = OpenBoxCacheScale(throw_ratio, base);
  return {f, f, f * b, f * throw_ratio, f * c, f * d};
}

double ShadowGateClearanceFor(double scene_reach) {
  const double target = std::max(scene_reach / 2000.0, 0.01) * 1.1;
  double a = 0.02;
  while (a < target && a < 0.25) a *= 1.15;
  // The last step can overshoot: 0.2475 grows to 0.2846 and is cut to 0.25.
  return std::min(a, 0.25);
}

}  // namespace common_drave
