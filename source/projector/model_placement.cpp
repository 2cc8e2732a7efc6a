/*
 * Converts a lens record from centimetres to metres for the shared casing solver and scales the
 * solved frame back, while angles pass through unscaled.
 */
#include "projector/model_placement.h"

#include "geometry/procedural_casing.h"

namespace talvo {

LensPose ResolveModelPlacementCm(const LensRecord& r) {
  const common_drave::BodyPreset body{r.body_width / 100, r.body_height / 100, r.body_depth / 100,
                                      r.mount_x / 100, r.mount_y / 100};
  common_drave::LensPreset lens;
  lens.type = r.lens_type;
  lens.diameter = r.diameter / 100;
  lens.l1 = r.l1 / 100;
  lens.l2 = r.l2 / 100;
  lens.l3 = r.l3 / 100;
  lens.rotation_deg = r.rotation;
  const common_drave::CasingFrame f = common_drave::ResolveProceduralCasingFrame(body, lens);
  LensPose pose;
  pose.mount_x = f.mount_x * 100;
  pose.mount_y = f.mount_y * 100;
  pose.roll = f.roll_rad;
  pose.l1_effective = f.l1_eff * 100;
  // An exit depth of 0.25 m becomes -25 cm; the direction has no unit, so its third component only
  // changes sign.
  pose.exit_point = {f.lens_exit.x * 100, f.lens_exit.y * 100, f.lens_exit.z * -100};
  pose.exit_direction = {f.exit_dir.x, f.exit_dir.y, -f.exit_dir.z};
  return pose;
}

}  // namespace talvo
