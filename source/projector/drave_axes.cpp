/*
 * Converts between the host's and the library's axes by swapping y and z, with a factor of 100 for
 * points only. The swap is its own inverse, so one helper serves both directions.
 * SolveAimIterationCm builds on these conversions to run the library's re-aim on host values.
 */
#include "projector/drave_axes.h"

#include "optics/axis_hold.h"

namespace talvo {

using common_drave::BeamFrame;
using common_drave::Matrix4x4;
using common_drave::Vector3D;

namespace {

cinema::Vector Swapped(const Vector3D& v) { return {v.x, v.z, v.y}; }
Vector3D Swapped(const cinema::Vector& v) { return {v.x, v.z, v.y}; }

}  // namespace

Vector3D ToDravePoint(const cinema::Vector& p) { return {p.x * 0.01, p.z * 0.01, p.y * 0.01}; }
cinema::Vector FromDravePoint(const Vector3D& p) { return {p.x * 100.0, p.z * 100.0, p.y * 100.0}; }
Vector3D ToDraveDir(const cinema::Vector& d) { return Swapped(d); }
cinema::Vector FromDraveDir(const Vector3D& d) { return Swapped(d); }

Matrix4x4 ToDraveFrame(const cinema::Matrix& m) {
  return Matrix4x4::FromAxes(ToDravePoint(m.off), ToDraveDir(m.v1), ToDraveDir(m.v2), ToDraveDir(m.v3));
}

cinema::Matrix FromDraveFrame(const Matrix4x4& m) {
  return {FromDravePoint(m.Position()), FromDraveDir(m.AxisX()), FromDraveDir(m.AxisY()), FromDraveDir(m.AxisZ())};
}

// A forward of (0, 1, 0) swaps to (0, 0, 1) and is negated, so v3 becomes (0, 0, -1).
cinema::Matrix HostBeamMatrix(const BeamFrame& f) {
  return {{0, 0, 0}, -Swapped(f.right), Swapped(f.up), -Swapped(f.forward)};
}

// Only the axes are read; the matrix's offset is dropped.
BeamFrame BeamFrameFromHostMatrix(const cinema::Matrix& m) {
  BeamFrame f;
  f.forward = -Swapped(m.v3);
  f.right = -Swapped(m.v1);
  f.up = Swapped(m.v2);
  return f;
}

// Y and Z trade places as columns too, so an identity rotation gives an identity host matrix.
// FromDraveFrame keeps the column order, so the two are not interchangeable.
cinema::Matrix MatrixFromDraveAxes(const Matrix4x4& r) {
  return {{0, 0, 0}, Swapped(r.AxisX()), Swapped(r.AxisZ()), Swapped(r.AxisY())};
}

AimIterationCm SolveAimIterationCm(const cinema::Matrix& aim_frame, const cinema::Vector& proj_dir_old,
                                   const cinema::Vector& base_body_old, const cinema::Vector& base_world_old,
                                   const cinema::Vector& proj_dir_new, const cinema::Vector& base_body_new,
                                   const std::optional<cinema::Vector>& target,
                                   const common_drave::AimUpState& state, double bank) {
  constexpr int kRounds = 8;
  std::optional<Vector3D> target_m;
  // Without a target the optional stays empty, which differs from a target at the origin.
  if (target) target_m = ToDravePoint(*target);
  const common_drave::AxisHoldResult r = common_drave::HoldAxisOnBuildChange(
      BeamFrameFromHostMatrix(aim_frame), ToDraveDir(proj_dir_old), ToDravePoint(base_body_old),
      ToDravePoint(base_world_old), ToDraveDir(proj_dir_new), ToDravePoint(base_body_new), target_m, state, bank,
      kRounds);
  return {FromDravePoint(r.lens_world), FromDravePoint(r.base_world), FromDraveDir(r.axis_dir),
          MatrixFromDraveAxes(r.body_rotation), r.aimed};
}

}  // namespace talvo
