// Reads arbitrary bytes as a procedural 3D preset. A refused text names its
// failure; an accepted one is recognised as a preset and writes a text that
// reads back to the same record.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "geometry/procedural_preset_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace common_drave;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Result<ProceduralPreset> parsed = ParseProceduralPreset(text);
  if (!parsed) {
    if (parsed.message().empty()) std::abort();
    return 0;
  }
  const ProceduralPreset& preset = parsed.value();
  if (!IsProceduralPreset(text)) std::abort();
  if (!(preset.lens_rotation_deg >= 0.0 && preset.lens_rotation_deg < 360.0)) std::abort();

  const Result<ProceduralPreset> back = ParseProceduralPreset(ProceduralPresetToJson(preset));
  if (!back || !(back.value() == preset)) {
    std::abort();
  }
  return 0;
}
