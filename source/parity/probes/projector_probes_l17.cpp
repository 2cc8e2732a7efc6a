/*
 * Turns JSON stacking inputs into projector parameters and a hand-filled ProjectorState, then has
 * ReadProjectorFrameConfig resolve them. No scene object is needed: each case fills a local
 * container and state, and both must be complete before the read. The resolved configuration then
 * feeds the machine count, the rig figures, the emit rule or the frame kind, or is returned whole.
 * DispatchGeneratorLotL17 picks the case by name.
 */
#include <stdexcept>
#include <string>

#include "core/host_units.h"
#include "optics/shift/stack_layout.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_stack_probes.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"

namespace talvo {

using common_drave::FiniteMember;
using common_drave::Int32Member;
using nlohmann::json;

namespace {

// Units go to the rows and units_cross to the columns. The source is set to 0 here, so a case that
// needs another source must change it after this call.
void SetStackParameters(cinema::BaseContainer* bc, bool on, int32_t units, int32_t units_cross) {
  bc->SetInt32(kProjSource, 0);
  bc->SetBool(kProjStacking, on);
  bc->SetInt32(kProjStackRows, units);
  bc->SetInt32(kProjStackColumns, units_cross);
}

void ApplyFrameChoiceInputs(const json& in, cinema::BaseContainer* bc, ProjectorState* state) {
  bc->SetInt32(kProjFrameChoice, Int32Member(in, "frame_choice_id"));
  const int32_t accessory = Int32Member(in, "db_frame_accessory_id");
  // Only a positive id counts as a resolved frame. Id 12 gives resolved with frame_id 12; id 0
  // gives unresolved, with the 0 still stored.
  state->frame_resolved = accessory > 0;
  state->frame_id = accessory;
}

// The machines of a frame configuration, as the rig counts them.
int32_t MachinesOf(const ProjectorFrameConfig& config) {
  // The zero load figures are fillers, as only the machines field of the result is read.
  return common_drave::RigLoad(0, 0, 0, 0, static_cast<int32_t>(common_drave::MachineCount(StackGeometryOf(config))))
      .machines;
}

json RigLoadCase(const json& in) {
  const int32_t n = Int32Member(in, "n");
  const double unit_weight = FiniteMember(in, "unit_weight");
  const double unit_power = FiniteMember(in, "unit_power");
  const double loss = FiniteMember(in, "loss_pct");
  const double unit_lumens = FiniteMember(in, "unit_lumens");
  cinema::BaseContainer bc;
  // Stacking is switched on with n rows and one column, so n alone sets the size of the stack.
  SetStackParameters(&bc, true, n, 1);
  ProjectorState state;
  state.loaded = true;
  state.weight = unit_weight;
  state.power = unit_power;
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(&bc, &state);
  // The count is derived from the resolved configuration and not from n, so the reader's own
  // handling of the rows is part of the result.
  const int32_t machines = static_cast<int32_t>(common_drave::MachineCount(StackGeometryOf(config)));
  const common_drave::RigLoadFigures r = common_drave::RigLoad(unit_lumens, state.weight, state.power, loss, machines);
  json out(json::value_t::object);
  out["machines"] = r.machines;
  out["lumens_published"] = r.lumens_published;
  out["rig_lumens"] = r.rig_lumens;
  out["loss_percent"] = r.loss_percent;
  out["on_screen_lumens"] = r.on_screen_lumens;
  out["has_weight"] = r.has_weight;
  out["has_power"] = r.has_power;
  out["load_published"] = r.load_published;
  out["weight_kg"] = r.weight_kg;
  out["power_w"] = r.power_w;
  return out;
}

json MachineCountCase(const json& in) {
  const json& frame = in.at("frame");
  cinema::BaseContainer bc;
  SetStackParameters(&bc, frame.at("enabled").get<bool>(), Int32Member(frame, "units"),
                     Int32Member(frame, "units_cross"));
  ProjectorState state;
  // Weight, power and frame data keep the state's defaults, since this case reports only the
  // machine count.
  state.loaded = true;
  return {{"machines", MachinesOf(ReadProjectorFrameConfig(&bc, &state))}};
}

json RigNodeEmitsCase(const json& in) {
  const bool stacked = in.at("stacked").get<bool>();
  cinema::BaseContainer bc;
  // Stacked asks for 2 by 1 and unstacked for 1 by 1, the smallest pair on either side of the
  // product test below.
  SetStackParameters(&bc, stacked, stacked ? 2 : 1, 1);
  bc.SetFloat(kProjThrowRatio, FiniteMember(in, "throw_ratio"));
  ProjectorState state;
  state.loaded = true;
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(&bc, &state);
  double ratio = bc.GetFloat(kProjThrowRatio);
  // Written as a negated comparison so that NaN is caught along with zero and negative ratios; all
  // of them become 1.
  if (!(ratio > 0)) ratio = 1;
  // The switch alone is not enough: an enabled stack of 1 by 1 has product 1 and does not count as
  // stacked.
  const bool node_stacked = config.enabled && config.first_count * config.second_count > 1;
  return {{"emits", common_drave::RigNodeEmits(node_stacked, ratio)}};
}

json StackFrameKindCase(const json& in) {
  cinema::BaseContainer bc;
  SetStackParameters(&bc, true, 2, 1);
  ProjectorState state;
  state.loaded = in.at("has_database").get<bool>();
  ApplyFrameChoiceInputs(in, &bc, &state);
  ProjectorFrameConfig config;
  if (state.loaded) {
    config = ReadProjectorFrameConfig(&bc, &state);
  } else {
    // Replaces the 0 written by SetStackParameters. Without a database the reader gets source 1
    // and no state, so the accessory id stored above has no effect on this branch.
    bc.SetInt32(kProjSource, 1);
    config = ReadProjectorFrameConfig(&bc, nullptr);
  }
  // The custom flag is tested first, so it wins if both flags are set.
  const char* kind = config.custom_frame ? "CUSTOM" : config.database_frame ? "DB" : "NONE";
  return {{"kind", kind}};
}

// Each key read through an Or helper has a fallback, so a case may name just the values it is
// about. The two ids read by ApplyFrameChoiceInputs have no fallback here.
json ResolveStackCase(const json& in) {
  cinema::BaseContainer bc;
  ProjectorState state;
  bc.SetInt32(kProjSource, 0);
  bc.SetInt32(kProjStackColumns, Int32MemberOr(in, "units_cross", 1));
  bc.SetInt32(kProjStackRows, Int32MemberOr(in, "units", 1));
  bc.SetBool(kProjStacking, BoolMemberOr(in, "enabled", false));
  ApplyFrameChoiceInputs(in, &bc, &state);
  // Typed lengths are scaled from metres to centimetres: 0.5 becomes 50. The frame and body sizes
  // below are scaled too, but the two stack heights go into the state as given.
  bc.SetFloat(kProjStackPitch, FiniteMemberOr(in, "typed_pitch_m", 0.0) * kCmPerM);
  bc.SetFloat(kProjStackGap, FiniteMemberOr(in, "extra_gap_cross_m", 0.0) * kCmPerM);
  state.loaded = BoolMemberOr(in, "has_database", false);
  state.stack_height_without_frame = FiniteMemberOr(in, "datasheet_pitch_m", 0.0);
  state.stack_max_without_frame = Int32MemberOr(in, "datasheet_max", 0);
  state.frame_stack_height = FiniteMemberOr(in, "db_frame_pitch_m", 0.0);
  state.has_frame_mesh = BoolMemberOr(in, "db_frame_has_mesh", false);
  state.frame_size.x = FiniteMemberOr(in, "db_frame_w_m", 0.0) * kCmPerM;
  state.frame_size.y = FiniteMemberOr(in, "db_frame_h_m", 0.0) * kCmPerM;
  // Missing mount limits go in as -1, unlike datasheet_max, whose fallback is 0. This keeps an
  // absent limit distinct from a given 0.
  state.stack_max_table_mount = Int32MemberOr(in, "db_frame_max_table", -1);
  state.stack_max_ceiling_mount = Int32MemberOr(in, "db_frame_max_ceiling", -1);
  state.body_size.y = FiniteMemberOr(in, "body_h_m", 0.0) * kCmPerM;
  state.body_size.x = FiniteMemberOr(in, "body_w_m", 0.0) * kCmPerM;
  return FrameConfigToJson(ReadProjectorFrameConfig(&bc, &state));
}

}  // namespace

json DispatchGeneratorLotL17(const std::string& function, const json& in) {
  if (function == "RigLoad") return RigLoadCase(in);
  if (function == "MachineCount") return MachineCountCase(in);
  if (function == "RigNodeEmits") return RigNodeEmitsCase(in);
  if (function == "StackFrameKindFor") return StackFrameKindCase(in);
  if (function == "ResolveStack") return ResolveStackCase(in);
  throw std::runtime_error("generator: no L17 function " + function);
}

}  // namespace talvo
