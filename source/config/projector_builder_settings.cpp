/*
 * Turns the builder's parameters into a constrained settings record, and that record into the half
 * of a procedural preset that a save needs.
 */
#include "config/projector_builder_settings.h"

#include <numbers>

namespace talvo {

using namespace cinema;

namespace {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

}  // namespace

ProjectorBuilderSettings ReadBuilderSettings(const BaseContainer& bc) {
  ProjectorBuilderSettings s;
  s.body_width = bc.GetFloat(kBuilderBodyWidth, 80);
  s.body_height = bc.GetFloat(kBuilderBodyHeight, 40);
  s.body_depth = bc.GetFloat(kBuilderBodyDepth, 110);
  s.mount_x = bc.GetFloat(kBuilderMountX, 0);
  s.mount_y = bc.GetFloat(kBuilderMountY, 0);
  s.lens_type = bc.GetInt32(kBuilderLensType, 0);
  s.diameter = bc.GetFloat(kBuilderLensDiameter, 10);
  s.l1 = bc.GetFloat(kBuilderLensL1, 5);
  s.l2 = bc.GetFloat(kBuilderLensL2, 20);
  s.l3 = bc.GetFloat(kBuilderLensL3, 15);
  // The parameter is in radians and the record in degrees, so a stored pi / 2 becomes 90.
  s.rotation = bc.GetFloat(kBuilderLensRotation, 0) * kDegreesPerRadian;
  // Runs last, once all fields are filled, so callers receive only constrained values.
  s.ValidateCm();
  return s;
}

common_drave::ProceduralPreset BuilderPreset(const ProjectorBuilderSettings& s, const LensPose& pose, bool isLens,
                                             const std::string& name) {
  common_drave::ProceduralPreset preset;
  preset.kind = isLens ? 1 : 0;
  preset.name = name;
  if (isLens) {
    preset.lens_type = s.lens_type;
    // Presets hold metres, so a diameter of 10 cm becomes 0.1. The rotation is already in degrees
    // and is copied as it is.
    preset.lens_diameter = s.diameter / 100;
    preset.lens_l1 = s.l1 / 100;
    preset.lens_l2 = s.l2 / 100;
    preset.lens_l3 = s.l3 / 100;
    preset.lens_rotation_deg = s.rotation;
  } else {
    preset.body_width = s.body_width / 100;
    preset.body_height = s.body_height / 100;
    preset.body_depth = s.body_depth / 100;
    // The offsets come from the resolved placement, not from the mount values in the settings.
    preset.lens_mount_offset_x = pose.mount_x / 100;
    preset.lens_mount_offset_y = pose.mount_y / 100;
  }
  return preset;
}

}  // namespace talvo
