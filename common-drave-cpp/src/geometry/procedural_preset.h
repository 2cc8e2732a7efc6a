#pragma once

#include <cstdint>
#include <string>

namespace common_drave {

// One piece of projector geometry described by parameters: a projector body
// (a box with a lens mount on its front) or a lens alone. Lengths in metres.
// Both halves are always present: a body preset keeps the lens defaults and
// a lens preset keeps the body and mount defaults.
struct ProceduralPreset {
  int32_t kind = 0;  // 0 projector body, 1 lens
  std::string name;
  double body_width = 0.8;
  double body_height = 0.4;
  double body_depth = 1.1;
  double lens_mount_offset_x = 0.0;
  double lens_mount_offset_y = 0.0;
  int32_t lens_type = 0;  // 0 straight, 1 bent by 90 degrees, 2 bent by 180 degrees
  double lens_diameter = 0.1;
  double lens_l1 = 0.05;
  double lens_l2 = 0.2;
  double lens_l3 = 0.15;
  double lens_rotation_deg = 0.0;  // degrees

  friend bool operator==(const ProceduralPreset&, const ProceduralPreset&) = default;
};

}  // namespace common_drave
