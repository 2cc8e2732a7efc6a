#pragma once

// The generic chassis box: its six faces laid out on one texture atlas, in
// centimetres with y growing downwards, and its mesh mapped onto that atlas.

#include <array>
#include <cstdint>

#include "geometry/mesh3d.h"

namespace common_drave {

// Body size in metres: x width, y height, z depth.
struct CasingSize {
  double width = 0.0;
  double height = 0.0;
  double depth = 0.0;
};

// Faces, in the order of the mesh, the atlas and the painter.
enum CasingFace : int32_t {
  kCasingFront = 0,   // z = 0
  kCasingBack = 1,    // z = -depth
  kCasingRight = 2,   // x = +width/2, the vent side
  kCasingLeft = 3,    // x = -width/2, the connector side
  kCasingTop = 4,     // y = +height/2
  kCasingBottom = 5,  // y = -height/2
};
inline constexpr int32_t kCasingFaceCount = 6;

// (x, y, width, height), centimetres.
struct CasingRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

struct CasingAtlas {
  double width = 0.0;   // centimetres
  double height = 0.0;
  std::array<CasingRect, kCasingFaceCount> faces{};
};

struct CasingUvRect {
  double u_min = 0.0;
  double v_min = 0.0;
  double u_max = 0.0;
  double v_max = 0.0;
};

struct CasingAtlasUvs {
  double width = 0.0;  // metres
  double height = 0.0;
  std::array<CasingUvRect, kCasingFaceCount> faces{};
};

// All three sides finite and above 0.
bool IsValidCasingSize(const CasingSize& size);
// The atlas with 2 cm gaps and margins; all zero for an invalid size.
CasingAtlas CasingAtlasLayout(const CasingSize& size);
// Each face rectangle as a fraction of the atlas; all zero for an invalid size.
CasingAtlasUvs CasingAtlasUv(const CasingSize& size);
// 24 vertices with their atlas uvs and 6 quads, no slots; the empty mesh for
// an invalid size.
Mesh3D BuildCasingMesh(const CasingSize& size);

}  // namespace common_drave
