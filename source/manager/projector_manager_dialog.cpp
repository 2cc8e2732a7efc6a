/*
 * Turns the document's projectors and stored groups into a flat list of rows, hands them to the
 * painted areas, and applies the clicks those areas send back. Rebuild reads the document into
 * items; Command checks a click's row against items and passes it to RunAction, whose true result
 * asks for an EventAdd and another Rebuild. Row numbers and references into items therefore hold
 * only until the next Rebuild. Document changes made elsewhere just set refreshPending, which the
 * timer picks up. Drags and switch painting spread over several messages share dragging,
 * dragUndoRecorded and inPaint.
 */
#include "manager/projector_manager_dialog.h"

#include <algorithm>

#include "cinema/description.h"
#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "cinema/input.h"
#include "cinema/view.h"
#include "core/plugin_ids.h"
#include "projector/projector_interaction.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"
#include "projector/projector_switches.h"

namespace cinema {

namespace {

constexpr Int32 kHeaderGadget = 2000;
constexpr Int32 kListGadget = 2001;
constexpr Int32 kFooterGadget = 2002;
constexpr const char* kLockedNotice = "Locked -- unlock the row to change it";

// Compares pointers and never follows op, so it can be asked about a row's object that has been
// deleted since the last Rebuild.
bool Contains(const std::vector<BaseObject*>& list, const BaseObject* op) {
  return std::find(list.begin(), list.end(), op) != list.end();
}

// The model and lens labels that the name does not already show, each after " – ".
std::string ProjectorRowSuffix(const std::string& name, const std::pair<std::string, std::string>& labels) {
  // The test is a case-sensitive substring search. With the name "Hall X20" and the labels "X20"
  // and "Wide", the first is skipped and the suffix becomes " – Wide"; an empty label adds
  // nothing.
  std::string suffix;
  for (const std::string* label : {&labels.first, &labels.second})
    if (!label->empty() && name.find(*label) == std::string::npos) suffix += " \u2013 " + *label;
  return suffix;
}

// Fills in what can be read from the projector alone. The colour stays white when the object has
// no container or no colour stored. The place in the list (inGroup, lastInGroup) and lookThrough
// are left for Rebuild to set.
ManagerItem ProjectorItem(BaseObject* op, const talvo::ManagerRow& row) {
  ManagerItem item;
  item.object = op;
  item.row = row;
  if (const BaseContainer* bc = op->GetDataInstance()) item.displayColour = bc->GetVector(talvo::kProjColour, Vector(1, 1, 1));
  item.name = op->GetName().GetUtf8();
  item.selected = op->GetBit(kBitActive);
  item.suffix = ProjectorRowSuffix(item.name, talvo::GetProjectorModelLabel(op));
  return item;
}

}  // namespace

bool ProjectorManagerDialog::CreateLayout() {
  SetTitle("Projector Manager");
  AddUserArea(kHeaderGadget, kLayoutFillWidth);
  AddUserArea(kListGadget, kLayoutFillWidth | kLayoutFillHeight);
  AddUserArea(kFooterGadget, kLayoutFillWidth);
  AttachUserArea(header, kHeaderGadget, kUserAreaFlagsDefault);
  AttachUserArea(list, kListGadget, kUserAreaFlagsDefault);
  AttachUserArea(footer, kFooterGadget, kUserAreaFlagsDefault);
  header.gadgetId = kHeaderGadget;
  list.gadgetId = kListGadget;
  footer.gadgetId = kFooterGadget;
  return true;
}

bool ProjectorManagerDialog::InitValues() {
  Rebuild();
  SetTimer(140);
  return true;
}

// Only raises a flag, so a burst of change messages between two timer ticks costs one Rebuild
// instead of one per message.
bool ProjectorManagerDialog::CoreMessage(Int32 id, const BaseContainer& msg) {
  if (id == kCoreMessageChange) refreshPending = true;
  return GeDialog::CoreMessage(id, msg);
}

void ProjectorManagerDialog::Timer(const BaseContainer&) {
  if (!refreshPending) return;
  // Cleared before the Rebuild, so that a change reported while it runs stays pending for the next
  // tick.
  refreshPending = false;
  Rebuild();
}

// Row order is each stored group in turn, followed by its members unless it is collapsed, then the
// projectors with an empty group name. With A holding p1 and p3, B collapsed and holding p2, and
// p4 ungrouped, the rows are A, p1, p3, B, p4, and p3 is marked lastInGroup. Without a document
// the list is empty and the counts are 0.
void ProjectorManagerDialog::Rebuild() {
  items.clear();
  BaseDocument* doc = GetActiveDocument();
  Int32 live = 0, total = 0;
  bool allCut = true;
  if (doc) {
    const std::vector<BaseObject*> projectors = talvo::ListProjectorsInDocument(doc);
    const talvo::ManagerGroups groups = talvo::LoadManagerGroups(doc);
    lookThroughProjector = nullptr;
    // The view may look through the projector object itself, which is what LookThrough sets, or
    // through the camera found in the projector's cache. Both count as looking through it, and the
    // first match ends the search.
    if (BaseDraw* view = doc->GetActiveBaseDraw()) {
      BaseObject* camera = view->GetSceneCamera(doc);
      for (BaseObject* op : projectors)
        if (camera && (op == camera || talvo::FindProjectorCamera(op->GetCache()) == camera)) {
          lookThroughProjector = op;
          break;
        }
    }
    // Runs parallel to projectors: rows[k] describes projectors[k], and the loops below use k for
    // both.
    std::vector<talvo::ManagerRow> rows;
    for (BaseObject* op : projectors) rows.push_back(talvo::ReadManagerRow(op));
    int count = 0;
    talvo::CountManager(rows, count, allCut);
    live = count;
    total = Int32(projectors.size());
    for (const talvo::ManagerGroup& group : groups) {
      std::vector<std::size_t> members;
      std::vector<talvo::ManagerRow> memberRows;
      for (std::size_t k = 0; k < projectors.size(); ++k)
        if (rows[k].group == group.name) members.push_back(k), memberRows.push_back(rows[k]);
      ManagerItem g;
      g.isGroup = true;
      g.name = group.name;
      g.collapsed = group.collapsed;
      g.memberCount = Int32(members.size());
      int active = 0, lamp = 0;
      // Worked out before the collapsed check, so a collapsed group still shows its member count
      // and its active and lamp states.
      talvo::GroupTriStates(memberRows, active, lamp);
      g.activeState = active;
      g.lampState = lamp;
      items.push_back(g);
      if (group.collapsed) continue;
      for (std::size_t k : members) {
        items.push_back(ProjectorItem(projectors[k], rows[k]));
        items.back().inGroup = true;
        items.back().lookThrough = projectors[k] == lookThroughProjector;
      }
      // The members were pushed last, so back() is the final one. For an empty group back() would
      // be the group's own row, hence the check.
      if (!members.empty()) items.back().lastInGroup = true;
    }
    for (std::size_t k = 0; k < projectors.size(); ++k)
      if (rows[k].group.empty()) {
        items.push_back(ProjectorItem(projectors[k], rows[k]));
        items.back().lookThrough = projectors[k] == lookThroughProjector;
      }
  }
  // Rebuild runs on every step of a drag, so the header is repainted only when one of its three
  // values has changed.
  if (live != header.liveCount || total != header.totalCount || allCut != header.allCut) {
    header.liveCount = live;
    header.totalCount = total;
    header.allCut = allCut;
    header.Redraw();
  }
  const bool anySelected = std::any_of(items.begin(), items.end(), [](const ManagerItem& i) { return i.selected; });
  footer.buttons = {{"Group", kManagerGroupSelection, anySelected}, {"Ungroup", kManagerUngroupSelection, anySelected}};
  footer.Redraw();
  // The list gets the same rows in the same order, which is what lets the row number in a click
  // index items directly.
  list.SetItems(items);
}

// The selection is the one seen at the last Rebuild, while existence is checked against the
// document now, so a projector deleted in between is dropped.
std::vector<BaseObject*> ProjectorManagerDialog::SelectedProjectors() const {
  const std::vector<BaseObject*> projectors = talvo::ListProjectorsInDocument(GetActiveDocument());
  std::vector<BaseObject*> out;
  for (const ManagerItem& item : items)
    if (!item.isGroup && item.selected && item.object && Contains(projectors, item.object)) out.push_back(item.object);
  return out;
}

std::vector<BaseObject*> ProjectorManagerDialog::GroupMembers(Int32 index) const {
  const ManagerItem& row = items[std::size_t(index)];
  // The rows may be a timer tick old: members deleted meanwhile are left out.
  const std::vector<BaseObject*> projectors = talvo::ListProjectorsInDocument(GetActiveDocument());
  std::vector<BaseObject*> out;
  for (const ManagerItem& item : items)
    if (!item.isGroup && item.object && item.row.group == row.name && Contains(projectors, item.object))
      out.push_back(item.object);
  return out;
}

// Decides what a click on a row applies to. With p1 and p2 selected, a click on p1 acts on both,
// but a click on the unselected p3 acts on p3 alone. A group row stands for its members, whatever
// is selected. The index must be valid; callers check it first.
std::vector<BaseObject*> ProjectorManagerDialog::ActionTargets(Int32 index) const {
  const ManagerItem& row = items[std::size_t(index)];
  std::vector<BaseObject*> out;
  if (row.isGroup) return GroupMembers(index);
  if (row.selected) {
    std::vector<BaseObject*> selected = SelectedProjectors();
    if (selected.size() >= 2) return selected;
  }
  if (row.object) out.push_back(row.object);
  return out;
}

void ProjectorManagerDialog::ShowLockedNotice() {
  if (footer.notice == kLockedNotice) return;
  footer.notice = kLockedNotice;
  footer.Redraw();
}

void ProjectorManagerDialog::CutAll(BaseDocument* doc) {
  const std::vector<BaseObject*> projectors = talvo::ListProjectorsInDocument(doc);
  // Decided once, before any projector changes, so all unlocked projectors end up in the same
  // state instead of each flipping its own.
  const bool target = talvo::ManagerCutAllTarget(projectors);
  doc->StartUndo();
  for (BaseObject* op : projectors) {
    if (talvo::ReadManagerRow(op).locked) continue;
    doc->AddUndo(kUndoChangeParameters, op);
    talvo::SetProjectorFlag(op, talvo::kManagerActive, target);
  }
  doc->EndUndo();
}

// Sets one common value on all targets and skips the locked ones. If every target was locked
// nothing changes and the footer says why. It refreshes by itself, which is why RunAction returns
// false after it.
void ProjectorManagerDialog::ToggleSwitch(BaseDocument* doc, Int32 index, Int32 id) {
  const std::vector<BaseObject*> targets = ActionTargets(index);
  if (targets.empty()) return;
  const bool value = talvo::SwitchToggleTarget(targets, id);
  bool changed = false;
  // During BeginPaint an undo step is already open, so no second one may be started or ended
  // inside it. ToggleLock and ToggleSolo follow the same rule.
  if (!inPaint) doc->StartUndo();
  for (BaseObject* op : targets) {
    if (talvo::ReadManagerRow(op).locked) continue;
    doc->AddUndo(kUndoChangeParameters, op);
    talvo::SetProjectorFlag(op, id, value);
    changed = true;
  }
  if (!inPaint) doc->EndUndo();
  if (changed) {
    EventAdd();
    Rebuild();
  } else {
    ShowLockedNotice();
  }
}

// Has no locked check, unlike ToggleSwitch: a locked row must still accept the click that unlocks
// it.
void ProjectorManagerDialog::ToggleLock(BaseDocument* doc, Int32 index) {
  if (!inPaint) doc->StartUndo();
  for (BaseObject* op : ActionTargets(index)) {
    doc->AddUndo(kUndoChangeParameters, op);
    talvo::SetProjectorFlag(op, talvo::kManagerLocked, !talvo::ReadManagerRow(op).locked);
  }
  if (!inPaint) doc->EndUndo();
}

void ProjectorManagerDialog::ToggleSolo(BaseDocument* doc, Int32 index) {
  // The clicked row decides for all targets. With p1 solo and p2 not, both selected, a click on p2
  // makes both solo, while a click on p1 clears both.
  const bool value = !items[std::size_t(index)].row.solo;
  if (!inPaint) doc->StartUndo();
  for (BaseObject* op : ActionTargets(index)) {
    doc->AddUndo(kUndoChangeParameters, op);
    talvo::SetProjectorFlag(op, talvo::kManagerSolo, value);
  }
  // The muted switches follow the solo switches; record them too so that undo restores both.
  for (BaseObject* op : talvo::ListProjectorsInDocument(doc)) doc->AddUndo(kUndoChangeParameters, op);
  talvo::ReconcileSoloInDocument(doc);
  if (!inPaint) doc->EndUndo();
}

// A row number outside the list, such as -1 from a click on empty space, clears the selection even
// with Shift or Ctrl held. A double click on a projector also opens its rename field.
void ProjectorManagerDialog::Select(BaseDocument* doc, Int32 index, bool doubleClick) {
  const bool modifier = (list.qualifier & (kQualifierShift | kQualifierCtrl)) != 0;
  if (index < 0 || index >= Int32(items.size())) {
    doc->SetActiveObject(nullptr, kSelectionNew);
    return;
  }
  const ManagerItem& row = items[std::size_t(index)];
  if (row.isGroup) {
    bool first = true;
    for (BaseObject* member : GroupMembers(index)) {
      // The first member replaces the old selection and the others are added to it. With Shift or
      // Ctrl held, the first one is added too, so the old selection stays.
      doc->SetActiveObject(member, first && !modifier ? kSelectionNew : kSelectionAdd);
      first = false;
    }
    // first is still true when no member was found; a plain click then clears the selection like a
    // click on empty space.
    if (first && !modifier) doc->SetActiveObject(nullptr, kSelectionNew);
    return;
  }
  if (!row.object) return;
  doc->SetActiveObject(row.object, modifier ? kSelectionAdd : kSelectionNew);
  if (!doubleClick) return;
  // The refresh comes before the rename field opens, so the field starts on current rows. The
  // reference row is dead after Rebuild and must not be used below it.
  EventAdd();
  Rebuild();
  list.BeginRename(index);
}

// Applies the first click of a switch paint as a toggle. Group rows take part with the active and
// lamp switches but ignore lock and solo.
void ProjectorManagerDialog::ApplySwitch(BaseDocument* doc, Int32 index, Int32 kind) {
  const bool group = items[std::size_t(index)].isGroup;
  if (kind == kManagerSwitchActive || kind == kManagerSwitchLamp)
    ToggleSwitch(doc, index, kind == kManagerSwitchActive ? talvo::kManagerActive : talvo::kManagerLamp);
  else if (kind == kManagerLock && !group)
    ToggleLock(doc, index);
  else if (kind == kManagerSoloSwitch && !group)
    ToggleSolo(doc, index);
}

// Gives a row the painted value instead of toggling it, so passing over the same row twice does no
// harm. It acts on the row or group under the pointer, not on the whole selection, and records no
// undo because BeginPaint has already recorded every projector.
void ProjectorManagerDialog::PaintRow(BaseDocument* doc, Int32 index, Int32 kind, bool value) {
  const ManagerItem& row = items[std::size_t(index)];
  const Int32 id = kind == kManagerSwitchActive ? talvo::kManagerActive
                   : kind == kManagerSwitchLamp ? talvo::kManagerLamp
                   : kind == kManagerLock       ? talvo::kManagerLocked
                   : kind == kManagerSoloSwitch ? talvo::kManagerSolo
                                                : 0;
  if (!id || (row.isGroup && (kind == kManagerLock || kind == kManagerSoloSwitch))) return;
  std::vector<BaseObject*> targets = row.isGroup ? ActionTargets(index) : std::vector<BaseObject*>{row.object};
  bool any = false;
  for (BaseObject* op : targets) {
    // Only the active and lamp switches respect the lock; lock and solo can be painted on locked
    // rows as well.
    if (!op || ((kind == kManagerSwitchActive || kind == kManagerSwitchLamp) && talvo::ReadManagerRow(op).locked))
      continue;
    talvo::SetProjectorFlag(op, id, value);
    any = true;
  }
  if (!any) return;
  if (kind == kManagerSoloSwitch) talvo::ReconcileSoloInDocument(doc);
  DrawViews(kDrawViewsDrag);
  Rebuild();
}

void ProjectorManagerDialog::PruneStoredGroups(BaseDocument* doc) {
  std::vector<std::string> names;
  for (BaseObject* op : talvo::ListProjectorsInDocument(doc)) names.push_back(talvo::ReadManagerRow(op).group);
  const talvo::ManagerGroups list = talvo::LoadManagerGroups(doc);
  const talvo::ManagerGroups pruned = talvo::PruneEmptyGroups(list, names);
  // Writes to the document only when a group was dropped, which shows as a shorter list.
  if (pruned.size() < list.size()) talvo::SaveManagerGroups(doc, pruned);
}

// Dropping on a group row joins that group, and dropping on a projector row joins that projector's
// group, if it has one. A target of -1 leaves the name empty, which takes the projectors out of
// their group.
void ProjectorManagerDialog::MoveToGroup(BaseDocument* doc, Int32 index, Int32 target) {
  const ManagerItem& dragged = items[std::size_t(index)];
  if (dragged.isGroup || !dragged.object) return;
  std::string name;
  if (target >= 0 && target < Int32(items.size())) {
    const ManagerItem& t = items[std::size_t(target)];
    name = t.isGroup ? t.name : t.row.group;
  }
  SetGroupOf(doc, ActionTargets(index), name);
  PruneStoredGroups(doc);
}

// Puts the whole change into one undo step, recording each projector before it is altered. An
// empty name means no group.
void ProjectorManagerDialog::SetGroupOf(BaseDocument* doc, const std::vector<BaseObject*>& targets,
                                        const std::string& name) {
  doc->StartUndo();
  for (BaseObject* op : targets) {
    doc->AddUndo(kUndoChangeParameters, op);
    talvo::SetProjectorGroup(op, name);
  }
  doc->EndUndo();
}

void ProjectorManagerDialog::GroupSelection(BaseDocument* doc) {
  const std::vector<BaseObject*> selected = SelectedProjectors();
  if (selected.empty()) return;
  String answer("Group");
  // Cancelling or entering an empty name leaves everything as it was; an empty name would
  // otherwise mean ungrouping.
  if (!RenameDialog(&answer) || answer.GetUtf8().empty()) return;
  const std::string name = answer.GetUtf8();
  const talvo::ManagerGroups groups = talvo::LoadManagerGroups(doc);
  const talvo::ManagerGroups added = talvo::AddGroup(groups, name);
  // When AddGroup adds no entry the stored list is left alone, and the projectors are simply given
  // the name.
  if (added.size() > groups.size()) talvo::SaveManagerGroups(doc, added);
  SetGroupOf(doc, selected, name);
}

void ProjectorManagerDialog::UngroupSelection(BaseDocument* doc) {
  const std::vector<BaseObject*> selected = SelectedProjectors();
  if (selected.empty()) return;
  SetGroupOf(doc, selected, "");
  // Has to follow SetGroupOf, because pruning looks at the group names the projectors carry at
  // that moment.
  PruneStoredGroups(doc);
}

void ProjectorManagerDialog::PickColour(BaseDocument* doc, Int32 index) {
  const ManagerItem& row = items[std::size_t(index)];
  if (row.isGroup || !row.object) return;
  // Checked before the colour dialog opens, so nobody picks a colour for a row that refuses it.
  // Other locked projectors in the selection are skipped in the loop.
  if (row.row.locked) {
    ShowLockedNotice();
    return;
  }
  Vector colour = row.displayColour;
  if (!ColorDialog(&colour)) return;
  const DescID id(talvo::kProjColour);
  doc->StartUndo();
  for (BaseObject* op : ActionTargets(index)) {
    if (talvo::ReadManagerRow(op).locked) continue;
    doc->AddUndo(kUndoChangeParameters, op);
    op->SetParameter(id, GeData(colour));
    DescriptionPostSetValue notice{&id};
    op->Message(kMsgDescriptionPostSetParameter, &notice);
  }
  doc->EndUndo();
}

void ProjectorManagerDialog::RowMenu(BaseDocument* doc, Int32 index) {
  // kMoveTo must stay last, because the group entries count upwards from it. It is 900106, so the
  // third group gets 900108, and no command id lies above it to collide with.
  enum : Int32 { kRename = 900100, kSelectMembers, kRemove, kDelete, kUp, kDown, kMoveTo };
  const talvo::ManagerGroups groups = talvo::LoadManagerGroups(doc);
  const ManagerItem& row = items[std::size_t(index)];
  PopupMenu menu;
  if (row.isGroup) {
    menu.Add(kRename, "Rename group...");
    menu.Add(kSelectMembers, "Select members");
    menu.Add(kUp, "Move up");
    menu.Add(kDown, "Move down");
    menu.Add(kDelete, "Delete group");
  } else {
    menu.Add(kRename, "Rename...");
    menu.AddSeparator();
    for (std::size_t k = 0; k < groups.size(); ++k)
      menu.Add(kMoveTo + Int32(k), String("Move to \"" + groups[k].name + "\""));
    menu.Add(kRemove, "Remove from group");
  }
  const InputState pointer = GetInputState();
  const Int32 chosen = ShowPopupMenu(menu, pointer.x, pointer.y, 72);
  const std::string name = row.name;
  if (chosen == kRename) {
    list.BeginRename(index);
  } else if (chosen == kSelectMembers) {
    Select(doc, index, false);
  } else if (chosen == kRemove) {
    SetGroupOf(doc, ActionTargets(index), "");
    PruneStoredGroups(doc);
  } else if (chosen == kDelete) {
    std::vector<BaseObject*> members;
    // The members are read from the document because a collapsed group has no member rows in
    // items. They are ungrouped before the group entry goes: Rebuild makes rows only for
    // projectors whose group is stored or empty.
    for (BaseObject* op : talvo::ListProjectorsInDocument(doc))
      if (talvo::ReadManagerRow(op).group == name) members.push_back(op);
    SetGroupOf(doc, members, "");
    talvo::SaveManagerGroups(doc, talvo::DeleteGroup(talvo::LoadManagerGroups(doc), name));
  } else if (chosen == kUp || chosen == kDown) {
    bool changed = false;
    const talvo::ManagerGroups moved = talvo::MoveGroup(groups, name, chosen == kUp ? -1 : 1, changed);
    if (!changed) return;
    talvo::SaveManagerGroups(doc, moved);
    // Reordering alters only the stored group list, so rebuilding the rows is enough and no
    // EventAdd is sent.
    Rebuild();
    return;
  } else if (chosen >= kMoveTo && chosen < kMoveTo + Int32(groups.size())) {
    SetGroupOf(doc, ActionTargets(index), groups[std::size_t(chosen - kMoveTo)].name);
    PruneStoredGroups(doc);
  } else {
    return;
  }
  // Opening the field has changed nothing in the document yet; CommitRename applies the text
  // later.
  if (chosen == kRename) return;
  EventAdd();
  Rebuild();
}

void ProjectorManagerDialog::CommitRename(BaseDocument* doc, Int32 index) {
  // Copied before CancelRename closes the field. Empty or unchanged text ends the rename without
  // touching the document or adding an undo step.
  const std::string text = list.field.text;
  const bool valid = index >= 0 && index < Int32(items.size());
  list.CancelRename();
  if (!valid || text.empty() || text == items[std::size_t(index)].name) return;
  const ManagerItem& item = items[std::size_t(index)];
  if (item.isGroup) {
    // Renamed onto an existing group's name, the two groups become one entry.
    talvo::ManagerGroups renamed = talvo::RenameGroup(talvo::LoadManagerGroups(doc), item.name, text);
    // The first entry of a name wins, with its position and collapsed state. Renaming C to A in
    // the list A, B, C gives A, B, A, which becomes A, B.
    talvo::ManagerGroups merged;
    for (const talvo::ManagerGroup& g : renamed)
      if (std::none_of(merged.begin(), merged.end(), [&](const talvo::ManagerGroup& m) { return m.name == g.name; }))
        merged.push_back(g);
    talvo::SaveManagerGroups(doc, merged);
    doc->StartUndo();
    for (BaseObject* op : talvo::ListProjectorsInDocument(doc)) {
      // item.name is still the old name here, since items is not rebuilt until Command gets
      // control back.
      if (talvo::ReadManagerRow(op).group != item.name) continue;
      doc->AddUndo(kUndoChangeParameters, op);
      talvo::SetProjectorGroup(op, text);
    }
    doc->EndUndo();
    return;
  }
  if (!Contains(talvo::ListProjectorsInDocument(doc), item.object)) return;
  doc->StartUndo();
  doc->AddUndo(kUndoChange, item.object);
  item.object->SetName(String(text));
  doc->EndUndo();
}

bool ProjectorManagerDialog::ToggleGroupRow(BaseDocument* doc, const Click& click) {
  if (!click.validRow) return false;
  talvo::SaveManagerGroups(doc, talvo::ToggleGroupCollapsed(talvo::LoadManagerGroups(doc), items[std::size_t(click.row)].name));
  Rebuild();
  // False because the rows are already rebuilt, and folding a group alters no object that would
  // need an EventAdd.
  return false;
}

bool ProjectorManagerDialog::SelectRow(BaseDocument* doc, const Click& click) {
  // A double click on a projector's name has rebuilt the list and opened the rename field;
  // every other selection refreshes and rebuilds after it.
  const bool renames = click.validRow && click.doubleClick && !items[std::size_t(click.row)].isGroup &&
                       items[std::size_t(click.row)].object;
  // renames is worked out before this call, since Select may rebuild items. A Rebuild by Command
  // on top of the open field is avoided by returning false.
  Select(doc, click.validRow ? click.row : -1, click.doubleClick);
  return !renames;
}

bool ProjectorManagerDialog::LookThrough(BaseDocument* doc, const Click& click) {
  BaseDraw* view = doc->GetActiveBaseDraw();
  if (!click.validRow || !view || !items[std::size_t(click.row)].object) return false;
  const ManagerItem& row = items[std::size_t(click.row)];
  // Works as a toggle: a click on the projector already looked through clears the scene camera.
  view->SetSceneCamera(row.lookThrough ? nullptr : row.object);
  return true;
}

void ProjectorManagerDialog::BeginValueDrag(BaseDocument* doc, const Click& click) {
  // Reset first, so that after a refused start the following drag messages find no drag running
  // and do nothing.
  dragging = false;
  if (!click.validRow) return;
  const ManagerItem& row = items[std::size_t(click.row)];
  if (row.isGroup || !row.object) return;
  if (row.row.locked) {
    ShowLockedNotice();
    return;
  }
  dragging = true;
  // The state before the drag is recorded once here. The steps add no undo of their own, so one
  // undo takes back the whole drag.
  doc->StartUndo();
  doc->AddUndo(kUndoChange, row.object);
  doc->EndUndo();
}

void ProjectorManagerDialog::BeginTargetDrag(BaseDocument* doc, const Click& click) {
  dragging = dragUndoRecorded = false;
  if (!click.validRow || items[std::size_t(click.row)].isGroup || !items[std::size_t(click.row)].object) return;
  BaseObject* op = items[std::size_t(click.row)].object;
  if (items[std::size_t(click.row)].row.locked) {
    ShowLockedNotice();
    return;
  }
  dragging = true;
  doc->SetActiveObject(op, kSelectionNew);
  talvo::SetProjectorAimModeFollowTarget(op);
  EventAdd();
  BaseDraw* view = doc->GetActiveBaseDraw();
  Vector point;
  if (!view || !talvo::GetProjectorScreenPoint(op, &point)) {
    dragging = false;
    return;
  }
  const Vector screen = view->WS(point);
  // The start point is kept in screen coordinates with its depth. Steps add their offset to this
  // start, not to the previous step: from 400, 300 an offset of 25, -10 gives 425, 290 at the same
  // depth.
  dragStartX = screen.x, dragStartY = screen.y, dragDepth = screen.z;
}

void ProjectorManagerDialog::StepTargetDrag(BaseDocument* doc, const Click& click) {
  BaseDraw* view = doc->GetActiveBaseDraw();
  if (!dragging || !click.validRow || !items[std::size_t(click.row)].object || !view) return;
  BaseObject* op = items[std::size_t(click.row)].object;
  // Recorded at the first step and not at the start, so a press that sends no step leaves no undo
  // entry.
  if (!dragUndoRecorded) {
    doc->StartUndo();
    doc->AddUndo(kUndoChange, op);
    doc->EndUndo();
    dragUndoRecorded = true;
  }
  op->SetRelPos(view->SW(Vector(dragStartX + click.value2, dragStartY + click.value3, dragDepth)));
  op->SetDirty(kDirtyData);
  DrawViews(kDrawViewsDrag);
  Rebuild();
}

void ProjectorManagerDialog::DragSizeOrBank(const Click& click) {
  if (!dragging || !click.validRow || !items[std::size_t(click.row)].object) return;
  BaseObject* op = items[std::size_t(click.row)].object;
  // value2 is the new value itself, not a change. For the size it is passed on as the width; for
  // the rotation it is in hundredths of a degree, so 4500 means 45 degrees and is stored as about
  // 0.785 radians.
  if (click.action == kManagerSize)
    talvo::SetProjectorScreenWidth(op, click.value2);
  else
    talvo::SetProjectorFloat(op, talvo::kProjRotation, click.value2 / 100.0 * 3.14159265358979323846 / 180);
  DrawViews(kDrawViewsDrag);
  Rebuild();
}

// Reports whether a drag was really running, so that Command sends the final EventAdd and Rebuild
// only then, not after a start that was refused.
bool ProjectorManagerDialog::EndDrag(bool target) {
  const bool was = dragging;
  dragging = false;
  if (target) dragUndoRecorded = false;
  return was;
}

bool ProjectorManagerDialog::ResetRotation(BaseDocument* doc, const Click& click) {
  if (!click.validRow || !items[std::size_t(click.row)].object) return false;
  const ManagerItem& row = items[std::size_t(click.row)];
  if (row.row.locked) {
    ShowLockedNotice();
    return false;
  }
  doc->StartUndo();
  doc->AddUndo(kUndoChange, row.object);
  talvo::SetProjectorFloat(row.object, talvo::kProjRotation, 0);
  doc->EndUndo();
  return true;
}

// Starts a paint over the switch column. Which rows the pointer will cross is unknown, so all
// projectors are recorded here in one undo step, and PaintRow later changes them without
// recording. inPaint is set around ApplySwitch alone, so later toggles open their own steps again.
void ProjectorManagerDialog::BeginPaint(BaseDocument* doc, const Click& click) {
  if (!click.validRow) return;
  doc->StartUndo();
  for (BaseObject* op : talvo::ListProjectorsInDocument(doc)) doc->AddUndo(kUndoChangeParameters, op);
  inPaint = true;
  ApplySwitch(doc, click.row, click.value2);
  inPaint = false;
  doc->EndUndo();
  Rebuild();
}

// Returns true when the caller still has to send EventAdd and rebuild. False means that nothing
// changed, that the handler refreshed by itself, or that a drag or paint is under way and its end
// message will do it.
bool ProjectorManagerDialog::RunAction(BaseDocument* doc, const Click& click) {
  const bool projectorRow = click.validRow && !items[std::size_t(click.row)].isGroup;
  switch (click.action) {
    case kManagerCutAll:
      CutAll(doc);
      return true;
    case kManagerToggleGroup:
      return ToggleGroupRow(doc, click);
    case kManagerSelect:
      return SelectRow(doc, click);
    case kManagerLookThrough:
      return LookThrough(doc, click);
    case kManagerGroupSelection:
      GroupSelection(doc);
      return true;
    case kManagerUngroupSelection:
      UngroupSelection(doc);
      return true;
    case kManagerPickColour:
      if (click.validRow) PickColour(doc, click.row);
      return click.validRow;
    case kManagerValueDragBegin:
      BeginValueDrag(doc, click);
      return false;
    case kManagerTargetBegin:
      BeginTargetDrag(doc, click);
      return false;
    case kManagerTargetStep:
      StepTargetDrag(doc, click);
      return false;
    case kManagerTargetEnd:
      return EndDrag(true);
    case kManagerSize:
    case kManagerBank:
      DragSizeOrBank(click);
      return false;
    case kManagerValueDragEnd:
      return EndDrag(false);
    case kManagerResetRotation:
      return ResetRotation(doc, click);
    case kListCommitRename:
      // Gets the row unchecked, because CommitRename tests the range itself and must close the
      // field even when the row is gone.
      CommitRename(doc, click.row);
      return true;
    case kListMoveToGroup:
      if (click.validRow) MoveToGroup(doc, click.row, click.value2);
      return click.validRow;
    case kListPaintBegin:
      BeginPaint(doc, click);
      return false;
    case kListPaintRow:
      if (click.validRow) PaintRow(doc, click.row, click.value2, click.value3 != 0);
      return false;
    case kListPaintEnd:
      // The painted rows only redrew the views; the application is told once, when the paint ends.
      EventAdd();
      return false;
    case kManagerSwitchActive:
    case kManagerSwitchLamp:
      if (click.validRow)
        ToggleSwitch(doc, click.row, click.action == kManagerSwitchActive ? talvo::kManagerActive : talvo::kManagerLamp);
      return false;
    case kManagerLock:
      if (projectorRow) ToggleLock(doc, click.row);
      return projectorRow;
    case kManagerSoloSwitch:
      if (projectorRow) ToggleSolo(doc, click.row);
      return projectorRow;
    default:
      return false;
  }
}

bool ProjectorManagerDialog::Command(Int32 id, const BaseContainer& msg) {
  if (id != kHeaderGadget && id != kListGadget && id != kFooterGadget) return GeDialog::Command(id, msg);
  Click click;
  click.action = msg.GetInt32(kClickAction);
  click.row = msg.GetInt32(kClickValue);
  click.value2 = msg.GetInt32(kClickValue2);
  click.value3 = msg.GetInt32(kClickValue3);
  click.doubleClick = msg.GetBool(kClickDouble);
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return true;
  // Cleared before the action runs, so the locked notice lasts until the next message from one of
  // the areas, and an action refused now can show it again.
  if (!footer.notice.empty()) {
    footer.notice.clear();
    footer.Redraw();
  }
  // Only the list's clicks carry a row number. The header and footer use other actions, so their
  // value is never taken as a row.
  click.validRow = id == kListGadget && click.row >= 0 && click.row < Int32(items.size());
  // A projector row deleted since the last rebuild only rebuilds the list.
  if (click.validRow && !items[std::size_t(click.row)].isGroup &&
      !Contains(talvo::ListProjectorsInDocument(doc), items[std::size_t(click.row)].object)) {
    Rebuild();
    return true;
  }
  if (id == kListGadget && msg.GetBool(kClickRight)) {
    // RowMenu refreshes by itself after a change, so right clicks bypass RunAction and the refresh
    // below.
    if (click.validRow) RowMenu(doc, click.row);
    return true;
  }
  if (RunAction(doc, click)) {
    EventAdd();
    Rebuild();
  }
  return true;
}

}  // namespace cinema
