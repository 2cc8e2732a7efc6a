// The manager list's gestures: the rename field's keys, dragging rows into groups and
// drag-painting a switch over rows. Each reports to the dialog as an action message.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cinema/input.h"
#include "cinema/threads.h"
#include "manager/manager_actions.h"
#include "manager/projector_manager_areas.h"

namespace cinema {

namespace {

// The switch state of kind 4 to 7 of an item; -1 when it has none.
Int32 SwitchState(const ManagerItem& item, Int32 kind) {
  // A group counts as on only when its state is exactly 1; every other value reads as 0. Lock and
  // solo give -1 for a group, so SwitchPaint passes over group rows when painting those.
  if (item.isGroup) {
    if (kind == kManagerSwitchActive) return item.activeState == 1;
    if (kind == kManagerSwitchLamp) return item.lampState == 1;
    return -1;
  }
  switch (kind) {
    case kManagerSwitchActive: return item.row.active;
    case kManagerSwitchLamp: return item.row.lamp;
    case kManagerLock: return item.row.locked;
    case kManagerSoloSwitch: return item.row.solo;
  }
  return -1;
}

}  // namespace

void ManagerList::Send(Int32 action, Int32 value, Int32 value2, Int32 value3) {
  SendParentMessage(AreaClickMessage(gadgetId, action, value, value2, value3, false, false));
}

void ManagerList::OnEmptyClick(Int32, Int32, bool rightButton) {
  if (!rightButton) Send(kManagerSelect, -1, 0, 0);
}

// An index outside the list is ignored. The item is remembered by object, or by name for a group,
// because renameIndex goes stale once SetItems brings a new list. Anchor 0 with the caret at the
// end selects the whole name.
void ManagerList::BeginRename(Int32 index) {
  if (index < 0 || index >= Int32(items.size())) return;
  const ManagerItem& item = items[std::size_t(index)];
  renameIndex = index;
  renameObject = item.isGroup ? nullptr : item.object;
  renameGroupName = item.isGroup ? item.name : std::string();
  field.active = true;
  field.text = item.name;
  field.anchor = 0;
  field.caret = Int32(field.text.size());
  caretVisible = true;
  blinkTime = GeGetTimer();
  Redraw();
}

void ManagerList::CancelRename() {
  if (field.active) {
    field = TextField{};
    renameIndex = -1;
    renameObject = nullptr;
    renameGroupName.clear();
  }
  Redraw();
}

// Indexes held by a running rename or drag refer to the old list, so both are looked up again by
// identity. A rename keeps its typed text and only renameIndex moves; if its item is gone, the
// rename is cancelled.
void ManagerList::SetItems(std::vector<ManagerItem> newItems) {
  items = std::move(newItems);
  if (field.active) {
    const auto same = [&](const ManagerItem& item) {
      return renameObject ? !item.isGroup && item.object == renameObject
                          : item.isGroup && item.name == renameGroupName;
    };
    const auto it = std::find_if(items.begin(), items.end(), same);
    if (it == items.end())
      CancelRename();
    else
      renameIndex = Int32(it - items.begin());
  }
  // RowDrag may still be looping on this state. A vanished object sets dragCancelled, which ends
  // that loop without a message; otherwise the drop target is cleared until UpdateDropTarget runs
  // against the new list.
  if (dragSource >= 0) {
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const ManagerItem& item) { return !item.isGroup && item.object == dragObject; });
    dragSource = it == items.end() ? -1 : Int32(it - items.begin());
    dragCancelled = it == items.end();
    ResetDrop();
  }
  Redraw();
}

// Adds up item heights from the scrolled top. With a header of 20, scrollY 10, a group of 24 and a
// row of 30, the group covers y 10 to 33 and the row 34 to 63. Below the last item it gives -1.
// Items scrolled under the header still match, so callers must check or clamp y first.
Int32 ManagerList::ItemAt(Int32 y) const {
  Int32 top = headerHeight - scrollY;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Int32 h = items[i].isGroup ? groupRowHeight : rowHeight;
    if (top <= y && y < top + h) return Int32(i);
    top += h;
  }
  return -1;
}

void ManagerList::ResetDrop() {
  dropValid = false;
  dropIndex = -1;
  dropGroup.clear();
}

// Leaves no target when the pointer is outside the list body. Below the last item dropIndex stays
// -1 and dropGroup empty, yet the drop is still valid for a row that has a group.
void ManagerList::UpdateDropTarget(Int32 x, Int32 y) {
  ResetDrop();
  if (dragSource < 0 || dragSource >= Int32(items.size())) return;
  if (x < 0 || x >= GetWidth() || y < headerHeight || y >= GetHeight()) return;
  dropIndex = ItemAt(y);
  if (dropIndex >= 0) {
    const ManagerItem& target = items[std::size_t(dropIndex)];
    dropGroup = target.isGroup ? target.name : target.row.group;
  }
  const ManagerItem& source = items[std::size_t(dragSource)];
  // The drop counts only if it changes something. Dragging a selected row of group A onto A is
  // still valid when another selected row sits in B.
  dropValid = source.row.group != dropGroup;
  if (source.selected)
    for (const ManagerItem& item : items)
      if (!item.isGroup && item.selected && item.row.group != dropGroup) dropValid = true;
}

// Scrolls a third of a row when y is within half a row of either edge or beyond it. The comparison
// comes after clamping, so at the end of the list it returns false.
bool ManagerList::AutoScroll(Int32 y) {
  const Int32 before = scrollY;
  if (y < headerHeight + rowHeight / 2)
    scrollY -= rowHeight / 3;
  else if (y >= GetHeight() - rowHeight / 2)
    scrollY += rowHeight / 3;
  ClampScroll();
  return scrollY != before;
}

// The pointer in area coordinates.
static void PointerInArea(const GeUserArea* area, Int32* x, Int32* y) {
  const InputState state = GetInputState();
  *x = state.x, *y = state.y;
  area->Global2Local(x, y);
}

// Polls the mouse until the button is released, so one call covers the whole gesture and ends in a
// select, a move or nothing. The index must be that of a row, not a group.
void ManagerList::RowDrag(Int32 index, Int32 x0, Int32 y0) {
  dragSource = index;
  dragObject = items[std::size_t(index)].object;
  dragCancelled = dragging = false;
  ResetDrop();
  Int32 lastX = x0, lastY = y0, lastScroll = scrollY;
  while (GetInputState().left_button && !dragCancelled) {
    Int32 x = 0, y = 0;
    PointerInArea(this, &x, &y);
    // Up to 4 units of total travel is still a click: 3 across and 1 down waits, 3 and 2 starts
    // the drag. Once started, returning to the origin does not make it a click again.
    if (!dragging && std::abs(x - x0) + std::abs(y - y0) <= 4) {
      GeSleep(1);
      continue;
    }
    dragging = true;
    const bool scrolled = x >= 0 && x < GetWidth() && AutoScroll(y);
    // The scroll position is compared too, because a pointer resting at the edge gets new rows
    // beneath it while the list scrolls.
    if (scrollY == lastScroll && x == lastX && y == lastY) {
      GeSleep(1);
      continue;
    }
    lastX = dragX = x, lastY = dragY = y, lastScroll = scrollY;
    UpdateDropTarget(x, y);
    Redraw();
    // Sets the pace of scrolling; without the pause the speed would depend on how fast the loop
    // runs.
    if (scrolled) GeSleep(15);
  }
  // A drag may be dropped where the pointer was let go.
  if (dragging && !dragCancelled) {
    Int32 x = 0, y = 0;
    PointerInArea(this, &x, &y);
    UpdateDropTarget(x, y);
  }
  // The outcome is copied and the drag state cleared before anything is sent, so a SetItems call
  // made while the message is handled does not find a drag in progress. The move uses source,
  // which SetItems may have shifted since the press.
  const bool cancelled = dragCancelled, moved = dragging, valid = dropValid;
  const Int32 source = dragSource, drop = dropIndex;
  dragSource = -1;
  dragObject = nullptr;
  dragCancelled = dragging = false;
  ResetDrop();
  if (!cancelled && !moved)
    Send(kManagerSelect, index, 0, 0);
  else if (!cancelled && valid && source >= 0)
    Send(kListMoveToGroup, source, drop, 0);
  Redraw();
}

// Returns an index into caretStops, not a byte position, and -1 when there are no stops. On a tie
// the earlier stop wins.
Int32 ManagerList::NearestCaretStop(Int32 x) const {
  const auto nearest = std::min_element(caretStops.begin(), caretStops.end(), [&](const CaretStop& a, const CaretStop& b) {
    return std::abs(a.x - x) < std::abs(b.x - x);
  });
  return nearest == caretStops.end() ? -1 : Int32(nearest - caretStops.begin());
}

void ManagerList::CaretDrag(Int32 x) {
  // Clamping keeps the caret inside the text even if a stop lies beyond its current end.
  const auto place = [&](Int32 stop) { field.caret = std::clamp(caretStops[std::size_t(stop)].byteIndex, 0, Int32(field.text.size())); };
  if (const Int32 stop = NearestCaretStop(x); stop >= 0) {
    place(stop);
    // A plain press collapses the selection here, and the loop below then moves only the caret,
    // which extends it. With Shift the old anchor stays.
    if (!(qualifier & kQualifierShift)) field.anchor = field.caret;
  }
  caretVisible = true;
  Redraw();
  // Checking field.active ends the loop if the rename is cancelled while the button is still down.
  while (GetInputState().left_button && field.active) {
    Int32 px = 0, py = 0;
    PointerInArea(this, &px, &py);
    const Int32 stop = NearestCaretStop(px);
    if (stop < 0 || caretStops[std::size_t(stop)].byteIndex == field.caret) {
      GeSleep(1);
      continue;
    }
    place(stop);
    Redraw();
  }
}

// The dialog decides what the first press does; comparing the state before and after the message
// shows the value to paint. If 0 became 1, rows at 0 are sent 1 and rows at 1 are skipped. If
// nothing changed, the loop merely waits for release.
void ManagerList::SwitchPaint(Int32 index, Int32 kind) {
  const Int32 before = SwitchState(items[std::size_t(index)], kind);
  Send(kListPaintBegin, index, kind, 0);
  // The list may have been replaced while the message was handled, so the index is checked again.
  if (index >= Int32(items.size())) return;
  const Int32 after = SwitchState(items[std::size_t(index)], kind);
  const bool painting = after >= 0 && after != before;
  Int32 last = index;
  bool sent = false;
  while (GetInputState().left_button) {
    Int32 x = 0, y = 0;
    PointerInArea(this, &x, &y);
    AutoScroll(y);
    // A pointer above or below the list is treated as being on the nearest visible line, so
    // painting goes on while it scrolls.
    const Int32 under = ItemAt(std::clamp(y, headerHeight, GetHeight() - 1));
    if (painting && under >= 0 && under != last) {
      const Int32 step = under > last ? 1 : -1;
      // A fast pointer can skip rows between polls, so each one up to it is visited: from 2 to 5
      // handles 3, 4 and 5. The size is read anew each time because a message may change the list.
      for (Int32 k = last + step; k >= 0 && k < Int32(items.size()); k += step) {
        const Int32 state = SwitchState(items[std::size_t(k)], kind);
        if (state >= 0 && state != after) {
          Send(kListPaintRow, k, kind, after);
          sent = true;
        }
        if (k == under) break;
      }
      last = under;
      Redraw();
      GeSleep(15);
    } else {
      GeSleep(1);
    }
  }
  // A press that painted no further rows sends no end message.
  if (sent) Send(kListPaintEnd, index, 0, 0);
}

void ManagerList::ValueDrag(Int32 index, Int32 kind, Int32 x, Int32 y) {
  const talvo::ManagerRow& row = items[std::size_t(index)].row;
  // Read before the first message, since row refers into items, which handling a message may
  // replace. Each step is computed from this start and the total movement, so rounding does not
  // build up.
  const double start = kind == kManagerSize ? row.width : row.rotation;
  Send(kManagerValueDragBegin, index, kind, 0);
  double moved = 0;
  if (MouseDragStart(kInputChannelLeft, x, y, kMouseDragFlagsDefault)) {
    Float dx = 0, dy = 0;
    BaseContainer channels;
    while (MouseDrag(&dx, &dy, &channels) == kMouseDragContinue) {
      moved -= dx;
      // Size scales by 0.8 percent per unit, with the factor held at 0.05 or more and the result
      // at 1 or more: 200 moved by 50 gives 280, moved by -200 gives 10. Rotation turns radians
      // into hundredths of a degree at half a degree per unit: from 0, 20 units give 1000.
      const Int32 value = kind == kManagerSize
                              ? Int32(std::max(1.0, std::max(0.05, 1 + 0.008 * moved) * start) + 0.5)
                              : Int32((start * 180 / 3.14159265358979323846 + 0.5 * moved) * 100);
      Send(kind, index, value, 0);
    }
    MouseDragEnd();
  }
  Send(kManagerValueDragEnd, index, 0, 0);
}

// Steps carry the total offset since the press, not increments. They start once the summed travel
// exceeds 2 and continue even if the pointer comes back. The end message is sent in every case,
// with 1 for a drag and 0 for a mere click.
void ManagerList::TargetDrag(Int32 index, Int32 x, Int32 y) {
  Send(kManagerTargetBegin, index, 0, 0);
  double mx = 0, my = 0;
  bool moved = false;
  if (MouseDragStart(kInputChannelLeft, x, y, kMouseDragFlagsDefault)) {
    Float dx = 0, dy = 0;
    BaseContainer channels;
    while (MouseDrag(&dx, &dy, &channels) == kMouseDragContinue) {
      mx -= dx, my -= dy;
      if (!moved && std::abs(mx) + std::abs(my) > 2) moved = true;
      if (moved) Send(kManagerTargetStep, index, Int32(std::lround(mx)), Int32(std::lround(my)));
    }
    MouseDragEnd();
  }
  Send(kManagerTargetEnd, index, moved ? 1 : 0, 0);
}

bool ManagerList::InputEvent(const BaseContainer& msg) {
  // Stored for CaretDrag, which checks Shift when the press lands in the field.
  qualifier = msg.GetInt32(kInputQualifier);
  const Int32 device = msg.GetInt32(kInputDevice);
  if (device == kInputDeviceKeyboard) {
    if (!field.active) return false;
    const Int32 key = msg.GetInt32(kInputChannel);
    if (key == kKeyEnter) {
      // Only asks for the commit; the field stays open here.
      Send(kListCommitRename, renameIndex, 0, 0);
      return true;
    }
    if (key == kKeyEscape) {
      CancelRename();
      return true;
    }
    if (!TextFieldHandleKey(field, key, qualifier, msg.GetString(kInputText).GetUtf8())) return false;
    caretVisible = true;
    blinkTime = GeGetTimer();
    Redraw();
    return true;
  }
  if (device != kInputDeviceMouse) return false;
  const Int32 channel = msg.GetInt32(kInputChannel);
  Int32 x = Int32(msg.GetFloat(kInputX)), y = Int32(msg.GetFloat(kInputY));
  Global2Local(&x, &y);
  if (channel == kInputChannelLeft && field.active) {
    if (fieldX <= x && x < fieldX + fieldWidth && fieldY <= y && y < fieldY + fieldHeight) {
      CaretDrag(x);
    } else {
      // The click that commits is used up, so it does not also select or switch the row under it.
      Send(kListCommitRename, renameIndex, 0, 0);
    }
    return true;
  }
  if (channel == kInputChannelLeft) {
    // Searched from the back, so where zones overlap the one added last wins.
    const auto zone = std::find_if(zones.rbegin(), zones.rend(), [&](const ClickZone& z) { return z.Contains(x, y); });
    if (zone != zones.rend()) {
      const bool valid = zone->value >= 0 && zone->value < Int32(items.size());
      const bool doubleClick = msg.GetBool(kInputDoubleClick);
      // Group rows and double clicks are not dragged; they go on to ManagerArea below.
      if (zone->action == kManagerSelect && valid && !items[std::size_t(zone->value)].isGroup && !doubleClick) {
        RowDrag(zone->value, x, y);
        return true;
      }
      if (zone->action == kManagerTarget) {
        if (valid) TargetDrag(zone->value, x, y);
        return true;
      }
      // Must come before the value drag, which would otherwise take the double click on the same
      // zone.
      if (zone->action == kManagerBank && doubleClick) {
        Send(kManagerResetRotation, zone->value, 0, 0);
        return true;
      }
      if (zone->action == kManagerSize || zone->action == kManagerBank) {
        if (valid) ValueDrag(zone->value, zone->action, x, y);
        return true;
      }
      // Relies on the switch actions being consecutive numbers; any action placed between these
      // two would be painted as a switch.
      if (zone->action >= kManagerSwitchActive && zone->action <= kManagerSoloSwitch) {
        if (valid) SwitchPaint(zone->value, zone->action);
        return true;
      }
    }
  }
  return ManagerArea::InputEvent(msg);
}

}  // namespace cinema
