#pragma once

// Throw windows of a projector's lenses: the throw-ratio interval each
// projector-lens relation reaches under the current mode, width and distance,
// and the questions asked about them (offered range, coverage, lens choice,
// menu filtering, light loss). Pure functions over plain records; a window
// side counts as missing when it is not positive.

#include <cstdint>
#include <string>
#include <vector>

#include "optics/lens/lens_formula.h"
#include "optics/lens/throw_rules.h"
#include "records/database_rows.h"

namespace common_drave {

// The window of one relation; a flat value type.
struct LensThrowWindow {
  int32_t lens_id = 0;
  double tr_min = 0.0;  // tr_min <= tr_max as built
  double tr_max = 0.0;
  int32_t fit = 0;  // PriorityLensesRange
  bool is_default = false;
  double commercial_min = 0.0;  // as stored
  double commercial_max = 0.0;
  double formula_min = 0.0;  // wide-end formula value used, else 0
  double formula_max = 0.0;  // tele-end formula value used, else 0
  bool has_formulas = false;  // any of the four formula texts is non-empty

  // Both present sides (a missing side takes the other's value) within 1e-9;
  // false when both are missing. Defined with the throw-ratio gauge rules.
  bool IsSingleValue() const;
};

struct ThrowRatioRange {
  double tr_min = 1.0;
  double tr_max = 1.0;
  bool trusted = false;  // from data, not the 1 to 1 fallback
};

struct LensChoice {
  int32_t lens_id = 0;
  int32_t match_count = 0;  // covering windows
  bool switched = false;    // lens_id differs from the current lens
  bool from_gap_fallback = false;  // nearest window taken, none covers
};

// Status codes of StatusFromCoverCount.
inline constexpr int32_t kThrowStatusFeasible = 0;
inline constexpr int32_t kThrowStatusOutOfRange = 1;
inline constexpr int32_t kThrowStatusUnknown = 2;

// "Feasible", "OutOfRange", "Unknown"; "Unknown" for any other code too.
const char* ThrowStatusName(int32_t status);

// Relative tolerance of single-value windows used by the lens operations.
inline constexpr double kLensCoverTolerance = 0.02;

// Mode L: the throw distance is given and the distance formulas (LWL, LTL)
// apply at L = max(l_m, 0), evaluated only when L > 0.001. Any other mode: the
// width formulas (LWSW, LTSW) at SW = sw_m, evaluated only when sw_m > 0.001.
// A formula result replaces its commercial side only when it is finite and
// positive.
LensThrowWindow EvaluateLensThrowWindow(const RelationRow& relation, OpticsMode mode, double sw_m, double l_m,
                                        int32_t matrix_h, int32_t matrix_v);

// EvaluateLensThrowWindow's window, the mode's formulas (wide end, tele end) read
// through handles of the relation's texts; length_read is LensFormulaLengthValue of
// the length they read (sw_m, or max(l_m, 0) in mode L).
LensThrowWindow EvaluateLensThrowWindow(const RelationRow& relation, OpticsMode mode, double sw_m, double l_m,
                                        double length_read, int32_t matrix_h, int32_t matrix_v,
                                        const LensFormulaHandle& wide, const LensFormulaHandle& tele);

// The projector's relations in the order of its windows: stably by priority,
// the default relation first on equal priority, then commercial minimum. The
// order reads no formula, so it is the same at every width and distance.
std::vector<const RelationRow*> SortedProjectorRelations(const std::vector<RelationRow>& relations,
                                                         int32_t id_projector);

// One window per relation of the projector, in SortedProjectorRelations' order.
std::vector<LensThrowWindow> CollectLensThrowWindows(const std::vector<RelationRow>& relations,
                                                     int32_t id_projector, OpticsMode mode, double sw_m,
                                                     double l_m, int32_t matrix_h, int32_t matrix_v);

// The smallest positive tr_min and the largest positive tr_max; true (and the
// out-parameters written) only when both exist and lo <= hi.
bool ThrowRatioEnvelope(const std::vector<LensThrowWindow>& windows, double& lo, double& hi);

// The range the projector offers for its active lens: the custom range, the
// locked lens's commercial (or formula) range, or the envelope of all windows.
ThrowRatioRange ResolveThrowRatioRange(const std::vector<LensThrowWindow>& windows, int32_t active_lens_id,
                                       bool lens_locked, bool use_formula_range, bool is_custom,
                                       double custom_tr_min, double custom_tr_max);

// ResolveThrowRatioRange, then, unless locked or custom, the first window of
// the active lens with both sides present.
ThrowRatioRange ResolveActiveLensThrowRange(const std::vector<LensThrowWindow>& windows, int32_t active_lens_id,
                                            bool lens_locked, bool use_formula_range, bool is_custom,
                                            double custom_tr_min, double custom_tr_max);

// A range window covers [tr_min, tr_max] exactly; a single-value or one-sided
// window covers within the relative tolerance of its present side, with a
// relative slack of 1e-12 so that a border such as 2.04 for 2.0 at 2 %, which
// binary arithmetic puts a hair beyond, is covered.
bool LensWindowCovers(const LensThrowWindow& window, double tr, double tolerance);

// Windows covering tr (tolerance 0.02), each counted; -1 for no windows.
int32_t CountLensesCovering(const std::vector<LensThrowWindow>& windows, double tr);

// Keeps the current lens when one of its windows covers tr, else the first
// covering lens; with none covering, the nearest window's lens only when the
// current lens has no window at all.
LensChoice ChooseLensForThrowRatio(const std::vector<LensThrowWindow>& sorted_windows, double tr,
                                   int32_t current_lens_id);

int32_t StatusFromCoverCount(int32_t cover_count, bool is_custom, bool has_projector);

// Label, else Ref, else "Lens".
std::string LensDisplayLabel(const LensRow& lens);

// The menu's lens ids in their order, without the non-active lenses whose
// window does not cover tr; unfiltered when locked or tr <= 0.001.
std::vector<int32_t> LensesOfferedInMenu(const std::vector<int32_t>& sorted_lens_ids,
                                         const std::vector<LensThrowWindow>& windows, double tr,
                                         int32_t active_lens_id, bool lens_locked);

// Lens light loss in percent at tr, interpolated over the commercial range
// (re-ordered, floored at 0.01); 0 when unknown (losses below 0).
double LensLightLossPercent(double loss_w, double loss_t, double commercial_min, double commercial_max,
                            double tr);

// The same interpolation on the range as given; -1 when both losses are unknown.
double LuminosityLossAtThrowRatio(double throw_ratio, double ratio_min, double ratio_max, double loss_w,
                                  double loss_t);

}  // namespace common_drave
