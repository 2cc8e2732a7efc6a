/*
 * Connects the Lux Meter to the host's tool callbacks and runs the drag loop for overlay panels.
 * Cursor movement picks the surface and measures it into probe_, and Draw later paints that stored
 * reading without measuring again. A click picks afresh and does not depend on the hover state.
 * The drag loop knows a panel just through its get, set and layout callbacks, so it can serve
 * different panels.
 */
#include "lighting/lux_meter_tool.h"

#include <algorithm>
#include <new>

#include "cinema/document.h"
#include "cinema/plugins.h"
#include "cinema/view.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"
#include "projector/projector_prefs.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr Int32 kCursorLuxMeter = 4;

// The layout declares its fields as minX, maxX, minY, maxY, whereas the area is filled with both
// minima first.
DragArea AreaOf(const OverlayPanelLayout& l) { return {l.minX, l.minY, l.maxX, l.maxY}; }

}  // namespace

bool RegisterLuxMeterTool() {
  auto* tool = new (std::nothrow) LuxMeterTool();
  if (!tool) return false;
  // The tool's settings page is registered beside it.
  return RegisterToolPlugin(kLuxMeterToolId, "Lux Meter", 0, GetCommandIcon(kIconLuxMeter).get(),
                            "Hover a surface to list the projectors lighting that point; left-click to add a Sonde there",
                            tool) &&
         RegisterDescription(kLuxMeterToolId, "toolluxmeter");
}

bool DragOverlayPanel(BaseDraw* bd, EditorWindow* win, const BaseContainer& msg, bool resize,
                      const GetPanelPlacement& get, const SetPanelPlacement& set, const LayoutPanel& layout) {
  if (!bd || !win || !get || !set || !layout) return false;
  const OverlayPanelPlacement start = get();
  const OverlayPanelLayout start_layout = layout(start);
  // Written as a negated comparison so that NaN is refused too; both sizes are divisors when
  // resizing.
  if (!start_layout.valid || !(start_layout.width > 0) || !(start_layout.height > 0)) return false;
  win->MouseDragStart(kKeyMouseLeft, msg.GetFloat(kInputX), msg.GetFloat(kInputY), kMouseDragFlagsDefault);
  Float dx = 0, dy = 0, total_x = 0, total_y = 0;
  bool moved = false;
  Int32 status;
  while ((status = win->MouseDrag(&dx, &dy, nullptr)) == kMouseDragContinue) {
    if (dx == 0 && dy == 0) continue;
    // Totals are applied to the start layout rather than to the last placement, so clamping and
    // rounding do not build up during the drag.
    total_x += dx;
    total_y += dy;
    OverlayPanelPlacement p;
    if (!resize) {
      p = {NormalizeDragX(AreaOf(start_layout), start_layout.x + total_x),
           NormalizeDragY(AreaOf(start_layout), start_layout.y + total_y), start.size};
    } else {
      // The scale grows by the mean of the relative movements: a 200 x 100 panel dragged 20 right
      // and 10 down gets (0.1 + 0.1) * 0.5 + 1 = 1.1 times its start size, within 0.25 to 4.
      const double size = std::clamp(
          start.size * ((total_y / start_layout.height + total_x / start_layout.width) * 0.5 + 1), 0.25, 4.0);
      // A new size changes the range of allowed positions, so the old top left is normalised again
      // over the grown layout; keeping the old x and y would make the corner wander.
      const OverlayPanelLayout grown = layout({start.x, start.y, size});
      p = {NormalizeDragX(AreaOf(grown), start_layout.x), NormalizeDragY(AreaOf(grown), start_layout.y), size};
    }
    set(p);
    DrawViews(kDrawViewsDrag);
    moved = true;
  }
  win->MouseDragEnd();
  // The start placement is put back before the final redraw requests, so they show the restored
  // panel.
  if (status == kMouseDragEscape) set(start);
  if (moved) PrefsDragRedraw();
  EventAdd(0);
  return true;
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

bool LuxMeterTool::MouseInput(BaseDocument* doc, BaseContainer&, BaseDraw* bd, EditorWindow*,
                              const BaseContainer& msg) {
  // Input the tool doesn't use returns true, as does a click that hits nothing; false is left for
  // a failed allocation.
  if (!doc || !bd || msg.GetInt32(kInputChannel) != kInputChannelLeft) return true;
  const ProbeHit hit = probe_.PickAtCursor(doc, bd, msg.GetFloat(kInputX), msg.GetFloat(kInputY));
  if (!hit.hit) return true;
  BaseObject* sonde = BaseObject::Alloc(kSondeId);
  if (!sonde) return false;
  // Insertion and undo record share one undo block, so a single undo removes the Sonde.
  doc->StartUndo();
  doc->InsertObject(sonde, nullptr, nullptr);
  doc->AddUndo(kUndoNew, sonde);
  // The object was inserted without a parent, so its relative position is its world position.
  sonde->SetRelPos(hit.point);
  doc->SetActiveObject(sonde, kSelectionNew);
  doc->EndUndo();
  EventAdd(0);
  return true;
}

bool LuxMeterTool::GetCursorInfo(BaseDocument* doc, BaseContainer&, BaseDraw* bd, Float x, Float y,
                                 BaseContainer& bc) {
  bc.SetInt32(kResultCursor, kCursorLuxMeter);
  if (!doc || !bd) return true;
  // The earlier state is kept because leaving a surface needs one more redraw to wipe the cross
  // and panel.
  const bool was_hovering = hovering_;
  hovering_ = false;
  const ProbeHit hit = probe_.PickAtCursor(doc, bd, x, y);
  if (hit.hit) {
    hover_point_ = hit.point;
    hovering_ = true;
    ProbeLuxAtPoint(probe_, doc, hover_point_, true, nullptr);
  }
  if (hovering_ || was_hovering) DrawViews(kDrawViewsDrag);
  return true;
}

Int32 LuxMeterTool::Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp*, BaseThread*,
                         Int32 flags) {
  if (flags != 0 || !hovering_ || !doc || !bd) return 0;
  // The flags are read at each draw, so a changed setting shows without another hover. The
  // fallback of true matches InitDefaultSettings.
  probe_.SetShowFlags(data.GetBool(kLuxMeterShowLux, true), data.GetBool(kLuxMeterShowDistance, true),
                      data.GetBool(kLuxMeterShowPixelSize, true));
  DrawProbeCross(bd, hover_point_);
  probe_.DrawReadingPanel(bd, hover_point_, nullptr);
  return 0;
}

void LuxMeterTool::InitDefaultSettings(BaseDocument* doc, BaseContainer& data) {
  data.SetBool(kLuxMeterShowLux, true);
  data.SetBool(kLuxMeterShowDistance, true);
  data.SetBool(kLuxMeterShowPixelSize, true);
  DescriptionToolData::InitDefaultSettings(doc, data);
}

Int32 LuxMeterTool::GetToolPluginId() const { return kLuxMeterToolId; }

}  // namespace cinema
