/*
 * Turns body and lens presets into usable dimensions and a frame that places the lens on the body.
 * Sanitising runs before the frame is resolved, because the frame takes lengths as they are and
 * clamps only the mount and the rotation. The database variant chains both steps, then derives the
 * mount, the body's reference points and the shift to the lens exit. The two Constrain functions
 * correct values in place and stand apart from that chain.
 */
#include "geometry/procedural_casing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace common_drave {
namespace {

// max(v, floor), with NaN taking the floor.
double AtLeast(double v, double floor) { return v >= floor ? v : floor; }

// Clamped to [lo, hi]; NaN gives if_nan.
double ClampValue(double v, double lo, double hi, double if_nan) {
  // std::clamp would hand NaN back, so it is caught first; infinities end at a bound.
  return std::isnan(v) ? if_nan : std::clamp(v, lo, hi);
}

}  // namespace

BodyPreset BodyPresetOf(const ProceduralPreset& p) {
  return {p.body_width, p.body_height, p.body_depth, p.lens_mount_offset_x, p.lens_mount_offset_y};
}

LensPreset LensPresetOf(const ProceduralPreset& p) {
  return {{p.lens_type, p.lens_diameter, p.lens_l1, p.lens_l2, p.lens_l3}, p.lens_rotation_deg};
}

void SanitizeProceduralCasing(BodyPreset& body, LensPreset& lens) {
  body.width = AtLeast(body.width, 0.01);
  body.height = AtLeast(body.height, 0.01);
  body.depth = AtLeast(body.depth, 0.01);
  lens.type = std::clamp(lens.type, 0, 2);
  // Needs the floored body sides: a 0.8 x 0.3 face cuts a diameter of 0.5 to 0.3. std::min returns
  // a NaN first argument, which the outer AtLeast turns into 0.01.
  lens.diameter =
      AtLeast(std::min(lens.diameter, AtLeast(std::min(body.width, body.height), 0.01)), 0.01);
  if (lens.type == 1) {
    // Zero is enough here, as the frame adds half the diameter to a bent-90 L1.
    lens.l1 = AtLeast(lens.l1, 0.0);
    lens.l2 = AtLeast(lens.l2, 0.001);
  } else {
    lens.l1 = AtLeast(lens.l1, 0.001);
    lens.l2 = AtLeast(lens.l2, 0.001);
    // The lens builder wants L2 strictly above the diameter, so 0.05 with diameter 0.1 becomes
    // 0.101.
    if (lens.type == 2) lens.l2 = AtLeast(lens.l2, lens.diameter + 0.001);
  }
  lens.l3 = AtLeast(lens.l3, 0.001);
  if (!std::isfinite(lens.rotation_deg)) {
    lens.rotation_deg = 0.0;
  } else {
    lens.rotation_deg = std::fmod(lens.rotation_deg, 360.0);
    // fmod keeps the sign, so -90 stays -90 and is lifted to 270, while 725 gives 5.
    if (lens.rotation_deg < 0) lens.rotation_deg += 360.0;
  }
}

void ConstrainLensMount(BodyPreset& body, int32_t lens_type, double& diameter, double& l1,
                        double& l2) {
  const double a = body.width > 0 ? body.width : 0.8;
  const double b = body.height > 0 ? body.height : 0.4;
  const double d = diameter > 0 ? diameter : 0.1;
  diameter = AtLeast(std::min(AtLeast(std::min(a, b), 0.01), d), 0.01);
  const double fx = AtLeast((a - diameter) / 2, 0.0);
  const double fy = AtLeast((b - diameter) / 2, 0.0);
  body.lens_offset_x = ClampValue(body.lens_offset_x, -fx, fx, 0.0);
  body.lens_offset_y = ClampValue(body.lens_offset_y, -fy, fy, 0.0);
  if (lens_type == 1) {
    l1 = AtLeast(l1, 1e-5);
  } else if (lens_type == 2) {
    const double clear = std::abs(body.lens_offset_y) + diameter;
    // Negated so that a NaN L2 is replaced too. Offset 0.1 and diameter 0.1 need more than 0.2,
    // giving 0.201.
    if (!(l2 > clear)) l2 = clear + 0.001;
  }
}

int32_t ConstrainProceduralLens(int32_t lens_type, double diameter, double& l1, double& l2) {
  if (lens_type == 1 && !(l1 >= diameter / 2)) l1 = diameter / 2;
  if (lens_type == 2 && !(diameter < l2)) l2 = diameter + 0.01;
  return lens_type;
}

void SetLensFrameRotation(CasingFrame& frame, double angle) {
  frame.roll_rad = angle;
  frame.lens_origin = {frame.mount_x, frame.mount_y, 0};
  // Flipping z alone would mirror the mesh; the y axis is flipped with it, so x cross y still
  // equals z.
  frame.lens_axis_x = {std::cos(angle), -std::sin(angle), 0};
  frame.lens_axis_y = {-std::sin(angle), -std::cos(angle), 0};
  frame.lens_axis_z = {0, 0, -1};
}

CasingFrame ResolveProceduralCasingFrame(const BodyPreset& body, const LensPreset& lens) {
  CasingFrame frame;
  const double hx = AtLeast((body.width - lens.diameter) / 2, 0.0);
  const double hy = AtLeast((body.height - lens.diameter) / 2, 0.0);
  frame.mount_x = ClampValue(body.lens_offset_x, -hx, hx, 0.0);
  frame.mount_y = ClampValue(body.lens_offset_y, -hy, hy, 0.0);
  const double r = ClampValue(lens.rotation_deg, 0.0, 360.0, 0.0);
  // Rotation 0 gives -pi/2, so (c, -s) is (0, 1), towards +y; rotation 90 gives -pi and (-1, 0),
  // towards -x.
  const double theta = -r * std::numbers::pi / 180 - std::numbers::pi / 2;
  const double c = std::cos(theta), s = std::sin(theta);
  frame.l1_eff = lens.type == 1 ? lens.l1 + lens.diameter / 2 : lens.l1;
  if (lens.type == 1) {
    const double out = lens.diameter + lens.l2;
    frame.lens_exit = {frame.mount_x + out * c, frame.mount_y - out * s, frame.l1_eff};
    frame.exit_dir = {c, -s, 0};
  } else if (lens.type == 2) {
    frame.lens_exit = {frame.mount_x + lens.l2 * c, frame.mount_y - lens.l2 * s, lens.l1 - lens.l3};
    frame.exit_dir = {0, 0, -1};
  } else {
    frame.lens_exit = {frame.mount_x, frame.mount_y, lens.l1};
    frame.exit_dir = {0, 0, 1};
  }
  // The same theta makes lens_axis_x equal (c, -s, 0), which keeps the placed mesh in line with
  // the exit computed above.
  SetLensFrameRotation(frame, theta);
  return frame;
}

ProceduralDbCasing ResolveProceduralDbCasing(const BodyPreset* body_preset,
                                             const LensPreset* lens_preset,
                                             const Vector3D& fallback_body_size,
                                             const Vector3D* body_center,
                                             const MeshBounds* lens_bounds, bool has_lens_mesh) {
  ProceduralDbCasing r;
  r.body = body_preset ? *body_preset
                       : BodyPreset{fallback_body_size.x, fallback_body_size.y,
                                    fallback_body_size.z, 0.0, 0.0};
  if (lens_preset) r.lens = *lens_preset;
  r.build_lens = lens_preset != nullptr || (body_preset != nullptr && !has_lens_mesh);
  r.build_body = body_preset != nullptr;
  SanitizeProceduralCasing(r.body, r.lens);
  r.frame = ResolveProceduralCasingFrame(r.body, r.lens);

  if (r.build_body) {
    Vector3D m{0, 0, 0};
    if (!r.build_lens && lens_bounds) {
      // Sets the body so that its mount meets the centre of the existing lens's back. Bounds of
      // 0.2 to 0.4 in x with mount_x 0.1 give 0.3 - 0.1 = 0.2.
      m = {(lens_bounds->minimum.x + lens_bounds->maximum.x) / 2 - r.frame.mount_x,
           (lens_bounds->minimum.y + lens_bounds->maximum.y) / 2 - r.frame.mount_y,
           lens_bounds->minimum.z};
    }
    r.mount = m;
    r.body_center = {m.x, m.y, m.z - r.body.depth / 2};
    r.body_base = {m.x, m.y - r.body.height / 2, m.z - r.body.depth / 2};
    r.body_box_origin = m;
  } else if (body_center) {
    r.mount = {body_center->x, body_center->y, body_center->z + r.body.depth / 2};
  }
  if (!r.build_lens) return r;

  r.has_mesh_shift = true;
  r.mesh_shift = -(r.mount + r.frame.lens_exit);
  r.has_proj_dir = true;
  r.proj_dir = r.frame.exit_dir;
  r.lens_diameter = r.lens.diameter;
  r.lens_protrusion = r.frame.l1_eff > 1e-5 ? r.frame.l1_eff : 1e-5;
  return r;
}

}  // namespace common_drave
