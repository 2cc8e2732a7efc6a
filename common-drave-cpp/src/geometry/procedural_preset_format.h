#pragma once

// The procedural 3D preset document ("format" "talvo.procedural3d"): a
// projector body or a lens alone described by parameters, lengths in metres.
// Also the default parameter records of the Lens Generator and Frame objects.

#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/procedural_preset.h"
#include "records/status.h"

namespace common_drave {

// The Lens Generator object's parameters. The first six fields are the lens
// half of a ProceduralPreset in the same order.
struct LensGeneratorParameters {
  int32_t lens_type = 0;  // 0 straight, 1 bent90, 2 bent180
  double diameter = 0.1;
  double l1 = 0.2;  // unlike the preset's 0.05
  double l2 = 0.2;
  double l3 = 0.15;
  double rotation_deg = 0.0;
  int32_t segments = 24;
  int32_t second_segments = 1;

  friend bool operator==(const LensGeneratorParameters&, const LensGeneratorParameters&) = default;
};

// The Frame object's parameters, metres.
struct FrameObjectParameters {
  double width = 2.0;
  double height = 2.0;
  double depth = 2.0;
  double tube_diameter = 0.09;

  friend bool operator==(const FrameObjectParameters&, const FrameObjectParameters&) = default;
};

// True when the text is a JSON object whose "format" is "talvo.procedural3d".
bool IsProceduralPreset(std::string_view text);

// Reads a procedural 3D preset: every field of it, or one text naming the
// first offending key. Never throws on any input.
Result<ProceduralPreset> ParseProceduralPreset(std::string_view text);

// The preset as JSON text: a lens (kind 1) writes its "lens" section, any
// other kind its "body" and "lensMount"; keys sorted at every level, indent
// of 2 blanks, UTF-8 kept (invalid bytes of the name become U+FFFD).
std::string ProceduralPresetToJson(const ProceduralPreset& preset);

LensGeneratorParameters ProceduralLensDefaults();
FrameObjectParameters FrameObjectDefaults();

}  // namespace common_drave
