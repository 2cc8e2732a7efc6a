// The frame and accessory probes of lot "L7": the choice entries of a projector's menus, the
// accessory resolution of a frame choice and hand-added accessories, and the scan of every
// projector, lens and choice of a database as the projector object builds them.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "cinema/container.h"
#include "projectordatabase/projector_database.h"

namespace talvo {

// One menu entry: its choice code (accessory id + 1000) and {"id_accessory", "value",
// "is_frame", "name"}.
struct AccessoryChoiceEntry {
  int32_t code = 0;
  nlohmann::json object;
};

// The frame (frames on) or accessory menu of the projector with the lens, in menu order.
std::vector<AccessoryChoiceEntry> ListAccessoryChoiceEntries(const common_drave::ProjectorDatabase& db,
                                                             int32_t projector, int32_t lens, bool frames);

// {"caps", "clashing", "frame", "frame_is_custom", "hand"}: the accessories resolved for the
// container's frame choice 7030, then each hand id in turn (7033); 7033 is left at 0.
nlohmann::json ResolveAccessoriesToJson(cinema::BaseContainer* bc, const common_drave::ProjectorDatabase& db,
                                        int32_t projector, int32_t lens, const std::vector<int32_t>& hand_ids);

// Weighted sums of a mesh's points (x, y, z per point) and four-index polygons, in a fixed
// order of double operations, so that two scans compare exactly.
double MeshPointDigest(const std::vector<double>& xyz);
double MeshPolygonDigest(const std::vector<int32_t>& abcd);

// {"models", "combos"}: every projector of the shared database with every lens and choice;
// "no shared database" without one.
nlohmann::json DbScanProbe();
nlohmann::json DbScanProbe(const common_drave::ProjectorDatabase& db);

}  // namespace talvo
