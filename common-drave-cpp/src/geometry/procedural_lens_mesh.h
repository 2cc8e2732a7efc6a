#pragma once

// The procedural lens mesh: a tube of one of three shapes (straight, bent by
// 90 or 180 degrees) closed at its back, with a lip, a recess and a glass
// dome at its front. Built in centimetres and returned in metres with its
// back cap at the origin, pointing towards -z.

#include <cstdint>
#include <string>

#include "geometry/mesh3d.h"
#include "geometry/procedural_casing.h"
#include "mathematics/vector3d.h"
#include "records/status.h"

namespace common_drave {

// Largest bend segment count; larger requests are reduced.
inline constexpr int32_t kMaxBendSegments = 256;

struct LensMesh {
  Mesh3D mesh = MakeMesh3D();
  int32_t glass_first_face = -1;  // the glass is every polygon from here on (slot 1)
  Vector3D exit_point{0, 0, 0};   // where the light leaves, in the mesh's frame
  Vector3D exit_dir{0, 0, 0};     // unit
  double smooth_angle_deg = 40.0;
};

// Radial segments below 4 give 3, bend segments below 2 give 1 (a mitred
// joint; 2 or more sweep arcs); both are capped (kMaxMeshSegments,
// kMaxBendSegments). A length that is not finite fails its check, with the
// validation message. Slots: "LensOff" for the body of the lens, "LensOn"
// for its glass.
Result<LensMesh> BuildProceduralLensMesh(const LensShape& shape, int32_t radial_segments,
                                       int32_t bend_segments);

}  // namespace common_drave
