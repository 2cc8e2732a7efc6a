/*
 * Runs single projector optics functions on JSON cases and returns their results as JSON.
 * RunParityLotL2 picks a branch by function name; the branch turns the case's metres into the
 * host's centimetres, fills a temporary projector or container, calls the function and divides
 * lengths by 100 on the way out. Where a result shows only as a write to a container, a marker
 * value is compared with the field afterwards, and an untouched field is reported as null or as a
 * false flag. The throw-distance edits share one scratch-projector routine, and the two
 * illuminance directions share one recalculation case. An unknown function name ends in an
 * exception.
 */
#include <cmath>
#include <optional>
#include <stdexcept>

#include "cinema/threads.h"
#include "optics/lens/optics_solve.h"
#include "optics/lens/throw_rules.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_probes.h"
#include "parity/probes/projector_recalc_probe.h"
#include "projector/drave_axes.h"
#include "projector/projector_description.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"

namespace talvo {

using common_drave::FiniteMember;
using nlohmann::json;

namespace {

// The optics input of a probe projector: its state for a database source, else a default one.
ProjectorOpticsInput ProbeOpticsInput(const ProbeProjector& probe) {
  // Source 0 means database. For another source the probe's own state is replaced by a default one
  // and the loaded argument is false, so database values set by the case cannot reach the optics
  // input.
  const bool database = probe.container.GetInt32(kProjSource) == 0;
  const ProjectorState state = database ? probe.state : ProjectorState();
  return BuildProjectorOpticsInput(&probe.container, database && state.loaded, &state, 1.0);
}

// A probe projector with the whole case applied, inside its probe frame.
template <typename Run>
json InProbeFrame(const json& input, Run run) {
  // The case goes in first, because the overrides are built from the filled probe. They are held
  // in a named object so that they last until run has returned; a temporary would be gone before
  // run starts.
  ProbeProjector probe;
  ApplyProbeCaseToProjector(input, &probe);
  ProbeOverrides overrides(probe, ProbeLensLossPreference(input.at("context")));
  return run(probe);
}

// The outcome of one distance edit. The fields other than changed are filled even when the edit
// was refused, so callers have to look at changed before they treat them as a move.
struct DistanceEditResult {
  bool changed = false;
  double distance = 0;         // cm
  cinema::Vector displacement;  // cm, host axes
  double axis_fraction = 0;
};

// The projector object's throw-distance edit on a scratch projector at `position`, aimed at
// `target` (measured) or with the distance typed by hand.
DistanceEditResult RunDistanceEditProbe(bool measured, const cinema::Vector& position, const cinema::Vector& target,
                                        double current, double requested) {
  ScratchProjector scratch;
  cinema::BaseObject* op = scratch.object();
  auto* gen = op->GetNodeData<cinema::ProjectorGenerator>();
  if (!gen) throw std::runtime_error("no generator instance");
  cinema::BaseContainer* bc = scratch.container();
  // The scratch projector starts without a stored calculation block and with fixed mode and ratio
  // values, so the outcome depends on the arguments alone.
  bc->RemoveData(kProjCalcBlock);
  bc->SetInt32(kProjOpticsMode, common_drave::OpticsModeParameter(common_drave::OpticsMode::L));
  bc->SetFloat(kProjThrowRatio, 1.5);
  // The two ways of editing are told apart here and in has_target below: a measured case has a
  // target and no lock, a typed case has the lock and no target.
  bc->SetBool(kProjAimLock, !measured);
  bc->SetFloat(kProjDistance, current);
  cinema::Matrix mg;
  mg.off = position;
  op->SetMg(mg);
  gen->Aim().lens_offset = cinema::Vector{0, 0, 0};
  gen->Aim().mode = kAimModeLens;
  gen->Aim().has_target = measured;
  gen->Aim().target = target;

  // Only the distance is set; the other members of the edit keep their defaults.
  CalcBlockData edit;
  edit.distance = requested;
  DistanceEditResult r;
  r.changed = ApplyCalcBlockThrowRatio(op, bc, edit);
  const cinema::Vector after = op->GetMg().off;
  const cinema::Vector to_target = target - after;
  // A measured distance is worked out again from the position after the edit, since moving the
  // projector is what changes it. A typed distance is read back from the container field that was
  // preset to the current value.
  r.distance = measured ? std::sqrt(cinema::Dot(to_target, to_target)) : bc->GetFloat(kProjDistance);
  r.displacement = after - position;
  // Along the line from the position before the edit to the target.
  const cinema::Vector line = target - position;
  const double square = cinema::Dot(line, line);
  // The share of the old projector-to-target line that the move covered, by projecting the move on
  // that line. With the target at 900 cm and a move of 300 cm towards it, this is 900 * 300 /
  // 810000 = 1/3. A target at the projector's own position gives 0 instead of a division by zero.
  r.axis_fraction = measured && square > 0 ? cinema::Dot(line, r.displacement) / square : 0.0;
  return r;
}

// Puts the target straight ahead on the host Z axis of a projector at the origin, so one number
// describes the whole layout.
cinema::Vector OnAxis(double distance_cm) { return {0, 0, distance_cm}; }

json EditThrowDistance(const json& in) {
  const bool measured = in.at("measured").get<bool>();
  const double current = FiniteMember(in, "current_dist_m") * 100;
  const double requested = FiniteMember(in, "requested_m") * 100;
  const DistanceEditResult r = RunDistanceEditProbe(measured, {}, OnAxis(current), current, requested);
  // For a refused edit the wanted distance is the request itself with a floor of 1 cm, so a
  // request of 0 m is reported as 0.01 m, and the fraction is 0. A typed distance also reports a
  // fraction of 0, as no target line exists for it.
  return {{"changes", r.changed},
          {"wanted_m", (r.changed ? r.distance : std::max(requested, 1.0)) / 100},
          {"axis_fraction", r.changed && measured ? r.axis_fraction : 0.0}};
}

json LensMoveForDistance(const json& in) {
  const cinema::Vector p = FromDravePoint(common_drave::DravePointFromJson(in.at("lens_pos")));
  const cinema::Vector t = FromDravePoint(common_drave::DravePointFromJson(in.at("target_pos")));
  const double requested = FiniteMember(in, "requested_m") * 100;
  const cinema::Vector d = t - p;
  // The current distance is the length of the line between the two points, so the preset container
  // value agrees with the geometry. A refused edit gives null, which keeps it apart from a move of
  // zero length.
  const DistanceEditResult r = RunDistanceEditProbe(true, p, t, std::sqrt(cinema::Dot(d, d)), requested);
  if (!r.changed) return nullptr;
  return common_drave::DravePointToJson(ToDravePoint(r.displacement));
}

// A database projector with one locked lens on a 1920-pixel-wide matrix, recalculated for the
// wanted illuminance (width) or for the given width (illuminance).
json LuxCase(const json& in, bool wanted_width) {
  const double aspect = FiniteMember(in, "aspect_vh");
  const double rows = std::round(aspect * 1920);
  // The matrix has whole rows, so the aspect must be a whole number of rows over 1920: 0.5625
  // gives 1080 rows and passes, while 0.56 gives 1075.2, rounds to 1075 and is refused. Going on
  // with a rounded aspect would compare results for two different images.
  if (std::abs(rows / 1920 - aspect) > 1e-12) throw std::runtime_error("aspect not representable on a 1920 matrix");
  const double lumens = FiniteMember(in, wanted_width ? "lumens" : "lumens_out");
  // Without light output no width can be found, so the recalculation is skipped. The illuminance
  // direction has no such shortcut and runs with the given lumens.
  if (wanted_width && lumens <= 0) return 0.0;
  // Reads a member only in the wanted-width direction and otherwise uses the fixed value, so an
  // illuminance case need not carry these keys at all.
  const auto from_case = [&](const char* key, double otherwise) {
    return wanted_width ? FiniteMember(in, key) : otherwise;
  };
  json relation = {{"IdProjector", 1},
                   {"IdLens", 1},
                   {"CommercialRatioMin", from_case("commercial_min", 1.0)},
                   {"CommercialRatioMax", from_case("commercial_max", 1.0)},
                   {"LuminosityLossW", from_case("loss_w", -1.0)},
                   {"LuminosityLossT", from_case("loss_t", -1.0)}};
  const bool apply_loss = wanted_width ? in.at("apply_loss").get<bool>() : false;
  // The ids of the projector, the built lens and the selected lens are all 1 and match the single
  // relation above, so the lookup has exactly one candidate. Change them together.
  json context = {{"relations", json::array({relation})},
                  {"id_projector", 1},
                  {"db_mode", true},
                  {"has_db_data", true},
                  {"built_lens_id", 1},
                  {"selected_lens_id", 1},
                  {"lens_locked", true},
                  {"use_formula_range", false},
                  {"custom_tr_min", 0.0},
                  {"custom_tr_max", 0.0},
                  {"matrix_h", 1920},
                  {"matrix_v", static_cast<int32_t>(rows)},
                  {"pixel_scale", 1},
                  {"lumens", lumens},
                  {"lens_loss_preference", apply_loss}};
  json inputs = {{"mode", wanted_width ? "Lux" : "SW"},
                 {"target_drag", false},
                 {"sw_m", wanted_width ? 5.0 : FiniteMember(in, "sw_m")},
                 {"sw_request_m", 0.0},
                 {"l_m", 9.0},
                 {"pixel_mm", 1.0},
                 {"lux", from_case("want_lux", 100.0)},
                 {"throw_ratio", from_case("throw_ratio", 1.5)},
                 {"scene_dist_m", from_case("scene_dist_m", 0.0)},
                 {"previous_lens_count", -1}};
  // The mode decides which value is solved for: "Lux" takes the illuminance as given and yields
  // the width, "SW" takes the width and yields the illuminance. The member read here has to follow
  // the same flag as the mode.
  const json r = RunCalcBlockLuxProbe({{"context", context}, {"inputs", inputs}});
  return r.at(wanted_width ? "sw_wanted_m" : "lux");
}

// Applies the same inputs to two containers. The values come from the first; the second only tells
// which fields were written, by comparing them with the unset markers. The exact comparison of
// floats holds because an untouched marker is read back as it was stored.
json OpticsFromTargetDistance(const json& in) {
  cinema::BaseContainer known, unknown;
  ApplyOpticsInputsToProjector(in, &known, false);
  ApplyOpticsInputsToProjector(in, &unknown, true);
  if (known.GetFloat(kProjRequestedDistance) == kProbeUnsetSceneDistance) return nullptr;
  const bool sets_sw = unknown.GetFloat(kProjDistance) != kProbeUnsetDistance;
  const bool sets_ratio = unknown.GetFloat(kProjThrowRatio) != kProbeUnsetRatio;
  // The distance is reported only together with sets_sw, which is judged by the distance field of
  // the second container; otherwise l_m is 0.
  return {{"sw_m", known.GetFloat(kProjImageWidth) / 100},
          {"throw_ratio", known.GetFloat(kProjThrowRatio)},
          {"l_m", sets_sw ? known.GetFloat(kProjDistance) / 100 : 0.0},
          {"sets_sw", sets_sw},
          {"sets_throw_ratio", sets_ratio}};
}

json ResyncOpticsToTargetCase(const json& in) {
  return InProbeFrame(in, [&](ProbeProjector& p) -> json {
    const double distance = FiniteMember(in, "dist_m") * 100;
    cinema::BaseContainer& c = p.container;
    // The markers must be in place before the lens selection runs, after the case has been
    // applied. Set later they would wipe the results, and without them a value left by the case
    // could not be told from a new one.
    c.SetFloat(kProjThrowRatio, kProbeUnsetRatio);
    c.SetFloat(kProjPixelSize, kProbeUnsetPixelOrLux);
    c.SetFloat(kProjIlluminance, kProbeUnsetPixelOrLux);
    ApplyLensSelection(&c, p.state.loaded ? &p.state : nullptr, distance);
    // An untouched throw ratio means that the selection did nothing, and the whole result is null.
    // Pixel size and illuminance may each stay untouched on their own, which gives a false flag
    // and a 0, so the marker value itself does not leak out.
    if (c.GetFloat(kProjThrowRatio) == kProbeUnsetRatio) return nullptr;
    const bool sets_pixel = c.GetFloat(kProjPixelSize) != kProbeUnsetPixelOrLux;
    const bool sets_lux = c.GetFloat(kProjIlluminance) != kProbeUnsetPixelOrLux;
    return {{"sw_m", c.GetFloat(kProjImageWidth) / 100},
            {"throw_ratio", c.GetFloat(kProjThrowRatio)},
            {"l_m", c.GetFloat(kProjDistance) / 100},
            {"sets_pixel", sets_pixel},
            {"pixel_mm", sets_pixel ? c.GetFloat(kProjPixelSize) : 0.0},
            {"sets_lux", sets_lux},
            {"lux", sets_lux ? c.GetFloat(kProjIlluminance) : 0.0}};
  });
}

}  // namespace

json DispatchGeneratorLotL2(const std::string& function, const json& input) { return RunParityLotL2(function, input); }

// The names are compared one after the other and the first match returns. Branches that need a
// complete projector run inside InProbeFrame; the others build what they need themselves.
json RunParityLotL2(const std::string& function, const json& in) {
  if (function == "RecalculateOptics") return RunRecalculateOpticsProbe(in);
  if (function == "ClampScreenWidthToThrow") {
    return InProbeFrame(in, [&](ProbeProjector& p) -> json {
      const double distance = FiniteMember(in, "throw_dist_m") * 100;
      const double requested = FiniteMember(in, "requested_sw_m") * 100;
      return ScreenWidthForThrowDistance(&p.container, &p.state, requested, distance) / 100;
    });
  }
  if (function == "SnapScreenWidthOutOfLensGap") {
    return InProbeFrame(in, [&](ProbeProjector& p) -> json {
      const double distance = FiniteMember(in, "throw_dist_m") * 100;
      const double width = FiniteMember(in, "sw_m") * 100;
      const cinema::BaseContainer& c = p.container;
      // Two distances go in: the projector's stored one from the container, already in cm, and the
      // case's throw distance, converted above.
      return common_drave::SnapScreenWidthOutOfLensGap(ProbeOpticsInput(p), ProjectorOpticsMode(c), c.GetFloat(kProjDistance),
                                                       width, distance) /
             100;
    });
  }
  if (function == "ResolveOpticsRange") {
    return InProbeFrame(in, [&](ProbeProjector& p) -> json {
      const double width = FiniteMember(in, "sw_m") * 100;
      const cinema::BaseContainer& c = p.container;
      const common_drave::ThrowRatioRange r =
          common_drave::ResolveOpticsRange(ProbeOpticsInput(p), ProjectorOpticsMode(c), width, c.GetFloat(kProjDistance));
      return {{"tr_min", r.tr_min}, {"tr_max", r.tr_max}, {"trusted", r.trusted}};
    });
  }
  if (function == "ApplyScreenWidthInput") {
    return InProbeFrame(in, [&](ProbeProjector& p) -> json {
      cinema::BaseContainer& c = p.container;
      // These writes come after the case has been applied and replace its width, ratio and
      // request. The request is preset to -1 cm, so an applied edit that left it alone would show
      // up as -0.01 m.
      c.SetFloat(kProjImageWidth, FiniteMember(in, "current_sw_m") * 100);
      c.SetFloat(kProjThrowRatio, FiniteMember(in, "current_tr"));
      c.SetFloat(kProjRequestedWidth, -1);
      const double scene = FiniteMember(in, "scene_dist_m") * 100;
      const double requested = FiniteMember(in, "requested_sw_m") * 100;
      // When the edit is refused, zeros are returned rather than the container's current values,
      // so a refusal looks the same whatever the projector held before.
      if (!ApplyRequestedScreenWidth(&c, &p.state, requested, scene))
        return {{"applied", false}, {"sw_request_m", 0.0}, {"sw_m", 0.0}, {"throw_ratio", 0.0}};
      return {{"applied", true},
              {"sw_request_m", c.GetFloat(kProjRequestedWidth) / 100},
              {"sw_m", c.GetFloat(kProjImageWidth) / 100},
              {"throw_ratio", c.GetFloat(kProjThrowRatio)}};
    });
  }
  if (function == "ResyncOpticsToTarget") return ResyncOpticsToTargetCase(in);
  if (function == "OpticsFromTargetDistance") return OpticsFromTargetDistance(in);
  if (function == "ProjectorPixelScale") {
    const bool from_database = in.at("from_database").get<bool>();
    const bool enabled = in.at("quad_pixel_enabled").get<bool>();
    const bool drive = in.at("has_quad_pixel_drive").get<bool>();
    cinema::BaseContainer c;
    // The flags pass through a container and a state and are read back for the call, so the
    // database test uses the same rule as a real projector, source 0.
    c.SetInt32(kProjSource, from_database ? 0 : 1);
    c.SetBool(kProjQuadPixel, enabled);
    ProjectorState st;
    st.loaded = true;
    st.quad_pixel_drive = drive;
    return common_drave::ProjectorPixelScale(c.GetInt32(kProjSource) == 0, st.quad_pixel_drive,
                                             c.GetBool(kProjQuadPixel));
  }
  if (function == "EditThrowDistance") return EditThrowDistance(in);
  if (function == "AxisMoveForDistance") {
    const double current = FiniteMember(in, "current_dist_m") * 100;
    const double wanted = FiniteMember(in, "wanted_dist_m") * 100;
    // Returns the fraction without looking at changed: a projector that was not moved has no
    // displacement and gives 0. Going from 10 m to 4 m by a move along the axis gives 0.6.
    return RunDistanceEditProbe(true, {}, OnAxis(current), current, wanted).axis_fraction;
  }
  if (function == "LensMoveForDistance") return LensMoveForDistance(in);
  if (function == "ScreenWidthForLux") return LuxCase(in, true);
  if (function == "IlluminanceOnImage") return LuxCase(in, false);
  throw std::runtime_error("unknown or Blender-only function: " + function);
}

}  // namespace talvo
