// The luma map drawn over the receivers in the document's active view, with its legend.
#pragma once

#include <cstdint>

#include "projector/lux_meter_tool.h"

namespace cinema {

class BaseDocument;
class BaseDraw;

// What the overlay keeps between drawings of the active view.
struct LumaOverlayState {
  BaseDocument* document = nullptr;
  bool legendShown = false;
};

void UpdateLumaMapOverlay(LumaOverlayState& state, BaseDocument* doc, BaseDraw* bd);
void ResetLumaOverlay(LumaOverlayState& state);
bool IsLumaMapOverlayShown(BaseDocument* doc, BaseDraw* bd);
// 2 on the corner grip, 1 inside the box, 0 outside (view pixels).
int32_t HitTestLumaLegend(const LumaOverlayState& state, BaseDraw* bd, int32_t px, int32_t py);
talvo::OverlayPanelLayout LayoutLumaLegend(BaseDraw* bd, const talvo::OverlayPanelPlacement& placement);

}  // namespace cinema
