#pragma once

// Where a projector's image lands: from the projector's and its lens
// relation's field maps and an image width, an ideal throw distance and a
// throw ratio are chosen, the frustum is built from two rotation angles and
// the lens shift, and its rays meet a horizontal plane at that distance
// below the lens. Metres, Z up; angles in degrees; before its rotations the
// projector looks along -Z, straight down.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "optics/lens/commercial_range.h"
#include "mathematics/vector3d.h"

namespace common_drave {

struct ProjectorFrustum {
  Vector3D apex;
  Vector3D axis;                   // unit
  std::array<Vector3D, 4> corners;  // unit directions: top-left, top-right, bottom-right, bottom-left
  double half_angle_h = 0.0;       // radians
  double half_angle_v = 0.0;
  double throw_ratio = 0.0;
  double aspect = 0.0;  // height / width
  double angle_x = 0.0;
  double angle_y = 0.0;
  double shift_h = 0.0;
  double shift_v = 0.0;
};

struct PlacementResult {
  ProjectorFrustum frustum;
  std::array<Vector3D, 4> corners;  // on the plane, in the frustum's corner order
  Vector3D centre;
  double plane_height = 0.0;
  double ideal_distance = 0.0;
  DistanceRange distance_range;
  OptionalValue ratio_min;
  OptionalValue ratio_max;
  double width = 0.0;
  double aspect = 0.0;
  bool rotated = false;
  std::vector<std::string> messages;  // in the order they were raised
};

struct ThrowRangeWireframe {
  // 0 the apex, 1 to 4 the image corners at the near distance, 5 to 8 at the far one.
  std::vector<Vector3D> points;
  std::vector<std::pair<int32_t, int32_t>> edges;
  std::vector<std::vector<int32_t>> loops;
  DistanceRange distance_range;
  std::vector<std::string> messages;
};

// The ideal distance is the middle of the lens's distance range at this width
// (or the one end there is, or 10 m); the throw ratio the shortest distance
// over the width (or the longest, or 1). Every fallback adds a message. A
// ratio override, a ratio of either end or a matrix side that is not a
// positive number counts as missing (the override with a message), so the
// frustum stays finite: a shortest distance of 0 gives way to the longest.
PlacementResult SolvePlacement(const NumericFields& projector, const NumericFields& relation_numbers,
                               const TextFields& relation_texts, double width, const Vector3D& apex, double angle_x,
                               double angle_y, double shift_h, double shift_v, OptionalValue distance_override,
                               OptionalValue ratio_override);

// The image at the shortest and at the longest throw distance, joined to the
// apex; an end whose ratio is not positive is drawn with the default ratio.
ThrowRangeWireframe BuildThrowRangeWireframe(const NumericFields& projector, const NumericFields& relation_numbers,
                                             const TextFields& relation_texts, double width, const Vector3D& apex,
                                             double angle_x, double angle_y, double shift_h, double shift_v);

// The 20 edges of the throw-range wireframe: rays to the near corners, the
// near rectangle, rays to the far corners, the far rectangle, the four links.
std::vector<std::pair<int32_t, int32_t>> ThrowConeEdges();

// Shifts are fractions of the image width and height; a positive vertical
// shift moves the image towards -Y. The ratio must be positive.
ProjectorFrustum BuildProjectorFrustum(double throw_ratio, double aspect, const Vector3D& apex, double angle_x,
                                       double angle_y, double shift_h, double shift_v);

// Rotates about X by angle_x, then about Y by angle_y (degrees).
Vector3D RotateAboutXThenY(const Vector3D& v, double angle_x, double angle_y);

// The frustum's corner rays meet the plane z = plane_height; a ray that
// misses it ends at the plane's distance from the apex along the ray.
std::array<Vector3D, 4> ProjectCornersOntoPlane(const Vector3D& apex, const ProjectorFrustum& frustum,
                                                double plane_height);

}  // namespace common_drave
