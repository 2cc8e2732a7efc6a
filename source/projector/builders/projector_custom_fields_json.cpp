/*
 * Carries the custom projector's settings between its parameter container, which holds lengths in
 * centimetres, and JSON, which holds them in metres. One table pairs a JSON key with a parameter
 * id and a value kind, and both CustomFieldsToJson and ApplyCustomFieldsJson work from it, so a
 * new plain field needs just one new row. Four further keys have no row and are handled by name in
 * both functions. CustomPresetRecordToJson stands apart: it reads a preset record, not the
 * container, and neither uses the table nor converts units.
 */
#include "projector/builders/projector_custom_fields_json.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cinema/object.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "lens/lens_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"

namespace talvo {

using nlohmann::json;

namespace {


// Selects the accessor and the scale: kLength is a float multiplied on the way in or out, kReal a
// float passed through, kInteger an Int32 passed through.
enum class FieldKind { kLength, kReal, kInteger };

struct FieldParam {
  std::string_view key;
  int32_t id;
  FieldKind kind;
};

// The keys tied to one parameter each, in the order they are written out.
constexpr std::array<FieldParam, 26> kFieldParams = {{
    {"body_width", kProjBodyWidth, FieldKind::kLength},
    {"body_height", kProjBodyHeight, FieldKind::kLength},
    {"body_depth", kProjBodyDepth, FieldKind::kLength},
    {"lens_offset_x", kProjLensMountX, FieldKind::kLength},
    {"lens_offset_y", kProjLensMountY, FieldKind::kLength},
    {"lens_type", kProjLensType, FieldKind::kInteger},
    {"lens_diameter", kProjLensDiameter, FieldKind::kLength},
    {"lens_l1", kProjLensL1, FieldKind::kLength},
    {"lens_l2", kProjLensL2, FieldKind::kLength},
    {"lens_l3", kProjLensL3, FieldKind::kLength},
    {"lens_rotation_deg", kProjLensRotation, FieldKind::kReal},
    {"matrix_h", kProjCustomMatrixW, FieldKind::kInteger},
    {"matrix_v", kProjCustomMatrixH, FieldKind::kInteger},
    {"lumens", kProjCustomLumens, FieldKind::kReal},
    {"throw_ratio_min", kProjCustomRatioMin, FieldKind::kReal},
    {"throw_ratio_max", kProjCustomRatioMax, FieldKind::kReal},
    {"shift_up", kProjShiftUp, FieldKind::kReal},
    {"shift_down", kProjShiftDown, FieldKind::kReal},
    {"shift_left", kProjShiftLeft, FieldKind::kReal},
    {"shift_right", kProjShiftRight, FieldKind::kReal},
    {"center_lens_x", kProjOpticalCentreX, FieldKind::kReal},
    {"center_lens_y", kProjOpticalCentreY, FieldKind::kReal},
    {"frame_width", kProjFrameWidth, FieldKind::kLength},
    {"frame_height", kProjFrameHeight, FieldKind::kLength},
    {"frame_depth", kProjFrameDepth, FieldKind::kLength},
    {"frame_tube_diameter", kProjFrameTube, FieldKind::kLength},
}};

// Linear search for an exact, case-sensitive match. The result points into the constant table, so
// it stays valid and must not be freed. Null also comes back for frame_enabled, name_plate and the
// two segment keys, which is why the caller deals with those first.
const FieldParam* FindFieldParam(std::string_view key) {
  for (const FieldParam& f : kFieldParams)
    if (f.key == key) return &f;
  return nullptr;
}

}  // namespace

json CustomFieldsToJson(const cinema::BaseContainer& bc) {
  int32_t segments = 0, bend_segments = 0;
  // The object exists just to read its initial settings. It is never put into a document, so it
  // has to be freed here.
  if (cinema::BaseObject* lens = cinema::BaseObject::Alloc(kLensGeneratorId)) {
    segments = lens->GetDataInstance()->GetInt32(kLensSegments);
    bend_segments = lens->GetDataInstance()->GetInt32(kLensBendSegments);
    cinema::BaseObject::Free(lens);
  }
  json out(json::value_t::object);
  for (const FieldParam& f : kFieldParams) {
    const std::string key(f.key);
    if (f.kind == FieldKind::kInteger) {
      out[key] = bc.GetInt32(f.id);
    } else {
      // For example a body width of 125 is written as 1.25, while a throw ratio of 2.5 stays 2.5.
      out[key] = bc.GetFloat(f.id) * (f.kind == FieldKind::kLength ? kMPerCm : 1.0);
    }
  }
  out["lens_segments"] = segments;
  out["lens_bend_segments"] = bend_segments;
  out["name_plate"] = true;
  // Only choice 1 reads as enabled; any other frame choice gives false, so writing this JSON back
  // turns such a choice into 0.
  out["frame_enabled"] = GetProjectorFrameChoice(&bc) == 1;
  return out;
}

void ApplyCustomFieldsJson(cinema::BaseContainer* bc, const json& fields) {
  // Without this return, both values would reach get_ref below and raise a type_error, as neither
  // is a JSON object.
  if (fields.is_null() || (fields.is_array() && fields.empty())) return;
  // A number, string, boolean or filled array raises json::type_error here, before anything is
  // written. The object is a sorted map, so the keys come alphabetically and not in table order.
  for (const auto& [key, value] : fields.get_ref<const json::object_t&>()) {
    // CustomFieldsToJson writes these keys, but no parameter stands behind them. Skipping them
    // lets its output be passed back in whole; otherwise they would end in the unknown-key error.
    if (key == "lens_segments" || key == "lens_bend_segments" || key == "name_plate") continue;
    if (key == "frame_enabled") {
      bc->SetInt32(kProjFrameChoice, value.get<bool>() ? 1 : 0);
      continue;
    }
    const FieldParam* f = FindFieldParam(key);
    // There is no rollback: keys that sort before the unknown one are already in the container
    // when this is raised.
    if (!f) throw std::runtime_error("no Custom field " + key);
    if (f->kind == FieldKind::kInteger) {
      bc->SetInt32(f->id, value.get<int32_t>());
    } else {
      bc->SetFloat(f->id, value.get<double>() * (f->kind == FieldKind::kLength ? kCmPerM : 1.0));
    }
  }
}

// Values go out exactly as the record holds them, with no scaling.
json CustomPresetRecordToJson(const common_drave::CustomProjectorPreset& p) {
  json out(json::value_t::object);
  out["name"] = p.name;
  // A brace list made up of pairs that each start with a string becomes a JSON object, so body,
  // lens and frame are nested objects and not arrays.
  out["body"] = {{"width", p.body_width},
                 {"height", p.body_height},
                 {"depth", p.body_depth},
                 {"lens_offset_x", p.lens_mount_offset_x},
                 {"lens_offset_y", p.lens_mount_offset_y}};
  out["lens"] = {{"type", p.lens_type}, {"diameter", p.lens_diameter}, {"l1", p.lens_l1},
                 {"l2", p.lens_l2},     {"l3", p.lens_l3},             {"rotation_deg", p.lens_rotation_deg}};
  out["matrix_width"] = p.matrix_width;
  out["matrix_height"] = p.matrix_height;
  out["lumens"] = p.lumens;
  out["shift_up"] = p.shift_up;
  out["shift_down"] = p.shift_down;
  out["shift_left"] = p.shift_left;
  out["shift_right"] = p.shift_right;
  out["throw_ratio_min"] = p.throw_ratio_min;
  out["throw_ratio_max"] = p.throw_ratio_max;
  out["frame"] = {{"enabled", p.frame_enabled},
                  {"width", p.frame_width},
                  {"height", p.frame_height},
                  {"depth", p.frame_depth},
                  {"tube_diameter", p.frame_tube_diameter}};
  return out;
}

}  // namespace talvo
