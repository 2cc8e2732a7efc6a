// The procedural body-and-lens record in centimetres, its validation and the pose of its lens
// on the body.
#pragma once

#include <cstdint>

#include "cinema/types.h"
#include "geometry/procedural_casing.h"

namespace talvo {

// Body and lens of a procedural casing, in centimetres.
struct LensRecord {
  double body_width = 80, body_height = 40, body_depth = 110;
  double mount_x = 0, mount_y = 0;
  int32_t lens_type = 0;
  double diameter = 10, l1 = 5, l2 = 20, l3 = 15;
  double rotation = 0;

  // Corrects body and lens by the library's casing rules; a length the rules leave alone keeps
  // its value bit for bit, so repeated validation does not drift.
  void ValidateCm();
};

// Pose of a procedural lens on its body, in centimetres with the host's third axis: the mount
// offsets after clamping to the front face, the lens roll, the effective L1 (plus half the
// diameter for a bent 90 degree lens), the lens exit point and the unit exit direction.
struct LensPose {
  double mount_x = 0, mount_y = 0;
  double roll = 0;  // radians
  double l1_effective = 0;
  cinema::Vector exit_point{0, 0, 0};
  cinema::Vector exit_direction{0, 0, 0};
};

// Resolves the casing frame of the record in metres and returns it in centimetres with the
// host's third axis: mount offsets (clamped to the front face), roll, effective L1, lens exit
// point (third component negated) and unit exit direction (third component negated).
LensPose ResolveModelPlacementCm(const LensRecord& record);

// The record written back after its metre copy was constrained: each length keeps its given
// value when the constrained one equals it divided by 100, else takes the constrained value x 100;
// lens type and rotation come from the constrained lens.
LensRecord MergeConstrainedGeometryCm(const LensRecord& input, const common_drave::BodyPreset& body,
                                      const common_drave::LensPreset& lens);

}  // namespace talvo
