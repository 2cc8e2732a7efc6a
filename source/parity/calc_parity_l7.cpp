/*
 * Answers parity cases on accessories by running them against a temporary scratch database.
 * LotL7Handler chooses between a one-accessory database, one built from the case's links, or none
 * at all. Case ids are translated to scratch ids before DispatchGeneratorLotL7 runs.
 */
#include <string>

#include "parity/shared/calc_parity_l7_scratch.h"
#include "parity/calc_parity_lots.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"

namespace talvo {

using nlohmann::json;

namespace {

// The probe accessory's case id in MakeProbeAccessorySpec.
constexpr int32_t kProbeAccessoryId = 1;

json RunOnProbeAccessory(const std::string& function, const std::string& type_label, int32_t conflict) {
  // The dispatcher gets a raw database pointer, so scratch has to stay alive until the call
  // returns.
  L7ScratchDatabase scratch;
  BuildL7ScratchDatabase(MakeProbeAccessorySpec(type_label, conflict), &scratch);
  return DispatchGeneratorLotL7(function, {{"id_accessory", ToScratchAccessoryId(scratch, kProbeAccessoryId)}},
                                scratch.database.get(), scratch.projector_id, scratch.lens_id);
}

json RunOnLinks(const std::string& function, const json& input) {
  L7ScratchDatabase scratch;
  BuildL7ScratchDatabase(input.at("links"), &scratch);
  // Works on a copy, since the links are removed and the ids rewritten. The links are already in
  // the database by then.
  json in = input;
  in.erase("links");
  if (in.contains("frame_choice"))
    in["frame_choice"] = ToScratchFrameChoice(scratch, common_drave::Int32Member(in, "frame_choice"));
  if (in.contains("hand_ids")) {
    for (json& id : in["hand_ids"]) id = ToScratchAccessoryId(scratch, common_drave::Int32FromJson(id, "hand_ids"));
  }
  json out = DispatchGeneratorLotL7(function, in, scratch.database.get(), scratch.projector_id, scratch.lens_id);
  // Ids in the answer refer to the scratch database, so they are mapped back to the case's own
  // before returning.
  RestoreCaseIds(out, scratch);
  return out;
}

}  // namespace

json LotL7Handler(const std::string& function, const json& input) {
  if (function == "IsAutomaticAccessoryType")
    return RunOnProbeAccessory(function, input.at("type_label").get<std::string>(), 0);
  if (function == "AccessoryConflictBlocks")
    return RunOnProbeAccessory(function, "Cap", common_drave::Int32Member(input, "conflict"));
  if (function == "ListAccessoryChoices" || function == "ResolveAccessories") return RunOnLinks(function, input);
  // The remaining functions run without a database, hence the null pointer and zero ids.
  return DispatchGeneratorLotL7(function, input, nullptr, 0, 0);
}

}  // namespace talvo
