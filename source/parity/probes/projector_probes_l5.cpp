/*
 * Runs single lens-shift and stacking routines of the projector on JSON cases and returns their
 * results as JSON. RunParityLotL5 picks a case function by name; that function fills a fresh
 * container and state, or a new projector generator, calls the routine and converts the answer
 * back. Most lengths arrive in metres, are multiplied by kCmPerM on the way in and divided by it
 * on the way out, while shift values pass through unscaled. The functions here keep nothing
 * between cases, so a case must carry its whole input. Input that cannot be run is reported by
 * throwing.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/host_units.h"
#include "optics/shift/image_circle_limits.h"
#include "optics/shift/lens_shift_limits.h"
#include "optics/shift/stack_layout.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_stack_probes.h"
#include "projector/projector_messages.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/stacking_notices.h"

namespace talvo {

using common_drave::FiniteMember;
using common_drave::Int32Member;
using common_drave::Point2D;
using nlohmann::json;

namespace {

// The database frame that "frame": "DB" stands for.
constexpr int32_t kProbeDbFrameId = 7;
// The rig routines take a database state only with a model; the probe's record is model 1.
constexpr int32_t kProbeModelId = 1;

// The checked at() makes a point with fewer than two numbers throw; elements after the second are
// ignored.
Point2D Point2DFromJson(const json& p) { return {p.at(0).get<double>(), p.at(1).get<double>()}; }

// Converting to a vector first makes a value that is not an array throw, where looping over the
// JSON directly would also accept an object or a single number. An empty array gives an empty
// list.
std::vector<Point2D> PointListFromJson(const json& list) {
  std::vector<Point2D> out;
  for (const json& p : list.get<std::vector<json>>()) out.push_back(Point2DFromJson(p));
  return out;
}

// Starting from json::array() keeps an empty list as [] in the output; a default json would come
// out as null.
json PointListToJson(const std::vector<Point2D>& points) {
  json out = json::array();
  for (const Point2D& p : points) out.push_back(json::array({p.x, p.y}));
  return out;
}

json ShiftPairToJson(const Point2D& p) { return {{"h", p.x}, {"v", p.y}}; }

// Scales all three components from metres to centimetres without changing a sign, because its
// callers use the result as sizes and not as positions.
cinema::Vector PointMetresFromJson(const json& p) {
  return {p.at(0).get<double>() * kCmPerM, p.at(1).get<double>() * kCmPerM, p.at(2).get<double>() * kCmPerM};
}

}  // namespace

// The four travels and the aspect are all read without a fallback, unlike the optional members
// elsewhere, and they are passed on in the units of the case.
common_drave::ShiftTravel ShiftLimitsFromJson(const json& travel) {
  common_drave::ShiftTravel t;
  t.up = FiniteMember(travel, "up");
  t.down = FiniteMember(travel, "down");
  t.left = FiniteMember(travel, "left");
  t.right = FiniteMember(travel, "right");
  t.aspect = FiniteMember(travel, "aspect");
  return t;
}

// Makes the state look like a loaded database projector whose image circle is the polygon of the
// case. The old circle is cleared first, so calling this twice on one state replaces the points
// and does not append them. A missing aspect counts as 1.
void ReadPolygonAspectFromJson(const json& circle, ProjectorState* state) {
  state->loaded = true;
  state->model_id = kProbeModelId;
  state->image_circle.clear();
  for (const Point2D& p : PointListFromJson(circle.at("polygon"))) state->image_circle.emplace_back(p.x, p.y);
  state->aspect = FiniteMemberOr(circle, "aspect", 1.0);
}

// Puts the zone of the case straight into the generator's state cache, where the drag routines
// find it. It has to run before any of them is called on that generator.
void ReadImagePolygonFromJson(cinema::ProjectorGenerator* gen, const json& circle, const json& rig_probes) {
  LensShiftZone zone;
  for (const Point2D& p : PointListFromJson(circle.at("polygon"))) zone.polygon.emplace_back(p.x, p.y);
  const int32_t n = static_cast<int32_t>(zone.polygon.size());
  // Joins each point to the next and the last back to the first, so the outline is closed: four
  // points give 0-1, 1-2, 2-3 and 3-0. With an empty polygon the loop does not run, so the
  // remainder by zero is not reached.
  for (int32_t i = 0; i < n; ++i) zone.edges.emplace_back(i, (i + 1) % n);
  zone.scale = FiniteMemberOr(circle, "matrix_width", 1.0);
  zone.aspect = FiniteMemberOr(circle, "aspect", 1.0);
  std::vector<Point2D> probes = PointListFromJson(rig_probes);
  gen->StateCache().SetShiftLimits(std::move(zone), std::move(probes));
}

// An empty object gives a disabled stack of one by one unit with zero spacing. Both spacings are
// converted to centimetres here, so callers must not scale them again.
ProjectorFrameConfig StackSettingsFromJson(const json& frame) {
  ProjectorFrameConfig c;
  c.enabled = BoolMemberOr(frame, "enabled", false);
  c.first_count = Int32MemberOr(frame, "units", 1);
  c.second_count = Int32MemberOr(frame, "units_cross", 1);
  c.first_spacing = FiniteMemberOr(frame, "pitch", 0.0) * kCmPerM;
  // The minimum starts equal to the spacing itself, which leaves no room between the two.
  // ClampStackGapCase overwrites it afterwards because its cases give the minimum separately.
  c.second_spacing = c.minimum_second_spacing = FiniteMemberOr(frame, "cross_pitch", 0.0) * kCmPerM;
  return c;
}

// Sets up the container and the state for the two rig questions of RigProbeCase. Unlike
// StackSettingsFromJson, it does not build a resolved configuration: it supplies the raw
// parameters and body data and leaves the resolving to the routine under test.
void RigProbeFromJson(const json& in, const json& frame, cinema::BaseContainer* bc, ProjectorState* state) {
  bc->SetInt32(kProjSource, 0);
  bc->SetBool(kProjStacking, BoolMemberOr(frame, "enabled", false));
  bc->SetInt32(kProjStackRows, Int32MemberOr(frame, "units", 1));
  bc->SetInt32(kProjStackColumns, Int32MemberOr(frame, "units_cross", 1));
  state->loaded = true;
  // This pitch stays in metres while the neighbouring body width goes to centimetres. A pitch of
  // 0.4 is stored as 0.4, but a cross_pitch of 0.5 is stored as 50. Scaling both alike would make
  // the rows a hundred times too far apart.
  state->stack_height_without_frame = FiniteMemberOr(frame, "pitch", 0.0);
  state->body_size.x = FiniteMemberOr(frame, "cross_pitch", 0.0) * kCmPerM;
  bc->SetFloat(kProjImageWidth, FiniteMember(in, "screen_width") * kCmPerM);
  bc->SetFloat(kProjShiftH, FiniteMember(in, "h"));
  bc->SetFloat(kProjShiftV, FiniteMember(in, "v"));
  const json& origin = in.at("applied_origin");
  // The case gives the origin in the picture plane only, so the third component is zero.
  bc->SetVector(kProjRigAnchorOffset, {origin.at(0).get<double>() * kCmPerM, origin.at(1).get<double>() * kCmPerM, 0});
  ReadPolygonAspectFromJson(in.at("image_circle"), state);
}

namespace {

// Feeds the resolver every source a stack pitch can come from: the typed value, the body size, the
// datasheet and the frame. Members left out of the case fall back to a neutral value, so a case
// needs to name just what it tests.
json ResolveStackCase(const json& in) {
  cinema::BaseContainer bc;
  ProjectorState state;
  bc.SetInt32(kProjSource, BoolMemberOr(in, "is_custom", false) ? 1 : 0);
  bc.SetBool(kProjStacking, BoolMemberOr(in, "enabled", false));
  bc.SetInt32(kProjStackRows, Int32MemberOr(in, "units", 1));
  bc.SetInt32(kProjStackColumns, Int32MemberOr(in, "units_cross", 1));
  const std::string frame = in.contains("frame") ? in.at("frame").get<std::string>() : "NONE";
  const bool db_frame = frame == "DB";
  // Choice 1 is the custom frame and 0 is none, while a database frame is stored as a code derived
  // from its id. A name other than CUSTOM or DB therefore counts as no frame and raises no error.
  bc.SetInt32(kProjFrameChoice,
              frame == "CUSTOM" ? 1 : db_frame ? common_drave::FrameChoiceFromFrameId(kProbeDbFrameId) : 0);
  bc.SetFloat(kProjFrameWidth, FiniteMemberOr(in, "custom_frame_w_m", 0.0) * kCmPerM);
  bc.SetFloat(kProjFrameHeight, FiniteMemberOr(in, "custom_frame_h_m", 0.0) * kCmPerM);
  bc.SetFloat(kProjStackPitch, FiniteMemberOr(in, "typed_pitch_m", 0.0) * kCmPerM);
  const double body_h = FiniteMemberOr(in, "body_h_m", 0.0) * kCmPerM;
  const double body_w = FiniteMemberOr(in, "body_w_m", 0.0) * kCmPerM;
  bc.SetFloat(kProjBodyHeight, body_h);
  bc.SetFloat(kProjBodyWidth, body_w);
  // The body size goes into both the container and the state, so the resolver gets the same size
  // from either place.
  state.body_size.y = body_h;
  state.body_size.x = body_w;
  bc.SetFloat(kProjStackGap, FiniteMemberOr(in, "extra_gap_cross_m", 0.0) * kCmPerM);
  state.loaded = BoolMemberOr(in, "has_database", false);
  // Datasheet and frame pitches stay in metres in the state, although the sizes around them are in
  // centimetres.
  state.stack_height_without_frame = FiniteMemberOr(in, "datasheet_pitch_m", 0.0);
  state.stack_max_without_frame = Int32MemberOr(in, "datasheet_max", 0);
  // The id and the sizes of the frame are filled in for every case; this flag and the frame choice
  // above are what differ when the case has no database frame.
  state.frame_resolved = db_frame;
  state.frame_id = kProbeDbFrameId;
  state.frame_stack_height = FiniteMemberOr(in, "db_frame_pitch_m", 0.0);
  state.has_frame_mesh = BoolMemberOr(in, "db_frame_has_mesh", false);
  state.frame_size.x = FiniteMemberOr(in, "db_frame_w_m", 0.0) * kCmPerM;
  state.frame_size.y = FiniteMemberOr(in, "db_frame_h_m", 0.0) * kCmPerM;
  // A missing frame limit is passed as -1, so it stays distinct from a limit of 0 given in the
  // case. The datasheet limit above uses 0 as its default instead.
  state.stack_max_table_mount = Int32MemberOr(in, "db_frame_max_table", -1);
  state.stack_max_ceiling_mount = Int32MemberOr(in, "db_frame_max_ceiling", -1);
  return FrameConfigToJson(ReadProjectorFrameConfig(&bc, &state));
}

// The travels are stored as the fractions the case gives, with no scaling. The aspect in the
// answer is not an input: it comes back from ReadCustomMatrixRecord along with the travels.
json CustomShiftTravelRawCase(const json& in) {
  cinema::BaseContainer bc;
  bc.SetInt32(kProjCustomMatrixW, Int32Member(in, "matrix_h"));
  bc.SetInt32(kProjCustomMatrixH, Int32Member(in, "matrix_v"));
  bc.SetFloat(kProjShiftUp, FiniteMember(in, "up_frac"));
  bc.SetFloat(kProjShiftDown, FiniteMember(in, "down_frac"));
  bc.SetFloat(kProjShiftLeft, FiniteMember(in, "left_frac"));
  bc.SetFloat(kProjShiftRight, FiniteMember(in, "right_frac"));
  const common_drave::ShiftTravel t = ReadCustomMatrixRecord(&bc);
  return {{"up", t.up}, {"down", t.down}, {"left", t.left}, {"right", t.right}, {"aspect", t.aspect}};
}

json HoldCustomShiftCase(const json& in) {
  double h = FiniteMember(in, "h"), v = FiniteMember(in, "v");
  // The held pair is read back from the same h and v that go into the call, so both must be plain
  // variables and not constants.
  common_drave::HoldCustomShiftInZone(ShiftLimitsFromJson(in.at("travel")), h, v);
  return ShiftPairToJson({h, v});
}

// The drag routines of a projector instance whose shift zone the case gives.
json ShiftDragCase(const std::string& function, const json& in) {
  // A case that asks for unsnapped values cannot be answered here, so it fails with a message and
  // does not return a snapped result that would look like a mismatch.
  if (!BoolMemberOr(in, "snap_to_display", true)) throw std::runtime_error("C4D always snaps to the display precision");
  auto gen = NewProjectorGenerator();
  if (!gen) throw std::runtime_error("cannot allocate a projector");
  ReadImagePolygonFromJson(gen.get(), in.at("image_circle"), in.at("rig_probes"));
  if (function == "HoldShiftNearest") {
    // The seed is the shift the search starts from, and it must be in the cache before
    // ShiftFromImagePoint runs. The axis drag below takes its current shift as arguments instead.
    gen->StateCache().SetSeedShift({FiniteMember(in, "seed_h"), FiniteMember(in, "seed_v")});
    const double v = FiniteMember(in, "desired_v");
    const double h = FiniteMember(in, "desired_h");
    return ShiftPairToJson(gen->ShiftFromImagePoint(h, v));
  }
  const double target = FiniteMember(in, "target");
  const double v = FiniteMember(in, "cur_v");
  const double h = FiniteMember(in, "cur_h");
  // Tells which axis the target belongs to. It has no default, because the same target on the
  // other axis would be a different drag.
  const bool edit_is_h = in.at("edit_is_h").get<bool>();
  return ShiftPairToJson(gen->ShiftAxisFromDrag(edit_is_h, h, v, target));
}

// ClampStoredShift works in place on the container, so the case writes the shift, runs the clamp
// and reads the same two parameters again. Whether the rig fits is also read from the container
// afterwards.
json ClampStoredShiftCase(const json& in) {
  cinema::BaseContainer bc;
  ProjectorState state;
  const bool is_custom = BoolMemberOr(in, "is_custom", false);
  const json& frame = in.at("frame");
  // The polygon of the case goes into the state, but for a stacked custom projector the circle
  // comes from container parameters that this case does not fill. The answer would then ignore the
  // polygon, so the case is refused.
  if (is_custom && BoolMemberOr(frame, "enabled", false))
    throw std::runtime_error("a stacked custom projector draws its circle from the container");
  bc.SetInt32(kProjSource, is_custom ? 1 : 0);
  const double h = FiniteMember(in, "h"), v = FiniteMember(in, "v");
  bc.SetFloat(kProjShiftH, h);
  bc.SetFloat(kProjShiftV, v);
  ReadPolygonAspectFromJson(in.at("image_circle"), &state);
  const ProjectorFrameConfig config = StackSettingsFromJson(frame);
  ClampStoredShift(&bc, &state, config, FiniteMember(in, "screen_width_m") * kCmPerM);
  const double out_h = bc.GetFloat(kProjShiftH), out_v = bc.GetFloat(kProjShiftV);
  // The comparison is exact on purpose: a shift already inside the circle must come back bit for
  // bit to count as unchanged, and even a rounding difference reports a change.
  return {{"h", out_h},
          {"v", out_v},
          {"changed", !(out_h == h) || !(out_v == v)},
          {"rig_fits", bc.GetBool(kProjRigFitsCircle)}};
}

json ClampStackGapCase(const json& in) {
  cinema::BaseContainer bc;
  ProjectorState state;
  bc.SetInt32(kProjSource, 0);
  ReadPolygonAspectFromJson(in.at("image_circle"), &state);
  ProjectorFrameConfig config = StackSettingsFromJson(in.at("frame"));
  // Must follow StackSettingsFromJson, which has just set the minimum to the full cross pitch.
  // With a cross_pitch of 0.6 and a minimum of 0.5, the configuration holds 60 and 50.
  config.minimum_second_spacing = FiniteMember(in, "cross_pitch_min_m") * kCmPerM;
  bc.SetFloat(kProjStackGap, FiniteMember(in, "stored_gap_m") * kCmPerM);
  // The gap and the held flag are input and output at once: the clamp starts from the stored
  // values and the answer reports what it leaves in the container.
  bc.SetBool(kProjGapHeld, in.at("was_held").get<bool>());
  const bool changed = ClampStackGap(&bc, &state, config, FiniteMember(in, "screen_width_m") * kCmPerM);
  return {{"gap_m", bc.GetFloat(kProjStackGap) / kCmPerM}, {"held", bc.GetBool(kProjGapHeld)}, {"changed", changed}};
}

json StackLegacyOriginCase(const json& in) {
  const std::string position = in.at("position").get<std::string>();
  cinema::BaseContainer bc;
  // Rows are coded 2 for TOP and 1 for MIDDLE; every other text gives 0. The column anchor is not
  // set, so a case can vary the row alone.
  bc.SetInt32(kProjStackAnchorRow, position == "TOP" ? 2 : position == "MIDDLE" ? 1 : 0);
  const cinema::Vector o = GetProjectorLensOffset(&bc, StackSettingsFromJson(in.at("frame")));
  return {{"x", o.x / kCmPerM}, {"y", o.y / kCmPerM}};
}

// Both questions share one setup. The count is asked for by parameter id, so along_cross selects
// columns or rows and is read only after the yes or no question has returned.
json RigProbeCase(const std::string& function, const json& in) {
  cinema::BaseContainer bc;
  ProjectorState state;
  RigProbeFromJson(in, in.at("frame_at_min_gap"), &bc, &state);
  if (function == "RigHoldsThePicture") return {{"holds", StackHoldsPicture(&bc, &state)}};
  const bool along_cross = in.at("along_cross").get<bool>();
  return {{"count", LargestStackForRequest(&bc, &state, along_cross ? kProjStackColumns : kProjStackRows)}};
}

// Refits a custom frame after the body changed. The container holds the present body and frame
// together with the body the frame was last fitted to, and RefitCustomFrame replaces the frame
// sizes in place.
json RefitCustomFrameCase(const json& in) {
  cinema::BaseContainer bc;
  bc.SetInt32(kProjSource, 1);
  bc.SetInt32(kProjFrameChoice, 1);
  const cinema::Vector fitted = PointMetresFromJson(in.at("fitted_body"));
  const cinema::Vector body = PointMetresFromJson(in.at("body"));
  const cinema::Vector frame = PointMetresFromJson(in.at("frame"));
  // The floor is fixed on this side, so a case written for another one is refused. The tolerance
  // only absorbs rounding in the decimal 0.01.
  if (std::abs(FiniteMember(in, "min_size") - 0.01) > 1e-12) throw std::runtime_error("C4D's custom frame floor is 1 cm");
  bc.SetFloat(kProjBodyWidth, body.x);
  bc.SetFloat(kProjBodyHeight, body.y);
  bc.SetFloat(kProjBodyDepth, body.z);
  bc.SetFloat(kProjFrameWidth, frame.x);
  bc.SetFloat(kProjFrameHeight, frame.y);
  bc.SetFloat(kProjFrameDepth, frame.z);
  bc.SetVector(kProjCasingBodyAtRefit, fitted);
  RefitCustomFrame(&bc);
  return {{"frame", json::array({bc.GetFloat(kProjFrameWidth) / kCmPerM, bc.GetFloat(kProjFrameHeight) / kCmPerM,
                                 bc.GetFloat(kProjFrameDepth) / kCmPerM})}};
}

json ShiftDragGainCase(const json& in) {
  auto gen = NewProjectorGenerator();
  if (!gen) throw std::runtime_error("cannot allocate a projector");
  ReadImagePolygonFromJson(gen.get(), in.at("image_circle"), in.at("rig_probes"));
  return {{"gain", ShiftDragGain(*gen, FiniteMember(in, "pixels_per_raw_unit"))}};
}

json ShiftAfterRigMoveCase(const json& in) {
  const json& move = in.at("move");
  // The floor keeps the width above zero for a screen width of zero or less. Width and move are
  // both in centimetres, so their ratio does not depend on the unit.
  const double width = std::max(FiniteMember(in, "screen_width") * kCmPerM, 0.001);
  const double v = FiniteMember(in, "v"), h = FiniteMember(in, "h");
  return ShiftPairToJson(common_drave::ShiftAfterRigMove(
      h, v, {move.at(0).get<double>() * kCmPerM, move.at(1).get<double>() * kCmPerM}, width));
}

json RigShiftLimitOutlinesCase(const json& in) {
  const json& circle_in = in.at("image_circle");
  common_drave::ImageCircle circle;
  circle.points = PointListFromJson(circle_in.at("polygon"));
  circle.matrix_width = 1.0;
  const double aspect = FiniteMemberOr(circle_in, "aspect", 1.0);
  // An aspect of zero, a negative one or one up to 1e-6 is replaced by 1, so a case with aspect 0
  // is computed as a square.
  circle.aspect = aspect > 1e-6 ? aspect : 1.0;
  const std::vector<Point2D> deltas = PointListFromJson(in.at("deltas"));
  json outlines = json::array();
  for (const std::vector<Point2D>& outline : common_drave::RigShiftLimitOutlines(circle, deltas))
    outlines.push_back(PointListToJson(outline));
  return {{"outlines", std::move(outlines)}};
}

// The residual shifts go in unscaled and the width in centimetres, which is why the distance is
// divided by kCmPerM before it is returned.
json StackUnitMissCase(const json& in) {
  common_drave::StackUnitShift unit;
  unit.resid_h = FiniteMember(in, "resid_h");
  unit.resid_v = FiniteMember(in, "resid_v");
  const double width = std::max(FiniteMember(in, "screen_width") * kCmPerM, 0.001);
  return {{"distance", common_drave::StackUnitMissDistance(unit, width) / kCmPerM}};
}

}  // namespace

// Forwards unchanged, so both entry points give the same answer for the same case.
json DispatchGeneratorLotL5(const std::string& function, const json& input) {
  return RunParityLotL5(function, input);
}

// Compares the name with each known function in turn and returns from the first match. A new case
// needs a branch here as well as its function, or it ends in the error at the bottom.
json RunParityLotL5(const std::string& function, const json& in) {
  if (function == "ResolveStack") return ResolveStackCase(in);
  if (function == "CustomShiftTravelRaw") return CustomShiftTravelRawCase(in);
  if (function == "CustomShiftZone")
    return {{"zone", PointListToJson(common_drave::CustomShiftZone(ShiftLimitsFromJson(in.at("travel"))))}};
  if (function == "HoldCustomShiftInZone") return HoldCustomShiftCase(in);
  if (function == "SnapShiftPairToDisplayPrecision") {
    const double aspect = FiniteMember(in, "aspect"), v = FiniteMember(in, "v"), h = FiniteMember(in, "h");
    return ShiftPairToJson(common_drave::SnapShiftPairToDisplayPrecision(h, v, aspect));
  }
  if (function == "ClampShiftAxisFollow" || function == "HoldShiftNearest") return ShiftDragCase(function, in);
  if (function == "ClampStoredShift") return ClampStoredShiftCase(in);
  if (function == "ClampStackGap") return ClampStackGapCase(in);
  if (function == "StackOriginFromAnchor") {
    // The settings hold centimetres, so the origin is divided back to metres like the other
    // lengths.
    const Point2D o = StackOriginFromAnchor(StackSettingsFromJson(in.at("frame")));
    return {{"x", o.x / kCmPerM}, {"y", o.y / kCmPerM}};
  }
  if (function == "StackLegacyAppliedOrigin") return StackLegacyOriginCase(in);
  if (function == "RigHoldsThePicture" || function == "RefusedStackCount") return RigProbeCase(function, in);
  if (function == "RefitCustomFrame") return RefitCustomFrameCase(in);
  if (function == "ShiftDragGain") return ShiftDragGainCase(in);
  if (function == "ShiftAfterRigMove") return ShiftAfterRigMoveCase(in);
  if (function == "RigShiftLimitOutlines") return RigShiftLimitOutlinesCase(in);
  if (function == "StackUnitMissDistance") return StackUnitMissCase(in);
  // Throwing keeps a misspelled name from passing as an empty result.
  throw std::runtime_error("unknown or Blender-only function: " + function);
}

}  // namespace talvo
