/*
 * Answers where a pointer position falls among the projectors' display panels and lays out one
 * panel at a given anchor. The hit test collects the projectors that show a panel, asks
 * HudGridLayout for a grid of that many cells, and tries the first panel's grip before the cells.
 * The drag's layout goes through the same HudGridLayout with a count of one, so both work from the
 * same grid rules. Nothing is kept between calls.
 */
#include "scenehook/projector_overlay_hit.h"

#include <algorithm>
#include <vector>

#include "cinema/document.h"
#include "projector/projector_generator.h"
#include "projector/projector_prefs.h"
#include "projector/viewport/hud_layout.h"
#include "projector/viewport/projector_handles.h"

namespace talvo {

using namespace cinema;

namespace {

// Left and top edge with one side length. The default size of 0 means there is no square, and the
// hit test then skips the grip.
struct Square {
  double left = 0, top = 0, size = 0;
};

// The first panel's square: inside its shift-zone diagram, else its placeholder.
Square PanelSquare(BaseObject* op, const BaseDraw* bd) {
  const ProjectorGenerator* gen = op->GetNodeData<ProjectorGenerator>();
  if (!gen) return {};
  if (!gen->CurrentShiftZone().polygon.empty()) {
    const ShiftZoneMapping zone = ShiftZoneLayout(gen, op, bd);
    if (zone.valid)
      return {zone.centre_x - zone.mean_radius, zone.centre_y - zone.mean_radius, 2 * zone.mean_radius};
  }
  // Reached without a polygon or when the zone layout is invalid. A place of size 100 gives half =
  // 65, so a square of 130 centred on the place.
  const HudPanelPlace place = HudPanelPlacement(gen, op, bd);
  const double half = place.size * 0.65;
  return {place.centre_x - half, place.centre_y - half, 2 * half};
}

}  // namespace

int32_t HitTestProjectorOverlay(BaseDocument* doc, BaseDraw* bd, int32_t x, int32_t y) {
  if (!doc || !bd) return kOverlayHitNone;
  std::vector<BaseObject*> projectors;
  CollectShiftPadProjectors(doc->GetFirstObject(), &projectors);
  if (projectors.empty()) return kOverlayHitNone;
  double ax = 0, ay = 1, scale = 1;
  GetProjectorPrefs1060To1062(&ax, &ay, &scale);
  const HudGrid grid = HudGridLayout(bd, int32_t(projectors.size()), ax, ay, scale);
  if (!grid.valid) return kOverlayHitNone;
  // The grip comes before the cells because its area overlaps the first cell, which would
  // otherwise take the hit. With right = 200, x from 194 to 206 counts.
  const Square first = PanelSquare(projectors.front(), bd);
  const double right = first.left + first.size, bottom = first.top + first.size;
  if (first.size > 0 && x >= right - 6 && x <= right + 6 && y >= bottom - 6 && y <= bottom + 6) return kOverlayHitGrip;
  const int32_t columns = std::max(1, grid.columns);
  const double r = grid.half_cell_width;
  for (int32_t i = 0; i < int32_t(projectors.size()); ++i) {
    // Cells fill row by row: with 2 columns, i = 3 is column 1, row 1. A right- or bottom-aligned
    // grid counts from that edge, so the steps are subtracted.
    const int32_t column = i % columns, row = i / columns;
    const double cx = grid.right_aligned ? grid.origin_x + grid.panel_width - r - column * grid.step_x
                                         : grid.origin_x + r + column * grid.step_x;
    const double cy = grid.bottom_aligned ? grid.origin_y + grid.panel_height - r - row * grid.step_y
                                          : grid.origin_y + grid.header + r + row * grid.step_y;
    if (x >= cx - r && x <= cx + r && y >= cy - r - grid.header && y <= cy + r) return kOverlayHitCell;
  }
  return kOverlayHitNone;
}

ProjectorOverlayLayout ProjectorOverlayLayoutAt(const BaseDraw* bd, const ProjectorOverlayPlace& place) {
  const HudGrid grid = HudGridLayout(bd, 1, place.x, place.y, place.scale);
  ProjectorOverlayLayout out;
  out.valid = grid.valid;
  out.min_x = grid.min_x, out.max_x = grid.max_x, out.min_y = grid.min_y, out.max_y = grid.max_y;
  out.x = grid.origin_x, out.y = grid.origin_y;
  out.cell_size = grid.cell_size, out.header = grid.header;
  out.width = grid.panel_width, out.height = grid.panel_height;
  return out;
}

void LayoutProjectorOverlayPanel(OverlayPanelLayout* out, const BaseDraw* bd, double x, double y, double scale) {
  if (!out) return;
  // The count is fixed at one projector, whatever the document holds.
  const ProjectorOverlayLayout grid = ProjectorOverlayLayoutAt(bd, {x, y, scale});
  *out = {};
  out->valid = grid.valid;
  out->minX = grid.min_x, out->maxX = grid.max_x, out->minY = grid.min_y, out->maxY = grid.max_y;
  out->x = grid.x, out->y = grid.y;
  out->width = grid.width, out->height = grid.height;
}

}  // namespace talvo
