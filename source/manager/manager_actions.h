// The manager's action codes: what a click zone of its panels or a gesture of its list
// reports to the dialog as the action of a click message.
#pragma once

#include "cinema/types.h"

namespace cinema {

enum ManagerAction : Int32 {
  kManagerCutAll = 1,
  kManagerToggleGroup = 2,
  kManagerSelect = 3,
  kManagerSwitchActive = 4,
  kManagerSwitchLamp = 5,
  kManagerLock = 6,
  kManagerSoloSwitch = 7,
  kManagerPickColour = 8,
  kManagerTarget = 9,
  kManagerValueDragBegin = 10,
  kManagerSize = 11,
  kManagerBank = 12,
  kManagerValueDragEnd = 13,
  kManagerResetRotation = 14,
  kManagerTargetBegin = 15,
  kManagerTargetStep = 16,
  kManagerTargetEnd = 17,
  kManagerLookThrough = 18,
  kManagerGroupSelection = 20,
  kManagerUngroupSelection = 21,
  // The list's own gestures: the rename field's commit, a row dropped on a group, and a
  // switch painted over rows.
  kListCommitRename = 22,
  kListMoveToGroup = 23,
  kListPaintBegin = 24,
  kListPaintRow = 25,
  kListPaintEnd = 26,
};

}  // namespace cinema
