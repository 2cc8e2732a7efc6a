/*
 * Builds orientation matrices for a projector's beam, keeps the held up direction in the object's
 * container and writes rotations past a protection tag. Directions are converted to the shared
 * library's axes, solved there and converted back. ResolveHeldAimUp ties the stored state
 * together: it reads it, lets the solver update it and writes it back on request.
 */
#include "projector/projector_aim.h"

#include "projector/drave_axes.h"
#include "projector/projector_params.h"

namespace talvo {

using namespace cinema;

namespace {

Matrix BeamAligned(const common_drave::BeamFrame& f) {
  Matrix m;
  m.v1 = FromDraveDir(f.right);
  m.v2 = FromDraveDir(f.up);
  m.v3 = FromDraveDir(f.forward);
  return m;
}

}  // namespace

// A zero vector comes back as zero instead of being divided by its length.
Vector NormalizeVector(const Vector& v) {
  const double len = Length(v);
  return len > 0 ? v * (1.0 / len) : Vector{};
}

Matrix AimMatrix(const Vector& direction, const Vector& up) {
  if (Length(direction) < 1e-10) return Matrix{};
  return BeamAligned(common_drave::MakeBeamFrame(ToDraveDir(direction), ToDraveDir(up), 0));
}

Matrix AimMatrixWithRoll(const Vector& direction, const Vector& up, double roll) {
  return HostBeamMatrix(common_drave::MakeBeamFrame(ToDraveDir(direction), ToDraveDir(up), roll));
}

// Negating two axes is a half turn about v2, so the frame keeps its handedness; negating one would
// mirror it.
Matrix FacingFrame(const Matrix& aim_frame) {
  Matrix m = aim_frame;
  m.v1 = -aim_frame.v1;
  m.v3 = -aim_frame.v3;
  return m;
}

Matrix DirectionMatrix(const Vector& direction) {
  return BeamAligned(common_drave::BodyBeamFrame(ToDraveDir(direction)));
}

common_drave::AimUpState ReadHeldUpState(const BaseContainer* data) {
  common_drave::AimUpState state;
  if (!data) return state;
  const Vector edge = data->GetVector(kProjHeldUp);
  state.edge = ToDraveDir(edge);
  state.inverted = data->GetBool(kProjUpHeld);
  state.sweep = data->GetFloat(kProjHeldAngle);
  // Validity is not stored but derived: the edge must be longer than 0.5 (0.25 squared length), so
  // a zero vector counts as no held state.
  state.valid = Dot(edge, edge) > 0.25;
  return state;
}

void WriteHeldUpState(BaseContainer* data, const common_drave::AimUpState& state) {
  if (!data) return;
  data->SetVector(kProjHeldUp, FromDraveDir(state.edge));
  data->SetBool(kProjUpHeld, state.inverted);
  data->SetFloat(kProjHeldAngle, state.sweep);
}

Vector ResolveHeldAimUp(BaseContainer* data, const Vector& direction, bool write_back) {
  common_drave::AimUpState state = ReadHeldUpState(data);
  const common_drave::AimUpState before = state;
  const Vector up = FromDraveDir(common_drave::ResolveAimUp(ToDraveDir(direction), state));
  // The comparison is exact, so even a tiny change of the state is written, while an unchanged one
  // leaves the container untouched.
  const bool changed = state.valid != before.valid || state.inverted != before.inverted ||
                       state.sweep != before.sweep || !(state.edge.x == before.edge.x && state.edge.y == before.edge.y &&
                                                        state.edge.z == before.edge.z);
  if (write_back && changed) WriteHeldUpState(data, state);
  return up;
}

Matrix GlobalMatrix(const BaseObject* op) { return op ? op->GetUpMg() * op->GetMl() : Matrix{}; }

void SetRotationUnlocked(BaseObject* op, const Vector& hpb) {
  if (!op) return;
  BaseTag* tag = op->GetTag(kTagProtection);
  const bool locked = tag && tag->GetDataInstance()->GetBool(kProtectionRotationLock);
  // The lock is lifted only for the write and set again afterwards, and a tag that was not locked
  // stays unlocked.
  if (locked) tag->GetDataInstance()->SetBool(kProtectionRotationLock, false);
  op->SetRelRot(hpb);
  if (locked) tag->GetDataInstance()->SetBool(kProtectionRotationLock, true);
}

void SetRotationLock(BaseObject* op, bool locked) {
  BaseTag* tag = op ? op->GetTag(kTagProtection) : nullptr;
  if (tag && tag->GetDataInstance()->GetBool(kProtectionRotationLock) != locked)
    tag->GetDataInstance()->SetBool(kProtectionRotationLock, locked);
}

}  // namespace talvo
