/*
 * Runs the L13 cases on lens choice, throw distances, pixel size and custom throw ranges.
 * HandleCaseSetL13 sends three functions to RunAmGadgetsLotL13 and the others through
 * DispatchGeneratorLotL13 to RunParityLotL13, which picks the handler by name. Handlers set up a
 * container and, where needed, a state, call the projector's routine, then report a return value
 * or a parameter. Case lengths in metres are multiplied by kCmPerM on the way in, and distance
 * results are divided by it on the way out.
 */
#include <cmath>
#include <stdexcept>

#include "core/host_units.h"
#include "optics/lens/throw_rules.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_probes.h"
#include "parity/probes/projector_recalc_probe.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"

namespace talvo {

using common_drave::FiniteMember;
using nlohmann::json;

namespace {

json LockedLensCoverCountCase(const json& in) {
  ProbeProjector probe;
  const json& context = in.at("context");
  ApplyProbeContext(context, &probe);
  // Takes the rows that ApplyProbeContext has just put in the probe, and stays in scope until the
  // result is read.
  ProbeOverrides overrides(probe, ProbeLensLossPreference(context));
  cinema::BaseContainer& c = probe.container;
  SetProbeMode(in.at("mode"), &c);
  c.SetFloat(kProjImageWidth, FiniteMember(in, "sw_m") * kCmPerM);
  c.SetFloat(kProjDistance, FiniteMember(in, "l_m") * kCmPerM);
  c.SetFloat(kProjThrowRatio, FiniteMember(in, "tr"));
  c.SetString(kProjLensCover, kProbeUnsetLensCount);
  DescribeLensForThrow(&c, &probe.state);
  // A text still equal to the sentinel means the routine wrote no count, reported as -1; parsing
  // it would report 777 as if it were a count.
  if (c.GetString(kProjLensCover).GetUtf8() == kProbeUnsetLensCount) return -1;
  return GetProjectorIdTextParam(&c);
}

json ThrowRatioToReselectLensCase(const json& in) {
  ProbeProjector probe;
  ApplyProbeContext(in.at("context"), &probe);
  ApplyProbeInputs(in.at("inputs"), &probe);
  // Replaces the scene distance that ApplyProbeInputs stored from the inputs, so the order of
  // these two steps matters.
  probe.container.SetFloat(kProjRequestedDistance, FiniteMember(in, "scene_dist_m") * kCmPerM);
  ProbeOverrides overrides(probe, std::nullopt);
  double ratio = 0;
  // The state is passed as null when the context describes no loaded record; a false return
  // becomes JSON null rather than the initial 0.
  if (!ThrowRatioToReselectLens(&probe.container, probe.state.loaded ? &probe.state : nullptr, &ratio))
    return nullptr;
  return ratio;
}

json PixelSizeAfterQuadPixelToggleCase(const json& in) {
  cinema::BaseContainer c;
  ProjectorState st;
  c.SetInt32(kProjSource, 0);
  SetProbeMode(in.at("mode"), &c);
  c.SetFloat(kProjPixelSize, FiniteMember(in, "pixel_mm"));
  c.SetBool(kProjQuadPixel, in.at("enabled").get<bool>());
  st.loaded = true;
  st.quad_pixel_drive = in.at("has_quad_pixel_drive").get<bool>();
  const double p = c.GetFloat(kProjPixelSize);
  const double q = common_drave::PixelSizeAfterQuadPixelToggle(p, c.GetBool(kProjQuadPixel),
                                                               st.loaded && st.quad_pixel_drive,
                                                               ProjectorOpticsMode(c));
  // Writes the parameter only on a change; the result is read from the container, so it is what
  // the parameter holds afterwards.
  if (q != p) c.SetFloat(kProjPixelSize, q);
  return c.GetFloat(kProjPixelSize);
}

// Cases 7 to 9: a custom projector's range and ratio through the object's own routines.
json CustomRangeCase(const std::string& function, const json& in) {
  cinema::BaseContainer c;
  c.SetInt32(kProjSource, 1);
  c.SetFloat(kProjCustomRatioMin, FiniteMember(in, "lo"));
  c.SetFloat(kProjCustomRatioMax, FiniteMember(in, "hi"));
  c.SetFloat(kProjThrowRatio, in.contains("tr") ? FiniteMember(in, "tr") : 1.0);
  // Only the typed clamp has its own routine here: ClampThrowRatioToCustomRange also runs
  // NormalizeCustomThrowRange and differs just in reporting the ratio instead of the bounds.
  if (function == "ClampTypedCustomThrowRange") {
    ClampTypedCustomThrowRange(&c);
  } else {
    NormalizeCustomThrowRange(&c);
  }
  if (function == "ClampThrowRatioToCustomRange") return c.GetFloat(kProjThrowRatio);
  return {{"lo", c.GetFloat(kProjCustomRatioMin)}, {"hi", c.GetFloat(kProjCustomRatioMax)}};
}

}  // namespace

json HandleCaseSetL13(const std::string& function, const json& input) {
  if (function == "FloorCalcBlockInput" || function == "FloorThrowRatioInput" || function == "HonourRequest")
    return RunAmGadgetsLotL13(function, input);
  return DispatchGeneratorLotL13(function, input);
}

json DispatchGeneratorLotL13(const std::string& function, const json& input) {
  return RunParityLotL13(function, input);
}

json RunParityLotL13(const std::string& function, const json& in) {
  if (function == "RecalculateOptics") return RunRecalculateOpticsProbe(in);
  if (function == "LockedLensCoverCount") return LockedLensCoverCountCase(in);
  if (function == "ThrowRatioToReselectLens") return ThrowRatioToReselectLensCase(in);
  if (function == "PixelSizeAfterQuadPixelToggle") return PixelSizeAfterQuadPixelToggleCase(in);
  if (function == "ScreenDistance") {
    // A floor_m of 0.00001 is 0.001 cm, the fixed floor passed below; the tolerance absorbs the
    // rounding of the multiplication, and other floors are refused.
    if (std::abs(FiniteMember(in, "floor_m") * kCmPerM - 0.001) > 1e-12)
      throw std::runtime_error("C4D measures against 0.001 cm only");
    const double ratio = FiniteMember(in, "tr");
    const double width = FiniteMember(in, "sw_m") * kCmPerM;
    const double measured = FiniteMember(in, "measured_m") * kCmPerM;
    return common_drave::ScreenDistance(measured, width, ratio, 0.001) / kCmPerM;
  }
  if (function == "NominalThrowDistance") {
    const double ratio = FiniteMember(in, "tr");
    const double width = FiniteMember(in, "sw_m") * kCmPerM;
    return common_drave::NominalThrowDistance(width, ratio, kCmPerM) / kCmPerM;
  }
  if (function == "NormalizeCustomThrowRange" || function == "ClampTypedCustomThrowRange" ||
      function == "ClampThrowRatioToCustomRange")
    return CustomRangeCase(function, in);
  throw std::runtime_error("generator: no L13 function " + function);
}

}  // namespace talvo
