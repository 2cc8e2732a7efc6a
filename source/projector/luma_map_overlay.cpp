/*
 * Keeps the document last passed in the overlay state until a reset; the shown, hit and layout
 * queries answer false, 0 and an empty layout for any input.
 */
#include "projector/luma_map_overlay.h"

namespace cinema {

void UpdateLumaMapOverlay(LumaOverlayState& state, BaseDocument* doc, BaseDraw*) { state.document = doc; }

void ResetLumaOverlay(LumaOverlayState& state) { state = LumaOverlayState{}; }

bool IsLumaMapOverlayShown(BaseDocument*, BaseDraw*) { return false; }

int32_t HitTestLumaLegend(const LumaOverlayState&, BaseDraw*, int32_t, int32_t) { return 0; }

talvo::OverlayPanelLayout LayoutLumaLegend(BaseDraw*, const talvo::OverlayPanelPlacement&) { return {}; }

}  // namespace cinema
