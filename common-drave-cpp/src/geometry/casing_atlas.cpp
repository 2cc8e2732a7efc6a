/*
 * Places the six faces of a box in two columns and three rows, converts those rectangles to
 * texture fractions, and builds quads that carry them. Each step takes its numbers from the one
 * before, so a change of layout reaches the mesh by itself. The face index is the shared key:
 * rectangles, uvs and corners must stay in CasingFace order.
 */
#include "geometry/casing_atlas.h"

#include <algorithm>
#include <cmath>

namespace common_drave {

bool IsValidCasingSize(const CasingSize& size) {
  const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
  return positive(size.width) && positive(size.height) && positive(size.depth);
}

CasingAtlas CasingAtlasLayout(const CasingSize& size) {
  CasingAtlas atlas;
  if (!IsValidCasingSize(size)) return atlas;
  const double w = size.width * 100.0, h = size.height * 100.0, d = size.depth * 100.0;
  // The right column holds the sides, d wide, and the bottom, w wide, so it needs the larger of
  // the two. The 6 is two margins and one gap: 110 + 80 + 6 = 196 for a body of 0.8 x 0.4 x 1.1.
  atlas.width = std::max(d, w) + w + 6.0;
  // Rows of h, h and d with two margins and two gaps: 40 + 40 + 110 + 8 = 198.
  atlas.height = 2.0 * h + d + 8.0;
  atlas.faces = {{
      {2.0, 2.0, w, h},
      {2.0, h + 4.0, w, h},
      {w + 4.0, 2.0, d, h},
      {w + 4.0, h + 4.0, d, h},
      {2.0, 2.0 * h + 6.0, w, d},
      {w + 4.0, 2.0 * h + 6.0, w, d},
  }};
  return atlas;
}

CasingAtlasUvs CasingAtlasUv(const CasingSize& size) {
  CasingAtlasUvs uvs;
  if (!IsValidCasingSize(size)) return uvs;
  const CasingAtlas atlas = CasingAtlasLayout(size);
  uvs.width = atlas.width / 100.0;
  uvs.height = atlas.height / 100.0;
  for (int32_t f = 0; f < kCasingFaceCount; ++f) {
    const CasingRect& r = atlas.faces[f];
    uvs.faces[f] = {r.x / atlas.width, r.y / atlas.height, (r.x + r.width) / atlas.width,
                    (r.y + r.height) / atlas.height};
  }
  return uvs;
}

Mesh3D BuildCasingMesh(const CasingSize& size) {
  Mesh3D mesh = MakeMesh3D();
  if (!IsValidCasingSize(size)) return mesh;
  const double a = size.width / 2.0, b = size.height / 2.0, d = size.depth;
  // Corners p0..p3 of each face.
  const Vector3D corners[kCasingFaceCount][4] = {
      {{-a, b, 0}, {a, b, 0}, {a, -b, 0}, {-a, -b, 0}},
      {{a, b, -d}, {-a, b, -d}, {-a, -b, -d}, {a, -b, -d}},
      {{a, b, 0}, {a, b, -d}, {a, -b, -d}, {a, -b, 0}},
      {{-a, b, -d}, {-a, b, 0}, {-a, -b, 0}, {-a, -b, -d}},
      {{-a, b, -d}, {a, b, -d}, {a, b, 0}, {-a, b, 0}},
      {{a, -b, -d}, {-a, -b, -d}, {-a, -b, 0}, {a, -b, 0}},
  };
  const CasingAtlasUvs uvs = CasingAtlasUv(size);
  mesh.vertices.reserve(24);
  mesh.uvs.reserve(24);
  mesh.polygons.reserve(kCasingFaceCount);
  for (int32_t f = 0; f < kCasingFaceCount; ++f) {
    const CasingUvRect& r = uvs.faces[f];
    // Vertices are not shared between faces, since a box corner needs a different uv on each face
    // it belongs to.
    const auto n = static_cast<int32_t>(mesh.vertices.size());
    // Taking p0, p3, p2, p1 reverses the turn to counter-clockwise, which makes the normals point
    // outwards. The uvs below follow the same order, with v_min at the top edge.
    mesh.vertices.insert(mesh.vertices.end(), {corners[f][0], corners[f][3], corners[f][2], corners[f][1]});
    mesh.uvs.insert(mesh.uvs.end(), {{r.u_min, r.v_min}, {r.u_min, r.v_max}, {r.u_max, r.v_max}, {r.u_max, r.v_min}});
    mesh.polygons.push_back({n, n + 1, n + 2, n + 3});
  }
  return mesh;
}

}  // namespace common_drave
