/*
 * Runs the L14 cases on the throw-ratio gauge and the lens coverage marks. RunParityLotL14 picks
 * the case by name, passes some values through a parameter container as a projector would hold
 * them, and calls the shared gauge rules. Gauge results with several fields are written to a
 * JsonSink; the matching ToJson functions run the same writers on a JsonTreeBuilder, so both kinds
 * of output come from one piece of code. StreamGeneratorLotL14 handles DbScan alone and declines
 * other names.
 */
#include <stdexcept>
#include <string>

#include "optics/lens/throw_ratio_colour.h"
#include "optics/lens/throw_ratio_gauge.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_gauge_probes.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_probes.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"

namespace talvo {

using common_drave::FiniteFromJson;
using common_drave::FiniteMember;
using common_drave::Int32Member;
using common_drave::JsonSink;
using common_drave::LensThrowWindow;
using nlohmann::json;

namespace {

// TrEditable's surface of the viewport gauge (the attribute-manager scale is surface 1).
constexpr int32_t kViewportGaugeSurface = 0;

}  // namespace

json ThrowWindowBoundsToJson(const LensThrowWindow& window) {
  double lo = 0, hi = 0;
  // A window without a span yields JSON null; lo and hi are used only after a true return.
  if (!common_drave::GaugeBarSpan(window, lo, hi)) return nullptr;
  return json::array({lo, hi});
}

// State 1 gives green, 2 gives yellow and any other value red, so an unexpected state looks like
// no coverage.
common_drave::Colour CoverageColour(int32_t coverage_state) {
  if (coverage_state == 1) return {0, 1, 0};
  if (coverage_state == 2) return {1, 1, 0};
  return {1, 0, 0};
}

// Inverse of CoverageColour. Exact comparison works because those colours are made of plain 0 and
// 1; a colour outside the three gives a question mark instead of a wrong label.
const char* CoverageCountLabel(const common_drave::Colour& c) {
  if (c == common_drave::Colour{0, 1, 0}) return "One";
  if (c == common_drave::Colour{1, 1, 0}) return "Several";
  if (c == common_drave::Colour{1, 0, 0}) return "None";
  return "?";
}

void WriteGaugeLensPick(const LensThrowWindow& window, double ratio, int32_t lens, JsonSink& out) {
  cinema::BaseContainer bc;
  bc.SetInt32(kProjLens, lens);
  bc.SetFloat(kProjThrowRatio, ratio);
  // Ratio and lens are read back from the container, so the pick sees them as the projector's
  // parameters would return them.
  WriteGaugeLensPickOfBar(window, bc.GetFloat(kProjThrowRatio), bc.GetInt32(kProjLens), out);
}

void WriteGaugeLensPickOfBar(const LensThrowWindow& window, double ratio, int32_t lens, JsonSink& out) {
  // Just the lens id and the bounds are copied; any other field of the window keeps its default
  // and cannot influence the pick.
  LensThrowWindow bar;
  bar.lens_id = window.lens_id;
  bar.tr_min = window.tr_min;
  bar.tr_max = window.tr_max;
  const common_drave::GaugeLensPickResult pick = common_drave::GaugeLensPick(bar, ratio, lens);
  // Keys are written in alphabetical order, the order in which a default nlohmann::json object
  // also stores them, so streamed and tree output agree.
  out.BeginObject();
  out.Key("is_auto_switch");
  out.Bool(pick.is_auto_switch);
  out.Key("move_tr");
  out.Bool(pick.move_tr);
  out.Key("switch_lens");
  out.Bool(pick.switch_lens);
  out.Key("tr");
  out.Double(pick.tr);
  out.End();
}

json GaugeLensPickToJson(const LensThrowWindow& window, double ratio, int32_t lens) {
  common_drave::JsonTreeBuilder tree;
  WriteGaugeLensPick(window, ratio, lens, tree);
  return std::move(tree.Tree());
}

void BuildTrGaugeBarsCapped(const std::vector<LensThrowWindow>& windows, int32_t active_lens, double ratio,
                            bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                            int32_t max_bands, TrScaleData* scale, std::vector<int32_t>* window_indices,
                            bool window_range) {
  // Zero or a negative max_bands means the full kTrScaleMaxBands, and larger requests are cut to
  // it.
  const int32_t cap = max_bands > 0 ? std::min(max_bands, kTrScaleMaxBands) : kTrScaleMaxBands;
  const common_drave::TrGaugeBars bars = common_drave::BuildTrGaugeBars(
      windows, active_lens, ratio, lens_locked, custom_bounds, fallback_lo, fallback_hi, cap, window_range);
  StoreTrGaugeBars(bars, scale);
  if (window_indices) {
    window_indices->clear();
    // Band i of the scale corresponds to bar i, so the index list runs parallel to scale->bands;
    // the count is the one stored in the scale.
    for (int32_t i = 0; i < scale->band_count; ++i) window_indices->push_back(bars.bands[i].window_index);
  }
}

void WriteTrGaugeBars(const std::vector<LensThrowWindow>& windows, int32_t active_lens, double ratio,
                      bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                      int32_t max_bands, JsonSink& out) {
  TrScaleData scale;
  std::vector<int32_t> index;
  // An out-of-range limit, 0 or negative included, turns into the full limit, so
  // BuildTrGaugeBarsCapped receives a value it will not alter.
  const int32_t cap = max_bands >= 1 && max_bands <= kTrScaleMaxBands ? max_bands : kTrScaleMaxBands;
  BuildTrGaugeBarsCapped(windows, active_lens, ratio, lens_locked, custom_bounds, fallback_lo, fallback_hi, cap,
                         &scale, &index, true);
  out.BeginObject();
  out.Key("axis_max");
  out.Double(scale.scale_max);
  out.Key("axis_min");
  out.Double(scale.scale_min);
  out.Key("bands");
  out.BeginArray();
  for (int32_t i = 0; i < scale.band_count; ++i) {
    const TrScaleBand& b = scale.bands[i];
    out.BeginObject();
    out.Key("active");
    out.Bool(b.kind != 0);
    out.Key("lens");
    // A band's lens id is looked up through its window index: if index[0] is 2, the first band
    // reports windows[2].lens_id.
    out.Int(windows[index[i]].lens_id);
    out.Key("rgb");
    out.BeginArray();
    out.Double(b.red);
    out.Double(b.green);
    out.Double(b.blue);
    out.End();
    out.Key("tr_max");
    out.Double(b.window_max);
    out.Key("tr_min");
    out.Double(b.window_min);
    out.Key("window_index");
    out.Int(index[i]);
    out.End();
  }
  out.End();
  out.Key("tr");
  out.Double(scale.ratio);
  out.End();
}

json TrGaugeBarsToJson(const std::vector<LensThrowWindow>& windows, int32_t active_lens, double ratio,
                       bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                       int32_t max_bands) {
  common_drave::JsonTreeBuilder tree;
  WriteTrGaugeBars(windows, active_lens, ratio, lens_locked, custom_bounds, fallback_lo, fallback_hi, max_bands,
                   tree);
  return std::move(tree.Tree());
}

json DispatchGeneratorLotL14(const std::string& function, const json& input) {
  return RunParityLotL14(function, input);
}

// False means that nothing was written to the sink, so the caller can still use the tree path,
// where DbScan is answered as well.
bool StreamGeneratorLotL14(const std::string& function, const json& input, JsonSink& out) {
  if (function != "DbScan") return false;
  WriteGaugeDbScan(out);
  return true;
}

json RunParityLotL14(const std::string& function, const json& in) {
  if (function == "DbScan") return RunGaugeDbScan();
  if (function == "CoverageState") {
    const int32_t count = Int32Member(in, "cover_count");
    // The count becomes a state, then a colour, then a word, so the case covers the colour mapping
    // too: state 2 gives {1, 1, 0}, read as Several.
    return CoverageCountLabel(CoverageColour(common_drave::CoverageState(count)));
  }
  if (function == "LensMounted") {
    cinema::BaseContainer bc;
    bc.SetBool(kProjLensLock, in.at("lens_locked").get<bool>());
    const int32_t count = Int32Member(in, "cover_count");
    // A negative count is stored as an empty text, so the case also covers how
    // GetProjectorIdTextParam reads a field without a count.
    bc.SetString(kProjLensCover, count >= 0 ? std::to_string(count) : std::string());
    return common_drave::LensMounted(bc.GetBool(kProjLensLock), GetProjectorIdTextParam(&bc));
  }
  if (function == "TrEditable") {
    const std::string surface = in.at("surface").get<std::string>();
    // The two surfaces go to different routines: the attribute scale gets the mode alone, while
    // the viewport gauge calls the shared rule with surface 0.
    if (surface == "AttributeScale") return TrEditableOnAttributeScale(OpticsModeFromJson(in.at("mode")));
    if (surface == "ViewportGauge") return common_drave::TrEditable(OpticsModeFromJson(in.at("mode")), kViewportGaugeSurface);
    throw std::runtime_error("unknown surface: " + surface);
  }
  if (function == "GaugeBarOrder") {
    json order = json::array();
    for (int32_t i : common_drave::GaugeBarOrder(LensWindowListFromJson(in.at("windows")))) order.push_back(i);
    return order;
  }
  if (function == "GaugeBarSpan") return ThrowWindowBoundsToJson(LensWindowFromJson(in.at("window")));
  if (function == "GaugeTrChangeApplies") {
    cinema::BaseContainer bc;
    SetProbeMode(in.at("mode"), &bc);
    bc.SetFloat(kProjThrowRatio, FiniteMember(in, "current_tr"));
    const double next = FiniteMember(in, "new_tr");
    return common_drave::GaugeTrChangeApplies(ProjectorOpticsMode(bc), next,
                                              bc.GetFloat(kProjThrowRatio));
  }
  if (function == "GaugeLensPick") {
    const int32_t lens = Int32Member(in, "current_lens_id");
    const double ratio = FiniteMember(in, "current_tr");
    return GaugeLensPickToJson(LensWindowFromJson(in.at("window")), ratio, lens);
  }
  if (function == "BuildTrScale") {
    // Absent means 0, which WriteTrGaugeBars turns into the full band limit.
    const int32_t max_bands = in.contains("max_bands") ? Int32Member(in, "max_bands") : 0;
    const double hi = FiniteMember(in, "fallback_hi");
    const double lo = FiniteMember(in, "fallback_lo");
    const bool custom = in.at("custom_bounds").get<bool>();
    const bool locked = in.at("lens_locked").get<bool>();
    const double ratio = FiniteMember(in, "tr");
    const int32_t active = Int32Member(in, "active_lens_id");
    return TrGaugeBarsToJson(LensWindowListFromJson(in.at("windows")), active, ratio, locked, custom, lo, hi,
                             max_bands);
  }
  throw std::runtime_error("generator: no L14 function " + function);
}

}  // namespace talvo
