#pragma once

// Orthonormal beam frames, the up direction of an aimed beam, the rotation that turns
// a projector body onto a beam, and aiming the body at a target. Library space
// (metres, Z up, right-handed); angles in radians. Nothing here throws.

#include <optional>

#include "mathematics/matrix4x4.h"
#include "mathematics/vector3d.h"

namespace common_drave {

// forward is the unit beam direction; (right, up, -forward) is right-handed.
struct BeamFrame {
  Vector3D forward{0.0, -1.0, 0.0};
  Vector3D right{-1.0, 0.0, 0.0};
  Vector3D up{0.0, 0.0, 1.0};
};

// Kept by the caller between calls to ResolveAimUp, one per aimed object. A
// value-initialised state is the starting state.
struct AimUpState {
  Vector3D edge;  // the held horizontal right vector (z = 0)
  bool inverted = false;
  double sweep = 0.0;  // unwrapped turn from edge, radians
  bool valid = false;
};

struct AimSolution {
  Matrix4x4 body_rotation;
  Vector3D lens_point;
  Vector3D base_point;
  double distance = 0.0;  // from the lens point to the target
  bool converged = false;
  AimUpState state;  // the caller's state updated for the final direction
  bool valid = false;
};

// A segment between two points; filled beyond a only when valid.
struct PointSegment {
  Vector3D a;
  Vector3D b;
  Vector3D midpoint;
  Vector3D direction;  // unit, a to b
  double length = 0.0;
  bool valid = false;
};

// The default frame for a forward shorter than 1e-10; an up reference parallel to the
// beam is replaced by the X (or Z) axis. bank turns right and up about forward.
BeamFrame MakeBeamFrame(const Vector3D& forward, const Vector3D& up_reference, double bank);
// +Z, or +-Y for a direction that is vertical within a relative 1e-12.
Vector3D BeamUpReference(const Vector3D& direction);
BeamFrame BodyBeamFrame(const Vector3D& body_direction);
// The rotation (position 0) that maps the body's own beam frame onto world, so that
// body_direction turns onto |body_direction| world.forward.
Matrix4x4 BeamFrameRelativeToBody(const BeamFrame& world, const Vector3D& body_direction);
Matrix4x4 AimBodyRotation(const Vector3D& beam, const Vector3D& world_up,
                          const Vector3D& body_direction, double bank);
// The bank of frame about its forward relative to the level frame of level_up, in [-pi, pi].
double BankAngleFromFrame(const BeamFrame& frame, const Vector3D& level_up);
// The up vector (unit) for a beam that may pass through the vertical: near the vertical
// (tilt below 20 degrees) the held edge keeps the image from flipping, from 40 degrees
// on the beam's own horizontal right is used, and the two blend smoothly in between.
Vector3D ResolveAimUp(const Vector3D& aim, AimUpState& state);

// Turns the body about its base so that the beam from the lens points at target.
// Works on a copy of state; invalid when pass_limit < 1 or the lens comes within
// min_distance of the target.
AimSolution AimAtTarget(const Vector3D& target, const Vector3D& base_world,
                        const Vector3D& lens_offset_body, const Vector3D& body_direction,
                        const Vector3D& start, const AimUpState& state, double bank, bool fixed_lens,
                        int pass_limit, double tolerance, double min_distance);

double SignedAngle2D(const Vector3D& a, const Vector3D& b);
Vector3D HeadingVector(double angle);
// right x aim normalised, or (0, 0, 1) when that is shorter than 1e-6.
Vector3D UpFromRight(const Vector3D& aim, const Vector3D& right);
Vector3D NormalizeOrKeep(const Vector3D& v);
double WrapAngle(double x);
// A camera-like frame at the origin looking along its local -Z.
Matrix4x4 BeamFrameMatrix(const BeamFrame& frame);
PointSegment SegmentBetween(const Vector3D& a, const std::optional<Vector3D>& b, double minimum_length);

}  // namespace common_drave
