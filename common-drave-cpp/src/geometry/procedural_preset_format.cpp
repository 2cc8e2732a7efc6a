/*
 * Turns JSON text into a ProceduralPreset and back, leaving the single sections to the preset_json
 * helpers. Reading checks the document as a whole first, then resets the record and lets "kind"
 * pick the one section reader that runs. The order of those checks decides which message a text
 * with several mistakes gets. Writing puts out just the half that the kind selects, so the other
 * half comes back as defaults.
 */
#include "geometry/procedural_preset_format.h"

#include <utility>

#include "geometry/custom_projector_preset.h"
#include "geometry/preset_json.h"

namespace common_drave {

namespace {

using preset_json::Json;
using preset_json::Member;
using preset_json::NonNumberText;

bool ReadBody(const Json& doc, ProceduralPreset& preset, std::string& error) {
  preset.kind = 0;
  const Json* body = Member(doc, "body");
  if (body == nullptr || !body->is_object()) {
    error = "a projector preset needs a \"body\" object";
    return false;
  }
  if (!preset_json::ReadBodySection(*body, NonNumberText::kNumber, preset, error)) return false;
  // A "lensMount" that is not an object is ignored.
  const Json* mount = Member(doc, "lensMount");
  // A missing mount counts as success and leaves both offsets at the defaults set by ReadPreset.
  return mount == nullptr || !mount->is_object() ||
         preset_json::ReadLensMountSection(*mount, preset, error);
}

bool ReadLens(const Json& doc, ProceduralPreset& preset, std::string& error) {
  preset.kind = 1;
  const Json* lens = Member(doc, "lens");
  if (lens == nullptr || !lens->is_object()) {
    error = "a lens preset needs a \"lens\" object";
    return false;
  }
  return preset_json::ReadLensSection(*lens, NonNumberText::kNumber, preset, error);
}

bool ReadPreset(std::string_view text, ProceduralPreset& preset, std::string& error) {
  Json doc;
  if (!preset_json::ParseObject(text, doc)) {
    error = "not a JSON object";
    return false;
  }
  if (!preset_json::HasFormat(doc, kProceduralPresetFormat)) {
    error = "\"format\" must be \"talvo.procedural3d\"";
    return false;
  }
  if (!preset_json::CheckVersionAndUnits(doc, error)) return false;

  // The section readers run on a fresh record, so absent keys and the half that is not read hold
  // defaults.
  preset = ProceduralPreset{};
  if (const Json* name = Member(doc, "name"); name != nullptr && name->is_string()) {
    preset.name = name->get<std::string>();
  }
  if (const Json* kind = Member(doc, "kind"); kind != nullptr && kind->is_string()) {
    const auto& word = kind->get_ref<const std::string&>();
    if (word == "projector") return ReadBody(doc, preset, error);
    if (word == "lens") return ReadLens(doc, preset, error);
  }
  // Reached by a missing kind, a kind that is not a string and an unknown word alike; the
  // comparison is case-sensitive, so "Lens" ends here too.
  error = "\"kind\" must be \"projector\" or \"lens\"";
  return false;
}

}  // namespace

bool IsProceduralPreset(std::string_view text) {
  return preset_json::IsPresetOfFormat(text, kProceduralPresetFormat);
}

Result<ProceduralPreset> ParseProceduralPreset(std::string_view text) {
  return preset_json::ReadPresetRecord<ProceduralPreset>(text, ReadPreset);
}

std::string ProceduralPresetToJson(const ProceduralPreset& p) {
  Json doc = preset_json::PresetDocument(kProceduralPresetFormat, p.name);
  // Kind 5, for example, is written as "projector" and reads back as 0.
  doc["kind"] = p.kind == 1 ? "lens" : "projector";
  if (p.kind == 1) {
    doc["lens"] = preset_json::LensSection(p);
  } else {
    doc["body"] = preset_json::BodySection(p);
    doc["lensMount"] = preset_json::LensMountSection(p);
  }
  return preset_json::Dump(doc);
}

LensGeneratorParameters ProceduralLensDefaults() { return {}; }

FrameObjectParameters FrameObjectDefaults() { return {}; }

}  // namespace common_drave
