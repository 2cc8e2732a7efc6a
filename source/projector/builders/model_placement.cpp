/*
 * Carries a record from centimetres to the casing library's metres and back. Validation runs the
 * metre copies through SanitizeProceduralCasing and merges them into the record; placement passes
 * them to ResolveProceduralCasingFrame and only scales and mirrors the answer.
 */
#include "projector/builders/model_placement.h"

#include <cmath>

namespace talvo {

namespace {

common_drave::BodyPreset BodyInMetres(const LensRecord& r) {
  return {r.body_width / 100, r.body_height / 100, r.body_depth / 100, r.mount_x / 100, r.mount_y / 100};
}

common_drave::LensPreset LensInMetres(const LensRecord& r) {
  common_drave::LensPreset lens;
  lens.type = r.lens_type;
  lens.diameter = r.diameter / 100;
  lens.l1 = r.l1 / 100;
  lens.l2 = r.l2 / 100;
  lens.l3 = r.l3 / 100;
  lens.rotation_deg = r.rotation;
  return lens;
}

// The given centimetre value when the constrained metre value is that value / 100.
double KeptOrConstrained(double given_cm, double constrained_m) {
  // The exact comparison works because the metre copies were made with this same division, so an
  // untouched length yields an identical double. Multiplying back could change its last bits,
  // which is why given_cm itself is returned. For 50 cm constrained to 0.3 m, 0.5 differs from 0.3
  // and the result is 30 cm.
  return given_cm / 100 == constrained_m ? given_cm : constrained_m * 100;
}

}  // namespace

void LensRecord::ValidateCm() {
  common_drave::BodyPreset body = BodyInMetres(*this);
  common_drave::LensPreset lens = LensInMetres(*this);
  common_drave::SanitizeProceduralCasing(body, lens);
  *this = MergeConstrainedGeometryCm(*this, body, lens);
}

LensRecord MergeConstrainedGeometryCm(const LensRecord& in, const common_drave::BodyPreset& body,
                                      const common_drave::LensPreset& lens) {
  LensRecord out;
  out.body_width = KeptOrConstrained(in.body_width, body.width);
  out.body_height = KeptOrConstrained(in.body_height, body.height);
  out.body_depth = KeptOrConstrained(in.body_depth, body.depth);
  out.mount_x = KeptOrConstrained(in.mount_x, body.lens_offset_x);
  out.mount_y = KeptOrConstrained(in.mount_y, body.lens_offset_y);
  out.lens_type = lens.type;
  out.diameter = KeptOrConstrained(in.diameter, lens.diameter);
  out.l1 = KeptOrConstrained(in.l1, lens.l1);
  out.l2 = KeptOrConstrained(in.l2, lens.l2);
  out.l3 = KeptOrConstrained(in.l3, lens.l3);
  out.rotation = lens.rotation_deg;
  return out;
}

LensPose ResolveModelPlacementCm(const LensRecord& r) {
  const common_drave::CasingFrame f = common_drave::ResolveProceduralCasingFrame(BodyInMetres(r), LensInMetres(r));
  LensPose pose;
  pose.mount_x = f.mount_x * 100;
  pose.mount_y = f.mount_y * 100;
  pose.roll = f.roll_rad;
  pose.l1_effective = f.l1_eff * 100;
  // The factor -100 scales and flips the third axis at once: the default record's exit at 0.05 m
  // becomes -5 cm. The direction has unit length, so it is flipped but not scaled.
  pose.exit_point = {f.lens_exit.x * 100, f.lens_exit.y * 100, f.lens_exit.z * -100};
  pose.exit_direction = {f.exit_dir.x, f.exit_dir.y, -f.exit_dir.z};
  return pose;
}

}  // namespace talvo
