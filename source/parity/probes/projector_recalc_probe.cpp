/*
 * Replays one projector recalculation from a JSON case and reports the result as JSON. The context
 * is applied to a probe projector before the inputs, overrides are then held for the rest of the
 * call, and the values run through a scratch object whose resulting parameters and calculation
 * block are read back. Container lengths are in centimetres, so they are divided by 100 on the way
 * out.
 */
#include "parity/probes/projector_recalc_probe.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/calc_block_data.h"
#include "core/plugin_ids.h"
#include "optics/lens/optics_solve.h"
#include "parity/probes/projector_probes.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"

namespace talvo {

using nlohmann::json;

namespace {

// Widths at or below this (cm) give no ratio.
constexpr double kMinimumWidth = 0.001;

// The probe's values recalculated on a scratch projector; the object's parameters after it.
cinema::BaseContainer Recalculate(const cinema::BaseContainer& values, const ProjectorState& state, bool drag) {
  ScratchProjector scratch;
  scratch.Load(values);
  FillCalcBlock(scratch.object(), &state, drag);
  // Returned by value, because the scratch projector ends with this function.
  return *scratch.container();
}

// The caller must keep the container alive while it uses the reference. Throws when the
// recalculation left no block.
const CalcBlockData& CalcBlockOf(const cinema::BaseContainer& bc) {
  const auto* cb = static_cast<const CalcBlockData*>(bc.GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  if (!cb) throw std::runtime_error("no calc block written");
  return *cb;
}

// Maps the displayed text to the case's spelling; a missing or unlisted status gives "?".
const char* NormalisedStatus(const cinema::BaseContainer& bc) {
  if (!bc.Contains(kProjCalcStatus)) return "?";
  const std::string status = bc.GetString(kProjCalcStatus).GetUtf8();
  if (status == "Feasible") return "Feasible";
  if (status == "Out of range") return "OutOfRange";
  if (status == "Unknown") return "Unknown";
  return "?";
}

}  // namespace

json RunRecalculateOpticsProbe(const json& input) {
  ProbeProjector probe;
  const json& context = input.at("context");
  ApplyProbeContext(context, &probe);
  const json& inputs = input.at("inputs");
  ApplyProbeInputs(inputs, &probe);
  const bool drag = inputs.at("target_drag").get<bool>();
  // A named local, so that it lives through both recalculations below.
  ProbeOverrides overrides(probe, ProbeLensLossPreference(context));

  const cinema::BaseContainer r = Recalculate(probe.container, probe.state, drag);
  // The second pass starts from sentinel values: one that survives shows that the recalculation
  // did not write that parameter.
  cinema::BaseContainer second = probe.container;
  second.SetFloat(kProjRequestedWidth, kProbeUnsetWidthRequest);
  second.SetString(kProjLensCover, kProbeUnsetLensCount);
  const cinema::BaseContainer r2 = Recalculate(second, probe.state, drag);
  const bool stores_request = r2.GetFloat(kProjRequestedWidth) != kProbeUnsetWidthRequest;
  const bool writes_count = r2.GetString(kProjLensCover).GetUtf8() != kProbeUnsetLensCount;

  const CalcBlockData& cb = CalcBlockOf(r);
  const double sw = r.GetFloat(kProjImageWidth);
  const double tr = r.GetFloat(kProjThrowRatio);
  const cinema::BaseContainer& c = probe.container;
  const bool loaded = probe.state.loaded;
  // A loaded state supplies the matrix, otherwise the custom fields do. The floor of 1 keeps the
  // later division by h valid.
  const double h = std::max(loaded ? probe.state.matrix_width : c.GetInt32(kProjCustomMatrixW), 1);
  const double v = std::max(loaded ? probe.state.matrix_height : c.GetInt32(kProjCustomMatrixH), 1);

  // With any source but 0 the optics input gets an empty state, even if the probe's state is
  // loaded.
  const bool database = c.GetInt32(kProjSource) == 0;
  const ProjectorState optics_state = database ? probe.state : ProjectorState();
  const ProjectorOpticsInput optics =
      BuildProjectorOpticsInput(&c, database && optics_state.loaded, &optics_state, 1.0);
  // Resolved again here from the recalculated width, but with the mode and distance the probe had
  // before recalculation.
  const bool trusted =
      common_drave::ResolveOpticsRange(optics, ProjectorOpticsMode(c), sw, c.GetFloat(kProjDistance))
          .trusted;

  // A ratio needs a width: 0 for a width the calculation would not produce.
  const auto ratio_at = [&](double distance) { return sw > kMinimumWidth ? distance / sw : 0.0; };
  const double low = r.GetFloat(kProjDistanceAtMinRatio);
  const double high = r.GetFloat(kProjDistanceAtMaxRatio);
  json out;
  out["sw_m"] = sw / 100;
  out["l_m"] = r.GetFloat(kProjDistance) / 100;
  out["throw_ratio"] = tr;
  out["pixel_mm"] = cb.pixel_size;
  out["lux"] = cb.illuminance;
  out["height_m"] = r.GetFloat(kProjImageHeight) / 100;
  out["sw_wanted_m"] = cb.width_wanted / 100;
  out["l_needed_m"] = cb.distance_needed / 100;
  out["pixel_request_mm"] = cb.pixel_size_requested;
  out["lux_request"] = cb.illuminance_requested;
  out["store_sw_request"] = stores_request;
  // The second pass only decides whether a request counts as stored; the value comes from the
  // first.
  out["sw_request_m"] = stores_request ? r.GetFloat(kProjRequestedWidth) / 100 : 0.0;
  out["tr_min"] = ratio_at(low);
  out["tr_max"] = ratio_at(high);
  out["tr_range_trusted"] = trusted;
  out["dist_low_m"] = low / 100;
  out["dist_high_m"] = high / 100;
  // Lux times image area, the height being width times v / h: 400 cm wide at 1920 x 1080 and 1000
  // lux gives 4 x 1000 x 4 x 0.5625 = 9000.
  out["lumens_out"] = probe.lumens > 0 ? (sw / 100) * cb.illuminance * (sw / 100) * (v / h) : 0.0;
  out["lens_loss_percent"] = loaded ? LensLossPercentAtThrowRatio(probe.state, tr) : 0.0;
  // -1 marks a count that the recalculation did not write.
  out["lens_count"] = writes_count ? GetProjectorIdTextParam(&r) : -1;
  out["status"] = NormalisedStatus(r);
  out["display_h"] = r.GetInt32(kProjOpticsResolutionW);
  out["display_v"] = r.GetInt32(kProjOpticsResolutionH);
  return out;
}

// A single pass with drag fixed to false, so the inputs need no "target_drag" here.
json RunCalcBlockLuxProbe(const json& request) {
  ProbeProjector probe;
  const json& context = request.at("context");
  ApplyProbeContext(context, &probe);
  ApplyProbeInputs(request.at("inputs"), &probe);
  ProbeOverrides overrides(probe, ProbeLensLossPreference(context));
  const cinema::BaseContainer r = Recalculate(probe.container, probe.state, false);
  const CalcBlockData& cb = CalcBlockOf(r);
  return {{"sw_wanted_m", cb.width_wanted / 100}, {"lux", cb.illuminance}};
}

}  // namespace talvo
