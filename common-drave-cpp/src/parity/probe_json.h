#pragma once

// The JSON records of the projector-object probes: relation rows as a probe context carries
// them, lens throw windows, and the calculation-mode names. Readers raise std::runtime_error
// with the texts below, or the JSON library's own exceptions; lengths and ratios pass unchanged.

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "optics/lens/lens_throw_window.h"
#include "records/database_rows.h"

namespace common_drave {

// "SW", "L", "Pixel" and "Lux" (exactly) as their modes; otherwise "unknown mode: " and the
// text. A value that is not a string raises the library's type error.
OpticsMode OpticsModeFromJson(const nlohmann::json& mode);

// A default row (losses -1) with each key that is present with the listed type: the ids,
// "IsDefault" (non-zero is true) and "PriorityLensesRange" as 32-bit integers, the commercial
// ratios and losses as finite numbers, the four formula texts as strings. A value that is not
// an object gives a default row.
RelationRow ProbeRelationRowFromJson(const nlohmann::json& value);

// Every key optional; a present key of another type, or a window that is not an object,
// raises the library's type error; integers are checked 32-bit, numbers finite.
LensThrowWindow LensWindowFromJson(const nlohmann::json& value);
// An array in order, null as no window, an object as its values in key order.
std::vector<LensThrowWindow> LensWindowListFromJson(const nlohmann::json& value);

}  // namespace common_drave
