/*
 * Generates the candidate points for a nearest-shift search, either by trying each later segment
 * in turn or through an index that skips pairs unable to cross. The index constructor files
 * segment boxes into a grid of bitsets and sorts oblique segments by direction. Add then gathers
 * later segments from the cells its own box touches and from nearby directions, and passes the
 * survivors to the same AddCrossing the plain sweep uses. Both routes must agree in content and
 * order, so a change to the crossing tolerances has to be matched by the index's padding and angle
 * limits.
 */
#include "optics/shift/shift_candidates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace common_drave {
namespace {

// Projects p onto the line through a and b and clamps the parameter to the segment: for a = (0,
// 0), b = (2, 0), p = (3, 1) it is 6 / 4 = 1.5, clamped to 1, which gives b. Segments no longer
// than 1e-12 return a, which avoids dividing by zero.
Point2D NearestOnSegment(Point2D p, Point2D a, Point2D b) {
  const Point2D e = b - a;
  const double len2 = Dot(e, e);
  const double t = len2 <= 1e-24 ? 0.0 : std::clamp(Dot(p - a, e) / len2, 0.0, 1.0);
  return a + e * t;
}

void AddNearestPoint(const ShiftSegment& s, Point2D target, std::vector<ShiftCandidate>& candidates) {
  const Point2D near = NearestOnSegment(target, s.a, s.b);
  const double near_d2 = SquaredDistance(near, target);
  // A NaN distance compares false with everything and would upset any ordering of the candidates,
  // so such a point is dropped.
  if (!std::isnan(near_d2)) candidates.push_back({near_d2, near});
}

// The crossing of segment s (direction r) with a later segment o, a point of s.
inline void AddCrossing(const ShiftSegment& s, Point2D r, const ShiftSegment& o, Point2D target,
                        std::vector<ShiftCandidate>& candidates) {
  const Point2D e = o.b - o.a;
  // Solves s.a + r * t = o.a + e * u by cross products. For (0,0)-(1,1) against (0,1)-(1,0) the
  // denominator is -2 and both numerators are -1, so t = u = 0.5 and the crossing is (0.5, 0.5).
  const double denom = Cross(r, e);
  // Written as a negated comparison so that a NaN denominator leaves here too, along with parallel
  // and zero-length segments.
  if (!(std::fabs(denom) >= 1e-18)) return;
  const Point2D ao = o.a - s.a;
  const double t_numerator = Cross(ao, e);
  const double u_numerator = Cross(ao, r);
  // A quotient of magnitude above 2 is out of range: no division needed to tell.
  const double limit = 2.0 * std::fabs(denom);
  // The limit of 2 lies well beyond the exact range test below, so rounding here cannot reject a
  // crossing that test would accept.
  if (std::fabs(t_numerator) > limit || std::fabs(u_numerator) > limit) return;
  const double t = t_numerator / denom;
  const double u = u_numerator / denom;
  // The slack of 1e-12 keeps crossings at touching ends, where rounding may put t or u just
  // outside 0 to 1.
  if (t < -1e-12 || t > 1.0 + 1e-12 || u < -1e-12 || u > 1.0 + 1e-12) return;
  const Point2D x = s.a + r * t;
  const double d2 = SquaredDistance(x, target);
  if (!std::isnan(d2)) candidates.push_back({d2, x});
}

// The direction of r in [0, pi).
double Direction(Point2D r) {
  // Opposite vectors fold to one angle: (-1, -1) gives -3pi/4, then pi/4, as (1, 1) does. The
  // second test is still needed after the first, because a tiny negative angle plus pi can round
  // to pi itself, which must become 0.
  double angle = std::atan2(r.y, r.x);
  if (angle < 0.0) angle += std::numbers::pi;
  if (angle >= std::numbers::pi) angle -= std::numbers::pi;
  return angle;
}

// Above asin(1e-5), with room for the rounding of atan2. At a sine of 1e-5
// the rounding moves a crossing by less than 1e-9 of the coordinates' size.
constexpr double kParallelAngle = 2e-5;
// Bounds the memory of the cells, which grows with the square of the grid side times the number of
// segments.
constexpr int kMaxGrid = 32;

}  // namespace

void AddShiftCandidates(const std::vector<ShiftSegment>& segments, std::size_t i, Point2D target,
                        std::vector<ShiftCandidate>& candidates) {
  const ShiftSegment& s = segments[i];
  AddNearestPoint(s, target, candidates);
  const Point2D r = s.b - s.a;
  // Starting at i + 1 meets each pair once, from its earlier segment; the last segment yields no
  // crossings.
  for (std::size_t j = i + 1; j < segments.size(); ++j) AddCrossing(s, r, segments[j], target, candidates);
}

// Keeps a reference to segments, which must outlive the index and stay unchanged, since boxes,
// cells and directions are computed once here. An early return leaves the grid unbuilt, so Add has
// to test pairwise_ before touching it.
ShiftCandidateIndex::ShiftCandidateIndex(const std::vector<ShiftSegment>& segments, Point2D target)
    : segments_(segments), target_(target) {
  const std::size_t n = segments.size();
  double largest = 0.0;
  double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
  boxes_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ShiftSegment& s = segments[i];
    const Box b{std::min(s.a.x, s.b.x), std::max(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.y, s.b.y)};
    boxes_[i] = b;
    for (double v : {b.x0, b.x1, b.y0, b.y1}) {
      // Squares of coordinates below 1e100 stay near 1e200, well within the range of a double.
      if (!(std::fabs(v) < 1e100)) {  // also for a coordinate that is not a number
        pairwise_ = true;
        return;
      }
      largest = std::max(largest, std::fabs(v));
    }
    xmin = i == 0 ? b.x0 : std::min(xmin, b.x0);
    xmax = i == 0 ? b.x1 : std::max(xmax, b.x1);
    ymin = i == 0 ? b.y0 : std::min(ymin, b.y0);
    ymax = i == 0 ? b.y1 : std::max(ymax, b.y1);
  }
  if (!(std::fabs(target.x) < 1e100 && std::fabs(target.y) < 1e100)) {
    pairwise_ = true;
    return;
  }
  // With coordinates up to 2 the margin is 3e-8; the added 1 keeps it from vanishing when all
  // coordinates are near 0.
  pad_ = 1e-8 * (1.0 + largest);
  for (std::size_t i = 0; i < n; ++i) {
    const Point2D r = segments[i].b - segments[i].a;
    if (r.x == 0.0 && r.y == 0.0) continue;  // crosses nothing
    // Exactly vertical and exactly horizontal segments get lists of their own because two of the
    // same kind have a cross product of exactly 0 and need no pairing.
    if (r.x == 0.0) {
      vertical_.push_back(i);
    } else if (r.y == 0.0) {
      horizontal_.push_back(i);
    } else {
      by_direction_.push_back({Direction(r), i});
    }
  }
  std::sort(by_direction_.begin(), by_direction_.end());

  words_ = (n + 63) / 64;
  // Aims at about eight segments per cell: 800 segments give sqrt(100) = 10 cells a side.
  grid_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n) / 8.0)), 1, kMaxGrid);
  x0_ = xmin;
  y0_ = ymin;
  // The tiny minimum avoids dividing by zero when all segments lie on one vertical or horizontal
  // line.
  cell_w_ = std::max((xmax - xmin) / grid_, 1e-300);
  cell_h_ = std::max((ymax - ymin) / grid_, 1e-300);
  cells_.assign(static_cast<std::size_t>(grid_) * grid_ * words_, 0);
  marked_.assign(words_, 0);
  parallel_.assign(words_, 0);
  paired_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Box& b = boxes_[i];
    const int cx0 = CellOf(b.x0, x0_, cell_w_), cx1 = CellOf(b.x1, x0_, cell_w_);
    const int cy0 = CellOf(b.y0, y0_, cell_h_), cy1 = CellOf(b.y1, y0_, cell_h_);
    for (int cy = cy0; cy <= cy1; ++cy) {
      for (int cx = cx0; cx <= cx1; ++cx) {
        // Segment i = 70 is bit 6 of word 1 in each cell its box covers.
        cells_[(static_cast<std::size_t>(cy) * grid_ + cx) * words_ + i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
  }
}

int ShiftCandidateIndex::CellOf(double v, double origin, double size) const {
  const double c = std::floor((v - origin) / size);
  // Clamping happens before the cast, as converting an out-of-range double to int is undefined.
  // The result never decreases as v grows, so two boxes that overlap always share a cell.
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(grid_ - 1)));
}

// Merges whole bitsets, so a segment lying in several cells is still marked once. Add must clear
// marked_ beforehand.
void ShiftCandidateIndex::MarkCells(const Box& box) {
  const int cx0 = CellOf(box.x0, x0_, cell_w_), cx1 = CellOf(box.x1, x0_, cell_w_);
  const int cy0 = CellOf(box.y0, y0_, cell_h_), cy1 = CellOf(box.y1, y0_, cell_h_);
  for (int cy = cy0; cy <= cy1; ++cy) {
    for (int cx = cx0; cx <= cx1; ++cx) {
      const std::uint64_t* cell = &cells_[(static_cast<std::size_t>(cy) * grid_ + cx) * words_];
      for (std::size_t w = 0; w < words_; ++w) marked_[w] |= cell[w];
    }
  }
}

void ShiftCandidateIndex::MarkDirections(double from, double to) {
  // Index 0 makes the search start at the first entry whose direction is from or more, ties
  // included; it relies on the sort done in the constructor.
  auto it = std::lower_bound(by_direction_.begin(), by_direction_.end(), std::pair{from, std::size_t{0}});
  for (; it != by_direction_.end() && it->first <= to; ++it) {
    parallel_[it->second / 64] |= std::uint64_t{1} << (it->second % 64);
  }
}

// Works in marked_, parallel_ and paired_, which belong to the index and are rewritten on each
// call, so calls may come in any order of i but two must not run at once on one index.
void ShiftCandidateIndex::Add(std::size_t i, std::vector<ShiftCandidate>& candidates) {
  if (pairwise_) {
    AddShiftCandidates(segments_, i, target_, candidates);
    return;
  }
  const ShiftSegment& s = segments_[i];
  AddNearestPoint(s, target_, candidates);
  const Point2D r = s.b - s.a;
  if (r.x == 0.0 && r.y == 0.0) return;
  std::fill(marked_.begin(), marked_.end(), 0);
  std::fill(parallel_.begin(), parallel_.end(), 0);
  const Box& own = boxes_[i];
  const Box grown{own.x0 - pad_, own.x1 + pad_, own.y0 - pad_, own.y1 + pad_};
  MarkCells(grown);
  auto mark_all = [&](const std::vector<std::size_t>& list) {
    for (std::size_t j : list) parallel_[j / 64] |= std::uint64_t{1} << (j % 64);
  };
  constexpr double kPi = std::numbers::pi;
  if (r.x == 0.0) {  // vertical: the oblique ones near vertical
    MarkDirections(kPi / 2 - kParallelAngle, kPi / 2 + kParallelAngle);
  } else if (r.y == 0.0) {  // horizontal: the oblique ones near horizontal
    MarkDirections(-1.0, kParallelAngle);
    MarkDirections(kPi - kParallelAngle, kPi);
  } else {
    const double angle = Direction(r);
    MarkDirections(angle - kParallelAngle, angle + kParallelAngle);
    // Directions 0 and pi are the same line, so a range crossing one end continues at the other:
    // an angle of 1e-5 also takes in everything from pi - 1e-5 up.
    if (angle - kParallelAngle < 0.0) MarkDirections(angle - kParallelAngle + kPi, kPi);
    if (angle + kParallelAngle >= kPi) MarkDirections(-1.0, angle + kParallelAngle - kPi);
    if (std::fabs(angle - kPi / 2) <= kParallelAngle) mark_all(vertical_);
    if (angle <= kParallelAngle || angle >= kPi - kParallelAngle) mark_all(horizontal_);
  }
  // The later segments marked, in order: those of the cells whose boxes meet, and the parallel ones.
  // The box test without branches first, then the crossings in order.
  const std::size_t first = i + 1;
  std::size_t pairs = 0;
  for (std::size_t w = first / 64; w < words_; ++w) {
    std::uint64_t bits = marked_[w] | parallel_[w];
    // Clears segments up to and including i in the first word: for i = 69, first is 70 and bits 0
    // to 5 of word 1 go.
    if (w == first / 64) bits &= first % 64 == 0 ? ~std::uint64_t{0} : ~((std::uint64_t{1} << (first % 64)) - 1);
    while (bits != 0) {
      // Taking the lowest set bit first yields ascending indices, which keeps the order of the
      // pairwise sweep.
      const std::size_t j = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      bits &= bits - 1;
      const Box& b = boxes_[j];
      const bool meets = (b.x0 <= grown.x1) & (grown.x0 <= b.x1) & (b.y0 <= grown.y1) & (grown.y0 <= b.y1);
      const bool parallel = (parallel_[w] >> (j % 64) & 1) != 0;
      // Written unconditionally but kept only if the count advances; otherwise the next segment
      // overwrites it. Nearly parallel segments stay even when the boxes are apart.
      paired_[pairs] = static_cast<std::uint32_t>(j);
      pairs += static_cast<std::size_t>(meets | parallel);
    }
  }
  for (std::size_t k = 0; k < pairs; ++k) AddCrossing(s, r, segments_[paired_[k]], target_, candidates);
}

}  // namespace common_drave
