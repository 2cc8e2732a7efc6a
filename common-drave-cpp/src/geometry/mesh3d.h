#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/procedural_preset.h"
#include "optics/vector3d.h"

namespace common_drave {

// The polygon-mesh record of the library. Lengths in metres.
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

}  // namespace common_drave
