// The custom projector's fields as flat JSON (lengths in metres, one key a parameter) and the
// custom preset record as nested JSON, for the parity lots. Main thread only: the segment
// counts come from a Lens Generator object allocated for the read.
#pragma once

#include <nlohmann/json.hpp>

#include "cinema/container.h"
#include "geometry/custom_projector_preset.h"

namespace talvo {

// The thirty flat keys read from the parameters; the lens segment counts are those of a new
// Lens Generator (0 when none can be made) and "name_plate" is always true.
nlohmann::json CustomFieldsToJson(const cinema::BaseContainer& bc);
// Writes the keys of `fields` present, in key order: lengths x 100, "frame_enabled" as the frame
// choice (1 custom frame, 0 none); the segment counts and "name_plate" are skipped. Null or an
// empty array writes nothing; any other key raises "no Custom field <key>".
void ApplyCustomFieldsJson(cinema::BaseContainer* bc, const nlohmann::json& fields);
// The record's fields under the nested keys; the optical centre is not written.
nlohmann::json CustomPresetRecordToJson(const common_drave::CustomProjectorPreset& preset);

}  // namespace talvo
