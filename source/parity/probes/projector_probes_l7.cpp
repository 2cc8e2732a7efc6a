/*
 * Checks which frames, caps and hand-added accessories a projector gets, which of them clash, and
 * which material each group of mesh faces receives. RunParityLotL7 picks the case by name; the
 * projector and lens ids come with the call and not from the JSON. Cases that need the projector
 * database get it through ProbeContext, which throws when there is none. Accessory cases resolve
 * into a ProjectorState and report what it holds, so the container must have its choices set
 * before each resolve.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "optics/shift/stack_layout.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_accessory_probes.h"
#include "parity/probes/projector_probe_lots.h"
#include "parity/probes/projector_stack_probes.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/stacking_notices.h"
#include "projectordatabase/frame_accessory_choices.h"
#include "projectordatabase/material_resolution.h"

namespace talvo {

using common_drave::Int32FromJson;
using common_drave::Int32Member;
using common_drave::ProjectorDatabase;
using nlohmann::json;

namespace {

// The database that the harness passed for one case, and the case's name for the error.
struct ProbeContext {
  // Borrowed from the caller and null for cases that run without a database.
  const ProjectorDatabase* database = nullptr;
  std::string function;

  // Checked at the point of use and not at dispatch, so cases such as FaceGroupMaterialId still
  // run without a database.
  const ProjectorDatabase& RequireDatabase() const {
    if (!database) throw std::runtime_error(function + ": a database is expected");
    return *database;
  }
};

json AccessoryEntryToJson(const ProjectorAccessory& entry) {
  return {{"id_accessory", entry.id}, {"label", entry.name}, {"conflict", entry.conflict}};
}

// One entry is written for each zone that CollectZoneFaces returns, in its order. The array is
// created up front so that no zones gives [] and not null.
json FaceGroupsToJson(const common_drave::EntityMaterialPlan& part, const common_drave::Mesh3D& mesh) {
  json groups = json::array();
  for (const common_drave::MaterialZone& zone : common_drave::CollectZoneFaces(part, mesh)) {
    groups.push_back({{"slot_index", zone.slot_index},
                      {"slot_name", zone.slot_name},
                      {"id_pbr_material_rest", zone.base_material_id},
                      {"id_pbr_material_on", zone.lit_material_id},
                      {"faces", zone.polygon_indices}});
  }
  return groups;
}

// Rebuilds a material plan and a mesh from the case. The mesh gets just a number of faces and a
// slot for them, with no vertices, because the grouping is tested on slots alone.
json FaceGroupsFromResolutionCase(const json& in) {
  const json& part_in = in.at("part");
  common_drave::EntityMaterialPlan part;
  for (const json& z : part_in.at("zones").get<std::vector<json>>()) {
    common_drave::PlanZone zone;
    zone.slot_index = Int32Member(z, "slot_index");
    zone.slot_name = z.contains("slot_name") ? z.at("slot_name").get<std::string>() : std::string();
    zone.base_material_id = Int32MemberOr(z, "id_pbr_material_rest", 0);
    zone.lit_material_id = Int32MemberOr(z, "id_pbr_material_on", 0);
    zone.applied = BoolMemberOr(z, "applied", false);
    part.zones.push_back(std::move(zone));
  }
  const int32_t face_count = Int32Member(in, "face_count");
  constexpr int32_t kMaxFaces = 1 << 24;
  // The count is checked before it sizes the mesh, so a negative or huge number ends in a clear
  // message and not in an enormous allocation. The limit itself, 16777216, is still accepted.
  if (face_count < 0 || face_count > kMaxFaces)
    throw std::runtime_error("face_count " + std::to_string(face_count) + " is outside 0 to " + std::to_string(kMaxFaces));
  common_drave::Mesh3D mesh;
  mesh.polygons.resize(static_cast<size_t>(std::max(face_count, 0)));
  for (const json& slot : in.at("face_materials").get<std::vector<json>>())
    mesh.polygon_slots.push_back(Int32FromJson(slot, "face_materials"));
  return {{"groups", FaceGroupsToJson(part, mesh)}};
}

// Builds a single zone and asks it for the material in the projecting or the resting state. A
// material id missing from the group is passed as 0.
json FaceGroupMaterialIdCase(const json& in) {
  const json& group = in.at("group");
  const bool projecting = in.at("projecting").get<bool>();
  common_drave::MaterialZone zone;
  zone.lit_material_id = Int32MemberOr(group, "id_pbr_material_on", 0);
  zone.base_material_id = Int32MemberOr(group, "id_pbr_material_rest", 0);
  zone.slot_index = Int32MemberOr(group, "slot_index", 0);
  return {{"id_pbr_material", zone.MaterialFor(projecting)}};
}

json WatchLensCase(const json& in) {
  // One watch lives through all the steps, because each answer depends on the projector and lens
  // remembered from earlier ones. The steps must run in the order given, and the final memory is
  // returned with the answers.
  common_drave::LensClashWatch watch;
  json remove = json::array();
  for (const json& step : in.at("steps").get<std::vector<json>>()) {
    const bool any = step.at("any_clashing").get<bool>();
    const int32_t lens = Int32Member(step, "lens_ref");
    const int32_t projector = Int32Member(step, "projector_ref");
    remove.push_back(common_drave::WatchLensForClashingAccessories(watch, projector, lens, any));
  }
  return {{"remove", std::move(remove)}, {"watch", json::array({watch.IdProjector, watch.IdLens})}};
}

// Puts the frame choice in the container, leaves the work to ResolveAccessoriesToJson and adds the
// choice to its answer. Without hand_ids the list stays empty and only the automatic accessories
// are resolved.
json ResolveAccessoriesCase(const json& in, const ProbeContext& ctx, int32_t projector, int32_t lens) {
  const int32_t frame_choice = Int32Member(in, "frame_choice");
  std::vector<int32_t> hand_ids;
  if (in.contains("hand_ids"))
    for (const json& id : in.at("hand_ids").get<std::vector<json>>()) hand_ids.push_back(Int32FromJson(id, "hand_ids"));
  cinema::BaseContainer bc;
  bc.SetInt32(kProjFrameChoice, frame_choice);
  json out = ResolveAccessoriesToJson(&bc, ctx.RequireDatabase(), projector, lens, hand_ids);
  out["frame_choice"] = frame_choice;
  return out;
}

}  // namespace

// Pairs each choice code with a JSON object describing it. The accessory id is derived back from
// the code, so both stay in step with the encoding that the frame parameter uses.
std::vector<AccessoryChoiceEntry> ListAccessoryChoiceEntries(const ProjectorDatabase& db, int32_t projector,
                                                             int32_t lens, bool frames) {
  std::vector<AccessoryChoiceEntry> entries;
  for (const common_drave::FrameAccessoryChoice& c : common_drave::ListAccessoryChoices(db, projector, lens, frames)) {
    json object(json::value_t::object);
    object["id_accessory"] = common_drave::FrameIdFromFrameChoice(c.ChoiceCode);
    object["value"] = c.ChoiceCode;
    object["is_frame"] = frames;
    object["name"] = c.DisplayLabel;
    entries.push_back({c.ChoiceCode, std::move(object)});
  }
  return entries;
}

// Resolves once with no hand-picked accessory to get the frame, the caps and their clashes, then
// once more for each hand id on a copy of that result. The caller sets the frame choice
// beforehand; the accessory choice in the container is overwritten and left at 0.
json ResolveAccessoriesToJson(cinema::BaseContainer* bc, const ProjectorDatabase& db, int32_t projector, int32_t lens,
                              const std::vector<int32_t>& hand_ids) {
  // Clears a choice left by the caller, which would otherwise be part of the base result and of
  // every copy made from it.
  bc->SetInt32(kProjAccessoryChoice, 0);
  ProjectorState base;
  base.loaded = true;
  base.model_id = projector;
  ResolveProjectorAccessories(bc, db, projector, lens, &base, false);
  json caps = json::array();
  for (const ProjectorAccessory& cap : base.accessories) caps.push_back(AccessoryEntryToJson(cap));
  json clashing = json::array();
  for (const AccessoryCollision& c : ListActiveAccessoryChoices(bc, &base))
    clashing.push_back({{"id_accessory", c.id}, {"is_frame", c.is_frame}, {"label", c.display_name}});
  json hand = json::array();
  std::vector<int32_t> accepted;
  for (const int32_t h : hand_ids) {
    // Skips ids of zero or less and ids already accepted, so 5, 5, -1, 8 tries 5 and 8 once each
    // if 5 is accepted. A refused id is not remembered and is tried again when it repeats.
    if (h <= 0 || std::find(accepted.begin(), accepted.end(), h) != accepted.end()) continue;
    bc->SetInt32(kProjAccessoryChoice, common_drave::FrameChoiceFromFrameId(h));
    // Each id starts from the base state, so one hand accessory does not influence the result of
    // the next.
    ProjectorState copy = base;
    ResolveProjectorAccessories(bc, db, projector, lens, &copy, false);
    // An id that does not resolve to an accessory is left out of the answer without an error.
    if (!copy.has_chosen_accessory) continue;
    accepted.push_back(h);
    hand.push_back(AccessoryEntryToJson(copy.chosen_accessory));
    // Frame clashes were already listed from the base state; taking them again here would repeat
    // them for each hand accessory.
    for (const AccessoryCollision& c : ListActiveAccessoryChoices(bc, &copy))
      if (!c.is_frame) clashing.push_back({{"id_accessory", c.id}, {"is_frame", false}, {"label", c.display_name}});
  }
  bc->SetInt32(kProjAccessoryChoice, 0);
  json out(json::value_t::object);
  out["caps"] = std::move(caps);
  out["clashing"] = std::move(clashing);
  out["frame"] = {{"valid", base.frame_resolved},
                  {"id_accessory", base.frame_id},
                  {"label", base.frame_name},
                  {"conflict", base.frame_conflict}};
  // Choice 1 stands for the custom frame, which has no database row and so is reported apart from
  // the frame entry.
  out["frame_is_custom"] = GetProjectorFrameChoice(bc) == 1;
  out["hand"] = std::move(hand);
  return out;
}

// Forwards unchanged, so both entry points behave the same.
json DispatchGeneratorLotL7(const std::string& function, const json& input, const ProjectorDatabase* db,
                            int32_t projector, int32_t lens) {
  return RunParityLotL7(function, input, db, projector, lens);
}

// Answers the short cases in place and hands the longer ones to their functions. The first
// matching name returns, and a name that matches nothing throws.
json RunParityLotL7(const std::string& function, const json& in, const ProjectorDatabase* db, int32_t projector,
                    int32_t lens) {
  const ProbeContext ctx{db, function};
  if (function == "ResolveStackFrameChoice") {
    cinema::BaseContainer bc;
    bc.SetInt32(kProjFrameChoice, Int32Member(in, "stored_choice"));
    bc.SetBool(kProjLegacyFrame, BoolMemberOr(in, "legacy_custom_frame_enabled", false));
    // The stored choice and the older custom frame flag are read back from the container, so the
    // case covers their storage as well as the rule that combines them.
    return {{"choice", common_drave::ResolveStackFrameChoice(bc.GetInt32(kProjFrameChoice),
                                                             bc.GetBool(kProjLegacyFrame))}};
  }
  if (function == "IsAutomaticAccessoryType") {
    const ProjectorDatabase& database = ctx.RequireDatabase();
    const common_drave::AccessoryRow* row = database.FindAccessory(Int32Member(in, "id_accessory"));
    // A missing row is an error in the case itself, so it throws and does not report the accessory
    // as not automatic.
    if (!row) throw std::runtime_error("probe accessory missing");
    return {{"automatic", common_drave::IsAutomaticAccessoryType(database, *row)}};
  }
  if (function == "AccessoryConflictBlocks") {
    const ProjectorDatabase& database = ctx.RequireDatabase();
    cinema::BaseContainer bc;
    ProjectorState state;
    ResolveProjectorAccessories(&bc, database, projector, lens, &state, false);
    // Blocking is read from the outcome: an accessory list that is empty after resolving counts as
    // blocked, whatever the reason it is empty.
    return {{"blocks", state.accessories.empty()}};
  }
  if (function == "ListAccessoryChoices") {
    const bool frames = in.at("frames").get<bool>();
    json choices = json::array();
    // The entries are a temporary list made for this loop, so their objects can be moved out
    // without copying.
    for (AccessoryChoiceEntry& e : ListAccessoryChoiceEntries(ctx.RequireDatabase(), projector, lens, frames))
      choices.push_back(std::move(e.object));
    return {{"choices", std::move(choices)}};
  }
  if (function == "ResolveAccessories") return ResolveAccessoriesCase(in, ctx, projector, lens);
  if (function == "WatchLensForClashingAccessories") return WatchLensCase(in);
  if (function == "FaceGroupsFromResolution") return FaceGroupsFromResolutionCase(in);
  if (function == "FaceGroupMaterialId") return FaceGroupMaterialIdCase(in);
  // Known names with nothing to run on this side get their own message, which sets them apart from
  // a misspelled name.
  if (function == "FaceGroupOfEachFace" || function == "ListAddableAccessories")
    throw std::runtime_error(function +
                             ": no C4D counterpart (Blender's list of hand-added accessories, Blender's material slots)");
  if (function == "DbScan") return DbScanProbe();
  throw std::runtime_error("unknown L7 function: " + function);
}

}  // namespace talvo
