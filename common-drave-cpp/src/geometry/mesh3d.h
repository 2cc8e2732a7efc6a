#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/procedural_preset.h"
#include "mathematics/vector3d.h"

namespace common_drave {

// Largest segment count the round builders use; larger requests are reduced
// so that a typed count cannot ask for an unbounded mesh.
inline constexpr int32_t kMaxMeshSegments = 1024;

// The polygon-mesh record of the library. Lengths in metres. Every polygon
// index is below the vertex count; uvs, when present, hold one entry per
// vertex and polygon_slots one entry per polygon. A polygon's corner order
// sets its facing.
struct Mesh3D {
  std::vector<Vector3D> vertices;
  std::vector<std::pair<double, double>> uvs;   // one (u, v) per vertex, or none
  std::vector<std::array<int32_t, 4>> polygons;  // vertex indices; a triangle has d = -1
  std::vector<int32_t> polygon_slots;            // one per polygon, or none; -1 = no slot
  std::vector<std::string> slot_names;           // indexed by slot number

  bool has_box_origin = false;  // the model carries a "BoxOrigin" anchor
  Vector3D box_origin{0.0, 0.0, 0.0};
  double box_origin_rotation_y = 0.0;  // as the model stores it, no unit conversion

  bool has_projection_direction = false;  // the model carries a "Direction_Projection" anchor
  Vector3D projection_direction_point{0.0, 0.0, 0.0};

  bool procedural = false;  // the record stands for procedural_preset, not for geometry
  ProceduralPreset procedural_preset;
};

// A face of the procedural builders; a triangle uses a, b, c and ignores d.
struct BuilderFace {
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t d = 0;
  bool triangle = false;
};

// Axis-aligned bounds of a mesh's vertices; all zero and invalid for none.
struct MeshBounds {
  Vector3D minimum{0.0, 0.0, 0.0};
  Vector3D maximum{0.0, 0.0, 0.0};
  bool valid = false;
};

Mesh3D MakeMesh3D();

// Each point (x, y, z) becomes the vertex (s x, s y, -s z): z is mirrored, so
// every face has its corner order reversed to keep its facing. No uvs, no
// slots.
Mesh3D MeshFromFaceList(const std::vector<Vector3D>& points, const std::vector<BuilderFace>& faces,
                        double scale);

MeshBounds MeshPointsBounds(const Mesh3D& mesh);

}  // namespace common_drave
