// Reads arbitrary bytes as a custom projector preset. A refused text names
// its failure; an accepted one is recognised
// as a preset and writes a text that reads back to the same record. The same
// bytes taken as a name give a file stem without reserved characters.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "geometry/custom_projector_preset.h"

namespace {

void CheckFileStem(std::string_view name) {
  const std::string stem = common_drave::SafeFileStem(name);
  if (stem.size() > name.size()) std::abort();
  for (const char c : stem) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      std::abort();
    }
  }
  if (!stem.empty() && (stem.back() == '.' || stem.back() == ' ' || stem.front() == ' ')) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace common_drave;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckFileStem(text);

  const Result<CustomProjectorPreset> parsed = ParseCustomProjectorPreset(text);
  if (!parsed) {
    if (parsed.message().empty()) std::abort();
    return 0;
  }
  const CustomProjectorPreset& preset = parsed.value();
  if (!IsCustomProjectorPreset(text)) std::abort();
  if (!(preset.lens_rotation_deg >= 0.0 && preset.lens_rotation_deg < 360.0)) std::abort();

  const Result<CustomProjectorPreset> back = ParseCustomProjectorPreset(CustomProjectorPresetToJson(preset));
  if (!back || !(back.value() == preset)) {
    std::abort();
  }
  // The projector object's copy of an accepted preset never fails either.
  (void)CustomFieldsToPreset(PresetToCustomFields(preset), preset.name);
  return 0;
}
