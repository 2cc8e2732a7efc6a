/*
 * Works out what the throw-ratio gauge shows and what an edit on it does. Window sides pass
 * through Side or Finite0 first, so missing and non-finite values become 0 before they reach the
 * arithmetic here. BuildTrGaugeBars collects the bands and their envelope, then fits an axis that
 * holds the current ratio. Snapping and clicking both ask LensWindowCovers whether a lens reaches
 * a ratio, with the same tolerance. Nothing is kept between calls.
 */
#include "optics/lens/throw_ratio_gauge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "optics/lens/throw_ratio_colour.h"

namespace common_drave {
namespace {

// A window side as the gauge sees it: 0 (missing) unless positive and finite.
double Side(double v) { return std::isfinite(v) && v > 0.0 ? v : 0.0; }
// Unlike Side, this lets negative values through, so callers still have to test the sign.
double Finite0(double v) { return std::isfinite(v) ? v : 0.0; }

// Ratios at or below this are no ratio.
constexpr double kRatioFloor = 0.001;

// The modes in which the ratio may be edited at all.
bool WidthOrDistanceMode(OpticsMode mode) { return mode == OpticsMode::SW || mode == OpticsMode::L; }

}  // namespace

bool LensThrowWindow::IsSingleValue() const {
  double lo = 0.0, hi = 0.0;
  return GaugeBarSpan(*this, lo, hi) && hi - lo <= 1e-9;
}

int32_t CoverageState(int32_t cover_count) {
  if (cover_count < 1) return 0;
  return cover_count == 1 ? 1 : 2;
}

bool LensMounted(bool lens_locked, int32_t cover_count) { return lens_locked || cover_count != 0; }

bool TrEditable(OpticsMode mode, int32_t surface) {
  return surface == 1 ? mode == OpticsMode::L : WidthOrDistanceMode(mode);
}

bool GaugeTrChangeApplies(OpticsMode mode, double new_tr, double current_tr) {
  // A NaN in either ratio makes a comparison false, so the change is refused.
  return new_tr > kRatioFloor && WidthOrDistanceMode(mode) && std::abs(new_tr - current_tr) >= 1e-9;
}

bool GaugeBarSpan(const LensThrowWindow& window, double& lo, double& hi) {
  double a = Side(window.tr_min);
  double b = Side(window.tr_max);
  if (a == 0.0 && b == 0.0) return false;
  if (a == 0.0) a = b;
  if (b == 0.0) b = a;
  lo = a;
  hi = b;
  return true;
}

std::vector<int32_t> GaugeBarOrder(const std::vector<LensThrowWindow>& windows) {
  std::vector<int32_t> order;
  const std::size_t n = windows.size();
  if (n < 2) return order;
  std::vector<double> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys[i] = Side(windows[i].tr_min) > 0.0 ? windows[i].tr_min : Finite0(windows[i].tr_max);
  }
  // Near keys are merged before sorting because a tolerance inside the comparison would not be
  // transitive, which std::sort requires. Earlier keys are compared as already merged, so the
  // result depends on input order: 1.00 followed by 1.01 gives 1.00 twice, as 0.01 <= 0.0202.
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (std::abs(keys[j] - keys[i]) <= 0.02 * std::max(std::abs(keys[i]), std::abs(keys[j]))) {
        keys[i] = keys[j];
        break;
      }
    }
  }
  order.resize(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(i);
  // Every compared value is finite, so the order is total.
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const LensThrowWindow& wa = windows[static_cast<std::size_t>(a)];
    const LensThrowWindow& wb = windows[static_cast<std::size_t>(b)];
    const double ka = keys[static_cast<std::size_t>(a)], kb = keys[static_cast<std::size_t>(b)];
    if (ka != kb) return ka < kb;
    if (wa.fit != wb.fit) return wa.fit < wb.fit;
    const double ma = Finite0(wa.tr_max), mb = Finite0(wb.tr_max);
    if (ma != mb) return ma < mb;
    // The index settles full ties, so the result does not depend on std::sort being unstable.
    return a < b;
  });
  return order;
}

double SnapRatioToSingleValueLens(const std::vector<LensThrowWindow>& windows, double tr, double axis_lo,
                                  double axis_hi, double axis_length, double snap_radius) {
  for (const double v : {tr, axis_lo, axis_hi, axis_length, snap_radius}) {
    if (Side(v) == 0.0) return tr;
  }
  // The absolute value allows an axis given from high to low; equal ends leave no span to divide
  // by.
  const double span = std::abs(std::log(axis_hi) - std::log(axis_lo));
  if (!(span > 0.0)) return tr;

  // Starting at the radius makes the one comparison below test both the reach and the nearest
  // target.
  double best = snap_radius;
  double snapped = tr;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const LensThrowWindow& w = windows[i];
    if (!w.IsSingleValue()) continue;
    const double v = Side(w.tr_min) > 0.0 ? w.tr_min : w.tr_max;
    bool covered = false;
    for (std::size_t j = 0; j < windows.size() && !covered; ++j) {
      covered = j != i && LensWindowCovers(windows[j], v, kLensCoverTolerance);
    }
    if (covered) continue;
    // Log distance scaled to axis units: on an axis from 1 to 100 over 200 units, 10 lies 100
    // units from 1.
    const double distance = std::abs(std::log(tr) - std::log(v)) * axis_length / span;
    if (distance <= best) {  // on equal distance the later window wins
      best = distance;
      snapped = v;
    }
  }
  return snapped;
}

GaugeLensPickResult GaugeLensPick(const LensThrowWindow& window, double current_tr, int32_t current_lens_id) {
  GaugeLensPickResult pick;
  if (window.lens_id <= 0) return pick;
  const bool other_lens = window.lens_id != current_lens_id;
  // A NaN ratio fails the comparison and takes the floor as well.
  const double tr = current_tr > kRatioFloor ? current_tr : kRatioFloor;
  if (other_lens || !LensWindowCovers(window, tr, kLensCoverTolerance)) {
    pick.move_tr = true;
    pick.tr = LensWindowMidTr(Side(window.tr_min), Side(window.tr_max));
  }
  pick.switch_lens = other_lens;
  pick.is_auto_switch = other_lens;
  return pick;
}

TrGaugeBars BuildTrGaugeBars(const std::vector<LensThrowWindow>& windows, int32_t active_lens_id, double tr,
                             bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                             int32_t max_bands, bool use_formula_range) {
  TrGaugeBars bars;
  bars.tr = std::isfinite(tr) && tr > kRatioFloor ? tr : kRatioFloor;

  double el = 0.0, eh = 0.0;  // 0: none yet
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // The cap counts bands already listed, so skipped windows do not use it up. Windows after the
    // break do not widen the axis either.
    if (max_bands > 0 && bars.bands.size() >= static_cast<std::size_t>(max_bands)) break;
    const LensThrowWindow& w = windows[i];
    if (Side(w.tr_min) == 0.0 && Side(w.tr_max) == 0.0) continue;
    if (lens_locked && w.lens_id != active_lens_id) continue;
    double lo = Finite0(w.tr_min), hi = Finite0(w.tr_max);
    if (lens_locked && !use_formula_range && (Side(w.commercial_min) > 0.0 || Side(w.commercial_max) > 0.0)) {
      const double a = Finite0(w.commercial_min), b = Finite0(w.commercial_max);
      // Commercial sides may come in either order: 3 and 2 give a band from 2 to 3.
      lo = std::max(std::min(a, b), 0.01);
      hi = std::max(std::max(a, b), lo);
    }
    bars.bands.push_back({static_cast<int32_t>(i), w.lens_id, lo, hi, w.lens_id == active_lens_id});
    // Only positive sides enter the envelope, so a missing side cannot pull the axis to 0.
    if (lo > 0.0) el = el > 0.0 ? std::min(el, lo) : lo;
    if (hi > 0.0) eh = std::max(eh, hi);
  }

  const double t = bars.tr;
  double low = 0.0, high = 0.0;
  // A single fixed ratio has el equal to eh and therefore no width, so it takes a fallback range
  // like an empty list.
  if (el > 0.0 && el < eh) {
    low = el;
    high = eh;
  } else if (!custom_bounds) {
    // The fallback pair is used whole or not at all.
    const bool usable = std::isfinite(fallback_lo) && std::isfinite(fallback_hi) && fallback_hi > fallback_lo;
    low = usable ? fallback_lo : t / 2.0;
    high = usable ? fallback_hi : 2.0 * t;
  } else {
    // Custom ends are judged one by one, the high end against the low one just chosen. With t = 1,
    // bounds 3 and 2 give low 3 and high 2, and the axis becomes 1 to 2.
    low = std::isfinite(fallback_lo) && fallback_lo > kRatioFloor ? fallback_lo : t / 2.0;
    high = std::isfinite(fallback_hi) && fallback_hi > low ? fallback_hi : 2.0 * t;
  }
  bars.axis_min = std::min(t, low);
  bars.axis_max = std::max(t, high);
  if (!(bars.axis_max > bars.axis_min)) bars.axis_max = bars.axis_min * 1.01 + 0.0001;
  return bars;
}

}  // namespace common_drave
