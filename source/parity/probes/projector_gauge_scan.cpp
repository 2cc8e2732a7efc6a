#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/plugin_ids.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/lens/throw_ratio_gauge.h"
#include "parity/probes/projector_gauge_probes.h"
#include "parity/probes/projector_probes.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"
#include "projector/viewport/gauge_layout.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using common_drave::LensThrowWindow;
using common_drave::ProjectorDatabase;
using common_drave::RelationRow;
using nlohmann::json;

namespace {

struct WindowSet {
  const char* mode;
  double sw_m, l_m;
};
constexpr WindowSet kWindowSets[] = {{"SW", 3, 5}, {"SW", 8, 15}, {"L", 3, 5}, {"L", 8, 15}};
constexpr const char* kRecalcModes[] = {"SW", "L", "Pixel"};
constexpr double kRecalcRatios[] = {0.4, 1.2, 2.5, 6.0};

// The probe ratios around the window envelope [lo, hi], then 1.5; only 1.5 without one.
std::vector<double> ProbeRatios(const std::vector<LensThrowWindow>& windows) {
  double lo = 0, hi = 0;
  if (!common_drave::ThrowRatioEnvelope(windows, lo, hi)) lo = hi = 0;
  if (!(lo > 0 && hi > lo)) return {1.5};
  return {lo * 0.6, lo, lo * 1.0001, std::sqrt(lo * hi), hi * 0.985, hi, hi * 1.015, hi * 1.5, 1.5};
}

// The viewport's scale laid out for the probe ratio in a 1600 x 900 view.
json GaugeLayoutToJson(const std::vector<LensThrowWindow>& windows, double t) {
  GaugeLayout layout;
  BuildTrScale(windows, t, true, 0, 0, 1600, 900, 0, 0, layout);
  json slots = json::array();
  for (const GaugeBand& b : layout.bands)
    slots.push_back(json::array({b.lens_id, b.window_min, b.window_max, b.x1, b.y1, b.x2, b.y2}));
  const GaugeBox& track = layout.bar_box;
  return {{"tr", t},
          {"valid", layout.valid},
          {"g", json::array({layout.range_min, layout.range_max})},
          {"track", json::array({track.left, track.top, track.right, track.bottom})},
          {"pos", layout.marker_position},
          {"slots", std::move(slots)}};
}

json WindowSetToJson(const WindowSet& set, const std::vector<RelationRow>& rels, int32_t id, int32_t mh,
                     int32_t mv) {
  const std::vector<LensThrowWindow> windows =
      common_drave::CollectLensThrowWindows(rels, id, OpticsModeFromJson(set.mode), set.sw_m, set.l_m, mh, mv);
  json list = json::array(), spans = json::array(), order = json::array();
  for (const LensThrowWindow& w : windows) {
    list.push_back(json::array({w.lens_id, w.tr_min, w.tr_max, w.fit}));
    spans.push_back(ThrowWindowBoundsToJson(w));
  }
  for (int32_t i : common_drave::GaugeBarOrder(windows)) order.push_back(i);

  const std::vector<double> ratios = ProbeRatios(windows);
  double lo = 0, hi = 0;
  if (!common_drave::ThrowRatioEnvelope(windows, lo, hi)) lo = hi = 0;
  json layouts = json::array();
  for (double t : ratios) layouts.push_back(GaugeLayoutToJson(windows, t));
  json picks = json::array();
  for (const LensThrowWindow& w : windows) {
    json per_ratio = json::array();
    for (double t : ratios) {
      json& pair = per_ratio.emplace_back(json::value_t::array);
      pair.push_back(GaugeLensPickToJson(w, t, w.lens_id));
      pair.push_back(GaugeLensPickToJson(w, t, windows.front().lens_id));
    }
    picks.push_back(std::move(per_ratio));
  }
  const int32_t active = windows.empty() ? 0 : windows.back().lens_id;
  json scales = json::array();
  for (double t : ratios) {
    json& pair = scales.emplace_back(json::value_t::array);
    pair.push_back(TrGaugeBarsToJson(windows, active, t, false, false, lo, hi, 0));
    pair.push_back(TrGaugeBarsToJson(windows, active, t, true, false, lo, hi, 0));
  }
  return {{"mode", set.mode}, {"sw_m", set.sw_m}, {"l_m", set.l_m}, {"windows", std::move(list)},
          {"spans", std::move(spans)}, {"order", std::move(order)}, {"layouts", std::move(layouts)}, {"picks", std::move(picks)},
          {"scales", std::move(scales)}};
}

json RecalcsToJson(const std::vector<RelationRow>& rels, int32_t id, int32_t mh, int32_t mv) {
  json recalcs = json::array();
  if (rels.empty()) return recalcs;
  json relations = json::array();
  int32_t lens = rels.front().IdLens;
  for (const RelationRow& r : rels) {
    relations.push_back(LensRelationRowToJson(r));
    if (r.IsDefault) lens = r.IdLens;
  }
  for (bool locked : {false, true}) {
    // The context is the same for the twelve recalculations: read once.
    const json context = {{"relations", relations},  {"id_projector", id},       {"db_mode", true},
                          {"has_db_data", true},      {"pixel_scale", 1},         {"lumens", 10000.0},
                          {"selected_lens_id", lens}, {"built_lens_id", lens},    {"lens_locked", locked},
                          {"use_formula_range", false}, {"custom_tr_min", 0.0},   {"custom_tr_max", 0.0},
                          {"matrix_h", mh},           {"matrix_v", mv},           {"lens_loss_preference", false}};
    ProbeProjector projector;
    ApplyProbeContext(context, &projector);
    for (const char* mode : kRecalcModes) {
      for (double t : kRecalcRatios) {
        const json inputs = {{"mode", mode},         {"sw_m", 4.0},       {"sw_request_m", 4.0},
                             {"l_m", 6.0},           {"pixel_mm", 2.0},   {"lux", 300.0},
                             {"throw_ratio", t},     {"scene_dist_m", 6.0}, {"target_drag", false},
                             {"previous_lens_count", -1}};
        json r = TrScaleStateOfProbe(projector, inputs);
        r["in"] = json::array({locked, mode, t});
        recalcs.push_back(std::move(r));
      }
    }
  }
  return recalcs;
}

json TrScaleToJson(const TrScaleData& scale) {
  json bands = json::array();
  for (int32_t i = 0; i < std::min(scale.band_count, kTrScaleMaxBands); ++i) {
    const TrScaleBand& b = scale.bands[i];
    json& band = bands.emplace_back(json::value_t::array);
    for (double v : {b.window_min, b.window_max, b.red, b.green, b.blue}) band.push_back(v);
    band.push_back(b.kind);
  }
  // The name is held within its 64-byte field, up to its first zero byte.
  const std::string name = scale.lens_name.substr(0, std::min(scale.lens_name.find('\0'), kTrScaleLensNameBytes - 1));
  json out(json::value_t::object);
  out["tr"] = scale.ratio;
  out["min"] = scale.scale_min;
  out["max"] = scale.scale_max;
  out["editable"] = scale.editable;
  out["lens_name"] = name;
  out["bands"] = std::move(bands);
  return out;
}

}  // namespace

json LensRelationRowToJson(const RelationRow& row) {
  return {{"IdProjector", row.IdProjector},
          {"IdLens", row.IdLens},
          {"CommercialRatioMin", row.CommercialRatioMin},
          {"CommercialRatioMax", row.CommercialRatioMax},
          {"FormulaRatioLWSW", row.FormulaRatioLWSW},
          {"FormulaRatioLTSW", row.FormulaRatioLTSW},
          {"FormulaRatioLWL", row.FormulaRatioLWL},
          {"FormulaRatioLTL", row.FormulaRatioLTL},
          {"IsDefault", row.IsDefault ? 1 : 0},
          {"PriorityLensesRange", row.PriorityLensesRange},
          {"LuminosityLossW", row.LuminosityLossW},
          {"LuminosityLossT", row.LuminosityLossT}};
}

json TrScaleStateToJson(const json& context, const json& inputs) {
  ProbeProjector probe;
  ApplyProbeContext(context, &probe);
  return TrScaleStateOfProbe(std::move(probe), inputs);
}

json TrScaleStateOfProbe(ProbeProjector probe, const json& inputs) {
  ApplyProbeInputs(inputs, &probe);
  ProbeOverrides overrides(probe, false);
  ScratchProjector scratch;
  scratch.Load(probe.container);
  FillCalcBlock(scratch.object(), &probe.state, false);
  const cinema::BaseContainer& bc = *scratch.container();
  const auto* scale = static_cast<const TrScaleData*>(bc.GetCustomDataType(kProjTrScale, kTrScaleDataId));
  if (!scale) throw std::runtime_error("no TR scale written");
  const int32_t count = GetProjectorIdTextParam(&bc);
  json out(json::value_t::object);
  out["tr"] = bc.GetFloat(kProjThrowRatio);
  out["lens"] = bc.GetInt32(kProjLens);
  out["count"] = count;
  out["mounted"] = common_drave::LensMounted(bc.GetBool(kProjLensLock), count);
  out["wire"] = CoverageCountLabel(CoverageColour(common_drave::CoverageState(count)));
  out["scale"] = TrScaleToJson(*scale);
  return out;
}

json RunGaugeDbScan(const ProjectorDatabase& db) {
  std::unordered_map<int32_t, std::vector<const RelationRow*>> by_projector;
  for (const RelationRow& r : db.Relations()) by_projector[r.IdProjector].push_back(&r);

  json models = json::array();
  for (const common_drave::ProjectorRow& p : db.Projectors()) {
    // Every relation row of the projector, in table order, as the object reads them.
    std::vector<RelationRow> rels;
    if (const auto it = by_projector.find(p.IdProjector); it != by_projector.end())
      for (const RelationRow* r : it->second) rels.push_back(*r);
    const int32_t mh = std::max(p.MatrixH, 1);
    const int32_t mv = std::max(p.MatrixV, 1);
    json sets = json::array();
    for (const WindowSet& set : kWindowSets) sets.push_back(WindowSetToJson(set, rels, p.IdProjector, mh, mv));
    json recalcs = RecalcsToJson(rels, p.IdProjector, mh, mv);
    models.push_back({{"id", p.IdProjector},
                      {"relations", rels.size()},
                      {"sets", std::move(sets)},
                      {"recalcs", std::move(recalcs)}});
  }
  return {{"models", std::move(models)}};
}

json RunGaugeDbScan() {
  const std::shared_ptr<const ProjectorDatabase> db = GetSharedProjectorDatabase();
  if (!db) throw std::runtime_error("the shared database is not loaded");
  return RunGaugeDbScan(*db);
}

}  // namespace talvo
