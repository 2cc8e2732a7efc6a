#pragma once

// Rules of the throw-ratio gauge: one bar per lens window on a logarithmic
// axis, the current ratio as a draggable marker, snapping to fixed-ratio
// lenses, what a click on a bar proposes, whether the ratio may be edited,
// and the coverage indicator. Pure functions over LensThrowWindow records.
// A window side counts as missing when it is not a positive finite number,
// so the bars and the axis stay finite whatever the database holds.

#include <cstdint>
#include <vector>

#include "optics/lens/lens_throw_window.h"

namespace common_drave {

struct GaugeLensPickResult {
  bool move_tr = false;
  double tr = 0.0;  // the proposed ratio when move_tr
  bool switch_lens = false;
  bool is_auto_switch = false;  // always equal to switch_lens
};

struct TrGaugeBand {
  int32_t window_index = 0;  // position of the window in the input list
  int32_t lens_id = 0;
  double tr_min = 0.0;
  double tr_max = 0.0;
  bool active = false;  // the band belongs to the active lens
};

struct TrGaugeBars {
  double tr = 0.001;  // the current ratio, floored at 0.001
  std::vector<TrGaugeBand> bands;
  double axis_min = 0.0;
  double axis_max = 0.0;
};

// 0 no lens reaches the ratio (cover counts below 1), 1 exactly one, 2 several.
int32_t CoverageState(int32_t cover_count);
// A lock, or any cover count other than 0 (-1 included).
bool LensMounted(bool lens_locked, int32_t cover_count);
// The viewport gauge (surface 1) edits only in mode L; the attribute-manager
// scale (any other surface) in modes SW and L.
bool TrEditable(OpticsMode mode, int32_t surface);
// A dragged ratio applies when above 0.001, in mode SW or L, and changed by at least 1e-9.
bool GaugeTrChangeApplies(OpticsMode mode, double new_tr, double current_tr);

// Drawing order of the bars: by a key (tr_min, else tr_max) merged within
// 2 % of an earlier window's key, then fit, tr_max and index. Empty for
// fewer than two windows.
std::vector<int32_t> GaugeBarOrder(const std::vector<LensThrowWindow>& windows);
// The bar's ends, a missing side taking the other's value; false (nothing
// written) when both sides are missing.
bool GaugeBarSpan(const LensThrowWindow& window, double& lo, double& hi);

// The value of the single-value window nearest to tr on the axis, within
// snap_radius axis units, that no other window covers; tr otherwise, and
// always unless the five numbers are positive and finite and the axis has a span.
double SnapRatioToSingleValueLens(const std::vector<LensThrowWindow>& windows, double tr, double axis_lo,
                                  double axis_hi, double axis_length, double snap_radius);

// A click on a bar: another lens's window, or the current lens's window that
// does not reach the current ratio, proposes the window's geometric middle;
// another lens also switches.
GaugeLensPickResult GaugeLensPick(const LensThrowWindow& window, double current_tr, int32_t current_lens_id);

// The bars of the usable windows (only the active lens's when locked, up to
// max_bands when that is > 0) and an axis around them that always contains
// the current ratio.
TrGaugeBars BuildTrGaugeBars(const std::vector<LensThrowWindow>& windows, int32_t active_lens_id, double tr,
                             bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                             int32_t max_bands, bool use_formula_range);

}  // namespace common_drave
