// Layouts of the projector's head-up display in view pixels (origin top left, y down): the
// grid of panels anchored at a corner of the view, one projector's panel in it, the lens-shift
// diagram mapped into the panel, and the toolbar row above it. Plain arithmetic: nothing is
// drawn here.
#pragma once

#include <cstdint>

#include "cinema/object.h"
#include "cinema/view.h"
#include "projector/viewport/gauge_layout.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

struct HudGrid {
  bool valid = false;  // computed for a view
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;  // range of the grid origin
  double origin_x = 0, origin_y = 0;                  // top left of the first panel
  double panel_width = 0, panel_height = 0;           // one panel at the preference scale
  bool right_aligned = false, bottom_aligned = false;  // the grid grows leftwards / upwards
  int32_t count = 1;
  int32_t columns = 1;
  double cell_size = 76;
  double step_x = 0, step_y = 0;  // distance between panel origins
  double half_cell_width = 0;     // half of cell size x 1.7
  double header = 0;              // toolbar icon size (1011) + 35
};

struct HudPanelPlace {
  double centre_x = 0, centre_y = 0;
  double size = 76;
  int32_t count = 1;
  int32_t index = 0;
};

// An image point (x, y) maps to (round(x scale) + offset x, round(-y scale) + offset y).
struct ShiftZoneMapping {
  double scale = 1;  // pixels per image width
  double offset_x = 0, offset_y = 0;
  double centre_x = 0, centre_y = 0;
  double mean_radius = 1;
  int32_t panel_count = 1;
  int32_t panel_index = 0;
  bool valid = false;

  cinema::Vector Map(double x, double y) const;
};

struct HudToolbar {
  double icon_size = 0, gap = 0;
  double first_icon_x = 0, icon_row_y = 0;
  double label_left = 0, label_top = 0, label_width = 0, label_bottom = 0;
  double box_left = 0, box_right = 0, box_top = 0, box_bottom = 0;
};

// The panel grid of count panels with the anchor (fractions of the view) and scale; invalid
// without view.
HudGrid HudGridLayout(const cinema::BaseDraw* bd, int32_t count, double anchor_x, double anchor_y, double scale);
// The object's panel among the document's projectors that show the display (in hierarchy
// order), in the grid of the preferences 1060 to 1062.
HudPanelPlace HudPanelPlacement(const cinema::ProjectorGenerator* generator, const cinema::BaseObject* op,
                                const cinema::BaseDraw* bd);
// The generator's shift zone fitted into the object's panel; invalid without zone points or
// view.
ShiftZoneMapping ShiftZoneLayout(const cinema::ProjectorGenerator* generator, const cinema::BaseObject* op,
                                 const cinema::BaseDraw* bd);
// The toolbar row and the box around a panel of half size e centred at (cx, cy).
HudToolbar HudToolbarLayout(double cx, double cy, double e, bool with_toolbar);

// The box in view pixels that the panels of the document's projectors with the display (the
// document of op) can cover in the grid of the preferences 1060 to 1062: every panel's cell
// with its name band and toolbar above it. Invalid when no projector shows the display.
struct HudArea {
  bool valid = false;
  GaugeBox box;
};
HudArea HudPanelsArea(const cinema::BaseObject* op, const cinema::BaseDraw* bd);

// The throw-ratio scale of op in the view frame (BuildTrScale with the view's frame). When it
// takes its automatic place (preferences 1023 and 1024 unset) and that would cover the
// display's panels, it is laid out again in the larger part of the frame beside them (above or
// below them for a vertical scale, left or right of them for a horizontal one); when that part
// leaves no room for a scale the first layout stays.
void BuildTrScaleBesideHud(const cinema::BaseObject* op, const cinema::BaseDraw* bd,
                           const std::vector<common_drave::LensThrowWindow>& windows, double current_ratio,
                           bool ratio_editable, double range_min, double range_max, GaugeLayout& layout);

}  // namespace talvo
