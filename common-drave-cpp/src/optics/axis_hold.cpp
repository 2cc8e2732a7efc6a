/*
 * Places a projector after its build changes so that the beam stays on the line it had before.
 * HoldAxisOnBuildChange does the whole placement from raw directions and base points, re-aiming at
 * a target if there is one. The functions below it work on AxisHoldBuildKey pairs instead, giving
 * a change test, a rotation or a slide along the axis. ChooseMode alone decides which hold
 * applies, and the public choosers wrap it. Nothing is kept between calls.
 */
#include "optics/axis_hold.h"

namespace common_drave {

AxisHoldResult HoldAxisOnBuildChange(const BeamFrame& world, const Vector3D& proj_dir_old,
                                     const Vector3D& base_body_old, const Vector3D& base_world_old,
                                     const Vector3D& proj_dir_new, const Vector3D& base_body_new,
                                     const std::optional<Vector3D>& target, const AimUpState& state,
                                     double bank, int pass_limit) {
  AxisHoldResult result;
  const Matrix4x4 r_old = BeamFrameRelativeToBody(world, proj_dir_old);
  Vector3D axis = r_old.TransformDirection(proj_dir_old);
  if (axis.LengthSquared() < 1e-20) axis = {0.0, 1.0, 0.0};
  axis = NormalizeOrKeep(axis);
  result.axis_dir = axis;

  // The lens is the body's origin, so taking the rotated base offset from the base's world
  // position gives the lens position.
  const Vector3D lens_old = base_world_old - r_old.TransformDirection(base_body_old);
  Matrix4x4 r = BeamFrameRelativeToBody(world, proj_dir_new);
  // The lens point on the held axis nearest to placing the new base on the old one.
  const auto lens_on_axis = [&](const Matrix4x4& rotation) {
    const Vector3D s = rotation.TransformDirection(base_body_new);
    // The new base lands at lens_old + axis * d + s, and this d makes its offset from the old base
    // perpendicular to the axis.
    const double d = axis.Dot(base_world_old - lens_old - s);
    return lens_old + axis * d;
  };

  if (target) {
    AimUpState copy = state;
    // Turning the body shifts the lens along the axis, which changes the direction to the target,
    // so each pass aims from the lens that the last rotation gave. With a pass_limit of 0, r stays
    // the rotation for the world frame.
    for (int pass = 0; pass < pass_limit; ++pass) {
      const Vector3D v = *target - lens_on_axis(r);
      if (v.LengthSquared() < 1e-10) break;
      const Vector3D dir = NormalizeOrKeep(v);
      const Vector3D up = ResolveAimUp(dir, copy);
      r = BeamFrameRelativeToBody(MakeBeamFrame(dir, up, bank), proj_dir_new);
    }
    // The last pass may have changed r, so the lens and direction are taken afresh before judging
    // the aim.
    const Vector3D v = *target - lens_on_axis(r);
    if (v.LengthSquared() < 1e-10) {
      result.aimed = true;
    } else {
      const Vector3D beam = NormalizeOrKeep(r.TransformDirection(NormalizeOrKeep(proj_dir_new)));
      // A cosine above 0.999999999 means the beam is off the target direction by less than about
      // 4.5e-5 radians.
      result.aimed = beam.Dot(NormalizeOrKeep(v)) > 0.999999999;
    }
  }

  result.body_rotation = r;
  result.lens_world = lens_on_axis(r);
  result.base_world = result.lens_world + r.TransformDirection(base_body_new);
  return result;
}

AxisHoldBuildKey MakeAxisHoldBuildKey(const Vector3D& base_pivot, const std::optional<Vector3D>& mesh_shift,
                                      const std::optional<Vector3D>& proj_dir) {
  AxisHoldBuildKey key;
  key.base = mesh_shift ? base_pivot + *mesh_shift : base_pivot;
  Vector3D d = proj_dir.value_or(Vector3D{0.0, -1.0, 0.0});
  if (d.LengthSquared() < 1e-20) d = {0.0, -1.0, 0.0};
  key.direction = NormalizeOrKeep(d);
  return key;
}

bool BuildKeyChanged(const AxisHoldBuildKey& before, const AxisHoldBuildKey& after, double base_tolerance,
                     double direction_tolerance) {
  return base_tolerance < (after.base - before.base).LengthSquared() ||
         direction_tolerance < (after.direction - before.direction).LengthSquared();
}

namespace {

AxisHoldMode ChooseMode(const AxisHoldGuards& g) {
  if (!(g.automatic_switch && g.proj_base_mode && g.previous_build)) return AxisHoldMode::NoHold;
  // An armed target handle rules out MoveBody: when the slide's own conditions fail the answer is
  // NoHold, even with from_database set.
  if (g.target_handle_armed) {
    return g.build_changed && !g.free_from_target && g.base_pivot_valid ? AxisHoldMode::SlideLensAnchor
                                                                        : AxisHoldMode::NoHold;
  }
  return g.from_database && g.previous_base_placed ? AxisHoldMode::MoveBody : AxisHoldMode::NoHold;
}

}  // namespace

int ChooseAxisHold(const AxisHoldGuards& guards) { return static_cast<int>(ChooseMode(guards)); }

bool MoveBodyApplies(const AxisHoldGuards& guards) { return ChooseMode(guards) == AxisHoldMode::MoveBody; }

bool SlideLensAnchorApplies(const AxisHoldGuards& guards) {
  return ChooseMode(guards) == AxisHoldMode::SlideLensAnchor;
}

BuildRotation BodyRotationForBuild(const BeamFrame& world, const AxisHoldBuildKey& a,
                                   const AxisHoldBuildKey& b, const Vector3D& point, double tolerance) {
  return {BeamFrameRelativeToBody(world, b.direction), point,
          tolerance < (b.direction - a.direction).LengthSquared()};
}

AxisSlide ProjectPointOnBeamAxis(const BeamFrame& world, const AxisHoldBuildKey& previous_key,
                                 const AxisHoldBuildKey& current_key, const Vector3D& anchor) {
  AxisSlide slide;
  slide.point = anchor;
  const Matrix4x4 rc = BeamFrameRelativeToBody(world, current_key.direction);
  Vector3D axis = rc.TransformDirection(current_key.direction);
  if (axis.LengthSquared() <= 1e-20) return slide;
  axis = NormalizeOrKeep(axis);
  const Matrix4x4 rp = BeamFrameRelativeToBody(world, previous_key.direction);
  // With the lens at the same point for both builds, delta runs from the new base to the old one,
  // so its axial part is the slide that brings them level.
  const Vector3D delta = rp.TransformDirection(previous_key.base) - rc.TransformDirection(current_key.base);
  slide.axis = axis;
  slide.along = delta.Dot(axis);
  slide.across = (delta - axis * slide.along).Length();
  slide.point = anchor + axis * slide.along;
  slide.valid = true;
  return slide;
}

}  // namespace common_drave
