#pragma once

// The segment that the lux meter casts from a light source to a point to test whether
// scene geometry blocks the beam, and which occluders count. Any length unit.

#include "mathematics/vector3d.h"

namespace common_drave {

struct OcclusionSegment {
  bool valid = false;
  Vector3D start;
  Vector3D direction;  // unit length
  double distance = 0.0;
  double length = 0.0;
};

// Leaves out 0.1 % of the distance at each end; invalid when the points are not more
// than minimum_distance apart.
OcclusionSegment MakeOcclusionSegment(const Vector3D& from, const Vector3D& to, double minimum_distance);
// A hit at hit_distance from the segment's start lies on the segment.
bool OcclusionSegmentHitsBefore(const OcclusionSegment& segment, double hit_distance);
// A gate shadows the beam unless it lies on the slide face; any other occluder unless
// it is the emitter's own geometry.
bool OccluderShadowsBeam(bool of_emitter, bool is_gate, bool on_slide_face);

}  // namespace common_drave
