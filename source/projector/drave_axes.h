// Conversions between the host's space (centimetres, Y up) and the calculation library's
// (metres, Z up): points, directions, frames, beam frames and body rotations, and the
// re-aim of a projector whose build changed, in host units.
#pragma once

#include <optional>

#include "cinema/types.h"
#include "optics/aiming_frames.h"
#include "mathematics/matrix4x4.h"
#include "mathematics/vector3d.h"

namespace talvo {

// (x, y, z) cm -> (0.01 x, 0.01 z, 0.01 y) m, and back with 100.
common_drave::Vector3D ToDravePoint(const cinema::Vector& p);
cinema::Vector FromDravePoint(const common_drave::Vector3D& p);
// y and z swapped, unscaled, either way.
common_drave::Vector3D ToDraveDir(const cinema::Vector& d);
cinema::Vector FromDraveDir(const common_drave::Vector3D& d);

// Offset as a point, v1, v2, v3 as directions into columns X, Y, Z and the position.
common_drave::Matrix4x4 ToDraveFrame(const cinema::Matrix& m);
cinema::Matrix FromDraveFrame(const common_drave::Matrix4x4& m);

// The host matrix (zero offset) of a beam frame: v1 = -right', v2 = up', v3 = -forward',
// where ' swaps y and z; and back. Both are exact.
cinema::Matrix HostBeamMatrix(const common_drave::BeamFrame& frame);
common_drave::BeamFrame BeamFrameFromHostMatrix(const cinema::Matrix& m);

// An engine rotation as a host matrix with zero offset: v1 = AxisX', v2 = AxisZ',
// v3 = AxisY'.
cinema::Matrix MatrixFromDraveAxes(const common_drave::Matrix4x4& rotation);

struct AimIterationCm {
  cinema::Vector lens_point;  // cm
  cinema::Vector base_point;  // cm
  cinema::Vector axis_dir;
  cinema::Matrix body_rotation;
  bool aimed = true;  // the final beam points at the target
};

// common_drave::HoldAxisOnBuildChange with 8 rounds, its arguments converted from the host
// (aim frame as a host beam matrix, points in cm, directions in host axes) and its result
// converted back. Never fails.
AimIterationCm SolveAimIterationCm(const cinema::Matrix& aim_frame, const cinema::Vector& proj_dir_old,
                                   const cinema::Vector& base_body_old, const cinema::Vector& base_world_old,
                                   const cinema::Vector& proj_dir_new, const cinema::Vector& base_body_new,
                                   const std::optional<cinema::Vector>& target,
                                   const common_drave::AimUpState& state, double bank);

}  // namespace talvo
