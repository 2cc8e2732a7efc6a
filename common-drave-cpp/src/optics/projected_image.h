#pragma once

// The projected image rectangle at any distance and the points and corners derived
// from it. The projector's local frame looks along -Z (the image lies at
// z = -distance), X right, Y up. Lens shifts are fractions of the image width on both
// axes. Nothing here throws.

#include <array>

#include "mathematics/vector3d.h"

namespace common_drave {

struct ProjectionCone {
  double throw_ratio = 0.0;   // distance / image width
  double aspect = 0.0;        // image height / width
  double screen_width = 0.0;  // image width at the nominal distance
  double shift_h = 0.0;
  double shift_v = 0.0;
};

struct ProjectedRect {
  double centre_x = 0.0;
  double centre_y = 0.0;
  double half_width = 0.0;
  double half_height = 0.0;
  double distance = 0.0;
};

// A horizontal and vertical lens shift.
struct ImageShift {
  double x = 0.0;
  double y = 0.0;
};

struct StackUnitCorners {
  std::array<Vector3D, 4> corners;  // top left, top right, bottom right, bottom left
  bool reaches = true;
};

// Empty (all 0 but the distance) when screen_width x throw_ratio is not positive; the
// centre is 0 unless d > 0.
ProjectedRect ProjectedRectAt(const ProjectionCone& cone, double d);
// The screen keeps its size at every distance; only the shifted centre moves.
ProjectedRect ProjectedScreenAt(const ProjectionCone& cone, double d);
// Top left, top right, bottom right, bottom left at local z = -distance.
std::array<Vector3D, 4> RectCornerOffsets(const ProjectedRect& rect);
// The world point at (u, v) on the image at distance d: (0, 0) is the centre and
// +-0.5 the edges.
Vector3D ImagePoint(const Vector3D& apex, const Vector3D& right, const Vector3D& up,
                    const Vector3D& forward, const ProjectionCone& cone, double d, double u, double v);
// The image at the wide and at the tele end of a zoom: the first for tr_min, the
// second for tr_max. hold_distance keeps the throw distance (value), else the width.
std::array<ProjectedRect, 2> LensChangeFrames(const ProjectionCone& cone, double tr_min, double tr_max,
                                              bool hold_distance, double value);
// A stack unit's cone corners: the shared ones, or, when the unit falls short, where
// the unit's own corner rays from apex meet the plane z = -plane_distance.
StackUnitCorners StackUnitConeCorners(const Vector3D& apex, const ImageShift& shift, double throw_ratio,
                                      double aspect, double plane_distance,
                                      const std::array<Vector3D, 4>& shared_corners, bool falls_short);
// apex + p.x right + p.y up - p.z forward.
Vector3D ConePointToWorld(const Vector3D& apex, const Vector3D& right, const Vector3D& up,
                          const Vector3D& forward, const Vector3D& p);
// The corners of ProjectedRectAt in the order of RectCornerOffsets, in the world.
std::array<Vector3D, 4> ProjectedCornersWorld(const Vector3D& apex, const Vector3D& right,
                                              const Vector3D& up, const Vector3D& forward,
                                              const ProjectionCone& cone, double d);

}  // namespace common_drave
