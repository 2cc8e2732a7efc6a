/*
 * Moves a custom projector's settings between the object's parameters and a JSON preset file.
 * Loading chooses the file, reads it within a size limit, parses it, and only then writes the
 * parameters as one undo step and tells the object to refresh. Saving goes the other way:
 * parameters to fields, fields to preset, preset to text, text to file. Two intermediate forms are
 * involved, the fields that mirror the parameters and the preset record that mirrors the file, and
 * the conversions between them are made by common_drave.
 */
#include "projector/builders/projector_presets.h"

#include <cstdlib>
#include <string>

#include "cinema/console.h"
#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "cinema/files.h"
#include "cinema/threads.h"
#include "core/test_mode.h"
#include "projector/builders/projector_casing.h"
#include "projector/projector_jobs.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"

namespace talvo {

using namespace cinema;

namespace {

// Parameters hold centimetres and the fields metres, so 52 becomes 0.52.
constexpr double kMetresPerCm = 0.01;
// Sent to the object at the end of a load, when its parameters already hold the new values.
constexpr Int32 kMessageConfigurationApplied = 1069549;

// Paragraphs of a message are separated by one blank line.
String Paragraphs(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& p : parts) {
    // The separator goes in front of a part and only once there is text, so the message neither
    // starts nor ends with a blank line.
    if (!text.empty()) text += "\n\n";
    text += p;
  }
  return String(text);
}

// Only shows the text; the caller still has to return by itself.
void ShowFailure(std::initializer_list<std::string> parts) { MessageDialog(Paragraphs(parts), kMessageDialogStyleDefault); }

}  // namespace

bool ChooseProjectorPresetFile(Filename& file, bool save, const String& suggested_name) {
  if (IsTestModeActive()) {
    const char* forced = std::getenv("VT_PRESET_FILE");
    // An empty variable counts as unset and falls through to the dialog. The same path serves
    // loading and saving.
    if (forced && *forced) {
      file = Filename(forced);
      ApplicationOutput("Preset file from VT_PRESET_FILE: @", file);
      return true;
    }
  }
  if (save) {
    const std::string stem = common_drave::SafeFileStem(suggested_name.GetUtf8());
    // A name such as ".." leaves no usable stem. The dialog then opens without a proposal, rather
    // than with a bare ".json".
    if (!stem.empty()) file.SetFile(Filename(String(stem + ".json")));
    // With the json suffix given, a chosen name of "hall" is saved as "hall.json".
    return file.FileSelect(FileSelectMode::Save, "Save Custom Projector Preset", "json");
  }
  return file.FileSelect(FileSelectMode::Load, "Load Custom Projector Preset");
}

common_drave::CustomProjectorFields ReadCustomProjectorFields(const BaseContainer& bc) {
  common_drave::CustomProjectorFields f = common_drave::InitCustomProjectorFields();
  // For lengths only. Angles, ratios, shifts, lumens and the optical centre are read with plain
  // GetFloat, and scaling them would falsify the preset.
  const auto metres = [&bc](Int32 id) { return bc.GetFloat(id) * kMetresPerCm; };
  f.body_width = metres(kProjBodyWidth);
  f.body_height = metres(kProjBodyHeight);
  f.body_depth = metres(kProjBodyDepth);
  f.lens_mount_x = metres(kProjLensMountX);
  f.lens_mount_y = metres(kProjLensMountY);
  f.lens_type = bc.GetInt32(kProjLensType);
  f.lens_diameter = metres(kProjLensDiameter);
  f.lens_l1 = metres(kProjLensL1);
  f.lens_l2 = metres(kProjLensL2);
  f.lens_l3 = metres(kProjLensL3);
  f.lens_rotation_deg = bc.GetFloat(kProjLensRotation);
  f.matrix_width = bc.GetInt32(kProjCustomMatrixW);
  f.matrix_height = bc.GetInt32(kProjCustomMatrixH);
  f.lumens = bc.GetFloat(kProjCustomLumens);
  f.throw_ratio_min = bc.GetFloat(kProjCustomRatioMin);
  f.throw_ratio_max = bc.GetFloat(kProjCustomRatioMax);
  // Taken as stored, which is twice the preset's shift: a preset value of 0.4 stands here as 0.8
  // and is halved on the way to the preset record, not in this function.
  f.shift_up = bc.GetFloat(kProjShiftUp);
  f.shift_down = bc.GetFloat(kProjShiftDown);
  f.shift_left = bc.GetFloat(kProjShiftLeft);
  f.shift_right = bc.GetFloat(kProjShiftRight);
  f.optical_centre_x = bc.GetFloat(kProjOpticalCentreX);
  f.optical_centre_y = bc.GetFloat(kProjOpticalCentreY);
  f.frame_enabled = GetProjectorFrameChoice(&bc) == 1;
  f.frame_width = metres(kProjFrameWidth);
  f.frame_height = metres(kProjFrameHeight);
  f.frame_depth = metres(kProjFrameDepth);
  f.frame_tube_diameter = metres(kProjFrameTube);
  return f;
}

// Saving uses this to build the record; the name comes from the caller because the parameters do
// not hold one.
common_drave::CustomProjectorPreset WriteCustomProjectorPreset(const BaseContainer& bc, const String& name) {
  return common_drave::CustomFieldsToPreset(ReadCustomProjectorFields(bc), name.GetUtf8());
}

void WritePresetToObject(BaseContainer* bc, const common_drave::CustomProjectorPreset& preset) {
  if (!bc) return;
  const common_drave::CustomProjectorFields fields = common_drave::PresetToCustomFields(preset);
  // Has to come before the body size is stored below, because CustomBodySize reads it from this
  // same container.
  WriteCustomFieldsToParams(bc, fields, false);
  bc->SetInt32(kProjFrameChoice, fields.frame_enabled ? 1 : 0);
  bc->SetBool(kProjLegacyFrame, false);
  // Records the new body as the one last fitted. A preset of 0.52 by 0.21 by 0.63 m gives the
  // vector 52, 21, 63.
  bc->SetVector(kProjCasingBodyAtRefit, CustomBodySize(*bc));
}

// Nothing is written to the object until the file has been read and parsed, so each early return
// leaves it untouched. The generator and the object are expected to belong together, as both are
// updated at the end.
void LoadProjectorPreset(ProjectorGenerator* gen, BaseObject* op) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc) return;
  Filename file;
  if (!ChooseProjectorPresetFile(file, false, String())) return;
  const std::string path = file.GetString().GetUtf8();

  std::string text;
  {
    InputFile in;
    // The length is asked for only after a successful open, and checked before any reading, so an
    // oversized file is never taken into memory. Lengths from 1 to 4194304 bytes pass.
    if (!in.Open(file) || in.GetLength() <= 0 || in.GetLength() > kMaxPresetFileBytes) {
      ShowFailure({"The preset was not loaded: the file could not be read, or is not a preset.", path});
      return;
    }
    text = in.ReadAll();
    // The length was above zero, so an empty text means that the read itself failed.
    if (text.empty()) {
      ShowFailure({"The preset was not loaded: the file could not be read.", path});
      return;
    }
  }

  const common_drave::Result<common_drave::CustomProjectorPreset> read = common_drave::ParseCustomProjectorPreset(text);
  if (!read) {
    ShowFailure({"The preset was not loaded: " + read.message() + ".", path, "The projector was left as it was."});
    return;
  }
  // Refers into the result above, which lives until the function returns.
  const common_drave::CustomProjectorPreset& preset = read.value();

  if (BaseDocument* doc = op->GetDocument()) {
    doc->StartUndo();
    // Has to precede the write, as the undo entry must capture the old parameters. The start and
    // end calls around it make the whole preset a single undo step.
    doc->AddUndo(kUndoChange, op);
    WritePresetToObject(bc, preset);
    doc->EndUndo();
  } else {
    // An object outside a document has no undo list, so the values are written directly.
    WritePresetToObject(bc, preset);
  }
  // The time stamp, the casing refresh and the message follow the write, so whatever reacts to
  // them finds the new parameters.
  gen->BuildMemory().last_change_time = GeGetTimer();
  ScheduleCasingRefresh(op);
  op->Message(kMessageConfigurationApplied, nullptr);
  StatusSetText(String("Loaded " + path));
}

void SaveProjectorPreset(ProjectorGenerator* gen, BaseObject* op) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc) return;
  // Serves twice: as the suggested file name, where it is made file-safe, and unchanged as the
  // preset's name inside the file.
  const String name = op->GetName();
  Filename file;
  if (!ChooseProjectorPresetFile(file, true, name)) return;
  const std::string path = file.GetString().GetUtf8();
  // The text is complete before the target file is touched.
  const std::string text = common_drave::CustomProjectorPresetToJson(WriteCustomProjectorPreset(*bc, name));
  // Replaced whole or not at all: a failed write keeps the earlier preset.
  if (ReplaceHostFile(file, text)) {
    StatusSetText(String("Saved " + path));
    return;
  }
  ShowFailure({"The preset was not saved: the file could not be written.", path,
               "Check that you are allowed to write in this folder and that the file is not open elsewhere."});
}

}  // namespace talvo
