#pragma once

// The open box of the projection: a frustum from a collar at the lens out to
// the image rectangle or, without a collar, a housing box with a tapering
// tube; optionally closed at the far end by a slide face carrying texture
// coordinates. Lengths in the caller's unit; nothing is scaled. In the mesh
// the depth runs along +z, offset_right towards -x and offset_up towards +y.

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/mesh3d.h"
#include "mathematics/vector3d.h"

namespace common_drave {

struct ProjectionGateParams {
  double width = 0.0;  // image rectangle at the far end
  double height = 0.0;
  double depth = 0.0;         // distance of the far end from the apex
  double offset_right = 0.0;  // centre of the far rectangle relative to the axis
  double offset_up = 0.0;
  bool show_slide = false;  // close the far end with a slide face
  bool collar = false;      // build from the collar corners
  // Collar corners in the caller's frame; a corner q ends at (-q.x, q.y, -q.z).
  std::array<Vector3D, 4> cone_corners{};
  double collar_scale = 1.0;  // scale of the front rectangle along the cone
};

struct ProjectionGateMesh {
  Mesh3D mesh = MakeMesh3D();
  int32_t slide_face = -1;  // index of the slide polygon
  bool collar = false;      // the collar form was built
};

// An empty mesh unless width, height and depth are finite and > 0.
ProjectionGateMesh BuildProjectionGate(const ProjectionGateParams& params);

// Joins a front quadrilateral (points 0..3) and a back one (4..7), seen from
// the apex at the origin, by a band of eight triangles appended to faces:
// the merge of both rings by angle about the front centre or, where that
// merge folds, the first band of the same form that does not (the merge
// itself when there is none, as for rings that overlap). False, with faces
// untouched, when a back point or the sum of their directions is
// degenerate, or a point lies beside or behind the apex.
bool StitchQuadRings(const std::array<Vector3D, 8>& points,
                     std::vector<std::vector<int32_t>>& faces);

}  // namespace common_drave
