// Preset load and save of the projector object: the custom projector's fields to and from a
// preset file, chosen in the host's file dialog.
#pragma once

#include <cstdint>

#include "cinema/container.h"
#include "cinema/object.h"
#include "geometry/custom_projector_preset.h"
#include "projector/projector_generator.h"

namespace talvo {

// Largest preset file that is read (4 MiB).
inline constexpr int64_t kMaxPresetFileBytes = 4194304;

// Chooses the preset file. In the test mode a non-empty VT_PRESET_FILE is the file (logged to
// the console) and no dialog opens; otherwise the host's dialog opens, for saving with the
// file part set to the suggested name (made a safe file stem) + ".json" when there is one.
// False on cancel.
bool ChooseProjectorPresetFile(cinema::Filename& file, bool save, const cinema::String& suggested_name);

// The custom fields of the parameters (lengths in metres); fields without a parameter keep
// their defaults.
common_drave::CustomProjectorFields ReadCustomProjectorFields(const cinema::BaseContainer& bc);
// The preset of the parameters under the name.
common_drave::CustomProjectorPreset WriteCustomProjectorPreset(const cinema::BaseContainer& bc,
                                                               const cinema::String& name);
// Writes the preset's fields into the parameters (lengths in centimetres, not rounded), the
// frame as the frame choice 7030 (1 custom frame, else none) with the legacy switch off, and
// the body size at the last frame fit (9044).
void WritePresetToObject(cinema::BaseContainer* bc, const common_drave::CustomProjectorPreset& preset);

// The commands of the preset buttons. Every failure is shown in the message dialog and
// leaves the object and the file as they were; cancelling shows nothing.
void LoadProjectorPreset(cinema::ProjectorGenerator* gen, cinema::BaseObject* op);
void SaveProjectorPreset(cinema::ProjectorGenerator* gen, cinema::BaseObject* op);

}  // namespace talvo
