#pragma once

// Rules that keep a projector's beam axis in place when its build (body model, lens,
// base point) changes. Units are the caller's; nothing here throws.

#include <optional>

#include "optics/aiming_frames.h"
#include "mathematics/matrix4x4.h"
#include "mathematics/vector3d.h"

namespace common_drave {

// One build of the projector: base point and unit projection direction in the body.
struct AxisHoldBuildKey {
  Vector3D base;
  Vector3D direction{0.0, -1.0, 0.0};
};

struct AxisHoldGuards {
  bool automatic_switch = false;
  bool build_changed = false;  // only when previous_build and the build changed
  bool previous_build = false;
  bool previous_base_placed = false;
  bool proj_base_mode = false;
  bool from_database = false;
  bool target_handle_armed = false;
  bool free_from_target = false;
  bool base_pivot_valid = false;
};

// The modes that ChooseAxisHold returns as an int.
enum class AxisHoldMode : int {
  NoHold = 0,
  MoveBody = 1,
  SlideLensAnchor = 2,
};

struct AxisHoldResult {
  Vector3D lens_world;
  Vector3D base_world;
  Matrix4x4 body_rotation;
  Vector3D axis_dir;
  bool aimed = true;
};

struct AxisSlide {
  Vector3D point;
  Vector3D axis;
  double along = 0.0;
  double across = 0.0;
  bool valid = false;
};

// The body rotation for build b in the world frame, and whether the projection
// direction changed from build a by more than tolerance (squared difference).
struct BuildRotation {
  Matrix4x4 rotation;
  Vector3D point;
  bool direction_changed = false;
};

// Places the new build so that the beam axis of the old one stays where it was: the lens
// slides along the held axis to where the new base comes nearest the old base. With a
// target the new build is re-aimed at it in at most pass_limit passes; state is copied.
AxisHoldResult HoldAxisOnBuildChange(const BeamFrame& world, const Vector3D& proj_dir_old,
                                     const Vector3D& base_body_old, const Vector3D& base_world_old,
                                     const Vector3D& proj_dir_new, const Vector3D& base_body_new,
                                     const std::optional<Vector3D>& target, const AimUpState& state,
                                     double bank, int pass_limit);
AxisHoldBuildKey MakeAxisHoldBuildKey(const Vector3D& base_pivot,
                                      const std::optional<Vector3D>& mesh_shift = std::nullopt,
                                      const std::optional<Vector3D>& proj_dir = std::nullopt);
// Compares squared differences with the tolerances.
bool BuildKeyChanged(const AxisHoldBuildKey& before, const AxisHoldBuildKey& after, double base_tolerance,
                     double direction_tolerance);
// An AxisHoldMode as an int.
int ChooseAxisHold(const AxisHoldGuards& guards);
bool MoveBodyApplies(const AxisHoldGuards& guards);
bool SlideLensAnchorApplies(const AxisHoldGuards& guards);
BuildRotation BodyRotationForBuild(const BeamFrame& world, const AxisHoldBuildKey& a,
                                   const AxisHoldBuildKey& b, const Vector3D& point, double tolerance);
// Slides anchor along the beam axis by the axial part of the change of the base offset.
AxisSlide ProjectPointOnBeamAxis(const BeamFrame& world, const AxisHoldBuildKey& previous_key,
                                 const AxisHoldBuildKey& current_key, const Vector3D& anchor);

}  // namespace common_drave
