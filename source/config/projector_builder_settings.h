// The Projector Builder's parameters, the settings record read from them and the procedural
// preset record of a save.
#pragma once

#include <string>

#include "cinema/container.h"
#include "geometry/procedural_preset.h"
#include "projector/builders/model_placement.h"

namespace talvo {

// Parameters; lengths in centimetres, the lens rotation in radians.
enum : cinema::Int32 {
  kBuilderProjectorName = 3001,
  kBuilderBodyWidth = 3002,
  kBuilderBodyHeight = 3003,
  kBuilderBodyDepth = 3004,
  kBuilderMountX = 3005,
  kBuilderMountY = 3006,
  kBuilderSaveProjector = 3007,
  kBuilderProjectorStatus = 3008,
  kBuilderLensName = 3101,
  kBuilderLensType = 3102,  // 0 straight, 1 bent 90 degrees, 2 bent 180 degrees
  kBuilderLensDiameter = 3103,
  kBuilderLensL1 = 3104,
  kBuilderLensL2 = 3105,
  kBuilderLensL3 = 3106,
  kBuilderLensRotation = 3107,
  kBuilderSaveLens = 3108,
  kBuilderLensStatus = 3109,
  kBuilderSaveFolder = 3210,
};

// The builder's body and lens in centimetres, the rotation in degrees.
using ProjectorBuilderSettings = LensRecord;

// The settings of the parameters (absent ones at their defaults), constrained.
ProjectorBuilderSettings ReadBuilderSettings(const cinema::BaseContainer& bc);

// The procedural preset of a save: the projector's body with the placement's mount offsets, or
// the lens; the other half keeps the record's defaults. Lengths in metres.
common_drave::ProceduralPreset BuilderPreset(const ProjectorBuilderSettings& settings, const LensPose& placement,
                                             bool isLens, const std::string& name);

}  // namespace talvo
