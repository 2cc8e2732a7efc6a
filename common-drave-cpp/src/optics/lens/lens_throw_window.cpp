/*
 * Turns a projector's lens relations into throw-ratio windows and answers questions about them:
 * the range to allow, the lenses that cover a ratio, the lens to switch to, the menu to offer and
 * the light lost. CollectLensThrowWindows picks and sorts the rows, then evaluates one window for
 * each; the functions after it work on that list and take its order as the preference among
 * lenses. A ratio of 0 stands for a missing figure throughout, and a negative loss for an unknown
 * one. The functions pass everything through arguments and results, so the caller carries the
 * windows from step to step.
 */
#include "optics/lens/lens_throw_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "optics/lens/lens_formula.h"

namespace common_drave {
namespace {

// The formula's value when it evaluates to a finite positive number, else 0.
// Infinite values count as failed: they would become a window side.
double UsableFormulaValue(const std::string& formula, double sw_m, double l_m, int32_t matrix_h,
                          int32_t matrix_v) {
  // A result of 0 tells MakeLensThrowWindow to keep the commercial figure for that end of the
  // window.
  double r = 0.0;
  return EvaluateLensFormulaTo(formula, sw_m, l_m, matrix_h, matrix_v, r) && std::isfinite(r) && r > 0.0 ? r : 0.0;
}

// Re-orders (a, b) with the low end floored at 0.01 and the high end at least the low end.
ThrowRatioRange NormalisedRange(double a, double b, bool trusted) {
  // For example (2.0, 1.2) becomes 1.2 to 2.0, while (0, 0.005) collapses to 0.01 at both ends, so
  // a later division by either end cannot meet zero.
  ThrowRatioRange range;
  range.tr_min = std::max(std::min(a, b), 0.01);
  const double high = std::max(a, b);
  range.tr_max = high > range.tr_min ? high : range.tr_min;
  range.trusted = trusted;
  return range;
}

// Slack on the relative tolerance, so that a border figure such as 2.04 for
// 2.0 at 2 % holds although its binary relative difference is 0.020000000000000018.
constexpr double kRelativeSlack = 1e-12;

// The difference is taken relative to side, which must be above zero; LensWindowCovers tests that
// before each call.
bool WithinRelative(double tr, double side, double tolerance) {
  return std::abs(tr - side) / side <= tolerance + kRelativeSlack;
}

}  // namespace

// The names are string literals, so the pointer stays valid and must not be freed. A value outside
// the known ones also reads "Unknown".
const char* ThrowStatusName(int32_t status) {
  switch (status) {
    case kThrowStatusFeasible:
      return "Feasible";
    case kThrowStatusOutOfRange:
      return "OutOfRange";
    default:
      return "Unknown";
  }
}

namespace {

// The window of the relation, each of the mode's formulas read by
// evaluate(text, sw, l, wide_end) into a usable value (finite and positive) or 0.
template <typename Evaluate>
[[gnu::always_inline]] inline LensThrowWindow MakeLensThrowWindow(const RelationRow& relation, OpticsMode mode,
                                                                  double sw_m, double l_m, Evaluate&& evaluate) {
  LensThrowWindow w;
  w.lens_id = relation.IdLens;
  w.fit = relation.PriorityLensesRange;
  w.is_default = relation.IsDefault;
  w.commercial_min = relation.CommercialRatioMin;
  w.commercial_max = relation.CommercialRatioMax;
  // Looks at the texts of both modes, so it can be true although the pair this mode reads is
  // empty.
  w.has_formulas = !relation.FormulaRatioLWSW.empty() || !relation.FormulaRatioLTSW.empty() ||
                   !relation.FormulaRatioLWL.empty() || !relation.FormulaRatioLTL.empty();

  // The commercial ratios are the starting point and each formula replaces its own end alone: with
  // 1.2 to 2.0, a wide formula giving 1.3 and a failing tele formula, the window is 1.3 to 2.0.
  double lo = relation.CommercialRatioMin;
  double hi = relation.CommercialRatioMax;
  const bool by_distance = mode == OpticsMode::L;
  const std::string& wide = by_distance ? relation.FormulaRatioLWL : relation.FormulaRatioLWSW;
  const std::string& tele = by_distance ? relation.FormulaRatioLTL : relation.FormulaRatioLTSW;
  // The length the mode does not use is set to 0, so a formula that names it reads 0 and not a
  // stale input.
  const double sw = by_distance ? 0.0 : sw_m;
  const double l = by_distance ? std::max(l_m, 0.0) : 0.0;
  // Lengths up to a millimetre, and NaN, which fails the comparison, run no formula and leave the
  // commercial window.
  if ((by_distance ? l : sw) > 0.001) {
    w.formula_min = evaluate(wide, sw, l, true);
    if (w.formula_min > 0.0) lo = w.formula_min;
    w.formula_max = evaluate(tele, sw, l, false);
    if (w.formula_max > 0.0) hi = w.formula_max;
  }
  // Replacing one end can make the two cross: with 1.2 to 2.0 and a wide formula giving 2.3, lo is
  // 2.3 and hi 2.0, and the window becomes 2.0 to 2.3. formula_min and formula_max stay unsorted,
  // as the wide and tele texts gave them.
  w.tr_min = std::min(lo, hi);
  w.tr_max = std::max(lo, hi);
  return w;
}

}  // namespace

LensThrowWindow EvaluateLensThrowWindow(const RelationRow& relation, OpticsMode mode, double sw_m, double l_m,
                                        int32_t matrix_h, int32_t matrix_v) {
  return MakeLensThrowWindow(relation, mode, sw_m, l_m,
                             [&](const std::string& formula, double sw, double l, bool) {
                               return UsableFormulaValue(formula, sw, l, matrix_h, matrix_v);
                             });
}

// Same window without looking the formulas up again. The handles must hold the wide and tele texts
// of this mode, since the relation's own texts are ignored here, and length_read must be
// LensFormulaLengthValue of the length the mode reads.
LensThrowWindow EvaluateLensThrowWindow(const RelationRow& relation, OpticsMode mode, double sw_m, double l_m,
                                        double length_read, int32_t matrix_h, int32_t matrix_v,
                                        const LensFormulaHandle& wide, const LensFormulaHandle& tele) {
  const bool by_distance = mode == OpticsMode::L;
  // The length the mode does not read is 0, whose text reads as 0.
  const double sw_read = by_distance ? 0.0 : length_read;
  const double l_read = by_distance ? length_read : 0.0;
  return MakeLensThrowWindow(relation, mode, sw_m, l_m, [&](const std::string&, double sw, double l, bool wide_end) {
    double r = 0.0;
    // The same filter as UsableFormulaValue, so that both overloads agree on which values count.
    return (wide_end ? wide : tele).Evaluate(sw, l, sw_read, l_read, matrix_h, matrix_v, r) && std::isfinite(r) &&
                   r > 0.0
               ? r
               : 0.0;
  });
}

// The pointers lead into relations, so that vector must stay alive and unchanged in size while the
// result is used.
std::vector<const RelationRow*> SortedProjectorRelations(const std::vector<RelationRow>& relations,
                                                         int32_t id_projector) {
  std::vector<const RelationRow*> chosen;
  chosen.reserve(relations.size());  // a projector's own rows, as a rule
  for (const RelationRow& r : relations) {
    if (r.IdProjector == id_projector) chosen.push_back(&r);
  }
  // Lower priority number first, then default lenses, then the smaller commercial minimum. Rows
  // equal in all three compare false both ways and keep their input order.
  const auto before = [](const RelationRow* a, const RelationRow* b) {
    if (a->PriorityLensesRange != b->PriorityLensesRange) return a->PriorityLensesRange < b->PriorityLensesRange;
    if (a->IsDefault != b->IsDefault) return a->IsDefault;
    return a->CommercialRatioMin < b->CommercialRatioMin;
  };
  // A projector's few lenses: a stable insertion sort, without std::stable_sort's buffer. Both give
  // the one stable order of a strict weak ordering; a NaN ratio makes none, and the order is then
  // std::stable_sort's own.
  const bool ordered = std::none_of(chosen.begin(), chosen.end(),
                                    [](const RelationRow* r) { return std::isnan(r->CommercialRatioMin); });
  if (ordered && chosen.size() <= 32) {
    for (std::size_t i = 1; i < chosen.size(); ++i) {
      const RelationRow* r = chosen[i];
      std::size_t j = i;
      // The test is strict, so a row stops behind its equals: priorities 2, 1, 1 end as 1, 1, 2
      // with the two ones in input order.
      for (; j > 0 && before(r, chosen[j - 1]); --j) chosen[j] = chosen[j - 1];
      chosen[j] = r;
    }
  } else {
    std::stable_sort(chosen.begin(), chosen.end(), before);
  }
  return chosen;
}

// Gives one window per row, so a lens with two rows appears twice; ResolveThrowRatioRange reads
// the first of them and LensesOfferedInMenu the last.
std::vector<LensThrowWindow> CollectLensThrowWindows(const std::vector<RelationRow>& relations,
                                                     int32_t id_projector, OpticsMode mode, double sw_m,
                                                     double l_m, int32_t matrix_h, int32_t matrix_v) {
  const std::vector<const RelationRow*> chosen = SortedProjectorRelations(relations, id_projector);
  std::vector<LensThrowWindow> windows;
  windows.reserve(chosen.size());
  for (const RelationRow* r : chosen) {
    windows.push_back(EvaluateLensThrowWindow(*r, mode, sw_m, l_m, matrix_h, matrix_v));
  }
  return windows;
}

// Spans all windows, gaps included: 1.2 to 1.8 and 2.5 to 4.0 give 1.2 to 4.0, although no lens
// covers 2.2. On false, lo and hi are left untouched.
bool ThrowRatioEnvelope(const std::vector<LensThrowWindow>& windows, double& lo, double& hi) {
  double low = std::numeric_limits<double>::infinity();
  double high = 0.0;
  bool seen_low = false;
  for (const LensThrowWindow& w : windows) {
    if (w.tr_min > 0.0) {
      low = seen_low ? std::min(low, w.tr_min) : w.tr_min;
      seen_low = true;
    }
    if (w.tr_max > 0.0) high = std::max(high, w.tr_max);
  }
  if (!seen_low || !(high > 0.0) || !(low <= high)) return false;
  lo = low;
  hi = high;
  return true;
}

// The first rule that applies decides: custom ratios, then the locked lens, then the envelope of
// all windows. When the chosen branch finds nothing, the result is 1.0 to 1.0 and not trusted.
ThrowRatioRange ResolveThrowRatioRange(const std::vector<LensThrowWindow>& windows, int32_t active_lens_id,
                                       bool lens_locked, bool use_formula_range, bool is_custom,
                                       double custom_tr_min, double custom_tr_max) {
  const LensThrowWindow* active = nullptr;
  for (const LensThrowWindow& w : windows) {
    if (w.lens_id == active_lens_id) {
      active = &w;
      break;
    }
  }
  double cl = 0.0;
  double ch = 0.0;
  if (active != nullptr) {
    cl = std::max(std::min(active->commercial_min, active->commercial_max), 0.01);
    ch = std::max(std::max(active->commercial_min, active->commercial_max), cl);
  }

  double a = 1.0;
  double b = 1.0;
  bool trusted = false;
  // Both custom ratios must be usable; a single good one is not combined with another source.
  const auto take_custom = [&] {
    if (custom_tr_min > 0.001 && custom_tr_max > 0.001) {
      a = custom_tr_min;
      b = custom_tr_max;
      trusted = true;
    }
  };
  if (is_custom) {
    take_custom();
  } else if (lens_locked) {
    if (active == nullptr) {
      take_custom();
    } else {
      a = cl;
      b = ch;
      trusted = true;
      if (use_formula_range && active->has_formulas) {
        // A formula end that failed is 0 and falls back to its commercial end. The pair is sorted
        // again below, since the formula values may come in either order.
        const double low = active->formula_min > 0.0 ? active->formula_min : a;
        const double high = active->formula_max > 0.0 ? active->formula_max : b;
        a = std::max(std::min(low, high), 0.01);
        b = std::max(std::max(low, high), a);
      }
    }
  } else {
    double lo = 0.0;
    double hi = 0.0;
    if (ThrowRatioEnvelope(windows, lo, hi)) {
      a = lo;
      b = hi;
      trusted = true;
    } else if (active != nullptr) {
      a = cl;
      b = ch;
      trusted = true;
    }
  }
  return NormalisedRange(a, b, trusted);
}

ThrowRatioRange ResolveActiveLensThrowRange(const std::vector<LensThrowWindow>& windows, int32_t active_lens_id,
                                            bool lens_locked, bool use_formula_range, bool is_custom,
                                            double custom_tr_min, double custom_tr_max) {
  const ThrowRatioRange range = ResolveThrowRatioRange(windows, active_lens_id, lens_locked, use_formula_range,
                                                       is_custom, custom_tr_min, custom_tr_max);
  // Only the unlocked, non-custom case differs from ResolveThrowRatioRange: the envelope is
  // narrowed to the active lens's own window, if it has one with both ends above zero.
  if (lens_locked || is_custom) return range;
  for (const LensThrowWindow& w : windows) {
    if (w.lens_id == active_lens_id && w.tr_min > 0.0 && w.tr_max > 0.0) {
      return NormalisedRange(w.tr_min, w.tr_max, true);
    }
  }
  return range;
}

bool LensWindowCovers(const LensThrowWindow& window, double tr, double tolerance) {
  // A window with real width is a closed interval and gets no tolerance. Equal ends mean a fixed
  // ratio, which would hardly ever be hit exactly: at a tolerance of 0.02, 1.2 to 2.0 rejects 2.01
  // but 2.0 to 2.0 accepts it.
  if (window.tr_min > 0.0 && window.tr_max > 0.0 && window.tr_max - window.tr_min > 1e-9) {
    return window.tr_min <= tr && tr <= window.tr_max;
  }
  if (window.tr_min > 0.0) return WithinRelative(tr, window.tr_min, tolerance);
  if (window.tr_max > 0.0) return WithinRelative(tr, window.tr_max, tolerance);
  return false;
}

int32_t CountLensesCovering(const std::vector<LensThrowWindow>& windows, double tr) {
  // -1 separates "no windows to judge by" from 0, "no lens covers"; StatusFromCoverCount reports
  // only the 0 as out of range.
  if (windows.empty()) return -1;
  int32_t count = 0;
  for (const LensThrowWindow& w : windows) {
    if (LensWindowCovers(w, tr, kLensCoverTolerance)) ++count;
  }
  return count;
}

// Keeps the current lens if it covers tr, else takes the first covering one in sorted order, else
// may fall back to the nearest window.
LensChoice ChooseLensForThrowRatio(const std::vector<LensThrowWindow>& sorted_windows, double tr,
                                   int32_t current_lens_id) {
  LensChoice choice{current_lens_id, 0, false, false};
  if (tr <= 0.001) return choice;

  bool current_has_window = false;
  bool current_covers = false;
  int32_t first_covering = 0;
  const LensThrowWindow* nearest = nullptr;
  double nearest_distance = std::numeric_limits<double>::max();
  for (const LensThrowWindow& w : sorted_windows) {
    const bool is_current = w.lens_id == current_lens_id;
    current_has_window = current_has_window || is_current;
    if (LensWindowCovers(w, tr, kLensCoverTolerance)) {
      ++choice.match_count;
      current_covers = current_covers || is_current;
      // 0 doubles as "none found yet", so real lens ids must not be 0.
      if (first_covering == 0) first_covering = w.lens_id;
      continue;
    }
    // A window without a positive end keeps this maximum and can never become the nearest, as the
    // test below is strict. That strictness also lets the earlier lens win a tie.
    double distance = std::numeric_limits<double>::max();
    if (w.tr_min > 0.0 && w.tr_max > 0.0) {
      // For tr 2.2, a window of 1.2 to 2.0 lies about 0.2 away and one of 2.5 to 4.0 about 0.3, so
      // the first is nearest.
      distance = tr < w.tr_min ? w.tr_min - tr : tr - w.tr_max;
    } else if (w.tr_min > 0.0) {
      distance = std::abs(tr - w.tr_min);
    } else if (w.tr_max > 0.0) {
      distance = std::abs(tr - w.tr_max);
    }
    if (distance < nearest_distance) {
      nearest_distance = distance;
      nearest = &w;
    }
  }

  if (choice.match_count >= 1) {
    // With no cover at all, a current lens that has a window is kept even out of its range; the
    // nearest lens replaces only one missing from the list.
    if (!current_covers && first_covering != 0) choice.lens_id = first_covering;
  } else if (nearest != nullptr && nearest->lens_id > 0 && !current_has_window) {
    choice.lens_id = nearest->lens_id;
    choice.from_gap_fallback = true;
  }
  choice.switched = choice.lens_id != current_lens_id;
  if (!choice.switched) choice.from_gap_fallback = false;
  return choice;
}

int32_t StatusFromCoverCount(int32_t cover_count, bool is_custom, bool has_projector) {
  if (is_custom) return kThrowStatusFeasible;
  // A count of -1 is feasible here, as missing windows are no proof that the ratio cannot be
  // reached.
  if (has_projector) return cover_count == 0 ? kThrowStatusOutOfRange : kThrowStatusFeasible;
  return kThrowStatusUnknown;
}

std::string LensDisplayLabel(const LensRow& lens) {
  if (!lens.Label.empty()) return lens.Label;
  if (!lens.Ref.empty()) return lens.Ref;
  return "Lens";
}

std::vector<int32_t> LensesOfferedInMenu(const std::vector<int32_t>& sorted_lens_ids,
                                         const std::vector<LensThrowWindow>& windows, double tr,
                                         int32_t active_lens_id, bool lens_locked) {
  // Written as a negated comparison so that NaN also returns the full list.
  if (lens_locked || !(tr > 0.001)) return sorted_lens_ids;
  std::vector<int32_t> offered;
  offered.reserve(sorted_lens_ids.size());
  for (const int32_t id : sorted_lens_ids) {
    const LensThrowWindow* last = nullptr;
    // The active lens is not looked up, so last stays null and the lens is offered even when its
    // window misses tr.
    if (id != active_lens_id) {
      for (const LensThrowWindow& w : windows) {
        if (w.lens_id == id) last = &w;
      }
    }
    // Only a known window that misses tr removes a lens; one with no window or no positive end
    // stays on offer.
    if (last != nullptr && (last->tr_min > 0.0 || last->tr_max > 0.0) &&
        !LensWindowCovers(*last, tr, kLensCoverTolerance)) {
      continue;
    }
    offered.push_back(id);
  }
  return offered;
}

// Interpolates between the wide and tele losses: 10 and 20 over ratios 1.0 to 2.0 give 15 at 1.5.
// Outside the range the nearer end's loss holds, and a lone known loss applies everywhere.
double LensLightLossPercent(double loss_w, double loss_t, double commercial_min, double commercial_max,
                            double tr) {
  const double lo = std::max(std::min(commercial_min, commercial_max), 0.01);
  const double hi = std::max(std::max(commercial_min, commercial_max), lo);
  double loss = -1.0;
  if (loss_w >= 0.0 && loss_t >= 0.0) {
    // Equal ends are caught here, before the division by hi - lo.
    if (hi <= lo || tr <= lo) {
      loss = loss_w;
    } else if (tr >= hi) {
      loss = loss_t;
    } else {
      loss = loss_w + (tr - lo) / (hi - lo) * (loss_t - loss_w);
    }
  } else if (loss_w >= 0.0) {
    loss = loss_w;
  } else if (loss_t >= 0.0) {
    loss = loss_t;
  }
  // With both losses unknown the answer is 0, so a caller cannot tell that from a lens without
  // loss.
  return loss >= 0.0 ? loss : 0.0;
}

// Unlike LensLightLossPercent, this takes the ratios as given, without sorting or flooring them,
// and returns -1 when both losses are unknown. Reversed ratios yield loss_w.
double LuminosityLossAtThrowRatio(double throw_ratio, double ratio_min, double ratio_max, double loss_w,
                                  double loss_t) {
  if (loss_w >= 0.0) {
    if (loss_t < 0.0 || ratio_max <= ratio_min || throw_ratio <= ratio_min) return loss_w;
    if (throw_ratio >= ratio_max) return loss_t;
    return loss_w + (throw_ratio - ratio_min) / (ratio_max - ratio_min) * (loss_t - loss_w);
  }
  return loss_t >= 0.0 ? loss_t : -1.0;
}

}  // namespace common_drave
