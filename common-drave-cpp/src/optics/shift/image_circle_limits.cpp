/*
 * Tests lens shifts and stack layouts against an image circle and moves those that do not fit to
 * values that do. A stack geometry becomes probe offsets through RigProbeOffsets, CircleFit tests
 * a shift with them, and the searches of image_circle.h supply a replacement when the test fails.
 * Where display precision is asked for, a replacement is snapped last, and the snapped pair gives
 * way to the raw one if it would lose the fit. An unusable outline sets no limit, so requests then
 * pass through unclamped. Nothing is remembered between calls: callers hand in earlier values such
 * as the seed shift or was_held.
 */
#include "optics/shift/image_circle_limits.h"

#include <cmath>
#include <optional>

#include "mathematics/bisect_fraction.h"

namespace common_drave {
namespace {

// The fit test of these operations: the circle's own half sizes, margin 0.
struct CircleFit {
  // The circle and the probes are borrowed. Both must outlive this object, and a probe vector must
  // not be refilled once the span has been taken from it.
  const ImageCircle& circle;
  ShiftProbes probes;
  double margin = 0.0;

  bool operator()(double h, double v) const {
    return PictureFits(h, v, circle.HalfWidth(), circle.HalfHeight(), circle, margin, probes, false);
  }
};

Point2D Snapped(Point2D s, bool snap, const ImageCircle& circle) {
  return snap ? SnapShiftPairToDisplayPrecision(s.x, s.y, circle.aspect) : s;
}

// Snapping moves a pair by up to a display step, toward zero: a fitting pair near the edge of
// an outline that lies off the origin's side would leave it. Such a pair stays as found.
template <typename Fit>
Point2D SnappedKeepingFit(Point2D s, bool snap, const ImageCircle& circle, const Fit& fits) {
  const Point2D snapped = Snapped(s, snap, circle);
  // A snapped pair is refused in one case: the raw pair fits and the snapped one does not. If
  // neither fits there is no fit to lose, so the snapped pair is returned.
  if (snapped == s || fits(snapped.x, snapped.y) || !fits(s.x, s.y)) return snapped;
  return s;
}

StackGeometry WithCrossPitch(StackGeometry g, double cross_pitch) {
  g.cross_pitch = cross_pitch;
  return g;
}

}  // namespace

// Residuals stay zero unless StackUnitShifts had to move the unit, so the threshold merely hides
// rounding.
bool StackUnitShift::Misses() const { return std::fabs(resid_h) > 1e-9 || std::fabs(resid_v) > 1e-9; }

ImageCircle CustomImageCircle(const ShiftTravel& t) {
  ImageCircle c;
  c.points = CustomShiftZone(t);
  c.matrix_width = 1.0;
  c.aspect = t.aspect;
  return c;
}

Point2D OrderShiftPair(bool edit_is_h, bool snap, const ImageCircle& circle, double edited, double other) {
  const Point2D pair = edit_is_h ? Point2D{edited, other} : Point2D{other, edited};
  return Snapped(pair, snap, circle);
}

// The edited axis has priority. First the target is tried with the other axis untouched, then the
// other axis gives way toward 0, then the edited axis stops short with the other at 0, and last
// comes the general search.
Point2D ClampShiftAxisFollow(bool edit_is_h, double cur_h, double cur_v, double target, const ImageCircle& circle,
                             ShiftProbes probes, bool snap) {
  const double e = edit_is_h ? cur_h : cur_v;
  const double o = edit_is_h ? cur_v : cur_h;
  if (!circle.IsUsable()) return OrderShiftPair(edit_is_h, false, circle, target, o);
  const CircleFit fit{circle, probes};
  auto fits = [&](double edited, double other) {
    return edit_is_h ? fit(edited, other) : fit(other, edited);
  };
  auto held = [&](double edited, double other) {
    // Ordered without snapping, because SnappedKeepingFit needs the raw pair to return to.
    return SnappedKeepingFit(OrderShiftPair(edit_is_h, false, circle, edited, other), snap, circle, fit);
  };
  if (fits(target, o)) return held(target, o);
  // Bisection needs a single change from fitting to not fitting along the line. A convex outline
  // guarantees that; in other shapes a gap could lie between two fitting stretches.
  if (ImageCircleIsConvex(circle)) {
    if (fits(target, 0.0)) {
      // Fraction 0 is known to fit and fraction 1 has just failed. With o = 0.4 and a limit at
      // 0.3, the fraction approaches 0.75.
      const double lo = BisectFraction(22, [&](double t) { return fits(target, t * o); });
      return held(target, lo * o);
    }
    if (fits(e, 0.0)) {
      // Here the fraction runs from the current edited value to the target, whose end failed the
      // test above.
      const double lo = BisectFraction(22, [&](double t) { return fits(e + (target - e) * t, 0.0); });
      return held(Lerp(e, target, lo), 0.0);
    }
  }
  return AxisEditFallback(edit_is_h, target, o, circle.HalfWidth(), circle.HalfHeight(), circle, 0.0, probes, e,
                          snap);
}

Point2D AxisEditFallback(bool edit_is_h, double target, double other, double hw, double hh,
                         const ImageCircle& circle, double margin, ShiftProbes probes, double current_edited,
                         bool snap) {
  auto fits = [&](double h, double v) { return PictureFits(h, v, hw, hh, circle, margin, probes, false); };
  if (const std::optional<Point2D> s = AxisEditSearch(edit_is_h, target, other, hw, hh, circle, margin, probes)) {
    return SnappedKeepingFit(*s, snap, circle, fits);
  }
  // With no fitting shift found, the edited axis goes back to its current value. That pair is not
  // guaranteed to fit either.
  return SnappedKeepingFit(OrderShiftPair(edit_is_h, false, circle, current_edited, other), snap, circle, fits);
}

Point2D HoldShiftNearest(double desired_h, double desired_v, double seed_h, double seed_v,
                         const ImageCircle& circle, ShiftProbes probes, bool snap) {
  const Point2D wanted{desired_h, desired_v};
  if (!circle.IsUsable()) return wanted;
  const CircleFit fits{circle, probes};
  if (fits(desired_h, desired_v)) return SnappedKeepingFit(wanted, snap, circle, fits);
  const std::optional<Point2D> s =
      NearestFittingShift(wanted, circle.HalfWidth(), circle.HalfHeight(), circle, 0.0, probes);
  // The seed is the last resort and is returned even if it does not fit.
  return SnappedKeepingFit(s ? *s : Point2D{seed_h, seed_v}, snap, circle, fits);
}

StoredShiftResult ClampStoredShift(double h, double v, const StackGeometry& g, double d, const ImageCircle& circle,
                                   bool custom_projector) {
  StoredShiftResult r{h, v, false, true};
  if (!circle.IsUsable()) return r;
  const double hw = circle.HalfWidth();
  const double hh = circle.HalfHeight();
  std::vector<Point2D> probes;
  std::optional<Point2D> anchor;
  const bool stacked = IsStacked(g);
  // The anchor of a stack is sought before the shift is tested, because rig_fits must be reported
  // even when the stored shift needs no change.
  if (stacked) {
    RigProbeOffsets(g, d, probes);
    if (probes.empty()) return r;
    anchor = FindRigAnchor(hw, hh, circle, 0.0, probes);
    r.rig_fits = anchor.has_value();
  } else if (custom_projector) {
    return r;
  }
  const CircleFit fits{circle, probes};
  if (fits(h, v)) return r;

  const bool convex = ImageCircleIsConvex(circle);
  Point2D c;
  if (convex) {
    if (!stacked) anchor = FindRigAnchor(hw, hh, circle, 0.0, probes);
    if (!anchor) return r;
    // Moves along the line from the anchor to the stored shift, so the result lies near the edge
    // on that line and need not be the closest fitting shift.
    c = BisectTowardTarget(*anchor, {h, v}, hw, hh, circle, 0.0, probes);
  } else {
    const std::optional<Point2D> n = NearestFittingShift({h, v}, hw, hh, circle, 0.0, probes);
    if (!n) return r;
    c = *n;
  }

  const Point2D s = SnapShiftPairToDisplayPrecision(c.x, c.y, circle.aspect);
  Point2D next = c;
  if (fits(s.x, s.y)) {
    next = s;
  } else if (!convex) {
    // The strict test can reject a point lying on an edge. If the nearest fitting shift is the
    // snapped pair itself within 1e-9, the pair is on the border and is accepted.
    const std::optional<Point2D> n = NearestFittingShift(s, hw, hh, circle, 0.0, probes);
    if (n && std::fabs(n->x - s.x) <= 1e-9 && std::fabs(n->y - s.y) <= 1e-9) next = s;
  }
  // Each axis is compared alone, so an axis that did not really move keeps its stored value
  // exactly and rounding does not report a change.
  if (std::fabs(next.x - h) > 1e-9) {
    r.h = next.x;
    r.changed = true;
  }
  if (std::fabs(next.y - v) > 1e-9) {
    r.v = next.y;
    r.changed = true;
  }
  return r;
}

// Asks whether some shift exists at which all pictures fit, not whether the present one does;
// RigFitsAtShift answers that.
bool StackGeometry::FitsImageCircle(double d, const ImageCircle& circle) const {
  if (!circle.IsUsable() || !IsStacked(*this)) return true;
  std::vector<Point2D> probes;
  RigProbeOffsets(*this, d, probes);
  if (probes.empty()) return true;
  return HasRigAnchor(circle.HalfWidth(), circle.HalfHeight(), circle, 0.0, probes);
}

bool RigFitsAtShift(double h, double v, const StackGeometry& g, double d, const ImageCircle& circle) {
  if (!circle.IsUsable()) return true;
  std::vector<Point2D> probes;
  RigProbeOffsets(g, d, probes);
  return CircleFit{circle, probes}(h, v);
}

double LargestFittingCrossPitch(const StackGeometry& g, double m, double d, const ImageCircle& circle) {
  const double c = g.cross_pitch;
  if (!circle.IsUsable() || !IsStacked(g) || g.units_cross <= 1 || m >= c || g.FitsImageCircle(d, circle)) {
    return c;
  }
  // If even the lower end m does not fit, no pitch can be offered and the present one is returned,
  // which ClampStackGap reads as no limit found.
  if (!WithCrossPitch(g, m).FitsImageCircle(d, circle)) return c;
  double lo = m;
  double hi = c;
  // Throughout, lo fits and hi does not, so returning lo gives a tested pitch. A span of 1 shrinks
  // to about 2.3e-10 in 32 halvings.
  for (int i = 0; i < 32; ++i) {
    const double mid = (lo + hi) / 2.0;
    if (WithCrossPitch(g, mid).FitsImageCircle(d, circle)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

StackGapResult ClampStackGap(const StackGeometry& g, double m, double b, bool was_held, double d,
                             const ImageCircle& circle) {
  StackGapResult r{b, false, false};
  if (!IsStacked(g) || g.units_cross <= 1 || !circle.IsUsable() || !(g.cross_pitch > m + 1e-8)) return r;
  const double e = LargestFittingCrossPitch(g, m, d, circle);
  if (e < g.cross_pitch - 1e-8) {
    // Rounded down so the gap never exceeds the limit: m = 2 and e = 2.0507 give 0.050.
    double n = std::floor((e - m) * 1000.0) / 1000.0;
    if (!(n >= 0.0)) n = 0.0;
    if (std::fabs(n - b) > 1e-11) {
      r.gap_m = n;
      r.changed = true;
    }
    r.held = true;
  } else if (was_held) {
    // After the rounding down above, the next call sees a pitch that fits. The hold is therefore
    // kept until a pitch 0.002 larger fits too, which is more than the rounding can take away.
    r.held = !WithCrossPitch(g, g.cross_pitch + 0.002).FitsImageCircle(d, circle);
  }
  return r;
}

double ShiftDragGain(const ImageCircle& circle, ShiftProbes probes, double p, double s, double floor) {
  if (!circle.IsUsable() || !(std::fabs(p) >= 1e-9) || !(s > 0.0)) return 1.0;
  const Point2D ranges = AllowedShiftRanges(circle.HalfWidth(), circle.HalfHeight(), circle, 0.0, probes);
  std::optional<double> e;
  for (double range : {ranges.x, ranges.y}) {
    const double px = std::fabs(p) * range;
    // An axis with almost no range is left out, otherwise it would pull the gain down to the floor
    // for the other axis too.
    if (px > 0.001 && (!e || px < *e)) e = px;
  }
  // The gain falls with the square of the ratio: e = 50 and s = 100 give 0.25, unless floor is
  // higher.
  if (e && *e / s < 1.0) return std::max((*e / s) * (*e / s), floor);
  return 1.0;
}

bool RigHoldsThePicture(const StackGeometry& g, double d, double h, double v, Point2D origin,
                        const ImageCircle& circle) {
  if (!IsStacked(g) || !circle.IsUsable()) return true;
  std::vector<Point2D> probes;
  RigProbeOffsets(g, d, probes);
  // Half the height between the first and last unit: 3 units at pitch 1.2 give 1.2. With d = 2 and
  // origin.y = 0, v drops by 0.6.
  const double y0 = (static_cast<double>(g.units) - 1.0) / 2.0 * g.pitch;
  if (d > 0.0) {
    h -= origin.x / d;
    v -= (y0 - origin.y) / d;
  }
  // The small margin shrinks the picture, so one that touches the edge through rounding still
  // passes.
  return CircleFit{circle, probes, 1e-6}(h, v);
}

std::int32_t RefusedStackCount(const StackGeometry& g, bool along_cross, double d, double h, double v,
                               Point2D origin, const ImageCircle& circle) {
  StackGeometry lowered = g;
  // A reference into the copy: lowering count changes the geometry tested next, including the
  // vertical centre when it is units.
  std::int32_t& count = along_cross ? lowered.units_cross : lowered.units;
  if (RigHoldsThePicture(lowered, d, h, v, origin, circle)) return std::max(count, 1);
  while (count > 1) {
    --count;
    if (!IsStacked(lowered) || !circle.IsUsable()) break;
    if (RigHoldsThePicture(lowered, d, h, v, origin, circle)) break;
  }
  return std::max(count, 1);
}

ShiftOutlines RigShiftLimitOutlines(const ImageCircle& circle, std::span<const Point2D> deltas) {
  ShiftOutlines outlines;
  if (!circle.IsUsable() || deltas.empty()) return outlines;
  std::vector<Point2D> common = CommonShiftRegion(circle, deltas);
  if (common.size() >= 3) {
    outlines.push_back(std::move(common));
  } else if (!ImageCircleIsConvex(circle)) {
    // Without a common polygon, each delta gets its own moved outline, and a shift is allowed
    // where it lies inside all of them. A convex outline with no common region yields an empty
    // list.
    for (const Point2D& delta : deltas) {
      std::vector<Point2D>& outline = outlines.emplace_back();
      outline.reserve(circle.points.size());
      // Testing s + delta against the outline equals testing s against the outline moved by
      // -delta.
      for (const Point2D& p : circle.points) outline.push_back({p.x - delta.x, p.y - delta.y});
    }
  }
  return outlines;
}

std::vector<StackUnitShift> StackUnitShifts(const StackGeometry& g, double d, double h, double v,
                                            const ImageCircle& circle, bool rig_fits) {
  // 64-bit counts keep the product from overflowing before it is compared with the limit.
  const std::int64_t rows = std::max(g.units, 1);
  const std::int64_t columns = std::max(g.units_cross, 1);
  if (!g.enabled || rows * columns < 2) return {StackUnitShift{0, 0, 0.0, 0.0, h, v, 0.0, 0.0}};
  if (rows * columns > kMaxStackMachines) return {};

  const bool place_units = !rig_fits && circle.IsUsable();
  const double hw = circle.HalfWidth();
  const double hh = circle.HalfHeight();
  std::vector<StackUnitShift> units;
  units.reserve(static_cast<std::size_t>(rows * columns));
  for (std::int32_t i = 0; i < rows; ++i) {
    for (std::int32_t j = 0; j < columns; ++j) {
      const Point2D offset = StackUnitOffset(g, i, j);
      // The vertical offset is subtracted: h = 0.1, offset.x = 1 and d = 4 give 0.35, while a
      // positive offset.y lowers v. A tiny d would blow up the division, so the offsets are then
      // ignored.
      const Point2D wanted = d <= 1e-6 ? Point2D{h, v} : Point2D{h + offset.x / d, v - offset.y / d};
      StackUnitShift u{i, j, offset.x, offset.y, wanted.x, wanted.y, 0.0, 0.0};
      if (place_units && !PictureRectFits(wanted.x, wanted.y, hw, hh, circle, false)) {
        // Empty probes, because each unit is placed on its own here and may take a different shift
        // from its neighbours.
        if (const std::optional<Point2D> s = NearestFittingShift(wanted, hw, hh, circle, 0.0, {})) {
          u.shift_h = s->x;
          u.shift_v = s->y;
          u.resid_h = wanted.x - s->x;
          u.resid_v = wanted.y - s->y;
        }
      }
      units.push_back(u);
    }
  }
  return units;
}

double StackUnitMissDistance(const StackUnitShift& unit, double picture_width) {
  // Residuals are in picture widths, so 0.03 and 0.04 at width 4 give 0.2. A negative width counts
  // as 0.
  return std::sqrt(unit.resid_h * unit.resid_h + unit.resid_v * unit.resid_v) * std::max(picture_width, 0.0);
}

}  // namespace common_drave
