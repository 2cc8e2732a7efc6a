// JSON forms of the host's vector ([x, y, z]) and matrix ({"off", "v1", "v2", "v3"}) for
// the parity lots; the engine forms and their texts are in parity/parity_json.h.
#pragma once

#include <nlohmann/json.hpp>

#include "cinema/types.h"

namespace talvo {

// As common_drave::DravePointFromJson.
cinema::Vector VectorFromJson(const nlohmann::json& value);
// "{off, v1, v2, v3} expected, got <value>" for a value that is not an object; the four
// members are required ("off" looked up first) and read as vectors.
cinema::Matrix MatrixFromJson(const nlohmann::json& value);

nlohmann::json VectorToJson(const cinema::Vector& v);
nlohmann::json MatrixToJson(const cinema::Matrix& m);

}  // namespace talvo
