#pragma once

// The built-in model of the lighting probe: a flattened capsule about 0.24
// wide in x (-0.137 .. 0.105), 0.51 in y and 1.0 in z (-0.746 .. 0.254), every
// point between 0.10 and 0.75 from the origin. The high resolution has 522
// points and 520 quads; the low one 257 points and 264 faces, 18 of them
// triangles. Both are closed, with the facing of MakeBoxPolyMesh.

#include "geometry/poly_mesh.h"

namespace common_drave {

// The table's points times size.
PolyMesh BuildSondeMesh(double size, bool high_resolution);

}  // namespace common_drave
