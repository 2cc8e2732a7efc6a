// Fuzzes the Projector Builder's settings as a scene may hold them (any numbers, not a number
// and infinities included): reading never fails, finite parameters give a usable body and lens,
// and both presets of a save read back equal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/projector_builder_settings.h"
#include "geometry/procedural_preset_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvo;
  const cinema::Int32 floats[] = {kBuilderBodyWidth,    kBuilderBodyHeight, kBuilderBodyDepth, kBuilderMountX,
                                  kBuilderMountY,       kBuilderLensDiameter, kBuilderLensL1,  kBuilderLensL2,
                                  kBuilderLensL3,       kBuilderLensRotation};
  // Each parameter present or absent (a mask byte), then its value.
  if (size < 2 + sizeof(double) * std::size(floats) + sizeof(int32_t)) return 0;
  const uint16_t present = uint16_t(data[0] | (data[1] << 8));
  const uint8_t* p = data + 2;
  cinema::BaseContainer bc;
  bool finite = true;
  for (std::size_t i = 0; i < std::size(floats); ++i, p += sizeof(double)) {
    double v;
    std::memcpy(&v, p, sizeof v);
    if (!(present & (1u << i))) continue;
    bc.SetFloat(floats[i], v);
    finite = finite && std::isfinite(v) && std::fabs(v) < 1e12;
  }
  int32_t type;
  std::memcpy(&type, p, sizeof type);
  if (present & (1u << 10)) bc.SetInt32(kBuilderLensType, type);

  const ProjectorBuilderSettings s = ReadBuilderSettings(bc);
  const LensPose pose = ResolveModelPlacementCm(s);
  if (finite) {
    if (!(s.body_width > 0 && s.body_height > 0 && s.body_depth > 0)) std::abort();
    // At most the smaller side, up to the rounding of the conversions to metres and back.
    const double side = std::fmin(s.body_width, s.body_height);
    if (!(s.diameter > 0 && s.diameter <= side * (1 + 1e-12))) std::abort();
    for (bool isLens : {false, true}) {
      const common_drave::ProceduralPreset preset = BuilderPreset(s, pose, isLens, "Fuzz");
      const common_drave::Result<common_drave::ProceduralPreset> read =
          common_drave::ParseProceduralPreset(common_drave::ProceduralPresetToJson(preset));
      if (!read) std::abort();
      const common_drave::ProceduralPreset& back = read.value();
      if (back.kind != preset.kind || back.body_width != preset.body_width ||
          back.lens_diameter != preset.lens_diameter || back.lens_mount_offset_x != preset.lens_mount_offset_x)
        std::abort();
    }
  }
  return 0;
}
