#include "projector/projector_aim.h"

#include "projector/drave_axes.h"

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

Matrix DirectionMatrix(const Vector& direction) {
  return BeamAligned(common_drave::BodyBeamFrame(ToDraveDir(direction)));
}

Matrix GlobalMatrix(const BaseObject* op) { return op ? op->GetUpMg() * op->GetMl() : Matrix{}; }

void SetRotationUnlocked(BaseObject* op, const Vector& hpb) {
  if (!op) return;
  BaseTag* tag = op->GetTag(kTagProtection);
  const bool locked = tag && tag->GetDataInstance()->GetBool(kProtectionRotationLock);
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
