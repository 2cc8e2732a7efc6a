// Lot "L8": the display routines (ratio colours and texts, axis ticks, automatic names, brand
// catalogues, the luma gradient, range and lux texts, solo and group names) and one sweep over
// the shared database. Cases run here, on the projector object's side or in the gadget file.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace talvo {

nlohmann::json HandleCaseSetL8(const std::string& function, const nlohmann::json& input);

// {"rgb", "rgb_lut"}: the default luma gradient's host colour and its table's colour at t;
// "the default Luma gradient could not be rendered" when it cannot be prepared.
nlohmann::json ProbeSampleGradient(double t);
// [low, high] of the luma map's range.
nlohmann::json ProbeLumaRange(double peak_lux, double min_lux, double max_lux, bool auto_range);
// The muted switches that the manager's solo rule gives null objects with these solo
// switches (an array's elements, an object's values, one other value, none for null).
nlohmann::json ProbeReconcileSolo(const nlohmann::json& solo);
// The unique group name for the wanted one, in a scratch document holding the taken names.
std::string ProbeUniqueGroupName(const nlohmann::json& taken, const std::string& wanted);

}  // namespace talvo
