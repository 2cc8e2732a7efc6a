/*
 * Trims a source-to-point line at both ends, so that surfaces at the end points do not count as
 * blocking, and decides which hits and occluders matter.
 */
#include "optics/light/occlusion_segment.h"

namespace common_drave {

OcclusionSegment MakeOcclusionSegment(const Vector3D& from, const Vector3D& to, double minimum_distance) {
  OcclusionSegment segment;
  const Vector3D delta = to - from;
  const double d = delta.Length();
  // The negated test also catches a NaN length and keeps zero out of the division below.
  if (minimum_distance >= d || !(d > 0.0)) return segment;
  segment.valid = true;
  segment.distance = d;
  segment.direction = delta / d;
  segment.start = from + segment.direction * (0.001 * d);
  segment.length = 0.998 * d;
  return segment;
}

bool OcclusionSegmentHitsBefore(const OcclusionSegment& segment, double hit_distance) {
  return segment.valid && hit_distance < segment.length;
}

bool OccluderShadowsBeam(bool of_emitter, bool is_gate, bool on_slide_face) {
  return !(is_gate ? on_slide_face : of_emitter);
}

}  // namespace common_drave
