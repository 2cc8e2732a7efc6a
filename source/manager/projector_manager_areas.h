// The projector manager's painted panels: the header with the live count and CUT ALL, the
// list of group and projector rows with their switch columns, the footer buttons, and a
// summary bar. They paint what the dialog hands them and report clicks as action messages.
#pragma once

#include <string>
#include <vector>

#include "cinema/object.h"
#include "manager/manager_actions.h"
#include "manager/projector_manager_rows.h"
#include "projector/viewport/viewport_resources.h"
#include "ui/text_field.h"
#include "ui/vt_drawn_area.h"

namespace cinema {

// One row of the manager list: a group or a projector.
struct ManagerItem {
  bool isGroup = false;
  bool inGroup = false;
  bool lastInGroup = false;
  std::string name;
  std::string suffix;
  Int32 memberCount = 0;
  bool collapsed = false;
  Int32 activeState = 0;  // group rows: 1 all, 2 mixed, 0 none
  Int32 lampState = 0;
  BaseObject* object = nullptr;
  talvo::ManagerRow row;
  Vector displayColour{1, 1, 1};
  bool selected = false;
  bool lookThrough = false;
};

struct FooterButton {
  std::string label;
  Int32 action = 0;
  bool enabled = false;
};

class ManagerArea : public VtDrawnArea {
 public:
  // White icons of the projector HUD icons 0, 1 and 2 (image width, lens shift, banking), made
  // for the glyph size iconSize; none where an icon could not be made.
  talvo::BitmapPtr icons[3];
  Int32 iconSize = 0;
  bool iconsBuilt = false;

 protected:
  // Common start of every paint: palette, no zones.
  void BeginPaint();
  // The tool column icon of the kind (0 image width, 1 lens shift, 2 banking) centred on
  // (cx, cy) at size s over the row colour: its white icon, else its vector glyph (dimmed when
  // not enabled).
  void ColumnIcon(Int32 kind, Int32 cx, Int32 cy, Int32 s, const Vector& row, bool enabled);
};

class ManagerHeader : public ManagerArea {
 public:
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  Int32 liveCount = 0;
  Int32 totalCount = 0;
  bool allCut = false;
};

class ManagerFooter : public ManagerArea {
 public:
  bool Init() override;
  bool GetMinSize(Int32& w, Int32& h) override;
  // Follows the pointer over the buttons.
  void Timer(const BaseContainer& msg) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  std::vector<FooterButton> buttons;
  std::string notice;
  Int32 hoverButton = -1;
};

class ManagerList : public ManagerArea {
 public:
  bool Init() override;
  bool GetMinSize(Int32& w, Int32& h) override;
  // Blinks the rename field's caret.
  void Timer(const BaseContainer& msg) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  // The rename keys, row drags and switch paints; everything else through the base's zone
  // and wheel handling.
  bool InputEvent(const BaseContainer& msg) override;
  // A left click on no zone reports a click on no row.
  void OnEmptyClick(Int32 x, Int32 y, bool rightButton) override;
  // New rows; an open rename and a running row drag stay on their projector (or group).
  void SetItems(std::vector<ManagerItem> newItems);
  void BeginRename(Int32 index);
  void CancelRename();

  std::vector<ManagerItem> items;
  Int32 qualifier = 0;
  TextField field;
  Int32 renameIndex = -1;
  BaseObject* renameObject = nullptr;
  std::string renameGroupName;
  Int32 fieldX = 0, fieldY = 0, fieldWidth = 0, fieldHeight = 0;
  Int32 fieldScroll = 0;
  bool caretVisible = true;
  double blinkTime = 0;
  struct CaretStop {
    Int32 byteIndex = 0, x = 0;
  };
  std::vector<CaretStop> caretStops;
  Int32 dragSource = -1;
  BaseObject* dragObject = nullptr;
  bool dragCancelled = false;
  bool dragging = false;
  Int32 dragX = 0, dragY = 0;
  bool dropValid = false;
  Int32 dropIndex = -1;
  std::string dropGroup;
  Int32 ungroupedTop = 0;
  Int32 rowHeight = 18;
  Int32 groupRowHeight = 18;
  Int32 headerHeight = 16;
  Int32 indentX = 10, nameX = 22, nameWidth = 120;
  Int32 camX = 0, lockX = 0, soloX = 0, activeX = 0, lampX = 0, colourX = 0, targetX = 0, sizeX = 0, bankX = 0;
  Int32 hoverIndex = -1;  // item under the pointer
  Int32 hoverAction = 0;  // action of the zone under the pointer

 private:
  void LayoutColumns();
  Int32 RowWidth() const;
  void PaintColumnHeader();
  void PaintGroupRow(Int32 i, Int32 y, Int32 h);
  void PaintProjectorRow(Int32 i, Int32 y, Int32 h);
  void PaintRenameField(Int32 x, Int32 y, Int32 w, Int32 h);
  void Send(Int32 action, Int32 value, Int32 value2, Int32 value3);
  // The item whose row holds y, -1 below the last row.
  Int32 ItemAt(Int32 y) const;
  void ResetDrop();
  void UpdateDropTarget(Int32 x, Int32 y);
  void RowDrag(Int32 index, Int32 x0, Int32 y0);
  // Places the caret at the character boundary nearest to x and, while the button is held,
  // moves it after the pointer: the anchor stays, so dragging selects.
  void CaretDrag(Int32 x);
  // The index of the caret stop nearest to x (the first on a tie); -1 without stops.
  Int32 NearestCaretStop(Int32 x) const;
  // Follows the pointer over the zones (hoverIndex, hoverAction); true when that changed.
  bool TrackHover();
  void SwitchPaint(Int32 index, Int32 kind);
  // Image width (kind 11) or rotation (kind 12) follows the pointer's horizontal movement.
  void ValueDrag(Int32 index, Int32 kind, Int32 x, Int32 y);
  // The projector's aim point follows the pointer.
  void TargetDrag(Int32 index, Int32 x, Int32 y);
  // Scrolls when y is near the top or bottom edge; true when it scrolled.
  bool AutoScroll(Int32 y);
};

// A summary band of label and value pairs and a surface figure; the dialog makes one but
// places it in no layout.
class ManagerSummaryBar : public ManagerArea {
 public:
  struct Pair {
    std::string label, value;
  };
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  std::vector<Pair> pairs;
  double surface = 0;               // square metres
  bool surfaceApproximate = false;  // shown with a leading "~"
};

}  // namespace cinema
