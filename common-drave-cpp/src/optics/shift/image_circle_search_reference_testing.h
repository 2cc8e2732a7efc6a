/*
 * Works out the full set of shifts a search may return, so that a result can be tested for
 * membership instead of against a single value. The general reference collects candidate shifts
 * from segments and keeps the nearest that fit. The axis-edit reference calls it for outlines that
 * aren't convex and weighs each answer against its own walk from a sampled start. Results are
 * compared byte by byte, so even reordering the arithmetic here can change what counts as a match.
 */
#pragma once

// The general nearest-shift search and the axis-edit search as first
// written (every candidate of every segment pair, sorted), kept as the
// oracle of the faster searches (every answer they may give), and random
// outlines, rigs and requests to compare them on.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "mathematics/bisect_fraction.h"
#include "optics/shift/image_circle.h"
#include "optics/shift/stack_layout.h"

namespace common_drave::test_search {

// Projects p onto the line and clamps to the ends. For a = (0, 0), b = (2, 0), p = (3, 1), t is 6
// / 4, clamped to 1, which gives b. A segment no longer than 1e-12 counts as the point a, which
// avoids dividing by zero.
inline Point2D NearestOnSegmentReference(Point2D p, Point2D a, Point2D b) {
  const Point2D e = b - a;
  const double len2 = Dot(e, e);
  const double t = len2 <= 1e-24 ? 0.0 : std::clamp(Dot(p - a, e) / len2, 0.0, 1.0);
  return a + e * t;
}

// Every answer the general search may give: the sort of the candidates need
// not keep the order of equal distances, so each candidate at the nearest
// distance at which the pictures fit (tolerant) may be the one taken, then
// nudged. Empty when nothing is found.
inline std::vector<Point2D> NearestFittingShiftGeneralReference(Point2D target, double hw, double hh,
                                                                const ImageCircle& circle, double margin,
                                                                ShiftProbes probes) {
  const std::vector<Point2D>& poly = circle.points;
  const std::size_t n = poly.size();
  if (n < 3 || n > kMaxImageCirclePoints) return {};
  // Each outline point gives eight segments for the picture itself and eight for each probe. With
  // 64 points and 2 probes that is 1536 segments and 1178880 pairs, hence the limit.
  const std::size_t segment_count = 8 * n * (probes.size() + 1);
  if (segment_count > kMaxGeneralSearchSegments) return {};
  const double w = hw - margin;
  const double h = hh - margin;
  struct Segment {
    Point2D a;
    Point2D b;
  };
  std::vector<Segment> segments;
  auto add = [&](Point2D a, Point2D b) { segments.push_back({a, b}); };
  auto add_for_offset = [&](Point2D o) {
    // A shift s puts corner c at s + c, which lies on the edge from p to q exactly when s lies on
    // the segment from p - c to q - c.
    const Point2D corners[4] = {{o.x - w, o.y - h}, {o.x + w, o.y - h}, {o.x + w, o.y + h}, {o.x - w, o.y + h}};
    for (std::size_t i = 0; i < n; ++i) {
      const Point2D p = poly[i];
      const Point2D q = poly[(i + 1) % n];
      for (const Point2D& c : corners) add(p - c, q - c);
      // These four segments are the sides of a rectangle around u: the shifts at which the outline
      // point p touches a side of the picture. They matter where a concave outline pokes in
      // between two corners.
      const Point2D u = p - o;
      add({u.x + w, u.y - h}, {u.x + w, u.y + h});
      add({u.x - w, u.y - h}, {u.x - w, u.y + h});
      add({u.x - w, u.y + h}, {u.x + w, u.y + h});
      add({u.x - w, u.y - h}, {u.x + w, u.y - h});
    }
  };
  add_for_offset({0.0, 0.0});
  for (const Point2D& o : probes) add_for_offset(o);
  struct Candidate {
    double d2;
    Point2D p;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    const Point2D near = NearestOnSegmentReference(target, s.a, s.b);
    const double near_d2 = SquaredDistance(near, target);
    // NaN distances are left out because they would break the ordering std::sort relies on.
    if (!std::isnan(near_d2)) candidates.push_back({near_d2, near});
    const Point2D r = s.b - s.a;
    for (std::size_t j = i + 1; j < segments.size(); ++j) {
      const Segment& o = segments[j];
      const Point2D e = o.b - o.a;
      const double denom = Cross(r, e);
      // Parallel segments have no single crossing. The negated test also skips a NaN denominator,
      // which a plain "less than" would let through.
      if (!(std::fabs(denom) >= 1e-18)) continue;
      const Point2D ao = o.a - s.a;
      // Solves s.a + r * t = o.a + e * u. For r = (2, 0) from (0, 0) and e = (0, 2) from (1, -1),
      // denom is 4 and both t and u are 0.5, so the crossing is (1, 0).
      const double t = Cross(ao, e) / denom;
      const double u = Cross(ao, r) / denom;
      // The slack keeps crossings at segment ends that rounding puts just outside.
      if (t < -1e-12 || t > 1.0 + 1e-12 || u < -1e-12 || u > 1.0 + 1e-12) continue;
      const Point2D x = s.a + r * t;
      const double d2 = SquaredDistance(x, target);
      if (!std::isnan(d2)) candidates.push_back({d2, x});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2; });
  // A candidate sits on a limit, where the strict test can fail by rounding. The first of eight
  // tiny moves that fits strictly is taken, so their order is part of the answer; the candidate
  // itself stays only when none fits.
  const auto settle = [&](Point2D c) {
    constexpr double e = 1e-8;
    const Point2D nudges[8] = {{e, 0}, {-e, 0}, {0, e}, {0, -e}, {e, e}, {-e, e}, {e, -e}, {-e, -e}};
    for (const Point2D& d : nudges) {
      const Point2D p = c + d;
      if (PictureFits(p.x, p.y, hw, hh, circle, margin, probes, false)) return p;
    }
    return c;
  };
  std::vector<Point2D> answers;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const Candidate& c = candidates[k];
    if (!PictureFits(c.p.x, c.p.y, hw, hh, circle, margin, probes, true)) continue;
    // Candidates are sorted, so the first that fits sets the nearest distance. Those tied with it
    // follow directly and are each tested; the ones before it have already failed.
    for (std::size_t m = k; m < candidates.size() && candidates[m].d2 == c.d2; ++m) {
      const Point2D p = candidates[m].p;
      if (PictureFits(p.x, p.y, hw, hh, circle, margin, probes, true)) answers.push_back(settle(p));
    }
    break;
  }
  return answers;
}

// Every answer the axis-edit search may give, one for each answer of the
// general search it may take (one when it takes none); empty when nothing is
// found.
inline std::vector<Point2D> AxisEditSearchReference(bool edit_is_h, double target, double other, double hw,
                                                    double hh, const ImageCircle& circle, double margin,
                                                    ShiftProbes probes) {
  // The search works in (edited, other) order and place turns that back into x and y: for a
  // vertical edit, edited 0.3 and other 0.1 become (0.1, 0.3).
  auto place = [&](double edited, double o) { return edit_is_h ? Point2D{edited, o} : Point2D{o, edited}; };
  auto fits_at = [&](double edited, double o) {
    const Point2D p = place(edited, o);
    return PictureFits(p.x, p.y, hw, hh, circle, margin, probes, false);
  };
  auto edited_of = [&](Point2D p) { return edit_is_h ? p.x : p.y; };
  auto other_of = [&](Point2D p) { return edit_is_h ? p.y : p.x; };
  std::vector<Point2D> candidates;  // (edited, other)
  if (!ImageCircleIsConvex(circle)) {
    for (const Point2D& k : NearestFittingShiftGeneralReference(place(target, other), hw, hh, circle, margin, probes)) {
      candidates.push_back({edited_of(k), other_of(k)});
    }
  }
  const ShiftBounds bounds = FeasibleShiftBounds(hw, hh, circle, margin, probes);
  std::vector<Point2D> samples;
  SampleFeasibleShifts(bounds, hw, hh, circle, margin, probes, samples);
  std::vector<Point2D> answers;
  // Without a sample there is no start for the walk, so the general answers stand alone, and there
  // may be none.
  if (samples.empty()) {
    for (const Point2D& k : candidates) answers.push_back(place(k.x, k.y));
    return answers;
  }
  Point2D best = samples[0];
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const Point2D& s = samples[i];
    const double ds = std::fabs(edited_of(s) - target);
    const double db = std::fabs(edited_of(best) - target);
    // Nearness on the edited axis comes first; the other axis only decides between samples equal
    // to within 1e-12.
    if (ds < db - 1e-12 ||
        (std::fabs(ds - db) <= 1e-12 && std::fabs(other_of(s) - other) < std::fabs(other_of(best) - other))) {
      best = s;
    }
  }
  double g = BisectAxisTowardTarget(edit_is_h, hw, hh, circle, margin, probes, target, edited_of(best),
                                    other_of(best));
  double w = other_of(best);
  // Starts at 1/48 of the feasible range of the other axis. A successful move keeps the step, a
  // pass without one halves it, until it reaches 1e-9, the target is met or 40 passes are done.
  double step = (edit_is_h ? bounds.ymax - bounds.ymin : bounds.xmax - bounds.xmin) / 48.0;
  for (int pass = 0; pass < 40; ++pass) {
    if (step <= 1e-9 || std::fabs(g - target) <= 1e-12) break;
    bool moved = false;
    // The first direction that helps is taken without trying the opposite one, so the order of the
    // signs affects the path.
    for (double s : {step, -step}) {
      const double o = w + s;
      if (!fits_at(g, o)) continue;
      const double u = BisectAxisTowardTarget(edit_is_h, hw, hh, circle, margin, probes, target, g, o);
      if (std::fabs(u - target) < std::fabs(g - target) - 1e-12) {
        g = u;
        w = o;
        moved = true;
        break;
      }
    }
    if (!moved) step /= 2.0;
  }
  // With the edited value settled, the other axis returns to its requested value, or as far
  // towards it as the bisection finds a fit.
  if (fits_at(g, other)) {
    w = other;
  } else {
    const double from = w;
    const double lo = BisectFraction(24, [&](double t) { return fits_at(g, from + (other - from) * t); });
    w = Lerp(from, other, lo);
  }
  if (candidates.empty()) return {place(g, w)};
  for (const Point2D& k : candidates) {
    // A general answer wins only when it is closer on the edited axis by more than 1e-12. For
    // target 1.0, k.x = 0.9 beats g = 0.8. Repeated answers do no harm to a membership test.
    answers.push_back(std::fabs(k.x - target) < std::fabs(g - target) - 1e-12 ? place(k.x, k.y) : place(g, w));
  }
  return answers;
}

// Whether a search's result is one of the answers the oracle allows (bit for
// bit), or nothing where it allows none.
inline bool IsOneOf(const std::optional<Point2D>& got, const std::vector<Point2D>& answers) {
  if (!got) return answers.empty();
  // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different.
  return std::any_of(answers.begin(), answers.end(),
                     [&](const Point2D& a) { return std::memcmp(&a, &*got, sizeof a) == 0; });
}

struct SearchCase {
  ImageCircle circle;
  std::vector<Point2D> probes;
  Point2D target;
  double margin = 0.0;
};

// A random outline (convex or star-shaped concave, off-centre, sometimes
// symmetric), a random rig or single picture and a target in or beyond it.
inline SearchCase RandomSearchCase(std::mt19937_64& rng, std::size_t max_points) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  SearchCase c;
  // Gives 3 to max_points points, so max_points must be at least 3; with 2 the remainder would
  // divide by zero. The draws that follow depend on earlier ones, so adding or moving one changes
  // the cases a seed produces.
  const std::size_t n = 3 + rng() % (max_points - 2);
  const bool symmetric = rng() % 3 == 0;
  const bool concave = rng() % 2 == 0;
  const double cx = rng() % 2 ? 0.0 : 0.5 * u(rng);
  const double cy = rng() % 2 ? 0.0 : 0.5 * u(rng);
  const double rx = 1.5 + 0.6 * u(rng);
  const double ry = 1.0 + 0.4 * u(rng);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    double r = 1.0;
    // The symmetric form alternates radii 1.0 and 0.7, the other draws each from 0.65 to 1.0.
    // Without concave all points stay on the ellipse.
    if (concave) r = symmetric ? (i % 2 ? 0.7 : 1.0) : 0.65 + 0.35 * std::abs(u(rng));
    c.circle.points.push_back({cx + rx * r * std::cos(a), cy + ry * r * std::sin(a)});
  }
  if (rng() % 2) std::reverse(c.circle.points.begin(), c.circle.points.end());
  c.circle.matrix_width = 1.0 + 0.3 * u(rng);
  c.circle.aspect = rng() % 2 ? 0.5625 : 0.75;
  if (rng() % 3 != 0) {
    const StackGeometry g{true, static_cast<int32_t>(1 + rng() % 2), static_cast<int32_t>(1 + rng() % 3),
                          0.1 + 0.2 * std::abs(u(rng)), 0.3 + 2.0 * std::abs(u(rng))};
    RigProbeOffsets(g, 2.0 + u(rng), c.probes);
    // Drops probes until the segment count meets the general search's limit; otherwise the
    // reference would return nothing for the case. The limit must be at least 8 * n, or the
    // unsigned subtraction wraps.
    if (8 * n * (c.probes.size() + 1) > kMaxGeneralSearchSegments) c.probes.resize(kMaxGeneralSearchSegments / (8 * n) - 1);
  }
  // A third of the targets spread up to 3.0 from the centre, past the largest possible radius of
  // 2.1.
  const double reach = rng() % 3 == 0 ? 3.0 : 0.8;
  c.target = {cx + reach * u(rng), cy + reach * u(rng)};
  // On the outline's mirror line, shifts above and below can be equally near, which exercises
  // ties.
  if (symmetric && rng() % 2) c.target.y = cy;
  c.margin = rng() % 4 == 0 ? 0.02 : 0.0;
  return c;
}

}  // namespace common_drave::test_search
