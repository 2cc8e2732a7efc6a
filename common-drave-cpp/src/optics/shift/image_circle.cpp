#include "optics/shift/image_circle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "mathematics/bisect_fraction.h"
#include "optics/shift/shift_candidates.h"
#include "optics/shift/stack_layout.h"

namespace common_drave {
namespace {

// The point of segment a-b nearest to p (a for a degenerate segment).
Point2D NearestOnSegment(Point2D p, Point2D a, Point2D b) {
  const Point2D e = b - a;
  const double len2 = Dot(e, e);
  const double t = len2 <= 1e-24 ? 0.0 : std::clamp(Dot(p - a, e) / len2, 0.0, 1.0);
  return a + e * t;
}

// Where the edge a -> b crosses the horizontal line at height y, when its
// end heights straddle it half-open (a lower end counts, an upper one not).
bool CrossingAbscissa(const Point2D& a, const Point2D& b, double y, double& x) {
  if (!((a.y <= y && y < b.y) || (b.y <= y && y < a.y))) return false;
  x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
  return true;
}

// Outlines too large for the searches (see kMaxImageCirclePoints).
bool TooLargeToSearch(const ImageCircle& circle) { return circle.points.size() > kMaxImageCirclePoints; }

Point2D Place(bool edit_is_h, double edited, double other) {
  return edit_is_h ? Point2D{edited, other} : Point2D{other, edited};
}

// +1 for a convex counter-clockwise outline, -1 for a convex clockwise one,
// 0 when it is not convex or has no area.
int ConvexOrientation(const std::vector<Point2D>& p) {
  const std::size_t n = p.size();
  if (n < 3 || n > kMaxImageCirclePoints) return 0;
  double area2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) area2 += Cross(p[i], p[(i + 1) % n]);
  // An area that is not a finite number comes from non-finite points.
  if (!std::isfinite(area2) || std::fabs(area2) < 1e-12) return 0;
  // Reversing the order negates every turn exactly, so the reversed copy
  // need not be made to test it.
  const double sign = area2 < 0.0 ? -1.0 : 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2D& a = p[i];
    const Point2D& b = p[(i + 1) % n];
    const Point2D& c = p[(i + 2) % n];
    if (sign * Cross(b - a, c - b) < -1e-9) return 0;
  }
  return area2 < 0.0 ? -1 : 1;
}

// Sutherland-Hodgman step: the part of `in` left of a -> b, into `out`.
void ClipInto(const std::vector<Point2D>& in, Point2D a, Point2D b, std::vector<Point2D>& out) {
  out.clear();
  const std::size_t n = in.size();
  if (n == 0) return;
  const Point2D e = b - a;
  auto side = [&](Point2D p) { return e.x * (p.y - a.y) - e.y * (p.x - a.x); };
  double sp = side(in[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const Point2D& p = in[i];
    const Point2D& q = in[(i + 1) % n];
    const double sq = side(q);
    if (sp >= 0.0) out.push_back(p);
    if ((sp > 0.0 && sq < 0.0) || (sp < 0.0 && sq > 0.0)) out.push_back(p + (q - p) * (sp / (sp - sq)));
    sp = sq;
  }
}

// The region of shifts s with s + offset inside the convex counter-clockwise
// polygon c for every offset.
std::vector<Point2D> IntersectTranslates(const std::vector<Point2D>& c, std::span<const Point2D> offsets) {
  std::vector<Point2D> region;
  region.reserve(c.size() + 8);
  for (const Point2D& p : c) region.push_back(p - offsets[0]);
  std::vector<Point2D> scratch;
  const std::size_t n = c.size();
  for (std::size_t k = 1; k < offsets.size() && !region.empty(); ++k) {
    for (std::size_t i = 0; i < n && !region.empty(); ++i) {
      ClipInto(region, c[i] - offsets[k], c[(i + 1) % n] - offsets[k], scratch);
      region.swap(scratch);
    }
  }
  if (region.size() < 3) region.clear();
  return region;
}

// Liang-Barsky: does the segment p0-p1 keep a piece longer than 1e-12 (in
// its parameter) inside the open rectangle?
bool SegmentCrossesOpenRect(Point2D p0, Point2D p1, double x0, double x1, double y0, double y1) {
  // Both ends on the outer side of one rectangle side: the clipping below
  // would keep no interval either, so skip its divisions.
  if ((p0.x <= x0 && p1.x <= x0) || (p0.x >= x1 && p1.x >= x1) || (p0.y <= y0 && p1.y <= y0) ||
      (p0.y >= y1 && p1.y >= y1)) {
    return false;
  }
  const double dx = p1.x - p0.x;
  const double dy = p1.y - p0.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {p0.x - x0, x1 - p0.x, p0.y - y0, y1 - p0.y};
  double t0 = 0.0;
  double t1 = 1.0;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] <= 0.0) return false;  // parallel, on or outside this side
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return t1 - t0 > 1e-12;
}

bool CornersInside(double cx, double cy, double hw, double hh, const ImageCircle& circle, bool tolerant) {
  return ImageCircleContainsPointTolerant(cx - hw, cy - hh, circle, tolerant) &&
         ImageCircleContainsPointTolerant(cx + hw, cy - hh, circle, tolerant) &&
         ImageCircleContainsPointTolerant(cx + hw, cy + hh, circle, tolerant) &&
         ImageCircleContainsPointTolerant(cx - hw, cy + hh, circle, tolerant);
}

bool NoEdgeThrough(double cx, double cy, double hw, double hh, const ImageCircle& circle) {
  const double x0 = cx - hw + 1e-9;
  const double x1 = cx + hw - 1e-9;
  const double y0 = cy - hh + 1e-9;
  const double y1 = cy + hh - 1e-9;
  if (!(x1 > x0) || !(y1 > y0)) return true;
  const std::vector<Point2D>& p = circle.points;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if (SegmentCrossesOpenRect(p[j], p[i], x0, x1, y0, y1)) return false;
  }
  return true;
}

// The strict picture test in one pass over the edges: the crossing counts
// of the four corners (sharing the crossing abscissa of each corner row)
// and the edge clipping. Gives exactly CornersInside && NoEdgeThrough.
bool StrictRectFits(double cx, double cy, double hw, double hh, const ImageCircle& circle) {
  const std::vector<Point2D>& p = circle.points;
  const std::size_t n = p.size();
  if (n < 3) return false;
  const double xl = cx - hw;
  const double xr = cx + hw;
  const double yb = cy - hh;
  const double yt = cy + hh;
  const double x0 = xl + 1e-9;
  const double x1 = xr - 1e-9;
  const double y0 = yb + 1e-9;
  const double y1 = yt - 1e-9;
  const bool clip = x1 > x0 && y1 > y0;
  bool bottom_left = false, bottom_right = false, top_left = false, top_right = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point2D& a = p[j];
    const Point2D& b = p[i];
    double x;
    if (CrossingAbscissa(a, b, yb, x)) {
      if (x > xl) bottom_left = !bottom_left;
      if (x > xr) bottom_right = !bottom_right;
    }
    if (CrossingAbscissa(a, b, yt, x)) {
      if (x > xl) top_left = !top_left;
      if (x > xr) top_right = !top_right;
    }
    if (clip && SegmentCrossesOpenRect(a, b, x0, x1, y0, y1)) return false;
  }
  return bottom_left && bottom_right && top_right && top_left;
}

// Fit test of one search: fixed sizes, circle, margin and probes.
struct Fit {
  double hw;
  double hh;
  const ImageCircle& circle;
  double margin;
  ShiftProbes probes;

  bool operator()(Point2D s, bool tolerant = false) const {
    return PictureFits(s.x, s.y, hw, hh, circle, margin, probes, tolerant);
  }
  bool operator()(double h, double v) const { return (*this)({h, v}); }
};

// The general search's candidate lists, kept per thread from one search to
// the next: a rig's search builds lists of megabytes, and taking fresh pages
// for them every time costs more than much of the work done on them. A
// search within a search (none today) would take lists of its own.
using KeyedIndex = std::pair<double, std::uint32_t>;  // squared distance, candidate

struct SearchLists {
  std::vector<std::vector<ShiftCandidate>> by_segment;  // each one empty between searches
  std::vector<bool> swept;
  std::vector<ShiftCandidate> candidates;
  std::vector<KeyedIndex> pending;
};

class KeptLists {
 public:
  KeptLists() : lists(Take()) {}
  ~KeptLists() {
    for (std::vector<ShiftCandidate>& list : lists->by_segment) list.clear();
    lists->candidates.clear();
    lists->pending.clear();
    Slot() = std::move(lists);
  }
  KeptLists(const KeptLists&) = delete;
  KeptLists& operator=(const KeptLists&) = delete;

  std::unique_ptr<SearchLists> lists;

 private:
  static std::unique_ptr<SearchLists>& Slot() {
    thread_local std::unique_ptr<SearchLists> kept;
    return kept;
  }
  static std::unique_ptr<SearchLists> Take() {
    std::unique_ptr<SearchLists> taken = std::move(Slot());
    return taken ? std::move(taken) : std::make_unique<SearchLists>();
  }
};

// The nearest candidate that fits within the tolerance, found from the
// segments near the target only; nothing when the full sweep must decide.
// Every candidate of a segment lies on it (its crossings at most 1e-12 of
// its length beyond its ends), so the segments whose distance exceeds a
// radius R, less a margin for rounding, give no candidate within R: the
// candidates within R are complete once the nearer segments are swept, and
// the nearest fitting one among them is the sweep's answer. The radius grows
// until it holds one. Of several candidates that fit at the same distance,
// any may be taken: the sort of the candidates need not keep their order.
// Every candidate nearer than the square root of misses_below is known not
// to fit, so the sweep need not test it again; the candidates of the
// segments swept are kept in by_segment for it (empty for the others).
template <typename FitTest>
std::optional<Point2D> NearestFittingCandidateNearby(const std::vector<ShiftSegment>& segments, Point2D target,
                                                     ShiftCandidateIndex& index, const FitTest& fits,
                                                     double& misses_below,
                                                     std::vector<std::vector<ShiftCandidate>>& by_segment,
                                                     std::vector<bool>& swept) {
  misses_below = 0.0;
  const std::size_t count = segments.size();
  std::vector<std::pair<double, std::size_t>> reach(count);  // lower bound of the distance, segment
  const double target_size = std::fabs(target.x) + std::fabs(target.y);
  for (std::size_t i = 0; i < count; ++i) {
    const ShiftSegment& s = segments[i];
    const double distance = std::sqrt(SquaredDistance(NearestOnSegment(target, s.a, s.b), target));
    const double size = 1.0 + std::fabs(s.a.x) + std::fabs(s.a.y) + std::fabs(s.b.x) + std::fabs(s.b.y) + target_size;
    const double bound = distance - 1e-9 * size;
    if (!std::isfinite(bound)) return std::nullopt;
    reach[i] = {bound, i};
  }
  std::sort(reach.begin(), reach.end());
  std::vector<ShiftCandidate> candidates;
  std::vector<std::size_t> included;
  // Rounds of the 32, 128, 512, ... nearest segments while they stay below half.
  for (std::size_t take = 32; 2 * take < count; take *= 4) {
    const double radius = reach[take - 1].first;
    std::size_t end = take;
    while (end < count && reach[end].first <= radius) ++end;
    if (end >= count) break;
    if (!(radius > 0.0)) continue;
    included.clear();
    for (std::size_t k = 0; k < end; ++k) included.push_back(reach[k].second);
    std::sort(included.begin(), included.end());
    candidates.clear();
    for (std::size_t i : included) {
      if (!swept[i]) index.Add(i, by_segment[i]);
      swept[i] = true;
      candidates.insert(candidates.end(), by_segment[i].begin(), by_segment[i].end());
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const ShiftCandidate& a, const ShiftCandidate& b) { return a.d2 < b.d2; });
    const double complete_below = radius * radius * (1.0 - 1e-6);
    for (std::size_t k = 0; k < candidates.size() && candidates[k].d2 < complete_below; ++k) {
      if (candidates[k].d2 < misses_below || !fits(candidates[k].p, true)) continue;
      return candidates[k].p;
    }
    misses_below = complete_below;
  }
  return std::nullopt;
}

// The grid cells of SampleFeasibleShifts, row by row, each fitting cell
// centre handed to `take`, which returns false to stop the scan.
template <typename Take>
void ScanFeasibleShifts(const ShiftBounds& b, double hw, double hh, const ImageCircle& circle, double margin,
                        ShiftProbes probes, const Take& take) {
  if (!b.valid || TooLargeToSearch(circle)) return;
  // Each cell is the strict PictureFits test, taken apart: all cells of a
  // row share their corner heights, so the crossing abscissas of each
  // corner line are found once per row and each corner then only counts
  // them. The edge clipping runs for the cells whose corners all pass.
  constexpr int kGrid = 48;
  hw -= margin;
  hh -= margin;
  const std::vector<Point2D>& p = circle.points;
  const std::size_t n = p.size();
  if (n < 3) return;
  const std::size_t pictures = probes.size() + 1;
  auto offset = [&](std::size_t k) { return k == 0 ? Point2D{} : probes[k - 1]; };
  // Per picture, the abscissas on its bottom line, then on its top line.
  std::vector<std::vector<double>> crossings(2 * pictures);
  auto inside = [](const std::vector<double>& xs, double x) {
    bool odd = false;
    for (double c : xs) odd ^= c > x;
    return odd;
  };
  for (int i = 0; i < kGrid; ++i) {
    const double y = b.ymin + (b.ymax - b.ymin) / kGrid * (i + 0.5);
    for (std::size_t k = 0; k < pictures; ++k) {
      const double cy = k == 0 ? y : y + offset(k).y;
      for (int side = 0; side < 2; ++side) {
        const double line = side == 0 ? cy - hh : cy + hh;
        std::vector<double>& xs = crossings[2 * k + side];
        xs.clear();
        double x;
        for (std::size_t e = 0, f = n - 1; e < n; f = e++) {
          if (CrossingAbscissa(p[f], p[e], line, x)) xs.push_back(x);
        }
      }
    }
    for (int j = 0; j < kGrid; ++j) {
      const double x = b.xmin + (b.xmax - b.xmin) / kGrid * (j + 0.5);
      bool fits = true;
      for (std::size_t k = 0; k < pictures && fits; ++k) {
        const double cx = k == 0 ? x : x + offset(k).x;
        const std::vector<double>& bottom = crossings[2 * k];
        const std::vector<double>& top = crossings[2 * k + 1];
        fits = inside(bottom, cx - hw) && inside(bottom, cx + hw) && inside(top, cx + hw) && inside(top, cx - hw);
      }
      for (std::size_t k = 0; k < pictures && fits; ++k) {
        const Point2D o = offset(k);
        fits = k == 0 ? NoEdgeThrough(x, y, hw, hh, circle) : NoEdgeThrough(x + o.x, y + o.y, hw, hh, circle);
      }
      if (fits && !take(Point2D{x, y})) return;
    }
  }
}

}  // namespace

bool ImageCircle::IsUsable() const {
  if (points.size() < 3 || points.size() > kMaxImageCirclePoints) return false;
  if (!(matrix_width > 1e-6) || !std::isfinite(matrix_width)) return false;
  return std::all_of(points.begin(), points.end(),
                     [](const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

double ImageCircle::HalfWidth() const { return matrix_width / 2.0; }

double ImageCircle::HalfHeight() const { return matrix_width * (aspect > 1e-6 ? aspect : 1.0) / 2.0; }

bool ImageCircleContainsPoint(double x, double y, const ImageCircle& circle) {
  const std::vector<Point2D>& p = circle.points;
  const std::size_t n = p.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    double cross_x;
    if (CrossingAbscissa(p[j], p[i], y, cross_x) && cross_x > x) inside = !inside;
  }
  return inside;
}

bool ImageCircleContainsPointTolerant(double x, double y, const ImageCircle& circle, bool tolerant) {
  if (!tolerant) return ImageCircleContainsPoint(x, y, circle);
  const std::vector<Point2D>& p = circle.points;
  const std::size_t n = p.size();
  if (n < 3) return false;
  if (ImageCircleContainsPoint(x, y, circle)) return true;
  const Point2D q{x, y};
  for (std::size_t i = 0; i < n; ++i) {
    const Point2D& a = p[i];
    const Point2D& b = p[(i + 1) % n];
    // An edge whose box lies more than 1e-9 (and the rounding of its nearest
    // point) away on one axis is farther than 1e-9.
    const double reach =
        2e-9 + 4e-15 * (std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y) + std::fabs(x) + std::fabs(y));
    if (x + reach < std::min(a.x, b.x) || x - reach > std::max(a.x, b.x) || y + reach < std::min(a.y, b.y) ||
        y - reach > std::max(a.y, b.y)) {
      continue;
    }
    if (SquaredDistance(q, NearestOnSegment(q, a, b)) <= 1e-18) return true;
  }
  return false;
}

bool PictureRectFits(double cx, double cy, double hw, double hh, const ImageCircle& circle, bool tolerant) {
  if (!tolerant) return StrictRectFits(cx, cy, hw, hh, circle);
  return CornersInside(cx, cy, hw, hh, circle, true) && NoEdgeThrough(cx, cy, hw, hh, circle);
}

bool PictureFits(double h, double v, double hw, double hh, const ImageCircle& circle, double margin,
                 ShiftProbes probes, bool tolerant) {
  hw -= margin;
  hh -= margin;
  if (!PictureRectFits(h, v, hw, hh, circle, tolerant)) return false;
  for (const Point2D& o : probes) {
    if (!PictureRectFits(h + o.x, v + o.y, hw, hh, circle, tolerant)) return false;
  }
  return true;
}

std::vector<Point2D> ConvexCounterClockwise(const ImageCircle& circle) {
  const int orientation = ConvexOrientation(circle.points);
  if (orientation == 0) return {};
  std::vector<Point2D> c = circle.points;
  if (orientation < 0) std::reverse(c.begin(), c.end());
  return c;
}

bool ImageCircleIsConvex(const ImageCircle& circle) { return ConvexOrientation(circle.points) != 0; }

void ClipRegionByEdge(std::vector<Point2D>& region, Point2D a, Point2D b) {
  std::vector<Point2D> out;
  ClipInto(region, a, b, out);
  region.swap(out);
}

std::vector<Point2D> FeasibleShiftRegion(double hw, double hh, const ImageCircle& circle, double margin,
                                         ShiftProbes probes) {
  const std::vector<Point2D> c = ConvexCounterClockwise(circle);
  if (c.empty()) return {};
  hw -= margin;
  hh -= margin;
  std::vector<Point2D> corners;
  corners.reserve(4 * (probes.size() + 1));
  auto add_corners = [&](Point2D o) {
    corners.push_back({o.x - hw, o.y - hh});
    corners.push_back({o.x + hw, o.y - hh});
    corners.push_back({o.x + hw, o.y + hh});
    corners.push_back({o.x - hw, o.y + hh});
  };
  add_corners({0.0, 0.0});
  for (const Point2D& o : probes) add_corners(o);
  return IntersectTranslates(c, corners);
}

std::vector<Point2D> CommonShiftRegion(const ImageCircle& circle, std::span<const Point2D> deltas) {
  if (!circle.IsUsable()) return {};
  std::vector<Point2D> c = ConvexCounterClockwise(circle);
  if (c.empty() || deltas.empty()) return c;
  return IntersectTranslates(c, deltas);
}

ShiftBounds FeasibleShiftBounds(double hw, double hh, const ImageCircle& circle, double margin,
                                ShiftProbes probes) {
  ShiftBounds b;
  const std::vector<Point2D>& p = circle.points;
  if (p.size() < 3) return b;
  double minx = p[0].x, maxx = p[0].x, miny = p[0].y, maxy = p[0].y;
  for (const Point2D& q : p) {
    minx = std::min(minx, q.x);
    maxx = std::max(maxx, q.x);
    miny = std::min(miny, q.y);
    maxy = std::max(maxy, q.y);
  }
  const double xmin0 = minx + hw - margin;
  const double xmax0 = maxx - hw + margin;
  const double ymin0 = miny + hh - margin;
  const double ymax0 = maxy - hh + margin;
  b.xmin = xmin0;
  b.xmax = xmax0;
  b.ymin = ymin0;
  b.ymax = ymax0;
  for (const Point2D& o : probes) {
    b.xmin = std::max(b.xmin, xmin0 - o.x);
    b.xmax = std::min(b.xmax, xmax0 - o.x);
    b.ymin = std::max(b.ymin, ymin0 - o.y);
    b.ymax = std::min(b.ymax, ymax0 - o.y);
  }
  b.valid = b.xmax >= b.xmin && b.ymax >= b.ymin;
  return b;
}

Point2D AllowedShiftRanges(double hw, double hh, const ImageCircle& circle, double margin, ShiftProbes probes) {
  const ShiftBounds b = FeasibleShiftBounds(hw, hh, circle, margin, probes);
  if (!b.valid) return {};
  return {b.xmax - b.xmin, b.ymax - b.ymin};
}

void SampleFeasibleShifts(const ShiftBounds& b, double hw, double hh, const ImageCircle& circle, double margin,
                          ShiftProbes probes, std::vector<Point2D>& samples) {
  samples.clear();
  ScanFeasibleShifts(b, hw, hh, circle, margin, probes, [&](Point2D p) {
    samples.push_back(p);
    return true;
  });
}

bool HasRigAnchor(double hw, double hh, const ImageCircle& circle, double margin, ShiftProbes probes) {
  if (Fit{hw, hh, circle, margin, probes}(RigCentringShift(probes))) return true;
  bool found = false;
  ScanFeasibleShifts(FeasibleShiftBounds(hw, hh, circle, margin, probes), hw, hh, circle, margin, probes,
                     [&](Point2D) {
                       found = true;
                       return false;
                     });
  return found;
}

std::optional<Point2D> FindRigAnchor(double hw, double hh, const ImageCircle& circle, double margin,
                                     ShiftProbes probes) {
  const Fit fits{hw, hh, circle, margin, probes};
  const Point2D c0 = RigCentringShift(probes);
  if (fits(c0)) return c0;
  std::vector<Point2D> samples;
  SampleFeasibleShifts(FeasibleShiftBounds(hw, hh, circle, margin, probes), hw, hh, circle, margin, probes,
                       samples);
  if (samples.empty()) return std::nullopt;
  Point2D mean;
  for (const Point2D& s : samples) mean = mean + s;
  mean = mean * (1.0 / static_cast<double>(samples.size()));
  if (fits(mean)) return mean;
  Point2D best = samples[0];
  double best_d2 = SquaredDistance(best, mean);
  for (const Point2D& s : samples) {
    const double d2 = SquaredDistance(s, mean);
    if (d2 < best_d2) {
      best = s;
      best_d2 = d2;
    }
  }
  return best;
}

Point2D BisectTowardTarget(Point2D from, Point2D target, double hw, double hh, const ImageCircle& circle,
                           double margin, ShiftProbes probes) {
  const Fit fits{hw, hh, circle, margin, probes};
  const Point2D d = target - from;
  const double lo = BisectFraction(20, [&](double t) { return fits(from + d * t); });
  return {Lerp(from.x, target.x, lo), Lerp(from.y, target.y, lo)};
}

std::optional<Point2D> NearestFittingShift(Point2D target, double hw, double hh, const ImageCircle& circle,
                                           double margin, ShiftProbes probes) {
  const Fit fits{hw, hh, circle, margin, probes};
  if (fits(target)) return target;
  const std::vector<Point2D> region = FeasibleShiftRegion(hw, hh, circle, margin, probes);
  if (region.empty()) {
    if (auto general = NearestFittingShiftGeneral(target, hw, hh, circle, margin, probes)) return general;
  }
  const std::optional<Point2D> anchor = FindRigAnchor(hw, hh, circle, margin, probes);
  if (!anchor) return std::nullopt;
  Point2D t = target;
  if (!region.empty()) {
    double best_d2 = std::numeric_limits<double>::infinity();
    const std::size_t n = region.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Point2D q = NearestOnSegment(target, region[i], region[(i + 1) % n]);
      const double d2 = SquaredDistance(q, target);
      if (d2 < best_d2 || i == 0) {
        best_d2 = d2;
        t = q;
      }
    }
    const Point2D toward = *anchor - t;
    for (double step : {1e-9, 1e-7}) {
      const Point2D p = t + toward * step;
      if (fits(p)) return p;
    }
  }
  return BisectTowardTarget(*anchor, t, hw, hh, circle, margin, probes);
}

std::optional<Point2D> NearestFittingShiftGeneral(Point2D target, double hw, double hh,
                                                  const ImageCircle& circle, double margin, ShiftProbes probes) {
  const std::vector<Point2D>& poly = circle.points;
  const std::size_t n = poly.size();
  if (n < 3 || TooLargeToSearch(circle)) return std::nullopt;
  const std::size_t segment_count = 8 * n * (probes.size() + 1);
  if (segment_count > kMaxGeneralSearchSegments) return std::nullopt;
  const double w = hw - margin;
  const double h = hh - margin;

  std::vector<ShiftSegment> segments;
  segments.reserve(segment_count);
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

  const Fit fits{hw, hh, circle, margin, probes};
  // Every corner of a picture that fits a closed outline of finite points
  // lies within the outline's box, but for the tolerance and rounding: the
  // candidates beyond it need no test.
  double minx = poly[0].x, maxx = poly[0].x, miny = poly[0].y, maxy = poly[0].y, scale = 0.0;
  bool finite = true;
  for (const Point2D& q : poly) {
    finite = finite && std::isfinite(q.x) && std::isfinite(q.y);
    minx = std::min(minx, q.x);
    maxx = std::max(maxx, q.x);
    miny = std::min(miny, q.y);
    maxy = std::max(maxy, q.y);
    scale = std::max({scale, std::fabs(q.x), std::fabs(q.y)});
  }
  const double slack = 1e-8 * (1.0 + scale + std::fabs(w) + std::fabs(h));
  auto within_box = [&](Point2D o) {
    return o.x - w >= minx - slack && o.x + w <= maxx + slack && o.y - h >= miny - slack && o.y + h <= maxy + slack;
  };
  auto fits_within_tolerance = [&](Point2D p, bool tolerant) {
    if (!finite) return fits(p, tolerant);
    if (!within_box(p)) return false;
    for (const Point2D& o : probes) {
      if (!within_box(p + o)) return false;
    }
    return fits(p, tolerant);
  };
  // A candidate that fits within the tolerance, moved by a nudge into a
  // strict fit where one does.
  auto settle = [&](Point2D p) {
    constexpr double e = 1e-8;
    const Point2D nudges[8] = {{e, 0}, {-e, 0}, {0, e}, {0, -e}, {e, e}, {-e, e}, {e, -e}, {-e, -e}};
    for (const Point2D& d : nudges) {
      if (fits(p + d)) return p + d;
    }
    return p;
  };
  double misses_below = 0.0;
  ShiftCandidateIndex index(segments, target);
  const KeptLists kept;
  std::vector<std::vector<ShiftCandidate>>& by_segment = kept.lists->by_segment;
  by_segment.resize(segments.size());
  std::vector<bool>& swept = kept.lists->swept;
  swept.assign(segments.size(), false);
  if (const std::optional<Point2D> near =
          NearestFittingCandidateNearby(segments, target, index, fits_within_tolerance, misses_below, by_segment,
                                        swept)) {
    return settle(*near);
  }

  // Every candidate, segment after segment, nearest first; the first that fits wins.
  std::vector<ShiftCandidate>& candidates = kept.lists->candidates;
  candidates.reserve(segments.size() * 4);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (swept[i]) {
      candidates.insert(candidates.end(), by_segment[i].begin(), by_segment[i].end());
    } else {
      index.Add(i, candidates);
    }
  }
  // The nearest one that fits, the candidates taken nearest first in
  // growing batches rather than sorted whole.
  std::vector<KeyedIndex>& pending = kept.lists->pending;
  pending.reserve(candidates.size());
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    if (candidates[k].d2 >= misses_below) pending.push_back({candidates[k].d2, static_cast<std::uint32_t>(k)});
  }
  std::optional<std::uint32_t> first_fit;
  for (std::size_t done = 0, batch = 256; done < pending.size() && !first_fit; batch *= 4) {
    const std::size_t end = std::min(pending.size(), done + batch);
    if (end < pending.size()) std::nth_element(pending.begin() + done, pending.begin() + end, pending.end());
    std::sort(pending.begin() + done, pending.begin() + end);
    for (std::size_t k = done; k < end && !first_fit; ++k) {
      if (fits_within_tolerance(candidates[pending[k].second].p, true)) first_fit = pending[k].second;
    }
    done = end;
  }
  if (!first_fit) return std::nullopt;
  return settle(candidates[*first_fit].p);
}

double BisectAxisTowardTarget(bool edit_is_h, double hw, double hh, const ImageCircle& circle, double margin,
                              ShiftProbes probes, double target, double start, double other) {
  const Fit fits{hw, hh, circle, margin, probes};
  if (fits(Place(edit_is_h, target, other))) return target;
  const double lo =
      BisectFraction(24, [&](double t) { return fits(Place(edit_is_h, start + (target - start) * t, other)); });
  return Lerp(start, target, lo);
}

std::optional<Point2D> AxisEditSearch(bool edit_is_h, double target, double other, double hw, double hh,
                                      const ImageCircle& circle, double margin, ShiftProbes probes) {
  const Fit fits{hw, hh, circle, margin, probes};
  auto fits_at = [&](double edited, double o) { return fits(Place(edit_is_h, edited, o)); };
  auto edited_of = [&](Point2D p) { return edit_is_h ? p.x : p.y; };
  auto other_of = [&](Point2D p) { return edit_is_h ? p.y : p.x; };

  std::optional<Point2D> candidate;  // (edited, other)
  if (!ImageCircleIsConvex(circle)) {
    if (auto k = NearestFittingShiftGeneral(Place(edit_is_h, target, other), hw, hh, circle, margin, probes)) {
      candidate = Point2D{edited_of(*k), other_of(*k)};
    }
  }
  const ShiftBounds bounds = FeasibleShiftBounds(hw, hh, circle, margin, probes);
  std::vector<Point2D> samples;
  SampleFeasibleShifts(bounds, hw, hh, circle, margin, probes, samples);
  if (samples.empty()) {
    if (!candidate) return std::nullopt;
    return Place(edit_is_h, candidate->x, candidate->y);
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
  return Place(edit_is_h, g, w);
}

}  // namespace common_drave
