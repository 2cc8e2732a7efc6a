// Reads arbitrary bytes as a procedural 3D preset. A refused text leaves the
// record untouched and names its failure; an accepted one is recognised as a
// preset and writes a text that reads back to the same record.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "geometry/procedural_preset_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace common_drave;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  ProceduralPreset preset;
  preset.name = "sentinel";
  const ProceduralPreset before = preset;
  std::string message;
  if (!ParseProceduralPreset(text, preset, &message)) {
    if (message.empty() || !(preset == before)) std::abort();
    return 0;
  }
  if (!IsProceduralPreset(text)) std::abort();
  if (!(preset.lens_rotation_deg >= 0.0 && preset.lens_rotation_deg < 360.0)) std::abort();

  ProceduralPreset back;
  if (!ParseProceduralPreset(ProceduralPresetToJson(preset), back) || !(back == preset)) {
    std::abort();
  }
  return 0;
}
