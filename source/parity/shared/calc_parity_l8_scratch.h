// The scratch projector database of lot "L8": a copy of the default database in the run's
// private scratch folder with one projector, and on request one lens, of the case's labels, so
// that automatic names are composed from rows the case fixes. The shared database is never
// written; the copy stays on disk after the case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "projectordatabase/projector_database.h"

namespace talvo {

struct L8ScratchDatabase {
  std::shared_ptr<common_drave::ProjectorDatabase> database;
  int32_t projector_id = 0;
  int32_t lens_id = 0;  // 0 without a lens
  std::filesystem::path path;
};

// From the input keys "brand_label", "projector_label", "projector_ref", "has_lens",
// "lens_label" and "lens_ref" (all optional). The brand is the last one of that label in the
// database's label order, a new one when none matches, none for an empty label. A failed step
// raises "scratch database: <step>[: <detail>]"; a key of the wrong type, or an input that is
// not an object, the JSON library's error. The files are "talvo_parity_l8_<n>.db", n counting
// from 1 in each run.
L8ScratchDatabase BuildL8ScratchDatabase(const nlohmann::json& input);

}  // namespace talvo
