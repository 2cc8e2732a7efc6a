// The viewport's throw-ratio scale in view pixels: a panel with a logarithmic ratio axis, one
// band per lens window, tick labels, the caption "TR" and the current-ratio marker. The layout
// is rebuilt on every draw; the overlay draws it and the handle code hit-tests and drags it.
#pragma once

#include <cstdint>
#include <vector>

#include "cinema/types.h"
#include "optics/lens/lens_throw_window.h"

namespace talvo {

// One lens window on the scale.
struct GaugeBand {
  int32_t lens_id = 0;
  double window_min = 0;  // as stored in the window
  double window_max = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the band's box in view pixels
  bool single_ratio = false;               // a fixed-ratio lens
};

// Left, top, right, bottom in view pixels.
struct GaugeBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct GaugeLayout {
  GaugeLayout();

  bool valid = false;          // at least one band was laid out
  bool along_x = false;        // the ratio axis is horizontal
  bool ratio_editable = true;  // drawn as the emphasised marker; required by the hit test
  GaugeBox panel_box;
  // The band area: along x its left and right are the axis ends, along y its bottom (low
  // ratios) and top.
  GaugeBox bar_box;
  GaugeBox grip_box;  // the 9 x 9 resize grip at the panel's lower-right corner
  double range_min = 0, range_max = 0;  // the ratio range mapped onto the axis
  double band_thickness = 4.0;
  double band_gap = 2.0;
  double label_height = 13.0;
  double marker_position = 0;  // the current ratio's pixel on the axis, clamped to the axis
  double label_line = 0;       // along x the y of the tick labels, along y their x
  double caption_x = 0, caption_y = 0;  // where "TR" is drawn
  std::vector<GaugeBand> bands;  // in stacking order
  std::vector<common_drave::LensThrowWindow> windows;
  std::vector<double> tick_values;
  std::vector<cinema::String> tick_labels;
  std::vector<double> tick_label_widths;
};

// The caption of the scale.
inline constexpr const char* kGaugeCaption = "TR";

// Lays out the scale of the windows in the view rectangle (pixels). A range with minimum above
// 0 and maximum above the minimum replaces the windows' envelope (the range frozen during a
// ratio drag); pass 0 and 0 otherwise. The layout stays invalid for fewer than two windows,
// an empty range or a view narrower or lower than 120 pixels. Reads the preferences 1020 to
// 1024.
void BuildTrScale(const std::vector<common_drave::LensThrowWindow>& windows, double current_ratio,
                  bool ratio_editable, double view_left, double view_top, double view_right, double view_bottom,
                  double range_min, double range_max, GaugeLayout& layout);

// Moves a valid layout's marker to the ratio, clamped to the axis, as BuildTrScale places it;
// nothing else of a layout depends on the ratio, so one layout serves many ratios. An invalid
// layout is left as it is.
void PlaceTrScaleMarker(GaugeLayout& layout, double current_ratio);

// The pixel of a ratio on the layout's axis: logarithmic between the range ends (floored at
// 1e-6), from the bar's left to its right along x, from its bottom to its top along y; not
// clamped. An empty range maps every ratio to the axis start.
double ScaleValueToPixel(const GaugeLayout& layout, double value);

}  // namespace talvo
