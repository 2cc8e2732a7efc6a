#include "geometry/procedural_preset_format.h"

#include <utility>

#include "geometry/custom_projector_preset.h"
#include "geometry/preset_json.h"

namespace common_drave {

namespace {

using preset_json::Json;
using preset_json::Member;
using preset_json::NonNumberText;

bool ReadBoundedPresetNumber(const Json& section, std::string_view name, const char* key,
                             bool strict, double& value, std::string& error) {
  return preset_json::ReadBoundedNumber(section, name, key, 0.0, strict, NonNumberText::kNumber,
                                        value, error);
}

bool ReadBody(const Json& doc, ProceduralPreset& preset, std::string& error) {
  preset.kind = 0;
  const Json* body = Member(doc, "body");
  if (body == nullptr || !body->is_object()) {
    error = "a projector preset needs a \"body\" object";
    return false;
  }
  if (!ReadBoundedPresetNumber(*body, "body", "width", true, preset.body_width, error) ||
      !ReadBoundedPresetNumber(*body, "body", "height", true, preset.body_height, error) ||
      !ReadBoundedPresetNumber(*body, "body", "depth", true, preset.body_depth, error)) {
    return false;
  }
  // A "lensMount" that is not an object is ignored.
  if (const Json* mount = Member(doc, "lensMount"); mount != nullptr && mount->is_object()) {
    if (!preset_json::ReadFiniteNumber(*mount, "lensMount", "offsetX",
                                       preset.lens_mount_offset_x, error) ||
        !preset_json::ReadFiniteNumber(*mount, "lensMount", "offsetY",
                                       preset.lens_mount_offset_y, error)) {
      return false;
    }
  }
  return true;
}

bool ReadLens(const Json& doc, ProceduralPreset& preset, std::string& error) {
  preset.kind = 1;
  const Json* lens = Member(doc, "lens");
  if (lens == nullptr || !lens->is_object()) {
    error = "a lens preset needs a \"lens\" object";
    return false;
  }
  if (!preset_json::ReadLensType(*lens, preset.lens_type, error) ||
      !ReadBoundedPresetNumber(*lens, "lens", "diameter", true, preset.lens_diameter, error) ||
      !ReadBoundedPresetNumber(*lens, "lens", "l1", false, preset.lens_l1, error) ||
      !ReadBoundedPresetNumber(*lens, "lens", "l2", false, preset.lens_l2, error) ||
      !ReadBoundedPresetNumber(*lens, "lens", "l3", false, preset.lens_l3, error) ||
      !preset_json::ReadFiniteNumber(*lens, "lens", "rotationDeg", preset.lens_rotation_deg,
                                     error)) {
    return false;
  }
  preset.lens_rotation_deg = preset_json::WrapDegrees(preset.lens_rotation_deg);
  return true;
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

  preset = ProceduralPreset{};
  if (const Json* name = Member(doc, "name"); name != nullptr && name->is_string()) {
    preset.name = name->get<std::string>();
  }
  if (const Json* kind = Member(doc, "kind"); kind != nullptr && kind->is_string()) {
    const auto& word = kind->get_ref<const std::string&>();
    if (word == "projector") return ReadBody(doc, preset, error);
    if (word == "lens") return ReadLens(doc, preset, error);
  }
  error = "\"kind\" must be \"projector\" or \"lens\"";
  return false;
}

}  // namespace

bool IsProceduralPreset(std::string_view text) {
  Json doc;
  return preset_json::ParseObject(text, doc) &&
         preset_json::HasFormat(doc, kProceduralPresetFormat);
}

bool ParseProceduralPreset(std::string_view text, ProceduralPreset& out, std::string* message) {
  ProceduralPreset preset;
  std::string error;
  if (!ReadPreset(text, preset, error)) {
    if (message != nullptr) *message = std::move(error);
    return false;
  }
  out = std::move(preset);
  return true;
}

std::string ProceduralPresetToJson(const ProceduralPreset& p) {
  Json doc = Json::object();
  doc["format"] = std::string(kProceduralPresetFormat);
  doc["version"] = kPresetVersion;
  doc["kind"] = p.kind == 1 ? "lens" : "projector";
  doc["name"] = p.name;
  doc["units"] = "m";
  if (p.kind == 1) {
    doc["lens"] = {{"type", std::string(LensTypeName(p.lens_type))},
                   {"diameter", p.lens_diameter},
                   {"l1", p.lens_l1},
                   {"l2", p.lens_l2},
                   {"l3", p.lens_l3},
                   {"rotationDeg", p.lens_rotation_deg}};
  } else {
    doc["body"] = {{"width", p.body_width}, {"height", p.body_height}, {"depth", p.body_depth}};
    doc["lensMount"] = {{"offsetX", p.lens_mount_offset_x}, {"offsetY", p.lens_mount_offset_y}};
  }
  return preset_json::Dump(doc);
}

LensGeneratorParameters ProceduralLensDefaults() { return {}; }

FrameObjectParameters FrameObjectDefaults() { return {}; }

}  // namespace common_drave
