/*
 * Turns a projector's numeric fields and an image width into a distance, a throw ratio and the
 * points where the corner rays land. SolvePlacement and BuildThrowRangeWireframe share one path:
 * ThrowDistanceRangeAtWidth supplies the near and far distances, RatioOfSide and UsableRatio turn
 * them into ratios, BuildProjectorFrustum makes unit rays, and HitPlane intersects those with a
 * horizontal plane. The first settles on a single distance and ratio and records messages; the
 * second draws both ends, each with its own fallbacks. No state is kept between calls.
 */
#include "optics/lens/placement_solver.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace common_drave {
namespace {

constexpr double kDefaultDistance = 10.0;

// A ratio or matrix side that is not a positive finite number counts as
// missing: a frustum built from it would be infinite.
bool IsUsable(double v) { return v > 0.0 && std::isfinite(v); }

// Each side falls back on its own, so MatrixV 0 beside MatrixH 1000 gives an aspect of 1080 / 1000
// = 1.08.
double MatrixFieldOr(const NumericFields& projector, std::string_view name, double fallback) {
  const auto it = projector.find(name);
  return it != projector.end() && IsUsable(it->second) ? it->second : fallback;
}

double Aspect(const NumericFields& projector) {
  return MatrixFieldOr(projector, "MatrixV", 1080.0) / MatrixFieldOr(projector, "MatrixH", 1920.0);
}

// The negated test also turns away a NaN width. A distance of 3 at width 2 gives 1.5; the result
// may still be zero or negative, because SolvePlacement reports it as computed and UsableRatio
// filters it before a frustum is built.
std::optional<double> RatioOfSide(const OptionalValue& distance, double width) {
  if (!distance.present || !(width > 0.0)) return std::nullopt;
  return distance.value / width;
}

std::optional<double> UsableRatio(const std::optional<double>& r) {
  return r && IsUsable(*r) ? r : std::nullopt;
}

OptionalValue Optional(const std::optional<double>& v) { return v ? OptionalValue{*v, true} : OptionalValue{}; }

// Where a ray from the apex meets the plane; nothing when it runs parallel
// to the plane or away from it.
std::optional<Vector3D> HitPlane(const Vector3D& apex, const Vector3D& direction, double plane_height) {
  // Rounding leaves a level ray with a tiny z: cos(90 degrees) comes out near 6e-17, and dividing
  // a 10 m drop by that would put the hit about 1.6e17 m away.
  if (std::abs(direction.z) < 1e-12) return std::nullopt;
  const double t = (plane_height - apex.z) / direction.z;
  // A t of 0 is still a hit, so a plane at the apex's own height yields the apex.
  if (t < 0.0) return std::nullopt;
  return apex + direction * t;
}

}  // namespace

// The order matters, as the second turn works on the z left by the first. From straight down, (0,
// 0, -1), a positive angle_x tips the ray towards +Y and a positive angle_y towards +X.
Vector3D RotateAboutXThenY(const Vector3D& v, double angle_x, double angle_y) {
  const double a = angle_x * std::numbers::pi / 180.0;
  const double b = angle_y * std::numbers::pi / 180.0;
  const double x1 = v.x;
  const double y1 = v.y * std::cos(a) - v.z * std::sin(a);
  const double z1 = v.z * std::cos(a) + v.y * std::sin(a);
  return {x1 * std::cos(b) - z1 * std::sin(b), y1, x1 * std::sin(b) + z1 * std::cos(b)};
}

ProjectorFrustum BuildProjectorFrustum(double throw_ratio, double aspect, const Vector3D& apex, double angle_x,
                                       double angle_y, double shift_h, double shift_v) {
  // Sizes here are taken at distance 1, where the image is 1 / throw_ratio wide: ratio 2 with
  // aspect 0.5 gives hw 0.25 and hh 0.125.
  const double hw = 0.5 / throw_ratio;
  const double hh = hw * aspect;
  // 2 * hw is the full image width, so shift_h 0.5 at hw 0.25 moves the centre by 0.25.
  const double ox = 2.0 * hw * shift_h;
  const double oy = -2.0 * hh * shift_v;
  // Unit length lets callers multiply a ray by a distance in metres when it misses the plane.
  const auto turned = [&](double x, double y) { return RotateAboutXThenY({x, y, -1.0}, angle_x, angle_y).Normalized(); };

  ProjectorFrustum f;
  f.apex = apex;
  f.corners = {turned(ox - hw, oy + hh), turned(ox + hw, oy + hh), turned(ox + hw, oy - hh),
               turned(ox - hw, oy - hh)};
  // The axis runs through the centre of the shifted image, while the half angles below come from
  // hw and hh alone and don't change with the shift.
  f.axis = turned(ox, oy);
  f.half_angle_h = std::atan(hw);
  f.half_angle_v = std::atan(hh);
  f.throw_ratio = throw_ratio;
  f.aspect = aspect;
  f.angle_x = angle_x;
  f.angle_y = angle_y;
  f.shift_h = shift_h;
  f.shift_v = shift_v;
  return f;
}

std::array<Vector3D, 4> ProjectCornersOntoPlane(const Vector3D& apex, const ProjectorFrustum& frustum,
                                                double plane_height) {
  std::array<Vector3D, 4> points;
  for (std::size_t i = 0; i < 4; ++i) {
    const Vector3D& c = frustum.corners[i];
    // The absolute value keeps the point in front of the lens when the plane lies above the apex.
    points[i] = HitPlane(apex, c, plane_height).value_or(apex + c * std::abs(plane_height - apex.z));
  }
  return points;
}

PlacementResult SolvePlacement(const NumericFields& projector, const NumericFields& relation_numbers,
                               const TextFields& relation_texts, double width, const Vector3D& apex, double angle_x,
                               double angle_y, double shift_h, double shift_v, OptionalValue distance_override,
                               OptionalValue ratio_override) {
  PlacementResult result;
  const DistanceRange range = ThrowDistanceRangeAtWidth(projector, relation_numbers, relation_texts, width);
  const OptionalValue& near = range.shortest;
  const OptionalValue& far = range.longest;

  double distance = kDefaultDistance;
  // An override settles the distance only: the ratios below still come from the range, and a
  // missing range then raises no distance message.
  if (distance_override.present) {
    distance = distance_override.value;
  } else if (near.present && far.present) {
    distance = (near.value + far.value) * 0.5;
  } else if (near.present) {
    distance = near.value;
    result.messages.emplace_back("Only distMin available \u2014 idealDistance = distMin");
  } else if (far.present) {
    distance = far.value;
    result.messages.emplace_back("Only distMax available \u2014 idealDistance = distMax");
  } else {
    result.messages.emplace_back("No distance calculable \u2014 using default 10 m");
  }

  const std::optional<double> ratio_near = RatioOfSide(near, width);
  const std::optional<double> ratio_far = RatioOfSide(far, width);
  std::optional<double> ratio;
  if (ratio_override.present && IsUsable(ratio_override.value)) {
    ratio = ratio_override.value;
  } else {
    if (ratio_override.present) {
      result.messages.emplace_back("Throw ratio override is not a positive number \u2014 ignored");
    }
    // The near end wins even when the distance is a midpoint: ends of 2 and 4 at width 2 give
    // distance 3 and ratio 2 / 2 = 1, so unrotated the image there is 3 wide.
    ratio = UsableRatio(ratio_near);
    if (!ratio) ratio = UsableRatio(ratio_far);
  }
  if (!ratio) result.messages.emplace_back("Throw ratio not calculable \u2014 using 1.0");

  const double aspect = Aspect(projector);
  result.frustum =
      BuildProjectorFrustum(ratio.value_or(1.0), aspect, apex, angle_x, angle_y, shift_h, shift_v);
  result.plane_height = apex.z - distance;
  for (std::size_t i = 0; i < 4; ++i) {
    const Vector3D& c = result.frustum.corners[i];
    // Rays that point away from the plane come back empty too and take the same message and
    // fallback, once for each such corner.
    const std::optional<Vector3D> hit = HitPlane(apex, c, result.plane_height);
    if (!hit) result.messages.emplace_back("A corner ray is parallel to the projection plane \u2014 approximated");
    result.corners[i] = hit.value_or(apex + c * distance);
  }
  result.centre = HitPlane(apex, result.frustum.axis, result.plane_height)
                      .value_or(apex + result.frustum.axis * distance);
  result.ideal_distance = distance;
  result.distance_range = range;
  // Both ratios are stored unfiltered, so a side of 0 shows as present with value 0 although the
  // frustum passed it over.
  result.ratio_min = Optional(ratio_near);
  result.ratio_max = Optional(ratio_far);
  result.width = width;
  result.aspect = aspect;
  result.rotated = std::abs(angle_x) > 0.001 || std::abs(angle_y) > 0.001;
  return result;
}

std::vector<std::pair<int32_t, int32_t>> ThrowConeEdges() {
  // The numbers index the points in the order BuildThrowRangeWireframe pushes them; change one and
  // the other must follow.
  return {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {0, 5}, {0, 6},
          {0, 7}, {0, 8}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
}

ThrowRangeWireframe BuildThrowRangeWireframe(const NumericFields& projector, const NumericFields& relation_numbers,
                                             const TextFields& relation_texts, double width, const Vector3D& apex,
                                             double angle_x, double angle_y, double shift_h, double shift_v) {
  ThrowRangeWireframe w;
  w.distance_range = ThrowDistanceRangeAtWidth(projector, relation_numbers, relation_texts, width);
  const OptionalValue& near = w.distance_range.shortest;
  const OptionalValue& far = w.distance_range.longest;
  const double aspect = Aspect(projector);
  // Unlike in SolvePlacement, an end without a usable ratio doesn't borrow the other end's. With
  // nothing known the images are 1 / 1.0 = 1 wide at 1 m and 2 / 1.5 = 1.33 wide at 2 m.
  const double near_ratio = UsableRatio(RatioOfSide(near, width)).value_or(1.0);
  const double far_ratio = UsableRatio(RatioOfSide(far, width)).value_or(1.5);
  const ProjectorFrustum near_frustum =
      BuildProjectorFrustum(near_ratio, aspect, apex, angle_x, angle_y, shift_h, shift_v);
  const ProjectorFrustum far_frustum = BuildProjectorFrustum(far_ratio, aspect, apex, angle_x, angle_y, shift_h, shift_v);
  const double near_height = apex.z - (near.present ? near.value : 1.0);
  const double far_height = apex.z - (far.present ? far.value : 2.0);

  w.points.reserve(9);
  w.points.push_back(apex);
  for (const Vector3D& p : ProjectCornersOntoPlane(apex, near_frustum, near_height)) w.points.push_back(p);
  for (const Vector3D& p : ProjectCornersOntoPlane(apex, far_frustum, far_height)) w.points.push_back(p);
  w.edges = ThrowConeEdges();
  w.loops = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  return w;
}

}  // namespace common_drave
