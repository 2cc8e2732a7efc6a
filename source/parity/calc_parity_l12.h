// Lot "L12": how a database model is presented: published lumens, commercial throw-ratio
// windows, foreign keys stored as text, the brand menu, a projector's default lens, a model
// pick and the three views of a model's specification, on a database that the case carries
// (or, for "DbScan", the shared one).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "projectordatabase/projector_database.h"

namespace talvo {

nlohmann::json HandleCaseSetL12(const std::string& function, const nlohmann::json& input);
// The database of the input's "database" document, loaded in memory and kept until a case
// carries a different document (compared as compact text); null when the input has none.
// "database: <loader's error>" for a document that does not load, the cache left as it was.
const common_drave::ProjectorDatabase* LoadCaseDatabase(const nlohmann::json& input);

}  // namespace talvo
