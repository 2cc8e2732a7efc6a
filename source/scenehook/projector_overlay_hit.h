// Where the projectors' display panels sit for the scene hook's panel drag: the hit test of
// the panel grid and its resize grip, and the grid laid out for one projector at a place.
#pragma once

#include <cstdint>

#include "lighting/lux_meter_tool.h"

namespace cinema {
class BaseDocument;
class BaseDraw;
}  // namespace cinema

namespace talvo {

enum : int32_t { kOverlayHitNone = 0, kOverlayHitCell = 1, kOverlayHitGrip = 2 };

// A place of the panel grid: the anchor (fractions of the view) and the scale.
struct ProjectorOverlayPlace {
  double x = 0, y = 1, scale = 1;
};

// The grid of one panel: the range of its origin, the origin, the cell size and the header,
// and the panel's size.
struct ProjectorOverlayLayout {
  bool valid = false;
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  double x = 0, y = 0;
  double cell_size = 0, header = 0;
  double width = 0, height = 0;
};

// On the resize grip (12 pixels square around the first panel's lower-right corner), on a
// cell of the panels of the projectors that show them (preferences 1060 to 1062), or nothing.
int32_t HitTestProjectorOverlay(cinema::BaseDocument* doc, cinema::BaseDraw* bd, int32_t x, int32_t y);
// The grid of one projector's panel at the place in the view.
ProjectorOverlayLayout ProjectorOverlayLayoutAt(const cinema::BaseDraw* bd, const ProjectorOverlayPlace& place);
// The same panel as the layout callback of the panel drag sees it; not valid without a view.
void LayoutProjectorOverlayPanel(OverlayPanelLayout* out, const cinema::BaseDraw* bd, double x, double y,
                                 double scale);

}  // namespace talvo
