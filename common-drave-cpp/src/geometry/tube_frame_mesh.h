#pragma once

// The rigging frame: twelve tubes of square, chamfered section along the
// edges of a box centred on the origin, with closed corners.

#include <optional>

#include "geometry/mesh3d.h"

namespace common_drave {

struct TubeFrameMesh {
  Mesh3D mesh;
  double smooth_angle_deg = 40.0;
};

// Sizes in metres. No mesh unless width, height and depth are finite and
// > 0. A thickness outside (0, smallest side / 2) gives a quarter of the
// smallest side. When the corners along an axis meet, their tube ends are
// shared and the tubes along that axis vanish.
std::optional<TubeFrameMesh> BuildTubeFrameMesh(double width, double height, double depth, double thickness);

}  // namespace common_drave
