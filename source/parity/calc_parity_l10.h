// Lot "L10": the forced database download, the update feed and its channels, the datasheet's
// unknown-number rules, model extents, and a snapshot of the installed database and its
// tables. Addresses and network errors are written without credentials, paths as UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace talvo {

nlohmann::json HandleCaseSetL10(const std::string& function, const nlohmann::json& input);
// "Beta" 1, "Production" 0; any other text raises "unknown channel <text>".
int32_t ParseDatabaseChannel(const nlohmann::json& input);
// The "Env" object: "db", "feed", "version_check", and "cycles" and "models" with a database.
nlohmann::json BuildEnvironmentSnapshot();

}  // namespace talvo
