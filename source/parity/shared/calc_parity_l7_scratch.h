// The scratch projector database of lot "L7": a copy of the default database in the temporary
// folder with one brand, projector, lens and default relation, and the accessories that a case
// lists linked to that projector; with the translation between the case's accessory ids and
// the ids that the copy gave the rows. The copy and its SQLite companions are removed when
// the record goes, whatever the case's outcome.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "projectordatabase/projector_database.h"

namespace talvo {

class L7ScratchDatabase {
 public:
  L7ScratchDatabase() = default;
  ~L7ScratchDatabase();
  L7ScratchDatabase(const L7ScratchDatabase&) = delete;
  L7ScratchDatabase& operator=(const L7ScratchDatabase&) = delete;

  std::shared_ptr<common_drave::ProjectorDatabase> database;
  int32_t projector_id = 0;
  int32_t lens_id = 0;
  std::map<int32_t, int32_t> case_to_scratch;
  std::map<int32_t, int32_t> scratch_to_case;
  std::filesystem::path path;  // the copy, removed with its "-wal" and "-shm" files
};

// Builds the copy from an accessory specification (an array of {"id_accessory", "type_label",
// "label", "ref", "is_frame", "frame_type_label", "conflict"}) into `out`. A failed step
// raises "scratch database: <step>[: <detail>]"; a malformed specification the JSON library's
// error. `out` owns the files from the moment they are made.
void BuildL7ScratchDatabase(const nlohmann::json& spec, L7ScratchDatabase* out);

// [{"id_accessory": 1, "label": "Probe", "ref": "P1", "type_label", "is_frame": false,
// "frame_type_label": "", "conflict"}].
nlohmann::json MakeProbeAccessorySpec(const std::string& type_label, int32_t conflict);

// "scratch database: " + what, then ": " + detail when there is one; nothing when ok.
void RequireScratchStep(bool ok, const std::string& what, const std::string& detail);

// Case id to scratch id: the mapped row; unlisted ids of 1 or more moved by 900000.
int32_t ToScratchAccessoryId(const L7ScratchDatabase& db, int32_t id);
// The reverse.
int32_t ToCaseAccessoryId(const L7ScratchDatabase& db, int32_t id);
// A frame-choice code (id + 1000) translated through its id; codes up to 1000 unchanged.
int32_t ToScratchFrameChoice(const L7ScratchDatabase& db, int32_t code);
int32_t ToCaseFrameChoice(const L7ScratchDatabase& db, int32_t code);
// Every integer "id_accessory", "value" and "frame_choice" in the value back to case ids.
void RestoreCaseIds(nlohmann::json& value, const L7ScratchDatabase& db);

}  // namespace talvo
