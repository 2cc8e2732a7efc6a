/*
 * Works out, in view pixels, where each projector's panel sits and what is fitted into or around
 * it. The projectors that show the display are gathered in hierarchy order; their number shapes
 * the grid and an object's position in the list selects its cell. The lens-shift polygon is then
 * scaled into that cell, and the union of all cells is what the throw-ratio scale has to avoid.
 * Nothing is kept between calls: the list and the grid are rebuilt from the document and the
 * preferences, so separate calls agree as long as neither changes in between.
 */
#include "projector/viewport/hud_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cinema/document.h"
#include "core/plugin_ids.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr double kCellBase = 76;
constexpr double kPanelAspect = 1.7;

// Selection counts unless the projector is also drawn unselected, so a change of selection can
// alter the number of panels and with it every panel's place.
bool ShowsHud(const BaseObject* op) {
  if (op->GetType() != kProjectorGeneratorId) return false;
  const BaseContainer* bc = op->GetDataInstance();
  return bc && bc->GetBool(kProjDrawHud) && (bc->GetBool(kProjDrawUnselected) || op->GetBit(kBitActive));
}

// Depth first: an object, its children, then its next sibling.
void ListHudProjectors(const BaseObject* op, std::vector<const BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    if (ShowsHud(op)) out.push_back(op);
    ListHudProjectors(op->GetDown(), out);
  }
}

}  // namespace

// The scaled point is rounded before the offset is added, so whole offsets give whole pixels. y is
// negated because view y runs downwards.
Vector ShiftZoneMapping::Map(double x, double y) const {
  return Vector(std::round(x * scale) + offset_x, std::round(-y * scale) + offset_y, 0);
}

// ax and ay slide the first panel between the margins: 0 puts it at the left or top, 1 at the
// right or bottom.
HudGrid HudGridLayout(const BaseDraw* bd, int32_t count, double ax, double ay, double scale) {
  HudGrid grid;
  if (!bd) return grid;
  Int32 l = 0, t = 0, r = 0, b = 0;
  bd->GetFrame(&l, &t, &r, &b);
  const double left = l, top = t, right = r, bottom = b;
  const int32_t n = std::max(1, count);
  grid.count = n;
  grid.header = GetProjectorPref1011() + 35;
  // At scale 1 the base is 76 and the panel 129.2 wide; its height is the same width plus the
  // header.
  const double base = scale * kCellBase;
  const double w = kPanelAspect * base;
  const double h = grid.header + w;
  grid.panel_width = w;
  grid.panel_height = h;
  grid.min_x = left + 12;
  grid.min_y = top + 40;
  // In a view too small for one panel the upper limit falls back to the lower one, so the range
  // never turns negative and the anchor has no effect.
  grid.max_x = std::max(right - 12 - w, grid.min_x);
  grid.max_y = std::max(bottom - 42 - h, grid.min_y);
  grid.origin_x = grid.min_x + ax * (grid.max_x - grid.min_x);
  grid.origin_y = grid.min_y + ay * (grid.max_y - grid.min_y);
  // The grid grows away from the nearer edge: a first panel whose centre lies right of the view's
  // centre makes later columns go left.
  grid.right_aligned = grid.origin_x + w / 2 > (left + right) / 2;
  grid.bottom_aligned = grid.origin_y + h / 2 > (top + bottom) / 2;
  const double room_x = grid.right_aligned ? grid.origin_x + w - grid.min_x : right - 12 - grid.origin_x;
  const double room_y = grid.bottom_aligned ? grid.origin_y + h - grid.min_y : bottom - 42 - grid.origin_y;
  const double smallest = std::min(34.0, base);
  // Adding one gap of 6 to the room accounts for the last column having none. With 976 pixels and
  // a smallest cell of 34: 982 / 63.8 gives 15 columns, then limited to the panel count and to 10.
  int32_t columns = room_x > 0 ? int32_t((room_x + 6) / (kPanelAspect * smallest + 6)) : 1;
  columns = std::clamp(columns, 1, std::max(1, std::min(n, 10)));
  int32_t rows = std::max(1, (n + columns - 1) / columns);
  // At most three rows are kept; further panels widen the grid, even beyond ten columns. 25 panels
  // in 5 columns would need 5 rows, so they become 3 rows of 9.
  if (rows > 3) {
    rows = 3;
    columns = std::max(1, (n + 2) / 3);
  }
  grid.columns = columns;
  // The largest cell that fits both ways, found by solving columns * (1.7 cell + 6) - 6 = room_x
  // and rows * (1.7 cell + header + 12) - 12 = room_y, and never above the preferred size.
  double cell = std::min({base, ((room_x + 6) / columns - 6) / kPanelAspect,
                          ((room_y + 12) / rows - grid.header - 12) / kPanelAspect});
  // The lower limit wins over the room, so in a tight view the grid can reach past the margins
  // instead of shrinking further.
  grid.cell_size = std::max(cell, smallest);
  grid.half_cell_width = kPanelAspect * grid.cell_size / 2;
  grid.step_x = kPanelAspect * grid.cell_size + 6;
  grid.step_y = kPanelAspect * grid.cell_size + grid.header + 12;
  grid.valid = true;
  return grid;
}

HudPanelPlace HudPanelPlacement(const ProjectorGenerator*, const BaseObject* op, const BaseDraw* bd) {
  HudPanelPlace place;
  if (!bd) return place;
  std::vector<const BaseObject*> list;
  if (const BaseDocument* doc = op ? op->GetDocument() : nullptr) ListHudProjectors(doc->GetFirstObject(), list);
  const auto it = std::find(list.begin(), list.end(), op);
  // An object that is not in the list gets the first panel's place, and the count is at least 1,
  // so the grid always has a cell for it.
  place.index = it == list.end() ? 0 : int32_t(it - list.begin());
  place.count = std::max<int32_t>(1, int32_t(list.size()));
  double ax = 0, ay = 1, scale = 1;
  GetProjectorPrefs1060To1062(&ax, &ay, &scale);
  const HudGrid grid = HudGridLayout(bd, place.count, ax, ay, scale);
  // Cells fill row by row: index 7 in 5 columns is column 2, row 1.
  const int32_t column = place.index % grid.columns, row = place.index / grid.columns;
  // The outer edge comes from the panel at preference size and the inset from the actual cell, so
  // shrunken cells stay against the anchored side.
  place.centre_x = grid.right_aligned
                       ? grid.origin_x + grid.panel_width - grid.half_cell_width - column * grid.step_x
                       : grid.origin_x + grid.half_cell_width + column * grid.step_x;
  // Growing downwards, the first cell starts below its header; growing upwards, the header lies
  // above the cell and needs no extra term.
  place.centre_y = grid.bottom_aligned
                       ? grid.origin_y + grid.panel_height - grid.half_cell_width - row * grid.step_y
                       : grid.origin_y + grid.header + grid.half_cell_width + row * grid.step_y;
  place.size = grid.cell_size;
  return place;
}

ShiftZoneMapping ShiftZoneLayout(const ProjectorGenerator* generator, const BaseObject* op, const BaseDraw* bd) {
  ShiftZoneMapping layout;
  if (!generator || !bd) return layout;
  const LensShiftZone zone = generator->CurrentShiftZone();
  if (zone.polygon.empty()) return layout;
  double x0 = zone.polygon[0].first, x1 = x0, y0 = zone.polygon[0].second, y1 = y0;
  for (const auto& [x, y] : zone.polygon) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  // Without a usable zone scale the polygon's own width becomes the reference that is drawn at the
  // cell size.
  const double reference = zone.scale > 1e-6 ? zone.scale : x1 - x0;
  const HudPanelPlace place = HudPanelPlacement(generator, op, bd);
  layout.panel_count = place.count;
  layout.panel_index = place.index;
  layout.scale = reference > 1e-6 ? place.size / reference : 1;
  const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  double spread = 0;
  // The farthest point from the centre of the bounding box, not from the average of the points.
  for (const auto& [x, y] : zone.polygon) spread = std::max(spread, std::hypot(x - mx, y - my));
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  const bool custom = bc && bc->GetInt32(kProjSource) != 0;
  // A custom projector's zone can be wider than the cell. Reference 1 and spread 1 give a factor
  // of 1.7 / 2 = 0.85, which makes the zone's diameter exactly 1.7 cell sizes.
  if (custom && reference > 1e-6 && kPanelAspect * reference < 2 * spread)
    layout.scale *= kPanelAspect * reference / (2 * spread);
  layout.centre_x = place.centre_x;
  layout.centre_y = place.centre_y;
  // The offsets bring the middle of the zone to the panel's centre, within rounding. my is added,
  // not subtracted, because Map negates y.
  layout.offset_x = std::round(place.centre_x - mx * layout.scale);
  layout.offset_y = std::round(my * layout.scale + place.centre_y);
  // Map reads scale and offsets, so the radius can only be measured once these are final.
  double sum = 0;
  for (const auto& [x, y] : zone.polygon) {
    const Vector p = layout.Map(x, y);
    sum += std::hypot(p.x - layout.centre_x, p.y - layout.centre_y);
  }
  layout.mean_radius = sum / double(zone.polygon.size());
  layout.valid = true;
  return layout;
}

namespace {

constexpr double kScaleGap = 6;  // between the display's panels and the scale's

// The comparisons are strict: boxes that merely share an edge do not overlap.
bool Overlap(const GaugeBox& a, const GaugeBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

HudArea HudPanelsArea(const BaseObject* op, const BaseDraw* bd) {
  HudArea area;
  const BaseDocument* doc = op ? op->GetDocument() : nullptr;
  if (!bd || !doc) return area;
  std::vector<const BaseObject*> list;
  ListHudProjectors(doc->GetFirstObject(), list);
  if (list.empty()) return area;
  const HudPanelPlace first = HudPanelPlacement(nullptr, list.front(), bd);
  double ax = 0, ay = 1, scale = 1;
  GetProjectorPrefs1060To1062(&ax, &ay, &scale);
  // Built from the same count and preferences as each placement below, so its cell width and
  // header match the centres.
  const HudGrid grid = HudGridLayout(bd, first.count, ax, ay, scale);
  for (const BaseObject* hud : list) {
    const HudPanelPlace place = HudPanelPlacement(nullptr, hud, bd);
    const double half = grid.half_cell_width;
    const GaugeBox cell{place.centre_x - half - 4, place.centre_y - half - grid.header,
                        place.centre_x + half + 4, place.centre_y + half + 4};
    // The first cell seeds the box; otherwise the default box would be part of the union.
    if (!area.valid) area.box = cell;
    area.box = {std::min(area.box.left, cell.left), std::min(area.box.top, cell.top),
                std::max(area.box.right, cell.right), std::max(area.box.bottom, cell.bottom)};
    area.valid = true;
  }
  return area;
}

// Lays the scale out in the whole frame first, because only the finished layout tells its axis and
// whether it meets the panels.
void BuildTrScaleBesideHud(const BaseObject* op, const BaseDraw* bd,
                           const std::vector<common_drave::LensThrowWindow>& windows, double current_ratio,
                           bool ratio_editable, double range_min, double range_max, GaugeLayout& layout) {
  Int32 l = 0, t = 0, r = 0, b = 0;
  if (bd) bd->GetFrame(&l, &t, &r, &b);
  BuildTrScale(windows, current_ratio, ratio_editable, l, t, r, b, range_min, range_max, layout);
  double fx = 0, fy = 0;
  if (!layout.valid || GetGaugePanelPlace(&fx, &fy)) return;  // a place the user chose stays
  const HudArea hud = HudPanelsArea(op, bd);
  if (!hud.valid || !Overlap(layout.panel_box, hud.box)) return;
  // The larger part of the frame on either side of the panels, along the scale's axis.
  double left = l, top = t, right = r, bottom = b;
  // In a frame from 0 to 1000 with panels from 12 to 300, 6 pixels remain before them and 694
  // after, so the scale goes after. Equal parts favour the one before.
  if (layout.along_x) {
    const double end_before = hud.box.left - kScaleGap, start_after = hud.box.right + kScaleGap;
    if (end_before - l >= r - start_after) right = end_before;
    else left = start_after;
  } else {
    const double end_above = hud.box.top - kScaleGap, start_below = hud.box.bottom + kScaleGap;
    if (end_above - t >= b - start_below) bottom = end_above;
    else top = start_below;
  }
  GaugeLayout beside;
  BuildTrScale(windows, current_ratio, ratio_editable, left, top, right, bottom, range_min, range_max, beside);
  // The second layout has to be valid and clear of the panels to replace the first.
  if (beside.valid && !Overlap(beside.panel_box, hud.box)) layout = std::move(beside);
}

HudToolbar HudToolbarLayout(double cx, double cy, double e, bool with_toolbar) {
  HudToolbar bar;
  const double inner = 2 * e + 2;
  // Five icons and four gaps share the inner width. For e = 64.6 it is 131.2, so an icon is at
  // most 23.04 wide and the gaps are then 4; smaller icons get wider gaps. The floors of 10 and 4
  // can make the row wider than a very small panel.
  bar.icon_size = std::max(10.0, std::min(GetProjectorPref1011(), (inner - 16) / 5));
  const double s = bar.icon_size;
  bar.gap = std::max(4.0, (inner - 5 * s) / 4);
  bar.first_icon_x = cx - (4 * bar.gap + 5 * s) / 2 + s / 2;
  const double o = cy - e - 4;
  bar.icon_row_y = o - s / 2;
  bar.label_left = cx - e;
  bar.label_width = 2 * e;
  // With the toolbar the label moves above the icon row. The box then starts one icon plus 30
  // pixels above the panel's edge, which the grid's header of preference 1011 plus 35 has to
  // cover.
  bar.label_top = with_toolbar ? o - s - 23 : o - 13;
  bar.label_bottom = with_toolbar ? o - s - 2 : o + 10;
  bar.box_left = cx - e - 4;
  bar.box_right = cx + e + 4;
  bar.box_top = bar.label_top - 3;
  bar.box_bottom = cy + e + 4;
  return bar;
}

}  // namespace talvo
