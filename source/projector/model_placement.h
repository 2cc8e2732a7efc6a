// The pose of a procedural lens on its body, for a body-and-lens record in centimetres.
#pragma once

#include "projector/projector_generator.h"

namespace talvo {

// Resolves the casing frame of the record in metres and returns it in centimetres with the
// host's third axis: mount offsets (clamped to the front face), roll, effective L1, lens exit
// point (third component negated) and unit exit direction (third component negated).
LensPose ResolveModelPlacementCm(const LensRecord& record);

}  // namespace talvo
