/*
 * Reads probe records from JSON under two different policies. A relation row is lenient: a member
 * that is absent or of the wrong type leaves the field alone. A lens window is strict: a key may
 * be absent, but one that is present has to convert. In both, a number of the right type that is
 * out of range or not finite still raises an error through the shared number readers.
 */
#include "parity/probe_json.h"

#include <stdexcept>
#include <string>

#include "parity/parity_json.h"

namespace common_drave {

using nlohmann::json;

OpticsMode OpticsModeFromJson(const json& mode) {
  const std::string name = mode.get<std::string>();
  if (name == "SW") return OpticsMode::SW;
  if (name == "L") return OpticsMode::L;
  if (name == "Pixel") return OpticsMode::Pixel;
  if (name == "Lux") return OpticsMode::Lux;
  throw std::runtime_error("unknown mode: " + name);
}

RelationRow ProbeRelationRowFromJson(const json& value) {
  RelationRow row;
  if (!value.is_object()) return row;
  // Returns null for a missing key and for a wrong type alike, which is what makes the row
  // lenient. A boolean is not a number here, so it is skipped too.
  const auto member = [&](const char* key, bool string) -> const json* {
    const auto it = value.find(key);
    if (it == value.end() || (string ? !it->is_string() : !it->is_number())) return nullptr;
    return &*it;
  };
  const auto integer = [&](const char* key, int32_t& field) {
    if (const json* v = member(key, false)) field = Int32FromJson(*v, key);
  };
  const auto number = [&](const char* key, double& field) {
    if (const json* v = member(key, false)) field = FiniteFromJson(*v, key);
  };
  const auto text = [&](const char* key, std::string& field) {
    if (const json* v = member(key, true)) field = v->get<std::string>();
  };
  integer("IdProjector", row.IdProjector);
  integer("IdLens", row.IdLens);
  number("CommercialRatioMin", row.CommercialRatioMin);
  number("CommercialRatioMax", row.CommercialRatioMax);
  text("FormulaRatioLWSW", row.FormulaRatioLWSW);
  text("FormulaRatioLTSW", row.FormulaRatioLTSW);
  text("FormulaRatioLWL", row.FormulaRatioLWL);
  text("FormulaRatioLTL", row.FormulaRatioLTL);
  // Read as an integer first, so a fraction is cut before the test: 1 gives true, 0.5 becomes 0
  // and gives false. An absent key also gives false.
  int32_t is_default = 0;
  integer("IsDefault", is_default);
  row.IsDefault = is_default != 0;
  integer("PriorityLensesRange", row.PriorityLensesRange);
  number("LuminosityLossW", row.LuminosityLossW);
  number("LuminosityLossT", row.LuminosityLossT);
  return row;
}

LensThrowWindow LensWindowFromJson(const json& value) {
  if (!value.is_object()) value.at("lens_id");  // the library's type error for a non-object
  LensThrowWindow w;
  // The finite read comes first because Int32FromJson alone would accept a boolean. Going through
  // a double loses nothing, as it holds each 32-bit integer exactly.
  const auto integer = [&](const char* key, int32_t& field) {
    // Any number, a fraction cut off; a boolean is a type error.
    if (value.contains(key)) field = Int32FromJson(json(FiniteFromJson(value.at(key), key)), key);
  };
  // A key present with null is refused, not treated as absent.
  const auto number = [&](const char* key, double& field) {
    if (value.contains(key)) field = FiniteFromJson(value.at(key), key);
  };
  const auto flag = [&](const char* key, bool& field) {
    if (value.contains(key)) field = value.at(key).get<bool>();
  };
  integer("lens_id", w.lens_id);
  number("tr_min", w.tr_min);
  number("tr_max", w.tr_max);
  integer("fit", w.fit);
  flag("is_default", w.is_default);
  number("commercial_min", w.commercial_min);
  number("commercial_max", w.commercial_max);
  number("formula_min", w.formula_min);
  number("formula_max", w.formula_max);
  flag("has_formulas", w.has_formulas);
  return w;
}

std::vector<LensThrowWindow> LensWindowListFromJson(const json& value) {
  std::vector<LensThrowWindow> windows;
  if (value.is_null()) return windows;
  if (!value.is_array() && !value.is_object()) value.get<std::vector<json>>();  // the library's type error
  // One refused element fails the whole list. A single window given without its array is walked
  // member by member, so {"lens_id": 3} tries to read 3 as a window and raises.
  for (const json& element : value) windows.push_back(LensWindowFromJson(element));
  return windows;
}

}  // namespace common_drave
