// Host objects, materials and pictures made from the procedural body-and-lens record and the
// library's meshes. Lengths in centimetres. Every builder returns a new object for the caller
// to insert and own, or null when the host cannot allocate it.
#pragma once

#include <cstdint>
#include <span>

#include "cinema/document.h"
#include "geometry/mesh3d.h"
#include "projector/builders/model_placement.h"

namespace talvo {

// Mount offsets of a casing, centimetres.
struct MountOffsets {
  double x = 0, y = 0;
};

// A cube of the record's body size, centred at (point x, point y, point z + depth / 2).
cinema::BaseObject* MakeBodyCube(const LensRecord& record, const cinema::Vector& point);

// The casing mesh of a body of the size, placed at the point; null when it cannot be made.
cinema::BaseObject* MakeBodyMesh(const cinema::Vector& size, const cinema::Vector& point);

// The name of the record's unbranded white casing material with the mount offsets.
cinema::String ComposeCustomCasingName(const LensRecord& record, MountOffsets mount);

// That casing material of the document: found by its name, or created on the main thread.
cinema::BaseMaterial* FindOrCreateCasingMaterial(cinema::BaseDocument* doc, const LensRecord& record,
                                                 MountOffsets mount);

// Gives the object the casing material through a texture tag, or a white display colour when
// there is no material.
void ApplyCasingMaterial(cinema::BaseObject* op, cinema::BaseDocument* doc, const LensRecord& record,
                         MountOffsets mount);

// Writes the casing's lettering-free texture (2048 pixels on its long side) as a PNG file; true
// exactly when the host saved it.
bool SaveCasingTexturePng(const cinema::Filename& path, const LensRecord& record, MountOffsets mount);

// A Lens Generator named "Lens" with the record's lens and the pose's effective L1, on the
// pose's mount beside the point, in the lens frame of the pose's roll (`LensFrameMatrix`).
cinema::BaseObject* MakeLensGeneratorChild(const LensRecord& record, const LensPose& pose,
                                           const cinema::Vector& point);

// The local matrix of a procedural lens (a Lens Generator) at the origin, turned by the roll
// (radians) as the casing frame turns it: the lens's x and y go to (cos, -sin, 0) and
// (-sin, -cos, 0), its tube (the mesh's +z in host axes) to -z, so that at the casing's
// rotation 0 (roll -pi/2) a bent lens turns towards +y.
cinema::Matrix LensFrameMatrix(double roll, const cinema::Vector& origin);

}  // namespace talvo
