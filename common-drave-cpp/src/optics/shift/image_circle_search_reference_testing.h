#pragma once

// The general nearest-shift search and the axis-edit search as first
// written (every candidate of every segment pair, sorted), kept as the
// oracle of the faster searches, and random outlines, rigs and requests to
// compare them on.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "mathematics/bisect_fraction.h"
#include "optics/shift/image_circle.h"
#include "optics/shift/stack_layout.h"

namespace common_drave::test_search {

inline Point2D NearestOnSegmentReference(Point2D p, Point2D a, Point2D b) {
  const Point2D e = b - a;
  const double len2 = Dot(e, e);
  const double t = len2 <= 1e-24 ? 0.0 : std::clamp(Dot(p - a, e) / len2, 0.0, 1.0);
  return a + e * t;
}

inline std::optional<Point2D> NearestFittingShiftGeneralReference(Point2D target, double hw, double hh,
                                                                  const ImageCircle& circle, double margin,
                                                                  ShiftProbes probes) {
  const std::vector<Point2D>& poly = circle.points;
  const std::size_t n = poly.size();
  if (n < 3 || n > kMaxImageCirclePoints) return std::nullopt;
  const std::size_t segment_count = 8 * n * (probes.size() + 1);
  if (segment_count > kMaxGeneralSearchSegments) return std::nullopt;
  const double w = hw - margin;
  const double h = hh - margin;
  struct Segment {
    Point2D a;
    Point2D b;
  };
  std::vector<Segment> segments;
  auto add = [&](Point2D a, Point2D b) { segments.push_back({a, b}); };
  auto add_for_offset = [&](Point2D o) {
    const Point2D corners[4] = {{o.x - w, o.y - h}, {o.x + w, o.y - h}, {o.x + w, o.y + h}, {o.x - w, o.y + h}};
    for (std::size_t i = 0; i < n; ++i) {
      const Point2D p = poly[i];
      const Point2D q = poly[(i + 1) % n];
      for (const Point2D& c : corners) add(p - c, q - c);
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
    if (!std::isnan(near_d2)) candidates.push_back({near_d2, near});
    const Point2D r = s.b - s.a;
    for (std::size_t j = i + 1; j < segments.size(); ++j) {
      const Segment& o = segments[j];
      const Point2D e = o.b - o.a;
      const double denom = Cross(r, e);
      if (!(std::fabs(denom) >= 1e-18)) continue;
      const Point2D ao = o.a - s.a;
      const double t = Cross(ao, e) / denom;
      const double u = Cross(ao, r) / denom;
      if (t < -1e-12 || t > 1.0 + 1e-12 || u < -1e-12 || u > 1.0 + 1e-12) continue;
      const Point2D x = s.a + r * t;
      const double d2 = SquaredDistance(x, target);
      if (!std::isnan(d2)) candidates.push_back({d2, x});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2; });
  for (const Candidate& c : candidates) {
    if (!PictureFits(c.p.x, c.p.y, hw, hh, circle, margin, probes, true)) continue;
    constexpr double e = 1e-8;
    const Point2D nudges[8] = {{e, 0}, {-e, 0}, {0, e}, {0, -e}, {e, e}, {-e, e}, {e, -e}, {-e, -e}};
    for (const Point2D& d : nudges) {
      const Point2D p = c.p + d;
      if (PictureFits(p.x, p.y, hw, hh, circle, margin, probes, false)) return p;
    }
    return c.p;
  }
  return std::nullopt;
}

inline std::optional<Point2D> AxisEditSearchReference(bool edit_is_h, double target, double other, double hw,
                                                      double hh, const ImageCircle& circle, double margin,
                                                      ShiftProbes probes) {
  auto place = [&](double edited, double o) { return edit_is_h ? Point2D{edited, o} : Point2D{o, edited}; };
  auto fits_at = [&](double edited, double o) {
    const Point2D p = place(edited, o);
    return PictureFits(p.x, p.y, hw, hh, circle, margin, probes, false);
  };
  auto edited_of = [&](Point2D p) { return edit_is_h ? p.x : p.y; };
  auto other_of = [&](Point2D p) { return edit_is_h ? p.y : p.x; };
  std::optional<Point2D> candidate;
  if (!ImageCircleIsConvex(circle)) {
    if (auto k = NearestFittingShiftGeneralReference(place(target, other), hw, hh, circle, margin, probes)) {
      candidate = Point2D{edited_of(*k), other_of(*k)};
    }
  }
  const ShiftBounds bounds = FeasibleShiftBounds(hw, hh, circle, margin, probes);
  std::vector<Point2D> samples;
  SampleFeasibleShifts(bounds, hw, hh, circle, margin, probes, samples);
  if (samples.empty()) {
    if (!candidate) return std::nullopt;
    return place(candidate->x, candidate->y);
  }
  Point2D best = samples[0];
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const Point2D& s = samples[i];
    const double ds = std::fabs(edited_of(s) - target);
    const double db = std::fabs(edited_of(best) - target);
    if (ds < db - 1e-12 ||
        (std::fabs(ds - db) <= 1e-12 && std::fabs(other_of(s) - other) < std::fabs(other_of(best) - other))) {
      best = s;
    }
  }
  double g = BisectAxisTowardTarget(edit_is_h, hw, hh, circle, margin, probes, target, edited_of(best),
                                    other_of(best));
  double w = other_of(best);
  double step = (edit_is_h ? bounds.ymax - bounds.ymin : bounds.xmax - bounds.xmin) / 48.0;
  for (int pass = 0; pass < 40; ++pass) {
    if (step <= 1e-9 || std::fabs(g - target) <= 1e-12) break;
    bool moved = false;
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
  if (fits_at(g, other)) {
    w = other;
  } else {
    const double from = w;
    const double lo = BisectFraction(24, [&](double t) { return fits_at(g, from + (other - from) * t); });
    w = Lerp(from, other, lo);
  }
  if (candidate && std::fabs(candidate->x - target) < std::fabs(g - target) - 1e-12) {
    g = candidate->x;
    w = candidate->y;
  }
  return place(g, w);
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
    if (8 * n * (c.probes.size() + 1) > kMaxGeneralSearchSegments) c.probes.resize(kMaxGeneralSearchSegments / (8 * n) - 1);
  }
  const double reach = rng() % 3 == 0 ? 3.0 : 0.8;
  c.target = {cx + reach * u(rng), cy + reach * u(rng)};
  if (symmetric && rng() % 2) c.target.y = cy;
  c.margin = rng() % 4 == 0 ? 0.02 : 0.0;
  return c;
}

}  // namespace common_drave::test_search
