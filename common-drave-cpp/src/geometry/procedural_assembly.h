#pragma once

// A procedural body and its lens built together in the casing frame.

#include <cstdint>

#include "geometry/mesh3d.h"
#include "geometry/procedural_casing.h"
#include "geometry/procedural_lens_mesh.h"
#include "mathematics/vector3d.h"

namespace common_drave {

struct ProceduralAssembly {
  Mesh3D body;
  Result<LensMesh> lens;  // placed on the mount when built
  CasingFrame frame;
  Vector3D proj_dir{0, 0, 0};
  Vector3D mesh_shift{0, 0, 0};  // brings the lens exit to the origin
};

// The casing box of the body's size and the lens built with the frame's
// effective L1, its vertices, exit point and exit direction placed by the
// frame. Nothing is sanitised: a lens that fails its checks stays unbuilt.
ProceduralAssembly BuildProceduralAssembly(const BodyPreset& body, const LensPreset& lens,
                                           int32_t radial_segments, int32_t bend_segments);

}  // namespace common_drave
