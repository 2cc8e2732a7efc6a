// The parity lots that run on the module's side of the host boundary. Each follows the lot
// runner's handler contract (parity/lot_runner.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cinema/container.h"
#include "mire/card_settings.h"
#include "projector/projector_prefs.h"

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

// Lot "L11": picture reports of the projector's textures and the beam-fade profile; the
// projector's own textures and gobo geometry on the projector object's side.
nlohmann::json HandleCaseSetL11(const std::string& function, const nlohmann::json& input);
// The "knots" of the input ([position, value, bias, interpolation] each), or the two knots of
// "lens_alpha" (0.27), "end" (0.66) and "bias" (0.2476).
std::vector<GradientKnotValues> GradientKnotsFromJson(const nlohmann::json& input);

// Lot "L15": the defaults of a new Lens Generator, Frame and test card, file stems and the sRGB
// decodings; every other case on the projector object's side.
nlohmann::json HandleCaseSetL15(const std::string& function, const nlohmann::json& input);

// Lot "L16": the projector's emission switches here, its beam and screen colours and light
// source on the projector object's side, and the manager's counts and group lists.
nlohmann::json HandleCaseSetL16(const std::string& function, const nlohmann::json& input);
// A copy of the parameters of a new object of the plug-in id, the object freed; "cannot
// allocate object <id>" when it cannot be made.
cinema::BaseContainer ReadObjectDefaults(int32_t plugin_id);
// The card settings of a new Test Pattern shader.
common_drave::mire::CardSettings ReadDefaultCardSettings();

}  // namespace talvo
