#pragma once

// Lot "L1": the lens formulas, throw windows, lens choice and light loss of the library,
// fed from JSON case inputs, and the JSON forms of relations and windows.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "optics/lens/lens_throw_window.h"
#include "records/database_rows.h"

namespace common_drave {

// Members default when absent; a value that is not an object raises the library's error.
RelationRow RelationRowFromJson(const nlohmann::json& value);
LensThrowWindow LensThrowWindowFromJson(const nlohmann::json& value);
// The elements of an array (the member values of an object, nothing for null).
std::vector<LensThrowWindow> LensThrowWindowsFromJson(const nlohmann::json& value);
nlohmann::json LensThrowWindowToJson(const LensThrowWindow& window);

nlohmann::json LotL1Handler(const std::string& function, const nlohmann::json& input);

}  // namespace common_drave
