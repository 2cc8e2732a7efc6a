/*
 * Runs one lens or throw-ratio calculation chosen by name, with its arguments and result as JSON.
 * LotL1Handler compares the name with one branch after another; the branch that matches reads its
 * members, calls the calculation and returns the result as JSON. Arguments named directly by a
 * branch are required, apart from one tolerance, while the fields inside relation rows and lens
 * windows fall back to defaults when absent. Nothing is kept between calls, and errors from
 * reading the input pass to the caller as exceptions.
 */
#include "parity/lot_l1.h"

#include <stdexcept>

#include "optics/lens/lens_formula.h"
#include "parity/parity_json.h"
#include "parity/probe_json.h"

namespace common_drave {

using nlohmann::json;

namespace {

// The fallback stands in only for an absent key; a member that is present, even as null, goes to
// Int32FromJson.
int32_t Int32Or(const json& object, const char* key, int32_t fallback) {
  const auto it = object.find(key);
  return it != object.end() ? Int32FromJson(*it, key) : fallback;
}

// A missing key raises nlohmann's out_of_range and a value that is no number its type_error. An
// integer is accepted, so 2 reads as 2.0.
double Number(const json& input, const char* key) { return input.at(key).get<double>(); }
// Only a JSON true or false is accepted; 0 or 1 raises a type error.
bool Flag(const json& input, const char* key) { return input.at(key).get<bool>(); }

std::vector<RelationRow> RelationRowsFromJson(const json& value) {
  std::vector<RelationRow> rows;
  // Iterating over a JSON null visits nothing, so null gives an empty list just as [] does.
  for (const json& element : value) rows.push_back(RelationRowFromJson(element));
  return rows;
}

std::vector<int32_t> LensIdsFromJson(const json& value) {
  std::vector<int32_t> ids;
  // Converting to a vector first makes anything but an array raise, null included. Order and
  // duplicates are kept.
  for (const json& element : value.get<std::vector<json>>()) ids.push_back(Int32FromJson(element, "sorted_lens_ids"));
  return ids;
}

}  // namespace

RelationRow RelationRowFromJson(const json& value) {
  // Without this check the first two fields of a non-object would quietly read as 0, because find
  // gives end() there, and the error would come only from the first value() call.
  if (!value.is_object()) value.at("IdProjector");  // the library's type error
  RelationRow row;
  row.IdProjector = Int32Or(value, "IdProjector", 0);
  row.IdLens = Int32Or(value, "IdLens", 0);
  // value() uses its default for an absent key only; a member present as null raises a type error.
  row.CommercialRatioMin = value.value("CommercialRatioMin", 0.0);
  row.CommercialRatioMax = value.value("CommercialRatioMax", 0.0);
  row.FormulaRatioLWSW = value.value("FormulaRatioLWSW", "");
  row.FormulaRatioLTSW = value.value("FormulaRatioLTSW", "");
  row.FormulaRatioLWL = value.value("FormulaRatioLWL", "");
  row.FormulaRatioLTL = value.value("FormulaRatioLTL", "");
  // This flag arrives as an integer: 0 or absent is false, and any other number, such as 2, is
  // true. A lens window's is_default is a JSON boolean instead.
  row.IsDefault = Int32Or(value, "IsDefault", 0) != 0;
  row.PriorityLensesRange = Int32Or(value, "PriorityLensesRange", 0);
  return row;
}

LensThrowWindow LensThrowWindowFromJson(const json& value) {
  if (!value.is_object()) value.at("lens_id");  // the library's type error
  LensThrowWindow w;
  w.lens_id = Int32Or(value, "lens_id", 0);
  w.tr_min = value.value("tr_min", 0.0);
  w.tr_max = value.value("tr_max", 0.0);
  w.fit = Int32Or(value, "fit", 0);
  w.is_default = value.value("is_default", false);
  w.commercial_min = value.value("commercial_min", 0.0);
  w.commercial_max = value.value("commercial_max", 0.0);
  w.formula_min = value.value("formula_min", 0.0);
  w.formula_max = value.value("formula_max", 0.0);
  w.has_formulas = value.value("has_formulas", false);
  return w;
}

std::vector<LensThrowWindow> LensThrowWindowsFromJson(const json& value) {
  std::vector<LensThrowWindow> windows;
  for (const json& element : value) windows.push_back(LensThrowWindowFromJson(element));
  return windows;
}

// The keys are the ones LensThrowWindowFromJson reads, so a window can be fed back as input.
// Rename a key in both places, or the reader silently falls back to its default.
json LensThrowWindowToJson(const LensThrowWindow& w) {
  return {{"lens_id", w.lens_id},
          {"tr_min", w.tr_min},
          {"tr_max", w.tr_max},
          {"fit", w.fit},
          {"is_default", w.is_default},
          {"commercial_min", w.commercial_min},
          {"commercial_max", w.commercial_max},
          {"formula_min", w.formula_min},
          {"formula_max", w.formula_max},
          {"has_formulas", w.has_formulas}};
}

json LotL1Handler(const std::string& function, const json& in) {
  // Arguments are read before the calculation runs, so bad input raises without a partial result.
  // If several members are bad, the one read first decides the error, and reordering the reads
  // changes which error the caller sees.
  if (function == "EvaluateLensFormula") {
    const int32_t matrix_v = Int32Member(in, "matrix_v");
    const int32_t matrix_h = Int32Member(in, "matrix_h");
    const double l_m = Number(in, "l_m");
    const double sw_m = Number(in, "sw_m");
    const std::string formula = in.at("formula").get<std::string>();
    // The call takes width before length and horizontal before vertical, unlike the reads above.
    // Each pair shares a type, so a swap would compile unnoticed.
    const std::optional<double> r = EvaluateLensFormula(formula, sw_m, l_m, matrix_h, matrix_v);
    // An empty optional becomes JSON null, which is an ordinary result and not an error.
    return r ? json(*r) : json(nullptr);
  }
  if (function == "EvaluateLensThrowWindow") {
    const int32_t matrix_v = Int32Member(in, "matrix_v");
    const int32_t matrix_h = Int32Member(in, "matrix_h");
    const double l_m = Number(in, "l_m");
    const double sw_m = Number(in, "sw_m");
    const OpticsMode mode = OpticsModeFromJson(in.at("mode"));
    const RelationRow relation = RelationRowFromJson(in.at("relation"));
    return LensThrowWindowToJson(EvaluateLensThrowWindow(relation, mode, sw_m, l_m, matrix_h, matrix_v));
  }
  if (function == "CollectLensThrowWindows") {
    // The whole list is converted first, so one malformed row fails the call even if it belongs to
    // another projector.
    const std::vector<RelationRow> relations = RelationRowsFromJson(in.at("relations"));
    const int32_t matrix_v = Int32Member(in, "matrix_v");
    const int32_t matrix_h = Int32Member(in, "matrix_h");
    const double l_m = Number(in, "l_m");
    const double sw_m = Number(in, "sw_m");
    const OpticsMode mode = OpticsModeFromJson(in.at("mode"));
    const int32_t id_projector = Int32Member(in, "id_projector");
    // A default json is null; starting from an array makes an empty result [].
    json out = json::array();
    for (const LensThrowWindow& w : CollectLensThrowWindows(relations, id_projector, mode, sw_m, l_m, matrix_h, matrix_v))
      out.push_back(LensThrowWindowToJson(w));
    return out;
  }
  if (function == "ThrowRatioEnvelope") {
    double lo = 0.0, hi = 0.0;
    // False means there is no envelope, and null is returned so that the initial zeros are not
    // taken for a range.
    if (!ThrowRatioEnvelope(LensThrowWindowsFromJson(in.at("windows")), lo, hi)) return nullptr;
    return json::array({lo, hi});
  }
  if (function == "ResolveThrowRatioRange") {
    // Both custom limits must be present even when is_custom is false.
    const double custom_max = Number(in, "custom_tr_max");
    const double custom_min = Number(in, "custom_tr_min");
    const bool is_custom = Flag(in, "is_custom");
    const bool use_formula_range = Flag(in, "use_formula_range");
    const bool lens_locked = Flag(in, "lens_locked");
    const int32_t active_lens_id = Int32Member(in, "active_lens_id");
    const std::vector<LensThrowWindow> windows = LensThrowWindowsFromJson(in.at("windows"));
    const ThrowRatioRange r = ResolveThrowRatioRange(windows, active_lens_id, lens_locked, use_formula_range,
                                                     is_custom, custom_min, custom_max);
    return {{"tr_min", r.tr_min}, {"tr_max", r.tr_max}, {"trusted", r.trusted}};
  }
  if (function == "LensWindowCovers") {
    const auto tolerance_member = in.find("tolerance");
    // An absent tolerance selects kLensCoverTolerance, while one given as null raises.
    const double tolerance = tolerance_member != in.end() ? tolerance_member->get<double>() : kLensCoverTolerance;
    const double tr = Number(in, "tr");
    const LensThrowWindow window = LensThrowWindowFromJson(in.at("window"));
    return LensWindowCovers(window, tr, tolerance);
  }
  if (function == "CountLensesCovering") {
    const double tr = Number(in, "tr");
    // No tolerance is passed on here, so one in the input has no effect.
    return CountLensesCovering(LensThrowWindowsFromJson(in.at("windows")), tr);
  }
  if (function == "ChooseLensForThrowRatio") {
    const int32_t current = Int32Member(in, "current_lens_id");
    const double tr = Number(in, "tr");
    // The windows are passed in the order given; nothing here sorts them or checks that they are
    // sorted.
    const LensChoice c = ChooseLensForThrowRatio(LensThrowWindowsFromJson(in.at("sorted_windows")), tr, current);
    return {{"lens_id", c.lens_id},
            {"match_count", c.match_count},
            {"switched", c.switched},
            {"from_gap_fallback", c.from_gap_fallback}};
  }
  if (function == "StatusFromCoverCount") {
    const bool has_projector = Flag(in, "has_projector");
    const bool is_custom = Flag(in, "is_custom");
    const int32_t count = Int32Member(in, "cover_count");
    // The count comes first and the flags after it. Integers and booleans convert into each other
    // silently, so a count of 3 put in a flag's place would just read as true.
    return ThrowStatusName(StatusFromCoverCount(count, is_custom, has_projector));
  }
  if (function == "LensesOfferedInMenu") {
    const bool lens_locked = Flag(in, "lens_locked");
    const int32_t active_lens_id = Int32Member(in, "active_lens_id");
    const double tr = Number(in, "tr");
    const std::vector<LensThrowWindow> windows = LensThrowWindowsFromJson(in.at("windows"));
    const std::vector<int32_t> ids = LensIdsFromJson(in.at("sorted_lens_ids"));
    // The ids and the windows are separate lists and are not matched against each other here. The
    // returned ids become a JSON array.
    return LensesOfferedInMenu(ids, windows, tr, active_lens_id, lens_locked);
  }
  if (function == "LensLightLossPercent") {
    const double tr = Number(in, "tr");
    const double commercial_max = Number(in, "commercial_max");
    const double commercial_min = Number(in, "commercial_min");
    const double loss_t = Number(in, "loss_t");
    const double loss_w = Number(in, "loss_w");
    // Five doubles in a row: losses first, then the commercial limits, then the throw ratio.
    // LuminosityLossAtThrowRatio below takes the ratio first and the losses last, so arguments
    // cannot be copied from one call to the other.
    return LensLightLossPercent(loss_w, loss_t, commercial_min, commercial_max, tr);
  }
  if (function == "LuminosityLossAtThrowRatio") {
    // The key is throw_ratio here, where the other branches read tr.
    const double tr = Number(in, "throw_ratio");
    const double ratio_max = Number(in, "ratio_max");
    const double ratio_min = Number(in, "ratio_min");
    const double loss_t = Number(in, "loss_t");
    const double loss_w = Number(in, "loss_w");
    return LuminosityLossAtThrowRatio(tr, ratio_min, ratio_max, loss_w, loss_t);
  }
  // Reached when no name matched exactly, case included; the input has not been looked at by then.
  throw std::runtime_error("unknown function: " + function);
}

}  // namespace common_drave
