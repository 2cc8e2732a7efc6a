/*
 * Builds small inputs from JSON, runs the colour, light and manager rules on them, and returns
 * their results as JSON. Rules that read scene objects get scratch objects whose containers are
 * filled first, while the others get plain rows or group tables. Two entry points split the work:
 * DispatchGeneratorLotL16 takes the colour and light cases, and RunParityLotL16Manager takes the
 * counting, switch and group cases. Both throw on a name they do not know.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "cinema/object.h"
#include "core/plugin_ids.h"
#include "manager/projector_manager_rows.h"
#include "parity/shared/calc_parity_json.h"
#include "parity/parity_json.h"
#include "parity/probes/projector_probe_lots.h"
#include "projector/materials/projector_beam_colours.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"
#include "projectormanager/manager_rules.h"

namespace talvo {

using nlohmann::json;

namespace {

// The scratch objects of a case; freed on every path.
struct ScratchObjects {
  // Owns its objects: whatever is put in the list is freed with the struct, so nothing else may
  // free it. Copying is deleted because two lists would free the same objects.
  std::vector<cinema::BaseObject*> list;
  ScratchObjects() = default;
  ScratchObjects(const ScratchObjects&) = delete;
  ScratchObjects& operator=(const ScratchObjects&) = delete;
  ~ScratchObjects() {
    for (cinema::BaseObject* op : list) cinema::BaseObject::Free(op);
  }
  // The returned container belongs to the new object, so the pointer must not be used after this
  // struct is gone.
  cinema::BaseContainer* AddNull() { return AppendNewNullObject(list)->GetDataInstance(); }
};

// Components are carried over in order, with no axis swap or unit scaling, since these are colours
// and not points.
cinema::Vector ColourFromJson(const json& value) {
  const common_drave::Vector3D c = common_drave::DravePointFromJson(value);
  return {c.x, c.y, c.z};
}

// The slide switch of a colour case's source.
bool SlideOfSource(const std::string& source) {
  if (source == "Pattern" || source == "Image") return true;
  if (source == "Color") return false;
  // An unknown source throws instead of falling back to one of the two switch positions, which
  // would hide a misspelt case.
  throw std::runtime_error("unknown slide source " + source);
}

// Both colours are written before the branch, so the rule under test has to choose between them
// itself.
json ColourCase(const json& in, bool beam) {
  ScratchObjects scratch;
  cinema::BaseContainer* bc = scratch.AddNull();
  bc->SetBool(kManagerSlide, SlideOfSource(in.at("source").get<std::string>()));
  bc->SetVector(kManagerColour, ColourFromJson(in.at("flat")));
  bc->SetVector(kProjColour, ColourFromJson(in.at("body")));
  // The screen case returns before show_slide and has_image are read, so its input may leave them
  // out.
  if (!beam) return {{"value", VectorToJson(ScreenColour(bc))}};
  bc->SetBool(kProjSlide, in.at("show_slide").get<bool>());
  // Only a file name is stored; this code creates no image. Without has_image the parameter stays
  // as the new null object has it.
  if (in.at("has_image").get<bool>()) bc->SetFilename(kProjSlideFile, cinema::Filename("slide.png"));
  return {{"value", VectorToJson(BeamColour(bc))}};
}

// A projector whose light can be had for a custom source, never for a database one without a lens.
json SourceLightsCase(const json& in) {
  const bool cone_evaluated = in.at("cone_evaluated").get<bool>();
  const bool emits = in.at("emits").get<bool>();
  const bool deform_mode = in.at("deform_mode").get<bool>();
  cinema::BaseObject* op = cinema::BaseObject::Alloc(kProjectorGeneratorId);
  if (!op || !op->GetDataInstance()) {
    // The scratch list does not own the object yet, so this failure path frees it itself.
    cinema::BaseObject::Free(op);
    throw std::runtime_error("no projector generator");
  }
  ScratchObjects scratch;
  // From here the list owns the projector, so it is also freed when a later call throws.
  scratch.list.push_back(op);
  cinema::BaseContainer* bc = op->GetDataInstance();
  // The case flag picks the source: true writes 1, false writes 0 together with an unlocked lens
  // and the cover string "0".
  if (cone_evaluated) {
    bc->SetInt32(kProjSource, 1);
  } else {
    bc->SetInt32(kProjSource, 0);
    bc->SetBool(kProjLensLock, false);
    bc->SetString(kProjLensCover, cinema::String("0"));
  }
  bc->SetBool(kManagerActive, emits);
  op->SetDeformMode(deform_mode);
  // Filled by the query but not reported; the case answers only with the returned bool.
  ProjectorLightInfo info;
  return {{"value", QueryProjectorLight(op, &info)}};
}

// Positions carry the meaning: [true, false, true] becomes active, lamp off, muted. A triple with
// fewer than three entries throws at the checked access.
std::vector<ManagerRow> RowsFromJson(const json& triples) {
  std::vector<ManagerRow> rows;
  for (const json& t : triples) {
    ManagerRow row;
    row.active = t.at(0).get<bool>();
    row.lamp = t.at(1).get<bool>();
    row.muted = t.at(2).get<bool>();
    rows.push_back(row);
  }
  return rows;
}

// Any value other than 1 or 2 reads as "None", so 0 needs no branch of its own.
const char* TriStateName(int state) {
  if (state == 1) return "All";
  if (state == 2) return "Mixed";
  return "None";
}

// A null table counts as an empty one. Otherwise each entry is a [name, collapsed] pair, and the
// order of the table is kept.
ManagerGroups GroupsFromJson(const json& table) {
  ManagerGroups groups;
  if (table.is_null()) return groups;
  for (const json& entry : table) groups.push_back({entry.at(0).get<std::string>(), entry.at(1).get<bool>()});
  return groups;
}

json GroupsToJson(const ManagerGroups& groups) {
  // Starting from an explicit array makes an empty table come out as [] and not as null.
  json table = json::array();
  for (const ManagerGroup& g : groups) table.push_back({g.name, g.collapsed});
  return table;
}

std::vector<std::string> NamesFromJson(const json& names) { return names.get<std::vector<std::string>>(); }

}  // namespace

json DispatchGeneratorLotL16(const std::string& function, const json& in) {
  if (function == "BeamColour") return ColourCase(in, true);
  if (function == "ScreenColour") return ColourCase(in, false);
  if (function == "SourceLights") return SourceLightsCase(in);
  throw std::runtime_error("generator: no L16 function " + function);
}

json RunParityLotL16Manager(const std::string& function, const json& in) {
  if (function == "CountManager") {
    const std::vector<ManagerRow> rows = RowsFromJson(in.at("states"));
    // Both variables are output arguments of CountManager, while the total below comes straight
    // from the number of rows.
    int live = 0;
    bool all_cut = false;
    CountManager(rows, live, all_cut);
    return {{"live", live}, {"total", static_cast<int>(rows.size())}, {"all_cut", all_cut}};
  }
  if (function == "ManagerCutAllTarget") {
    ScratchObjects scratch;
    // Uses the same order as RowsFromJson (active, lamp, muted), but writes it into object
    // containers because this rule takes a list of objects.
    for (const json& t : in.at("states")) {
      cinema::BaseContainer* bc = scratch.AddNull();
      bc->SetBool(kManagerActive, t.at(0).get<bool>());
      bc->SetBool(kManagerLamp, t.at(1).get<bool>());
      bc->SetBool(kManagerMuted, t.at(2).get<bool>());
    }
    return {{"value", ManagerCutAllTarget(scratch.list)}};
  }
  if (function == "SwitchToggleTarget") {
    ScratchObjects scratch;
    // One null object per entry, with the active switch written on it; the rule is then told to
    // look at that same switch.
    for (const json& on : in.at("switch_on")) scratch.AddNull()->SetBool(kManagerActive, on.get<bool>());
    return {{"value", SwitchToggleTarget(scratch.list, kManagerActive)}};
  }
  if (function == "GroupTriState") {
    const int count = in.at("count").get<int>();
    const int on = in.at("on").get<int>();
    // The rule takes counts, not rows: on comes first, then the count. Its state is turned into
    // the display state before it is named.
    return {{"tri", TriStateName(common_drave::DisplayTriState(common_drave::CountTriState(on, count)))}};
  }
  if (function == "GroupTriStates") {
    int active = 0, lamp = 0;
    GroupTriStates(RowsFromJson(in.at("members")), active, lamp);
    return {{"active", TriStateName(active)}, {"lamp", TriStateName(lamp)}};
  }
  // Everything above returns without needing a table. From here on the key must exist, though its
  // value may be null, so an unknown name without a table fails on this line and not at the final
  // throw.
  const ManagerGroups table = GroupsFromJson(in.at("table"));
  if (function == "PruneEmptyGroups")
    return {{"table", GroupsToJson(PruneEmptyGroups(table, NamesFromJson(in.at("member_groups"))))}};
  if (function == "AddGroup") return {{"table", GroupsToJson(AddGroup(table, in.at("name").get<std::string>()))}};
  if (function == "RenameGroup") {
    const std::string old_name = in.at("old").get<std::string>();
    const std::string new_name = in.at("new").get<std::string>();
    return {{"table", GroupsToJson(RenameGroup(table, old_name, new_name))}};
  }
  if (function == "DeleteGroup") return {{"table", GroupsToJson(DeleteGroup(table, in.at("name").get<std::string>()))}};
  if (function == "MoveGroup") {
    const std::string name = in.at("name").get<std::string>();
    const int delta = in.at("delta").get<int>();
    bool changed = false;
    const ManagerGroups moved = MoveGroup(table, name, delta, changed);
    // MoveGroup reports through changed whether it moved anything; if it did not, the input table
    // is returned as it came.
    return {{"table", GroupsToJson(changed ? moved : table)}};
  }
  if (function == "ToggleGroupCollapsed")
    return {{"table", GroupsToJson(ToggleGroupCollapsed(table, in.at("name").get<std::string>()))}};
  if (function == "ReconcileGroups")
    return {{"table", GroupsToJson(ReconcileGroups(table, NamesFromJson(in.at("member_groups"))))}};
  throw std::runtime_error("manager: no L16 function " + function);
}

}  // namespace talvo
