/*
 * Reads projector objects into plain rows and flags, hands those to the rules in common_drave, and
 * carries the answers back to objects or to the caller. The group functions work on copies: each
 * takes a list and returns a new one, and nothing reaches the document until SaveManagerGroups is
 * called. Loading merges the list stored in the scene hook with the group names that the
 * projectors carry, so a caller edits that merged list and then saves it. Solo works directly on
 * the objects, where the muted switches are derived from the solo switches.
 */
#include "manager/projector_manager_rows.h"

#include <stdexcept>

#include "core/plugin_ids.h"
#include "projector/projector_params.h"
#include "projector/projector_switches.h"

namespace talvo {

using namespace cinema;
namespace cd = common_drave;

namespace {

cd::ManagerGroupList ToEntries(const ManagerGroups& groups) {
  cd::ManagerGroupList out;
  out.reserve(groups.size());
  for (const ManagerGroup& g : groups) out.push_back({g.name, g.collapsed});
  return out;
}

ManagerGroups FromEntries(const cd::ManagerGroupList& entries) {
  ManagerGroups out;
  out.reserve(entries.size());
  for (const cd::ManagerGroupEntry& e : entries) out.push_back({e.name, e.collapsed});
  return out;
}

// Keeps one entry per row in the same order. Solo and locked are not passed on, so the rules fed
// from here see solo only through the muted switch it produces.
std::vector<cd::ManagerFlags> Flags(const std::vector<ManagerRow>& rows) {
  std::vector<cd::ManagerFlags> out;
  out.reserve(rows.size());
  for (const ManagerRow& r : rows) out.push_back({r.active, r.lamp, r.muted});
  return out;
}

// Returns the hook's own container, not a copy, so a write through the pointer changes the stored
// data. The result is null without a document or when the document has no such hook.
BaseContainer* SceneHookContainer(BaseDocument* doc) {
  if (!doc) return nullptr;
  BaseSceneHook* hook = doc->FindSceneHook(kSceneHookId);
  return hook ? hook->GetDataInstance() : nullptr;
}

}  // namespace

ManagerRow ReadManagerRow(const BaseObject* op) {
  ManagerRow row;
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return row;
  // Active, lamp and slide count as on when the container has no entry, while locked, solo and
  // muted count as off. These fallbacks match the member defaults of ManagerRow, so an object
  // without entries reads like a missing one.
  row.active = bc->GetBool(kManagerActive, true);
  row.lamp = bc->GetBool(kManagerLamp, true);
  row.slide = bc->GetBool(kManagerSlide, true);
  row.locked = bc->GetBool(kManagerLocked, false);
  row.solo = bc->GetBool(kManagerSolo, false);
  row.muted = bc->GetBool(kManagerMuted, false);
  row.colour = bc->GetVector(kManagerColour, kDefaultManagerColour);
  row.group = StringToStdString(bc->GetString(kManagerGroup));
  row.width = bc->GetFloat(kProjImageWidth, 0);
  row.rotation = bc->GetFloat(kProjRotation, 0);
  row.rotationFixed = bc->GetBool(kProjAimLock, false);
  return row;
}

// Gives the state to switch to: false while something is live, true once nothing is. An empty list
// gives true.
bool ManagerCutAllTarget(const std::vector<BaseObject*>& projectors) {
  std::vector<ManagerRow> rows;
  rows.reserve(projectors.size());
  for (BaseObject* op : projectors) rows.push_back(ReadManagerRow(op));
  return cd::AllRowsCut(Flags(rows));
}

bool SwitchToggleTarget(const std::vector<BaseObject*>& projectors, Int32 id) {
  std::vector<bool> bits;
  bits.reserve(projectors.size());
  for (BaseObject* op : projectors) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    // A missing object or entry counts as on, so this suits switches that ReadManagerRow also
    // defaults to on. With one lamp off and one on the target is true; with all of them on it is
    // false.
    bits.push_back(bc ? bc->GetBool(id, true) : true);
  }
  return cd::SwitchToggleTargetOfBits(bits);
}

void CountManager(const std::vector<ManagerRow>& rows, int& live, bool& all_cut) {
  const cd::ManagerCounts counts = cd::CountManagerRows(Flags(rows));
  live = counts.live;
  all_cut = counts.allCut;
}

void GroupTriStates(const std::vector<ManagerRow>& rows, int& active_state, int& lamp_state) {
  const cd::MemberStates states = cd::MemberTriStates(Flags(rows));
  active_state = cd::DisplayTriState(states.active);
  lamp_state = cd::DisplayTriState(states.lamp);
}

ManagerGroups AddGroup(const ManagerGroups& groups, const std::string& name) {
  return FromEntries(cd::AddGroupToList(ToEntries(groups), name));
}

ManagerGroups RenameGroup(const ManagerGroups& groups, const std::string& old_name, const std::string& new_name) {
  return FromEntries(cd::RenameGroupInList(ToEntries(groups), old_name, new_name));
}

ManagerGroups DeleteGroup(const ManagerGroups& groups, const std::string& name) {
  return FromEntries(cd::DeleteGroupFromList(ToEntries(groups), name));
}

ManagerGroups ToggleGroupCollapsed(const ManagerGroups& groups, const std::string& name) {
  return FromEntries(cd::ToggleGroupCollapsedInList(ToEntries(groups), name));
}

ManagerGroups ReconcileGroups(const ManagerGroups& groups, const std::vector<std::string>& member_names) {
  return FromEntries(cd::ReconcileGroupList(ToEntries(groups), member_names));
}

ManagerGroups PruneEmptyGroups(const ManagerGroups& groups, const std::vector<std::string>& member_names) {
  return FromEntries(cd::PruneEmptyGroupList(ToEntries(groups), member_names));
}

ManagerGroups MoveGroup(const ManagerGroups& groups, const std::string& name, int delta, bool& changed) {
  ManagerGroups moved = FromEntries(cd::MoveGroupInList(ToEntries(groups), name, delta));
  // Compares the whole list, so a move that the rule turns down, such as moving the first group
  // up, reports false. The flag is written on every call, whatever it held before.
  changed = moved != groups;
  return moved;
}

bool ReconcileSolo(const std::vector<BaseObject*>& projectors) {
  std::vector<bool> solo;
  solo.reserve(projectors.size());
  for (BaseObject* op : projectors) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    // A null object still adds a false entry. Skipping it would shift the later entries, and
    // muted[i] would no longer belong to projectors[i].
    solo.push_back(bc && bc->GetBool(kManagerSolo, false));
  }
  // All solo switches are gathered before any muted switch is written, since one solo affects
  // every other row: solo {0,1,0} gives muted {1,0,1}, and no solo at all mutes nothing.
  const std::vector<bool> muted = cd::ReconcileSoloFlags(solo);
  bool rewritten = false;
  for (size_t i = 0; i < projectors.size(); ++i) {
    BaseObject* op = projectors[i];
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    // Rows that already hold the right value are left alone, so their dirty count stays put and a
    // second run returns false.
    if (!bc || bc->GetBool(kManagerMuted, false) == muted[i]) continue;
    bc->SetBool(kManagerMuted, muted[i]);
    op->SetDirty(kDirtyData);
    rewritten = true;
  }
  return rewritten;
}

bool ReconcileSoloInDocument(BaseDocument* doc) { return doc && ReconcileSolo(ListProjectorsInDocument(doc)); }

ManagerGroups LoadManagerGroups(BaseDocument* doc) {
  if (!doc) return {};
  ManagerGroups stored;
  if (const BaseContainer* hook = SceneHookContainer(doc)) {
    if (const BaseContainer* list = hook->GetContainerInstance(kManagerGroupsContainer)) {
      for (Int32 k = 0;; ++k) {
        // Entries sit under consecutive keys from 0, and the first missing key ends the list. A
        // gap would hide everything after it.
        const BaseContainer* entry = list->GetContainerInstance(k);
        if (!entry) break;
        stored.push_back({StringToStdString(entry->GetString(1)), entry->GetBool(2, false)});
      }
    }
  }
  // Names are collected in the order the projectors are listed, repeats and empty ones included,
  // and ReconcileGroups sorts them out. Groups named only by projectors follow the stored ones.
  // The merged list is returned without being written back.
  std::vector<std::string> members;
  for (BaseObject* op : ListProjectorsInDocument(doc)) {
    const BaseContainer* bc = op->GetDataInstance();
    members.push_back(bc ? StringToStdString(bc->GetString(kManagerGroup)) : std::string());
  }
  return ReconcileGroups(stored, members);
}

void SaveManagerGroups(BaseDocument* doc, const ManagerGroups& groups) {
  BaseContainer* hook = SceneHookContainer(doc);
  if (!hook) return;
  BaseContainer list(kManagerGroupsContainer);
  Int32 next = 0;
  for (const ManagerGroup& g : groups) {
    // The key advances only for entries that are stored, which keeps the keys free of gaps for the
    // loading loop: {A, "", B} is stored under 0 and 1.
    if (g.name.empty()) continue;
    BaseContainer entry(next);
    entry.SetString(1, String(g.name));
    entry.SetBool(2, g.collapsed);
    list.SetContainer(next++, entry);
  }
  // Replaces the earlier list as a whole, so deleted groups do not linger under old keys.
  hook->SetContainer(kManagerGroupsContainer, list);
  doc->SetChanged();
}

std::string MakeUniqueGroupName(BaseDocument* doc, const std::string& base) {
  std::vector<std::string> names;
  // The loaded list includes names that only projectors use, so the new name avoids those too.
  // With "Empty" taken, the base "Empty" gives "Empty.1"; an empty base gives "Group" when that is
  // free.
  for (const ManagerGroup& g : LoadManagerGroups(doc)) names.push_back(g.name);
  return cd::UniqueGroupName(names, base);
}

// Changes only the object's own entry. The stored group list is untouched, and a new name shows up
// in it through the merge at the next load.
void SetProjectorGroup(BaseObject* op, const std::string& group) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (bc) bc->SetString(kManagerGroup, String(group));
}

void SetProjectorFloat(BaseObject* op, Int32 id, double value) {
  if (!op || !op->GetDataInstance()) return;
  // Goes through the parameter system with a typed id, unlike SetProjectorGroup, which writes to
  // the container directly.
  op->SetParameter(DescID(DescLevel{id, Int32(DataType::Float), 0}), GeData(Float(value)));
}

// The object is not inserted into a document, so the caller has to insert or free it. On failure
// the list is left unchanged.
BaseObject* AppendNewNullObject(std::vector<BaseObject*>& objects) {
  BaseObject* op = BaseObject::Alloc(kObjectNull);
  if (!op || !op->GetDataInstance()) {
    BaseObject::Free(op);
    throw std::runtime_error("no null object");
  }
  objects.push_back(op);
  return op;
}

}  // namespace talvo
