#include "parity/shared/calc_parity_l7_scratch.h"

#include "parity/shared/calc_parity_scratch_folder.h"

#include <climits>
#include <stdexcept>
#include <system_error>

#include "optics/shift/stack_layout.h"
#include "parity/parity_json.h"
#include "projectordatabase/database_writer.h"

namespace talvo {

using common_drave::FrameChoiceFromFrameId;
using common_drave::FrameIdFromFrameChoice;
using nlohmann::json;

namespace {

constexpr int32_t kUnlistedIdOffset = 900000;

// Process-wide, main thread only.
int64_t g_scratch_counter = 0;

void RemoveScratchFiles(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(std::filesystem::path(path.string() + "-wal"), ec);
  std::filesystem::remove(std::filesystem::path(path.string() + "-shm"), ec);
}

std::string StringOr(const json& element, const char* key) {
  return element.contains(key) ? element.at(key).get<std::string>() : std::string();
}

int32_t TranslateFrameChoice(int32_t code, int32_t (*translate)(const L7ScratchDatabase&, int32_t),
                             const L7ScratchDatabase& db) {
  const int32_t id = FrameIdFromFrameChoice(code);
  return id >= 1 ? FrameChoiceFromFrameId(translate(db, id)) : code;
}

}  // namespace

L7ScratchDatabase::~L7ScratchDatabase() {
  database.reset();
  if (!path.empty()) RemoveScratchFiles(path);
}

void RequireScratchStep(bool ok, const std::string& what, const std::string& detail) {
  if (ok) return;
  throw std::runtime_error("scratch database: " + what + (detail.empty() ? "" : ": " + detail));
}

json MakeProbeAccessorySpec(const std::string& type_label, int32_t conflict) {
  return json::array({{{"id_accessory", 1},
                       {"label", "Probe"},
                       {"ref", "P1"},
                       {"type_label", type_label},
                       {"is_frame", false},
                       {"frame_type_label", ""},
                       {"conflict", conflict}}});
}

void BuildL7ScratchDatabase(const json& spec, L7ScratchDatabase* out) {
  ++g_scratch_counter;
  const std::filesystem::path path = ParityScratchFolder() / ("talvo_parity_l7_" + std::to_string(g_scratch_counter) + ".db");
  RemoveScratchFiles(path);
  const std::filesystem::path source = common_drave::DefaultProjectorDatabasePath();
  std::error_code ec;
  std::filesystem::copy_file(source, path, std::filesystem::copy_options::none, ec);
  if (!ec) out->path = path;
  RequireScratchStep(!ec, "copy of " + source.string(), ec.message());

  std::string error;
  common_drave::ProjectorDatabaseWriter writer(path);
  RequireScratchStep(writer.Open(&error), "open", error);
  const int32_t brand = writer.InsertBrand("ParityL7Brand", &error);
  RequireScratchStep(brand >= 1, "brand", error);
  common_drave::ProjectorRow projector;
  projector.IdBrand = brand;
  projector.Label = "ParityL7Projector";
  projector.Ref = "PL7";
  out->projector_id = writer.InsertProjector(projector, &error);
  RequireScratchStep(out->projector_id >= 1, "projector", error);
  common_drave::LensRow lens;
  lens.Ref = "PL7L";
  lens.Label = "ParityL7Lens";
  lens.IdBrand = brand;
  out->lens_id = writer.InsertLens(lens, &error);
  RequireScratchStep(out->lens_id >= 1, "lens", error);
  common_drave::RelationRow relation;
  relation.IdProjector = out->projector_id;
  relation.IdLens = out->lens_id;
  relation.IsDefault = true;
  RequireScratchStep(writer.UpsertRelation(relation, &error), "relation", error);

  for (const json& element : spec.get<std::vector<json>>()) {
    const int32_t case_id = common_drave::Int32Member(element, "id_accessory");
    const std::string type_label = StringOr(element, "type_label");
    common_drave::AccessoryRow row;
    row.Label = StringOr(element, "label");
    row.Ref = StringOr(element, "ref");
    row.IdAccessoryType = type_label.empty() ? 0 : writer.GetOrCreateLookupRow("AccessoryType", type_label, &error);
    RequireScratchStep(row.IdAccessoryType >= 0, "accessory type " + type_label, error);
    const int32_t id = writer.InsertAccessory(row, &error);
    const std::string case_text = std::to_string(case_id);
    RequireScratchStep(id >= 1, "accessory " + case_text, error);
    out->case_to_scratch[case_id] = id;
    out->scratch_to_case[id] = case_id;
    if (element.contains("is_frame") && element.at("is_frame").get<bool>()) {
      const std::string frame_type = StringOr(element, "frame_type_label");
      common_drave::AccessoryFrameRow frame;
      frame.IdAccessory = id;
      frame.IdFrameType = writer.GetOrCreateLookupRow("FrameType", frame_type, &error);
      RequireScratchStep(frame.IdFrameType >= 1, "frame type " + frame_type, error);
      RequireScratchStep(writer.UpsertAccessoryFrame(frame, &error), "frame " + case_text, error);
    }
    RequireScratchStep(writer.AddProjectorAccessory({out->projector_id, id}, &error), "link " + case_text, error);
    const int32_t conflict = element.contains("conflict") ? common_drave::Int32Member(element, "conflict") : 0;
    if (conflict >= 1) {
      RequireScratchStep(
          writer.UpsertRelationAccessoryConflict({out->projector_id, out->lens_id, id, conflict}, &error),
          "conflict " + case_text, error);
    }
  }
  writer.Close();

  out->database = std::make_shared<common_drave::ProjectorDatabase>(path);
  const bool loaded = out->database->Load();
  RequireScratchStep(loaded, "load", std::to_string(out->database->Status()));

  for (const json& element : spec.get<std::vector<json>>()) {
    const int32_t case_id = common_drave::Int32Member(element, "id_accessory");
    const common_drave::AccessoryRow* row = out->database->FindAccessory(ToScratchAccessoryId(*out, case_id));
    RequireScratchStep(row != nullptr, "accessory read back", "");
    const std::string type_label = StringOr(element, "type_label");
    const common_drave::LookupRow* type = out->database->FindAccessoryType(row->IdAccessoryType);
    const std::string read_back = type ? type->Label : "<none>";
    const bool passes = type ? type->Label == type_label : type_label.empty();
    RequireScratchStep(passes, "type label \"" + type_label + "\" read back as \"" + read_back + "\"", "");
  }
}

int32_t ToScratchAccessoryId(const L7ScratchDatabase& db, int32_t id) {
  const auto it = db.case_to_scratch.find(id);
  if (it != db.case_to_scratch.end()) return it->second;
  if (id > INT32_MAX - kUnlistedIdOffset)
    throw std::runtime_error("accessory id " + std::to_string(id) + " is too large for the scratch database");
  return id >= 1 ? id + kUnlistedIdOffset : id;
}

int32_t ToCaseAccessoryId(const L7ScratchDatabase& db, int32_t id) {
  const auto it = db.scratch_to_case.find(id);
  if (it != db.scratch_to_case.end()) return it->second;
  return id > kUnlistedIdOffset ? id - kUnlistedIdOffset : id;
}

int32_t ToScratchFrameChoice(const L7ScratchDatabase& db, int32_t code) {
  return TranslateFrameChoice(code, ToScratchAccessoryId, db);
}

int32_t ToCaseFrameChoice(const L7ScratchDatabase& db, int32_t code) {
  return TranslateFrameChoice(code, ToCaseAccessoryId, db);
}

void RestoreCaseIds(json& value, const L7ScratchDatabase& db) {
  if (value.is_array()) {
    for (json& element : value) RestoreCaseIds(element, db);
    return;
  }
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    json& member = it.value();
    if (member.is_number_integer()) {
      if (it.key() == "id_accessory") {
        member = ToCaseAccessoryId(db, common_drave::Int32FromJson(member, it.key()));
        continue;
      }
      if (it.key() == "value" || it.key() == "frame_choice") {
        member = ToCaseFrameChoice(db, common_drave::Int32FromJson(member, it.key()));
        continue;
      }
    }
    RestoreCaseIds(member, db);
  }
}

}  // namespace talvo
