// The projector manager window: the header, list and footer panels filled from the active
// document's projectors and groups, and the clicks they report applied as undo steps.
#pragma once

#include <vector>

#include "cinema/dialog.h"
#include "manager/projector_manager_areas.h"

namespace cinema {

class ProjectorManagerDialog : public GeDialog {
 public:
  bool CreateLayout() override;
  bool InitValues() override;
  bool CoreMessage(Int32 id, const BaseContainer& msg) override;
  bool Command(Int32 id, const BaseContainer& msg) override;
  void Timer(const BaseContainer& msg) override;

  // Reads every projector and group of the active document afresh and hands the panels
  // their items, counts and buttons.
  void Rebuild();

  ManagerHeader header;
  ManagerList list;
  ManagerFooter footer;
  ManagerSummaryBar summary;  // made with the dialog, placed in no layout
  std::vector<ManagerItem> items;
  bool refreshPending = false;
  bool inPaint = false;
  bool dragging = false;
  BaseObject* lookThroughProjector = nullptr;
  double dragStartX = 0, dragStartY = 0, dragDepth = 0;
  bool dragUndoRecorded = false;

 private:
  // The objects of the listed member rows of group row index that are still projectors of
  // the active document.
  std::vector<BaseObject*> GroupMembers(Int32 index) const;
  std::vector<BaseObject*> ActionTargets(Int32 index) const;
  std::vector<BaseObject*> SelectedProjectors() const;
  void ShowLockedNotice();
  void CutAll(BaseDocument* doc);
  void ToggleSwitch(BaseDocument* doc, Int32 index, Int32 id);
  void ToggleLock(BaseDocument* doc, Int32 index);
  void ToggleSolo(BaseDocument* doc, Int32 index);
  void Select(BaseDocument* doc, Int32 index, bool doubleClick);
  void ApplySwitch(BaseDocument* doc, Int32 index, Int32 kind);
  void PaintRow(BaseDocument* doc, Int32 index, Int32 kind, bool value);
  void CommitRename(BaseDocument* doc, Int32 index);
  void MoveToGroup(BaseDocument* doc, Int32 index, Int32 target);
  void PruneStoredGroups(BaseDocument* doc);
  void GroupSelection(BaseDocument* doc);
  void UngroupSelection(BaseDocument* doc);
  void PickColour(BaseDocument* doc, Int32 index);
  // One undo step giving every target the group name (empty: no group).
  void SetGroupOf(BaseDocument* doc, const std::vector<BaseObject*>& targets, const std::string& name);
  void RowMenu(BaseDocument* doc, Int32 index);

  // A click message of the panels: its action, its row (list rows only: validRow) and the
  // action's further values.
  struct Click {
    Int32 action = 0;
    Int32 row = 0;
    Int32 value2 = 0;
    Int32 value3 = 0;
    bool doubleClick = false;
    bool validRow = false;
  };
  // Applies the click's action; true when the views and the list refresh after it.
  bool RunAction(BaseDocument* doc, const Click& click);
  bool ToggleGroupRow(BaseDocument* doc, const Click& click);
  bool SelectRow(BaseDocument* doc, const Click& click);
  bool LookThrough(BaseDocument* doc, const Click& click);
  // The value drags of the tool columns (size, bank) and the target drag in the view: one undo
  // step each, none for a locked row.
  void BeginValueDrag(BaseDocument* doc, const Click& click);
  void BeginTargetDrag(BaseDocument* doc, const Click& click);
  void StepTargetDrag(BaseDocument* doc, const Click& click);
  void DragSizeOrBank(const Click& click);
  // Ends a drag (a target drag also forgets its undo step); true when one was running.
  bool EndDrag(bool target);
  bool ResetRotation(BaseDocument* doc, const Click& click);
  // The first row of a switch paint: one undo step over every projector.
  void BeginPaint(BaseDocument* doc, const Click& click);
};

}  // namespace cinema
