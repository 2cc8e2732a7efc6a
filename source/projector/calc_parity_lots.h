// The parity lots that run on the module's side of the host boundary. Each follows the lot
// runner's handler contract (parity/lot_runner.h).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace talvo {

// Lot "adapter": host <-> engine conversions, signed angles, the light source of a cone.
nlohmann::json LotAdapterHandler(const std::string& function, const nlohmann::json& input);
// Lot "L3": aiming frames of the beam and the body, through the host's matrices.
nlohmann::json LotL3Handler(const std::string& function, const nlohmann::json& input);

// Lot "L6": procedural meshes of the lens, frame, gate and custom casing, and the casing
// placement; the database casing and model placement on the projector object's side.
nlohmann::json LotL6Handler(const std::string& function, const nlohmann::json& input);
// Lot "L7": frames and accessories, on scratch copies of the projector database where a case
// needs its own accessories; the rest on the projector object's side.
nlohmann::json LotL7Handler(const std::string& function, const nlohmann::json& input);

}  // namespace talvo
