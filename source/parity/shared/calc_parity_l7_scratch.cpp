/*
 * Builds a throwaway copy of the projector database for one case and translates accessory ids
 * between the case and that copy. BuildL7ScratchDatabase copies the file, writes the rows, closes
 * the writer, then loads the copy and checks what it reads back, filling the two id maps on the
 * way. The translation functions depend on those maps, so they are of use only after a build. The
 * record passed in owns the copied file, and its destructor removes it even when a later step
 * throws.
 */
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

// Moves a case id that the specification does not list, so that 5 becomes 900005 and is not taken
// for whatever row of the copied database has id 5. Both directions must use the same offset.
constexpr int32_t kUnlistedIdOffset = 900000;

// Process-wide, main thread only.
int64_t g_scratch_counter = 0;

// Uses the error-code overloads because it runs in a destructor, where a throw would end the
// process, and because the companion files often do not exist.
void RemoveScratchFiles(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(std::filesystem::path(path.string() + "-wal"), ec);
  std::filesystem::remove(std::filesystem::path(path.string() + "-shm"), ec);
}

// Only an absent key gives the empty string; a key that is present but null or not a string raises
// the library's type error.
std::string StringOr(const json& element, const char* key) {
  return element.contains(key) ? element.at(key).get<std::string>() : std::string();
}

// Shared by both directions, with the id translation passed in. Code 1007 stands for id 7; if that
// maps to 42, the result is 1042. Codes that hold no id of 1 or more come back unchanged.
int32_t TranslateFrameChoice(int32_t code, int32_t (*translate)(const L7ScratchDatabase&, int32_t),
                             const L7ScratchDatabase& db) {
  const int32_t id = FrameIdFromFrameChoice(code);
  return id >= 1 ? FrameChoiceFromFrameId(translate(db, id)) : code;
}

}  // namespace

L7ScratchDatabase::~L7ScratchDatabase() {
  // The record lets go of the database before its files are removed, since some platforms refuse
  // to delete an open file. An empty path means that no copy was made.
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
  // Counted up before any step can fail, so a failed build uses up its number and the next build
  // gets a new name.
  ++g_scratch_counter;
  const std::filesystem::path path = ParityScratchFolder() / ("talvo_parity_l7_" + std::to_string(g_scratch_counter) + ".db");
  // The copy below does not overwrite, so a file left under this name would make it fail; a stale
  // "-wal" would sit beside the new copy under the name SQLite looks for.
  RemoveScratchFiles(path);
  const std::filesystem::path source = common_drave::DefaultProjectorDatabasePath();
  std::error_code ec;
  std::filesystem::copy_file(source, path, std::filesystem::copy_options::none, ec);
  // Set as soon as the copy exists and before any later step can throw, so that the destructor of
  // the record cleans up after a failed build.
  if (!ec) out->path = path;
  RequireScratchStep(!ec, "copy of " + source.string(), ec.message());

  common_drave::ProjectorDatabaseWriter writer(path);
  const common_drave::Status opened = writer.Open();
  RequireScratchStep(opened.ok(), "open", opened.message());
  const common_drave::Result<int32_t> new_brand = writer.InsertBrand("ParityL7Brand");
  // A failed insert becomes -1, so the single test for an id of 1 or more covers both an error and
  // an unusable id.
  const int32_t brand = new_brand.value_or(-1);
  RequireScratchStep(brand >= 1, "brand", new_brand.message());
  common_drave::ProjectorRow projector;
  projector.IdBrand = brand;
  projector.Label = "ParityL7Projector";
  projector.Ref = "PL7";
  const common_drave::Result<int32_t> new_projector = writer.InsertProjector(projector);
  out->projector_id = new_projector.value_or(-1);
  RequireScratchStep(out->projector_id >= 1, "projector", new_projector.message());
  common_drave::LensRow lens;
  lens.Ref = "PL7L";
  lens.Label = "ParityL7Lens";
  lens.IdBrand = brand;
  const common_drave::Result<int32_t> new_lens = writer.InsertLens(lens);
  out->lens_id = new_lens.value_or(-1);
  RequireScratchStep(out->lens_id >= 1, "lens", new_lens.message());
  common_drave::RelationRow relation;
  relation.IdProjector = out->projector_id;
  relation.IdLens = out->lens_id;
  relation.IsDefault = true;
  const common_drave::Status related = writer.UpsertRelation(relation);
  RequireScratchStep(related.ok(), "relation", related.message());

  // Converting to a vector makes a specification that is not an array fail; looping over a JSON
  // null directly would just run zero times.
  for (const json& element : spec.get<std::vector<json>>()) {
    const int32_t case_id = common_drave::Int32Member(element, "id_accessory");
    const std::string type_label = StringOr(element, "type_label");
    common_drave::AccessoryRow row;
    row.Label = StringOr(element, "label");
    row.Ref = StringOr(element, "ref");
    if (!type_label.empty()) {  // else no type (0)
      const common_drave::Result<int32_t> type = writer.GetOrCreateLookupRow("AccessoryType", type_label);
      row.IdAccessoryType = type.value_or(-1);
      RequireScratchStep(row.IdAccessoryType >= 0, "accessory type " + type_label, type.message());
    }
    const common_drave::Result<int32_t> accessory = writer.InsertAccessory(row);
    const int32_t id = accessory.value_or(-1);
    const std::string case_text = std::to_string(case_id);
    RequireScratchStep(id >= 1, "accessory " + case_text, accessory.message());
    // If two elements share a case id, the later row wins in this map, while the reverse map keeps
    // both rows.
    out->case_to_scratch[case_id] = id;
    out->scratch_to_case[id] = case_id;
    if (element.contains("is_frame") && element.at("is_frame").get<bool>()) {
      const std::string frame_type = StringOr(element, "frame_type_label");
      common_drave::AccessoryFrameRow frame;
      frame.IdAccessory = id;
      const common_drave::Result<int32_t> frame_type_id = writer.GetOrCreateLookupRow("FrameType", frame_type);
      frame.IdFrameType = frame_type_id.value_or(-1);
      RequireScratchStep(frame.IdFrameType >= 1, "frame type " + frame_type, frame_type_id.message());
      const common_drave::Status framed = writer.UpsertAccessoryFrame(frame);
      RequireScratchStep(framed.ok(), "frame " + case_text, framed.message());
    }
    const common_drave::Status linked = writer.AddProjectorAccessory({out->projector_id, id});
    RequireScratchStep(linked.ok(), "link " + case_text, linked.message());
    const int32_t conflict = element.contains("conflict") ? common_drave::Int32Member(element, "conflict") : 0;
    // A conflict of 0 or an absent one writes no row; other positive values go to the writer,
    // which may refuse them.
    if (conflict >= 1) {
      const common_drave::Status conflicted =
          writer.UpsertRelationAccessoryConflict({out->projector_id, out->lens_id, id, conflict});
      RequireScratchStep(conflicted.ok(), "conflict " + case_text, conflicted.message());
    }
  }
  writer.Close();

  out->database = std::make_shared<common_drave::ProjectorDatabase>(path);
  const bool loaded = out->database->Load();
  RequireScratchStep(loaded, "load", std::to_string(out->database->Status()));

  // A second pass over the specification checks that each accessory's type survived the round trip
  // through the file.
  for (const json& element : spec.get<std::vector<json>>()) {
    const int32_t case_id = common_drave::Int32Member(element, "id_accessory");
    const common_drave::AccessoryRow* row = out->database->FindAccessory(ToScratchAccessoryId(*out, case_id));
    RequireScratchStep(row != nullptr, "accessory read back", "");
    const std::string type_label = StringOr(element, "type_label");
    const common_drave::LookupRow* type = out->database->FindAccessoryType(row->IdAccessoryType);
    const std::string read_back = type ? type->Label : "<none>";
    // An accessory without a type row passes only if the specification named none; otherwise the
    // labels must match exactly, capitals included.
    const bool passes = type ? type->Label == type_label : type_label.empty();
    RequireScratchStep(passes, "type label \"" + type_label + "\" read back as \"" + read_back + "\"", "");
  }
}

int32_t ToScratchAccessoryId(const L7ScratchDatabase& db, int32_t id) {
  const auto it = db.case_to_scratch.find(id);
  if (it != db.case_to_scratch.end()) return it->second;
  // Keeps the addition below from overflowing: the largest unlisted id accepted is 2147483647 -
  // 900000 = 2146583647. Listed ids have already returned and are not limited.
  if (id > INT32_MAX - kUnlistedIdOffset)
    throw std::runtime_error("accessory id " + std::to_string(id) + " is too large for the scratch database");
  return id >= 1 ? id + kUnlistedIdOffset : id;
}

int32_t ToCaseAccessoryId(const L7ScratchDatabase& db, int32_t id) {
  const auto it = db.scratch_to_case.find(id);
  if (it != db.scratch_to_case.end()) return it->second;
  // Strictly greater, because 900000 would turn into 0, and the forward direction leaves 0
  // unmoved.
  return id > kUnlistedIdOffset ? id - kUnlistedIdOffset : id;
}

int32_t ToScratchFrameChoice(const L7ScratchDatabase& db, int32_t code) {
  return TranslateFrameChoice(code, ToScratchAccessoryId, db);
}

int32_t ToCaseFrameChoice(const L7ScratchDatabase& db, int32_t code) {
  return TranslateFrameChoice(code, ToCaseAccessoryId, db);
}

// Walks arrays and objects and rewrites ids in place. It must run once per result, since a
// restored case id can equal some scratch id and would be translated again.
void RestoreCaseIds(json& value, const L7ScratchDatabase& db) {
  if (value.is_array()) {
    for (json& element : value) RestoreCaseIds(element, db);
    return;
  }
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    json& member = it.value();
    // Strings and fractions under these keys are left as they are; the recursive call below does
    // nothing to a scalar.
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
