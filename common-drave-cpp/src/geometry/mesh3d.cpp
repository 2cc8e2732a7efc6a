/*
 * Converts points and faces into a mesh, and measures a mesh's bounding box. Conversion negates z,
 * which mirrors the shape, and reverses each face's corner order to match.
 */
#include "geometry/mesh3d.h"

#include <algorithm>

namespace common_drave {

Mesh3D MakeMesh3D() { return Mesh3D{}; }

Mesh3D MeshFromFaceList(const std::vector<Vector3D>& points, const std::vector<BuilderFace>& faces,
                        double scale) {
  Mesh3D mesh = MakeMesh3D();
  mesh.vertices.reserve(points.size());
  for (const Vector3D& p : points) {
    // Vertices keep the order of the points, so the face indices remain valid unchanged.
    mesh.vertices.push_back({scale * p.x, scale * p.y, -scale * p.z});
  }
  mesh.polygons.reserve(faces.size());
  for (const BuilderFace& f : faces) {
    if (f.triangle) {
      // The first corner stays in place; -1 fills the unused fourth slot.
      mesh.polygons.push_back({f.a, f.c, f.b, -1});
    } else {
      mesh.polygons.push_back({f.a, f.d, f.c, f.b});
    }
  }
  return mesh;
}

MeshBounds MeshPointsBounds(const Mesh3D& mesh) {
  MeshBounds bounds;
  if (mesh.vertices.empty()) return bounds;
  // Starting from a real vertex keeps the origin out of the box.
  bounds.minimum = bounds.maximum = mesh.vertices.front();
  for (const Vector3D& v : mesh.vertices) {
    bounds.minimum = {std::min(bounds.minimum.x, v.x), std::min(bounds.minimum.y, v.y),
                      std::min(bounds.minimum.z, v.z)};
    bounds.maximum = {std::max(bounds.maximum.x, v.x), std::max(bounds.maximum.y, v.y),
                      std::max(bounds.maximum.z, v.z)};
  }
  bounds.valid = true;
  return bounds;
}

}  // namespace common_drave
