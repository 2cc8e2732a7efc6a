/*
 * Solves a request by settling the width first, then the ratio, then the distance, and deriving
 * the other values from those three. SolveOptics makes one LensWindowMemo per call and hands it to
 * ResolveRange, ClampWidth and SnapOutOfGap, which ask it for the lens windows at the width they
 * are trying. The memo refers to the state and keeps pointers to its relation rows, so the state
 * must not change during the call. The tests compare the results bit for bit, so even the order of
 * floating-point operations matters.
 */
#pragma once

// The optics solve as it was before its window lists kept each relation's
// last window, every formula run through the substituted text: the oracle of
// the solve's randomized tests. Not for production use.

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "optics/lens/lens_formula.h"
#include "optics/lens/lens_throw_window.h"
#include "optics/lens/optics_solve.h"

namespace common_drave::optics_solve_reference {

// EvaluateLensThrowWindow with every formula read through its substituted text.
inline double ReferenceFormulaValue(const std::string& formula, double sw_m, double l_m, int32_t matrix_h,
                                    int32_t matrix_v) {
  if (formula.empty()) return 0.0;
  const std::optional<double> r = EvaluateLensFormulaReference(formula, sw_m, l_m, matrix_h, matrix_v);
  // A failed evaluation, NaN, infinity, zero and negative values all become 0, which
  // ReferenceWindow reads as "keep the commercial side".
  return r && std::isfinite(*r) && *r > 0.0 ? *r : 0.0;
}

// Starts from the commercial sides and lets each formula replace its own side, so a window can mix
// both sources. With sides 1.0 and 1.5, a tele formula 0,3*SW and a width of 8 m, the window is
// 1.0 to 2.4.
inline LensThrowWindow ReferenceWindow(const RelationRow& relation, OpticsMode mode, double sw_m, double l_m,
                                       int32_t matrix_h, int32_t matrix_v) {
  LensThrowWindow w;
  w.lens_id = relation.IdLens;
  w.fit = relation.PriorityLensesRange;
  w.is_default = relation.IsDefault;
  w.commercial_min = relation.CommercialRatioMin;
  w.commercial_max = relation.CommercialRatioMax;
  w.has_formulas = !relation.FormulaRatioLWSW.empty() || !relation.FormulaRatioLTSW.empty() ||
                   !relation.FormulaRatioLWL.empty() || !relation.FormulaRatioLTL.empty();
  double lo = relation.CommercialRatioMin;
  double hi = relation.CommercialRatioMax;
  const bool by_distance = mode == OpticsMode::L;
  const std::string& wide = by_distance ? relation.FormulaRatioLWL : relation.FormulaRatioLWSW;
  const std::string& tele = by_distance ? relation.FormulaRatioLTL : relation.FormulaRatioLTSW;
  const double sw = by_distance ? 0.0 : sw_m;
  const double l = by_distance ? std::max(l_m, 0.0) : 0.0;
  // At a millimetre or less the formulas are skipped and the commercial sides stand. Mode L
  // without a given L ends here too, as its length is 0.
  if ((by_distance ? l : sw) > 0.001) {
    w.formula_min = ReferenceFormulaValue(wide, sw, l, matrix_h, matrix_v);
    if (w.formula_min > 0.0) lo = w.formula_min;
    w.formula_max = ReferenceFormulaValue(tele, sw, l, matrix_h, matrix_v);
    if (w.formula_max > 0.0) hi = w.formula_max;
  }
  // Formula values may cross, so the sides are ordered last. A missing side stays 0 and sorts
  // first: 2.5 and 0 give tr_min 0 and tr_max 2.5, which LowerBound and UpperBound both read as
  // 2.5.
  w.tr_min = std::min(lo, hi);
  w.tr_max = std::max(lo, hi);
  return w;
}

// Window lists of one state, kept for the length of one call. A list depends
// only on whether the distance formulas apply and on the one length they
// read (the width in metres, or L in metres in mode L), so a repeated request
// reuses the list instead of evaluating every formula again.
class LensWindowMemo {
 public:
  explicit LensWindowMemo(const OpticsState& state) : state_(state), t_(state.units_per_metre) {}

  // The returned reference holds for the memo's lifetime, since appending to a deque does not move
  // its elements. Lengths are compared exactly, so a reused list has the same bits as a new one.
  const std::vector<LensThrowWindow>& Windows(OpticsMode mode, double width, double distanceL) {
    if (state_.projector_id <= 0) return empty_;
    const double sw_m = width / t_.unitsPerMetre;
    const double l_m = std::max(distanceL, 0.0) / t_.unitsPerMetre;
    const bool by_distance = mode == OpticsMode::L;
    const double key = by_distance ? l_m : sw_m;
    for (const Entry& e : entries_) {
      if (e.by_distance == by_distance && e.key == key) return e.windows;
    }
    const std::vector<const RelationRow*>& order = Order();
    std::vector<LensThrowWindow> windows;
    windows.reserve(order.size());
    for (const RelationRow* r : order) windows.push_back(Evaluate(*r, mode, width, distanceL));
    entries_.push_back({by_distance, key, std::move(windows)});
    return entries_.back().windows;
  }

  // The window at position index of Windows' list (index within it), made
  // alone: the list's order reads no formula.
  LensThrowWindow WindowAt(std::size_t index, OpticsMode mode, double width, double distanceL) {
    return Evaluate(*Order()[index], mode, width, distanceL);
  }

 private:
  const std::vector<const RelationRow*>& Order() {
    // The flag, not an empty order_, tells whether the sort was done: a projector without
    // relations has an empty order as its result.
    if (!order_made_) {
      order_ = SortedProjectorRelations(state_.relations, state_.projector_id);
      order_made_ = true;
    }
    return order_;
  }

  LensThrowWindow Evaluate(const RelationRow& r, OpticsMode mode, double width, double distanceL) const {
    return ReferenceWindow(r, mode, width / t_.unitsPerMetre, std::max(distanceL, 0.0) / t_.unitsPerMetre,
                                   std::max(state_.matrix_columns, 1), std::max(state_.matrix_rows, 1));
  }

  // The flag is part of the key: a width of 3 m and an L of 3 m read different formulas.
  struct Entry {
    bool by_distance;
    double key;
    std::vector<LensThrowWindow> windows;
  };

  const OpticsState& state_;
  const UnitTolerances t_;
  std::deque<Entry> entries_;  // stable references
  const std::vector<LensThrowWindow> empty_;
  std::vector<const RelationRow*> order_;
  bool order_made_ = false;
};

inline bool HasDatabaseData(const OpticsState& s) { return s.from_database && s.has_database_data; }

// Takes the first matching row in the state's own order, which can differ from the window list's
// order when a lens has several rows. Null when there is none.
inline const RelationRow* FindRelation(const OpticsState& s, int32_t lens_id) {
  for (const RelationRow& r : s.relations) {
    if (r.IdProjector == s.projector_id && r.IdLens == lens_id) return &r;
  }
  return nullptr;
}

inline const LensThrowWindow* FirstWindowOfLens(const std::vector<LensThrowWindow>& windows, int32_t lens_id) {
  for (const LensThrowWindow& w : windows) {
    if (w.lens_id == lens_id) return &w;
  }
  return nullptr;
}

// The window's sides with a missing side replaced by the other one.
inline double LowerBound(const LensThrowWindow& w) { return w.tr_min > 0.0 ? w.tr_min : w.tr_max; }
inline double UpperBound(const LensThrowWindow& w) { return w.tr_max > 0.0 ? w.tr_max : w.tr_min; }

// The lower limit wins when the limits are crossed: 2 held between 3 and 1 gives 3.
inline double ClampInto(double c, double lo, double hi) { return std::max(std::min(c, hi), lo); }

inline int32_t SaturatedProduct(int32_t a, int32_t b) {
  const int64_t p = static_cast<int64_t>(a) * b;
  return p > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(p);
}

inline ThrowRatioRange ResolveRange(LensWindowMemo& memo, const OpticsState& s, OpticsMode mode, double width,
                             double distanceL) {
  static const std::vector<LensThrowWindow> kNoWindows;
  const bool db = HasDatabaseData(s);
  const std::vector<LensThrowWindow>& windows = db ? memo.Windows(mode, width, distanceL) : kNoWindows;
  return ResolveThrowRatioRange(windows, s.built_lens_id, s.lens_locked, s.use_formula_range, !db,
                                s.custom_ratio_min, s.custom_ratio_max);
}

// Picks one window edge at the first width, then follows that edge as it moves with the width.
// With c = 500, d = 1000 and fixed windows 1.0 to 1.5 and 2.5 to 4.0, the ratio 2.0 goes to
// 1.4999985 and the width to about 666.67.
inline double SnapOutOfGap(LensWindowMemo& memo, const OpticsState& s, OpticsMode mode, double distanceL, double c,
                    double d) {
  const UnitTolerances t(s.units_per_metre);
  if (!s.from_database || s.lens_locked || c <= t.lengthEpsilon || d <= t.lengthEpsilon || !s.has_database_data) {
    return c;
  }
  // The first pass picks the target window from the whole list at c; the
  // passes after it move only along that window, so they evaluate its
  // relation alone (the list's order and lenses are the same at every width).
  const std::vector<LensThrowWindow>& windows = memo.Windows(mode, c, distanceL);
  if (windows.empty()) return c;
  int32_t target_lens = 0;
  bool to_upper = false;
  const double o = d / c;
  const LensThrowWindow* below = nullptr;  // largest upper end under o
  const LensThrowWindow* above = nullptr;  // smallest lower end over o
  bool selected_below = false;
  bool selected_above = false;
  double selected_upper = 0.0;
  double selected_lower = 0.0;
  for (const LensThrowWindow& w : windows) {
    if (LensWindowCovers(w, o, kLensCoverTolerance)) return c;
  }
  for (const LensThrowWindow& w : windows) {
    const double lower = LowerBound(w);
    const double upper = UpperBound(w);
    if (!(lower > 0.0 && upper > 0.0)) continue;
    const bool selected = w.lens_id == s.selected_lens_id;
    if (upper < o) {
      if (below == nullptr || upper > UpperBound(*below)) below = &w;
      if (selected && !selected_below) {
        selected_below = true;
        selected_upper = upper;
      }
    }
    if (lower > o) {
      if (above == nullptr || lower < LowerBound(*above)) above = &w;
      if (selected && !selected_above) {
        selected_above = true;
        selected_lower = lower;
      }
    }
  }
  // The selected lens wins only if its own edge is the nearest on that side. Exact equality works
  // because both numbers come from the same windows, and selected_below implies that below is set.
  if (selected_below && selected_upper == UpperBound(*below)) {
    target_lens = s.selected_lens_id;
    to_upper = true;
  } else if (selected_above && selected_lower == LowerBound(*above)) {
    target_lens = s.selected_lens_id;
    to_upper = false;
  } else if (below != nullptr) {
    // A tie goes to the lower window: at 2.0, the edges 1.5 and 2.5 are equally far. With above
    // null, to_upper is true, so the next line never reads a null pointer.
    to_upper = above == nullptr || LowerBound(*above) - o >= o - UpperBound(*below);
    target_lens = to_upper ? below->lens_id : above->lens_id;
  } else if (above != nullptr) {
    target_lens = above->lens_id;
    to_upper = false;
  } else {
    return c;
  }
  const LensThrowWindow* first = FirstWindowOfLens(windows, target_lens);
  if (first == nullptr) return c;
  const std::size_t index = static_cast<std::size_t>(first - windows.data());
  LensThrowWindow target = *first;
  double current = c;
  int passes = 0;
  for (;;) {
    // Aims a millionth inside the edge, so that rounding in d / ratio does not put the ratio back
    // outside the window.
    const double ratio = to_upper ? UpperBound(target) * 0.999999 : LowerBound(target) * 1.000001;
    if (ratio <= 0.001) return c;
    const double w = d / ratio;
    // Fixed windows end here on the second pass, which finds the same width again. Windows that
    // move with the width may never settle, hence the limit of six.
    if (std::abs(w - current) <= current * 1e-9) return w;
    if (++passes == 6) return w;
    current = w;
    target = memo.WindowAt(index, mode, current, distanceL);
  }
}

// Limits the width so that d / width stays in the range. With 1.5 to 2.0, d = 400 and c = 300, the
// ratio 1.33 is too small and the width becomes 400 / 1.5 = 266.67. An untrusted range changes
// nothing.
inline double ClampWidth(LensWindowMemo& memo, const OpticsState& s, OpticsMode mode, double distanceL, double c,
                  double d) {
  const UnitTolerances t(s.units_per_metre);
  if (c <= 0.0 || d <= t.lengthEpsilon) return c;
  const ThrowRatioRange range = ResolveRange(memo, s, mode, c, distanceL);
  if (!range.trusted) return c;
  double h = std::max(std::min(c, d / range.tr_min), d / range.tr_max);
  // Formula windows can differ at the limited width, so the range is read again there. The second
  // limit starts from c, not h, so a range that is wider at h lets the width move back towards the
  // request.
  const ThrowRatioRange at_h = ResolveRange(memo, s, mode, h, distanceL);
  if (at_h.trusted) h = std::max(std::min(c, d / at_h.tr_min), d / at_h.tr_max);
  return SnapOutOfGap(memo, s, mode, distanceL, h, d);
}

inline OpticsSolution SolveOptics(const OpticsState& s, const OpticsRequest& req) {
  const UnitTolerances t(s.units_per_metre);
  LensWindowMemo memo(s);
  const OpticsMode mode = req.mode;
  const bool db = HasDatabaseData(s);
  OpticsSolution sol;

  // Active relation: the built lens of a database projector.
  const RelationRow* active = db && s.built_lens_id > 0 ? FindRelation(s, s.built_lens_id) : nullptr;

  const int32_t columns = std::max(1, s.matrix_columns);
  const int32_t rows = std::max(1, s.matrix_rows);
  const double aspect = static_cast<double>(rows) / static_cast<double>(columns);
  const int32_t scale = std::max(1, s.pixel_scale);
  sol.pixel_columns = SaturatedProduct(scale, columns);
  sol.pixel_rows = SaturatedProduct(scale, rows);

  double ratio = 1.0;
  // A typed ratio comes first, then the smaller commercial side of the built lens, then 1.0.
  if (req.throw_ratio > 0.0) {
    ratio = req.throw_ratio;
  } else if (active != nullptr) {
    ratio = std::max(std::min(active->CommercialRatioMin, active->CommercialRatioMax), 0.01);
  }
  const double start_ratio = ratio;

  const double width0 = req.width > 0.0 ? req.width : t.fallbackWidth;
  const double distance0 = req.distance_l > 0.0 ? req.distance_l : width0 * ratio;
  // Stays 0 when no L is given, unlike distance0, which is then made from width and ratio. The
  // window lists get this value, so their distance formulas stay off in that case.
  const double l = std::max(req.distance_l, 0.0);
  sol.pixel_size_request = std::max(req.pixel_size, 0.001);
  sol.lux_request = std::max(req.lux, 0.1);
  const bool keep_ratio = req.target_drag && mode != OpticsMode::L;
  const bool scene_measured = req.scene_distance > t.lengthEpsilon;

  double width = 0.0;
  if (mode == OpticsMode::L) {
    if (active != nullptr && s.use_formula_range &&
        (!active->FormulaRatioLWSW.empty() || !active->FormulaRatioLTSW.empty() ||
         !active->FormulaRatioLWL.empty() || !active->FormulaRatioLTL.empty())) {
      double values[2];
      int count = 0;
      for (const std::string* formula : {&active->FormulaRatioLWL, &active->FormulaRatioLTL}) {
        if (formula->empty()) continue;
        const std::optional<double> f =
            EvaluateLensFormulaReference(*formula, 0.0, distance0 / t.unitsPerMetre, columns, rows);
        if (f && std::isfinite(*f) && *f > 0.0) values[count++] = *f;
      }
      // One usable formula pins the ratio to its value; two form a range. Values 1.2 and 1.6 bring
      // a typed 2.0 down to 1.6, so an L of 1000 gives a width of 625.
      if (count > 0) {
        const double lo = count == 1 ? values[0] : std::min(values[0], values[1]);
        const double hi = count == 1 ? values[0] : std::max(values[0], values[1]);
        ratio = ClampInto(ratio, lo, hi);
      }
    }
    width = std::max(distance0 / ratio, t.minimumSize);
    sol.wanted_width = width;
  } else {
    double target = width0;
    if (mode == OpticsMode::SW) {
      target = req.width_request > t.lengthEpsilon ? req.width_request : width0;
    } else if (mode == OpticsMode::Pixel) {
      // In centimetres, 1920 columns of 2 mm give 1920 x 2 / 10 = 384.
      target = std::max(static_cast<double>(sol.pixel_columns) * sol.pixel_size_request / t.millimetresPerUnit,
                        t.minimumSize);
    } else if (mode == OpticsMode::Lux) {
      if (s.lumens > 0.0 && aspect > 0.0) {
        target = IlluminanceFixedPointWidth(s.lumens, sol.lux_request, aspect, start_ratio, req.scene_distance, t,
                                            [&](double r) { return db ? LensLossPercentForState(s, r) : 0.0; });
      }
    }
    // Recorded before the clamp, so that needed_distance and the stored request follow the wish
    // and not the limited width.
    sol.wanted_width = target;
    width = scene_measured ? ClampWidth(memo, s, mode, l, target, req.scene_distance) : target;
    width = std::max(width, t.minimumSize);
  }

  const ThrowRatioRange range = ResolveRange(memo, s, mode, width, l);
  sol.ratio_range_min = range.tr_min;
  sol.ratio_range_max = range.tr_max;
  sol.range_trusted = range.trusted;

  if (!keep_ratio) ratio = ClampInto(ratio, range.tr_min, range.tr_max);
  // Narrows the ratio further to the selected lens's first window, even during a target drag. An
  // unselected or sideless lens leaves the ratio as it was.
  if (s.from_database && !s.lens_locked) {
    const LensThrowWindow* selected = FirstWindowOfLens(memo.Windows(mode, width, l), s.selected_lens_id);
    if (selected != nullptr) {
      const double lower = LowerBound(*selected);
      const double upper = UpperBound(*selected);
      if (lower > 0.0 && upper > 0.0) ratio = ClampInto(ratio, std::min(lower, upper), std::max(lower, upper));
    }
  }

  // The range and the selected lens may have changed the ratio since the first width was made from
  // it, so in mode L the width is computed again to keep width x ratio equal to distance0.
  if (mode == OpticsMode::L) width = std::max(distance0 / ratio, t.minimumSize);

  double distance = 0.0;
  if (scene_measured) {
    distance = req.scene_distance;
    // The measured distance overrides the clamped ratio: 400 over a width of 266.67 is 1.5. Mode L
    // keeps its ratio, because its width came from L and not from the scene.
    if (mode != OpticsMode::L) ratio = std::max(distance / width, 0.001);
  } else {
    distance = std::max(width * ratio, t.minimumSize);
  }

  sol.lens_windows = memo.Windows(mode, width, l);
  for (std::size_t i = 0; i < sol.lens_windows.size(); ++i) {
    if (sol.lens_windows[i].lens_id == s.selected_lens_id) {
      sol.selected_window_index = static_cast<int32_t>(i);
      break;
    }
  }
  // Otherwise the count stays -1, and the status below falls back to the request's previous count.
  if (s.from_database && !s.lens_locked && s.projector_id > 0) {
    sol.cover_count = CountLensesCovering(sol.lens_windows, ratio);
  }

  sol.pixel_size = t.millimetresPerUnit * width / static_cast<double>(sol.pixel_columns);
  sol.loss_percent = db ? LensLossPercentForState(s, ratio) : 0.0;
  sol.lumens_out = LumensAfterLoss(s.lumens, sol.loss_percent);
  const double width_m = width / t.unitsPerMetre;
  // 5600 lumens on a 4 m wide image with aspect 0.625 give 5600 / (16 x 0.625) = 560 lux. Unknown
  // lumens report the request instead.
  sol.lux = s.lumens > 0.0 ? sol.lumens_out / (width_m * width_m * aspect) : sol.lux_request;

  // The nearest distance at which the wanted width fits the range: width 300 in 1.5 to 2.0 needs
  // 450 to 600, so a distance of 400 becomes 450.
  sol.needed_distance = distance;
  if (sol.wanted_width > t.lengthEpsilon) {
    const ThrowRatioRange wanted_range = ResolveRange(memo, s, mode, sol.wanted_width, l);
    if (wanted_range.trusted) {
      sol.needed_distance =
          ClampInto(distance, sol.wanted_width * wanted_range.tr_min, sol.wanted_width * wanted_range.tr_max);
    }
  }

  // Mode L stores the solved width. The other modes store the width before limits, so the wish
  // survives a clamp, and a target drag stores nothing.
  if (mode == OpticsMode::L) {
    sol.store_width_request = true;
    sol.width_request = width;
  } else if (!req.target_drag) {
    sol.store_width_request = true;
    sol.width_request = sol.wanted_width;
  }

  sol.width = width;
  sol.distance = distance;
  sol.ratio = ratio;
  sol.height = std::max(width * aspect, 0.0);
  sol.distance_low = std::max(range.tr_min * width, 0.0);
  sol.distance_high = std::max(range.tr_max * width, 0.0);
  sol.status = StatusFromCoverCount(sol.cover_count >= 0 ? sol.cover_count : req.previous_lens_count,
                                    !s.from_database, s.projector_id > 0);
  return sol;
}

}  // namespace common_drave::optics_solve_reference
