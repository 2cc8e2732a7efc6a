/*
 * Scales a projector's image by similar triangles: lengths grow linearly with distance and match
 * the nominal screen at k = screen_width * throw_ratio. ProjectedRectAt does that scaling,
 * RectCornerOffsets turns a rectangle into local corners, and ImagePoint and ProjectedCornersWorld
 * carry the result into the world along the caller's axes. Those axes are used as given, so they
 * must be perpendicular unit vectors for sizes to hold. No state is kept between calls.
 */
#include "optics/projected_image.h"

#include <algorithm>

namespace common_drave {

ProjectedRect ProjectedRectAt(const ProjectionCone& cone, double d) {
  ProjectedRect r;
  r.distance = d;
  const double k = cone.screen_width * cone.throw_ratio;
  // The negated test also catches a NaN k, before anything is divided by it.
  if (!(k > 0.0)) return r;
  // With width 4 and ratio 2, k is 8, so d = 10 gives a half width of 4 * 0.5 * 10 / 8 = 2.5.
  r.half_width = cone.screen_width * 0.5 * d / k;
  r.half_height = cone.screen_width * cone.aspect * 0.5 * d / k;
  if (d > 0.0) {
    r.centre_x = cone.shift_h * cone.screen_width * d / k;
    r.centre_y = cone.shift_v * cone.screen_width * d / k;
  }
  return r;
}

ProjectedRect ProjectedScreenAt(const ProjectionCone& cone, double d) {
  ProjectedRect r;
  r.half_width = 0.5 * cone.screen_width;
  r.half_height = 0.5 * cone.screen_width * cone.aspect;
  r.distance = d;
  const double k = cone.screen_width * cone.throw_ratio;
  // No early return here, because the size does not depend on k; only the centre needs the
  // division.
  if (k > 0.0 && d > 0.0) {
    r.centre_x = cone.shift_h * cone.screen_width * d / k;
    r.centre_y = cone.shift_v * cone.screen_width * d / k;
  }
  return r;
}

std::array<Vector3D, 4> RectCornerOffsets(const ProjectedRect& r) {
  const double z = -r.distance;
  return {Vector3D{r.centre_x - r.half_width, r.centre_y + r.half_height, z},
          Vector3D{r.centre_x + r.half_width, r.centre_y + r.half_height, z},
          Vector3D{r.centre_x + r.half_width, r.centre_y - r.half_height, z},
          Vector3D{r.centre_x - r.half_width, r.centre_y - r.half_height, z}};
}

Vector3D ImagePoint(const Vector3D& apex, const Vector3D& right, const Vector3D& up,
                    const Vector3D& forward, const ProjectionCone& cone, double d, double u, double v) {
  const ProjectedRect r = ProjectedRectAt(cone, d);
  // The factor 2 turns a half size into the full one, so u = 0.5 lands on the right edge.
  const double x = 2.0 * u * r.half_width + r.centre_x;
  const double y = 2.0 * v * r.half_height + r.centre_y;
  return apex + right * x + up * y + forward * d;
}

std::array<ProjectedRect, 2> LensChangeFrames(const ProjectionCone& cone, double tr_min, double tr_max,
                                              bool hold_distance, double value) {
  std::array<ProjectedRect, 2> frames;
  const double ratios[2] = {tr_min, tr_max};
  for (int i = 0; i < 2; ++i) {
    ProjectedRect& r = frames[i];
    if (hold_distance) {
      const double s = value / std::max(ratios[i], 0.001);
      r = {cone.shift_h * s, cone.shift_v * s, 0.5 * s, 0.5 * cone.aspect * s, value};
    } else {
      const double w = cone.screen_width;
      // The distance follows from the held width, so value is not read and a zero ratio needs no
      // floor.
      r = {cone.shift_h * w, cone.shift_v * w, 0.5 * w, 0.5 * cone.aspect * w, w * ratios[i]};
    }
  }
  return frames;
}

StackUnitCorners StackUnitConeCorners(const Vector3D& apex, const ImageShift& shift, double throw_ratio,
                                      double aspect, double plane_distance,
                                      const std::array<Vector3D, 4>& shared_corners, bool falls_short) {
  StackUnitCorners result{shared_corners, true};
  if (!falls_short) return result;
  constexpr double a[4] = {-0.5, 0.5, 0.5, -0.5};
  constexpr double b[4] = {1.0, 1.0, -1.0, -1.0};
  const double s = throw_ratio > 1e-6 ? -throw_ratio : -1e-6;
  // The rays are built for an image of width 1, so h is the width at the plane: apex.z = -1,
  // plane_distance = 9 and ratio 2 give (-9 + 1) / -2 = 4.
  const double h = (-plane_distance - apex.z) / s;
  for (int i = 0; i < 4; ++i) {
    // shift.y is not multiplied by aspect, since both shifts are fractions of the width.
    const Vector3D direction{a[i] + shift.x, 0.5 * aspect * b[i] + shift.y, s};
    result.corners[i] = apex + direction * h;
  }
  return result;
}

Vector3D ConePointToWorld(const Vector3D& apex, const Vector3D& right, const Vector3D& up,
                          const Vector3D& forward, const Vector3D& p) {
  return apex + right * p.x + up * p.y - forward * p.z;
}

std::array<Vector3D, 4> ProjectedCornersWorld(const Vector3D& apex, const Vector3D& right,
                                              const Vector3D& up, const Vector3D& forward,
                                              const ProjectionCone& cone, double d) {
  std::array<Vector3D, 4> corners = RectCornerOffsets(ProjectedRectAt(cone, d));
  // Adding forward * d equals subtracting forward * c.z, as each corner has z = -d.
  for (Vector3D& c : corners) c = apex + right * c.x + up * c.y + forward * d;
  return corners;
}

}  // namespace common_drave
