// Host matrices of the projector's aim: beam frames of the calculation library turned into
// host frames, and the object's rotation set past its protection tag.
#pragma once

#include "cinema/object.h"
#include "optics/aiming_frames.h"

namespace talvo {

// v / |v|; the zero vector for a zero length.
cinema::Vector NormalizeVector(const cinema::Vector& v);

// Beam-aligned host frame (X right, Y up, Z forward) of the library's beam frame of the
// direction and up, without roll; identity for a direction shorter than 1e-10.
cinema::Matrix AimMatrix(const cinema::Vector& direction, const cinema::Vector& up);
// Body host frame (X -right, Y up, Z -forward) of the beam frame with the roll.
cinema::Matrix AimMatrixWithRoll(const cinema::Vector& direction, const cinema::Vector& up, double roll);
// The stored aim frame (a body frame, looking along its -Z) turned half round its Y axis, so
// that it looks along its +Z with X to the right, as the object and its beam do.
cinema::Matrix FacingFrame(const cinema::Matrix& aim_frame);
// Beam-aligned host frame of the library's body beam frame of the direction.
cinema::Matrix DirectionMatrix(const cinema::Vector& direction);

// The held up of the aim from 60022 (edge, host axes), 60023 (inverted) and 60024 (sweep); held
// when |60022|^2 > 0.25.
common_drave::AimUpState ReadHeldUpState(const cinema::BaseContainer* data);
void WriteHeldUpState(cinema::BaseContainer* data, const common_drave::AimUpState& state);
// The library's up for a world direction with the held state of the container; a changed
// held state is written back when asked.
cinema::Vector ResolveHeldAimUp(cinema::BaseContainer* data, const cinema::Vector& direction, bool write_back);

// Parent's world matrix times the object's local matrix.
cinema::Matrix GlobalMatrix(const cinema::BaseObject* op);

// Sets the rotation; a rotation lock of the object's protection tag is lifted for it and set back.
void SetRotationUnlocked(cinema::BaseObject* op, const cinema::Vector& hpb);
// Writes the rotation lock of the protection tag when it differs.
void SetRotationLock(cinema::BaseObject* op, bool locked);

}  // namespace talvo
