#pragma once

// The simple polygon form (points and faces of any size), its primitive
// builders and its conversion into a Mesh3D. Faces list their corners so that
// the right-handed normal points into the solid, as the host expects.

#include <cstdint>
#include <vector>

#include "geometry/mesh3d.h"
#include "mathematics/vector3d.h"

namespace common_drave {

struct PolyMesh {
  std::vector<Vector3D> points;
  std::vector<std::vector<int32_t>> faces;  // any length; no slots, no uvs
};

// Faces of 3 and 4 corners are copied, longer ones become triangle fans from
// their first corner, shorter ones are dropped. No uvs, no slots.
Mesh3D MeshFromPolyMesh(const PolyMesh& poly);

PolyMesh MakeBoxPolyMesh(double width, double height, double depth);

// A rectangle in the plane of constant x: width along y, height along z.
PolyMesh MakeRectPolyMesh(double width, double height, double x, double centre_y, double centre_z);

// A tube of rectangular section from x = -0.1 (the caller's length unit) to
// x = length, closed at the back. Flared: a housing box whose front plate
// holds a window that tapers out to the far rectangle. With cap_front the
// last face closes the far end over the last four points.
PolyMesh MakeExtrusionPolyMesh(double width, double height, double length, double offset_y,
                               double offset_z, bool cap_front, bool flared);

// Ring operations over four-point rectangles in a plane of constant x.
int32_t AddRectRing(std::vector<Vector3D>& points, double x, double half_width, double half_height,
                    double centre_y, double centre_z);
void BridgeRectRings(std::vector<std::vector<int32_t>>& faces, int32_t ring_a, int32_t ring_b);
void CapRectRing(std::vector<std::vector<int32_t>>& faces, int32_t ring_a);

// Along Y, centred on the origin. Fewer than 3 segments give 3, more than
// kMaxMeshSegments give that many.
PolyMesh MakeCylinderPolyMesh(double radius, double height, int32_t segments);

// Apex at +height/2 on the axis ('x', 'z'; anything else means 'y'), base
// circle at -height/2. Segment counts as for the cylinder.
PolyMesh MakeConePolyMesh(double radius, double height, int32_t segments, char axis);

}  // namespace common_drave
