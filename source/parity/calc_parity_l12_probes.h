// Lot "L12"'s larger compositions: what picking a model does to a projector, the three views of
// one model's specification side by side, and every such case over the shared database.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "projectordatabase/projector_database.h"

namespace talvo {

// The generator-side "Pick" from the projector and current lens, with the default throw ratio
// and frame choice.
nlohmann::json ProbeProjectorPick(const common_drave::ProjectorDatabase& db, int32_t projector, int32_t lens);
// "info_tab", "sheet" and "card" of the model, with the information tab's texts flattened into
// named fields. The frame reference is -1 (custom frame), 0 (none) or an accessory id.
nlohmann::json ProbeSpecSheet(const common_drave::ProjectorDatabase& db, int32_t projector, int32_t lens,
                              bool quad_pixel, int32_t frame_ref);
struct MatrixNumbers {
  int32_t h = 0, v = 0, xpr_h = 0, xpr_v = 0;
};
// "H x V", or "H x V -> XH x XV (XPR)"; numbers stand only when at least two of them were read,
// and a number outside the 32-bit range is not read.
MatrixNumbers ReadMatrixText(const std::string& text);
// The text of parameter id in an information tab object; "-" reads as empty.
std::string InfoTabText(const nlohmann::json& info_tab, int32_t id);
// The scan's entry of one projector row of the database: lumens, foreign keys, default lens,
// windows, picks and sheets.
nlohmann::json DbScanModelEntry(const common_drave::ProjectorDatabase& db, const common_drave::ProjectorRow& row);
// "brands", "models" (one entry per projector row) and "unknown_model" of the shared database;
// "the shared database is not loaded" without one.
nlohmann::json BuildDbScanSnapshot();

}  // namespace talvo
