// The scene hook's viewport input and cursors: Ctrl-drags of the luma legend and of the
// projector overlay panel, the selected projectors' lens-shift pad (drag, and a double click
// that resets the shift), and the projector handle drag under the host tool 200000088.
#include <cstdint>

#include "cinema/document.h"
#include "cinema/input.h"
#include "cinema/threads.h"
#include "cinema/tools.h"
#include "lighting/luma_map_overlay.h"
#include "lighting/lux_meter_tool.h"
#include "projector/projector_interaction.h"
#include "projector/projector_prefs.h"
#include "scenehook/projector_overlay_hit.h"
#include "scenehook/projector_scenehook.h"

namespace cinema {

namespace {

// The host tool under which Shift or Ctrl clicks drag a projector's handles.
constexpr Int32 kProjectorHandleTool = 200000088;
// Cursors: over a panel or a pad, and on a panel's resize grip.
constexpr Int32 kCursorGrab = 13;
constexpr Int32 kCursorResizeGrip = 18;
// A second unmoved click on the same pad sooner than this is a double click.
constexpr UInt32 kDoubleClickMs = 400;

// DragOverlayPanel takes a load and a store function, so these pairs let one drag routine serve
// both panels, each with its own three preferences.
talvo::OverlayPanelPlacement LegendPlacement() {
  talvo::OverlayPanelPlacement p;
  talvo::GetProjectorPrefs1070To1072(&p.x, &p.y, &p.size);
  return p;
}
void StoreLegendPlacement(const talvo::OverlayPanelPlacement& p) {
  talvo::SetProjectorPrefs1070To1072(p.x, p.y, p.size);
}
talvo::OverlayPanelPlacement ProjectorPanelPlacement() {
  talvo::OverlayPanelPlacement p;
  talvo::GetProjectorPrefs1060To1062(&p.x, &p.y, &p.size);
  return p;
}
void StoreProjectorPanelPlacement(const talvo::OverlayPanelPlacement& p) {
  talvo::SetProjectorPrefs1060To1062(p.x, p.y, p.size);
}

}  // namespace

bool ProjectorSceneHook::MouseInput(BaseSceneHook*, BaseDocument* doc, BaseDraw* bd, EditorWindow* win,
                                    const BaseContainer& msg) {
  if (!doc || !bd || !win) return false;
  // Only the press starts anything here. The drag calls below get win and follow the mouse
  // themselves, so releases and other buttons are declined.
  const bool left_pressed = msg.GetInt32(kInputChannel) == kInputChannelLeft && msg.GetInt32(kInputValue) != 0;
  if (!left_pressed) return false;
  const Int32 qualifier = msg.GetInt32(kInputQualifier);
  const bool ctrl = (qualifier & kQualifierCtrl) != 0;
  const bool shift = (qualifier & kQualifierShift) != 0;
  const Int32 x = Int32(msg.GetFloat(kInputX));
  const Int32 y = Int32(msg.GetFloat(kInputY));

  // With Ctrl held the pad is not tested, and a Ctrl click that misses both panels goes on to the
  // handle tool test below.
  if (ctrl) {
    // The legend comes first, so it wins where the panels overlap. GetCursorInfo must keep the
    // same order, or the cursor would announce a different panel from the one dragged.
    if (const int32_t e = HitTestLumaLegend(luma_overlay_, bd, x, y); e != 0) {
      return talvo::DragOverlayPanel(bd, win, msg, e == talvo::kOverlayHitGrip, LegendPlacement, StoreLegendPlacement,
                                     [bd](const talvo::OverlayPanelPlacement& p) { return LayoutLumaLegend(bd, p); });
    }
    if (const int32_t f = talvo::HitTestProjectorOverlay(doc, bd, x, y); f != 0) {
      return talvo::DragOverlayPanel(bd, win, msg, f == talvo::kOverlayHitGrip, ProjectorPanelPlacement,
                                     StoreProjectorPanelPlacement, [bd](const talvo::OverlayPanelPlacement& p) {
                                       talvo::OverlayPanelLayout layout;
                                       talvo::LayoutProjectorOverlayPanel(&layout, bd, p.x, p.y, p.size);
                                       return layout;
                                     });
    }
  } else if (BaseObject* projector = talvo::FindProjectorAtShiftPad(doc, bd, x, y)) {
    // Either host mark is enough by itself; otherwise the click memory decides. With a first click
    // remembered at 1000, a press on the same pad at 1399 is a double click (399 < 400) and one at
    // 1400 is not.
    const bool double_click = msg.GetBool(kInputDoubleClick) || (qualifier & kQualifierDoubleClick) != 0 ||
                              (projector == last_picked_projector_ && GeGetTimer() - last_pick_time_ < kDoubleClickMs);
    // Cleared before either outcome, so a reset or a moving drag leaves no memory and a third
    // quick click counts as a first one again.
    last_picked_projector_ = nullptr;
    if (double_click) {
      doc->StartUndo();
      // The undo entry has to be added before the reset, while the projector still holds the old
      // shift.
      doc->AddUndo(kUndoChange, projector);
      talvo::ResetProjectorLensShift(projector);
      doc->EndUndo();
      EventAdd();
      return true;
    }
    bool moved = false;
    if (talvo::DragLensShiftHandle(doc, bd, win, msg, projector, &moved)) {
      if (!moved) {
        last_picked_projector_ = projector;
        // The timer is read again after the drag call returns, so the interval runs from the end
        // of this click, not from its press.
        last_pick_time_ = GeGetTimer();
      }
      return true;
    }
  }

  // A pad drag that returned false also arrives here. When Shift and Ctrl are both down, the drag
  // runs as a Ctrl drag.
  if (GetActiveToolId(doc) == kProjectorHandleTool && (shift || ctrl)) {
    BaseObject* projector = talvo::PickProjectorAtCursor(doc, bd, x, y);
    if (projector && talvo::RunProjectorHandleDrag(doc, bd, win, msg, projector, ctrl)) return true;
  }
  return false;
}

bool ProjectorSceneHook::GetCursorInfo(BaseSceneHook*, BaseDocument* doc, BaseDraw* bd, Float x, Float y,
                                       BaseContainer& bc) {
  if (!doc || !bd) return false;
  const Int32 px = Int32(x), py = Int32(y);
  // No input message is passed in, so the qualifiers come from the current input state.
  if ((GetInputState().qualifiers & kQualifierCtrl) != 0) {
    int32_t e = HitTestLumaLegend(luma_overlay_, bd, px, py);
    if (e == 0) e = talvo::HitTestProjectorOverlay(doc, bd, px, py);
    if (e != 0) {
      bc.SetInt32(kResultCursor, e == talvo::kOverlayHitGrip ? kCursorResizeGrip : kCursorGrab);
      return true;
    }
  }
  // Reached without Ctrl, or with Ctrl when neither panel was hit.
  if (talvo::FindProjectorAtShiftPad(doc, bd, px, py)) {
    bc.SetInt32(kResultCursor, kCursorGrab);
    return true;
  }
  return false;
}

}  // namespace cinema
