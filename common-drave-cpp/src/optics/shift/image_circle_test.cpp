/*
 * Checks how pictures are placed inside a polygon outline, from point and rectangle tests up to
 * the searches for a fitting shift. Tables with hand-computed results pin down the fit tests,
 * clipping and shift regions first. PictureFits then serves as the yardstick for the sampling,
 * anchor and search functions, next to reference searches and a fine grid. Random tests own a
 * generator with a fixed seed, so tests share no mutable state and can run in any order. An
 * optional result is asserted to exist before it is dereferenced.
 */
#include "optics/shift/image_circle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "optics/shift/image_circle_search_reference_testing.h"
#include "optics/shift/outline_shapes_testing.h"
#include "optics/shift/stack_layout.h"

namespace common_drave {
namespace {

using test_shapes::EllipseOutline;
using test_shapes::LOutline;
using test_shapes::MakeCircle;
using test_shapes::StarOutline;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Axis-aligned square centred on the origin with side 2 * half, listed counter-clockwise from the
// lower left corner. Square(2) spans -2 to 2 on both axes, which is what the expected limits below
// are worked out from.
ImageCircle Square(double half, double aspect = 0.5625) {
  return MakeCircle({{-half, -half}, {half, -half}, {half, half}, {-half, half}}, 1.0, aspect);
}

double Distance(Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance from p to the closed polygon outline.
double DistanceToOutline(Point2D p, const std::vector<Point2D>& poly) {
  // Starting at infinity means an empty polygon gives an infinite distance.
  double best = kInf;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point2D a = poly[i];
    // The modulo joins the last point back to the first, so the closing edge is measured too.
    const Point2D b = poly[(i + 1) % poly.size()];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    // t is the foot of the perpendicular as a fraction of the edge, held to 0..1 so that points
    // past an end measure to the end point. For p = (3, 0) and the edge (1.5, -1.75) to (1.5,
    // 1.75), t = 6.125 / 12.25 = 0.5 and the distance is 1.5. A zero-length edge takes t = 0,
    // which avoids dividing by zero.
    const double t = len2 <= 0 ? 0 : std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
  }
  return best;
}

// IsUsable is probed on both sides of its limits: the width must exceed 1e-6, not merely reach it,
// and kMaxImageCirclePoints is itself still allowed. One non-finite coordinate is enough to refuse
// an outline.
TEST(ImageCircle, UsableAndHalfSizes) {
  struct Case {
    const char* name;
    ImageCircle circle;
    bool usable;
  };
  std::vector<Point2D> huge = EllipseOutline(kMaxImageCirclePoints + 1, 2, 2);
  std::vector<Point2D> largest = EllipseOutline(kMaxImageCirclePoints, 2, 2);
  for (const Case& c : {
           Case{"square", Square(1), true},
           Case{"two points", MakeCircle({{0, 0}, {1, 1}}), false},
           Case{"no points", MakeCircle({}), false},
           Case{"width 1e-6", MakeCircle(Square(1).points, 1e-6), false},
           Case{"width just above 1e-6", MakeCircle(Square(1).points, 1.0001e-6), true},
           Case{"infinite width", MakeCircle(Square(1).points, kInf), false},
           Case{"width not a number", MakeCircle(Square(1).points, kNaN), false},
           Case{"point not a number", MakeCircle({{0, 0}, {1, kNaN}, {0, 1}}), false},
           Case{"infinite point", MakeCircle({{0, 0}, {kInf, 0}, {0, 1}}), false},
           Case{"largest outline", MakeCircle(largest), true},
           Case{"outline too large", MakeCircle(huge), false},
       }) {
    EXPECT_EQ(c.circle.IsUsable(), c.usable) << c.name;
  }
  // Half the width is 2.0 / 2 = 1.0, and the half height is that times the aspect, 1.0 * 0.5 =
  // 0.5.
  ImageCircle c = MakeCircle(Square(1).points, 2.0, 0.5);
  EXPECT_DOUBLE_EQ(c.HalfWidth(), 1.0);
  EXPECT_DOUBLE_EQ(c.HalfHeight(), 0.5);
  // An aspect of 1e-6 or less, or not a number, is treated as 1, so the half height falls back to
  // the half width instead of becoming zero, negative or not a number.
  for (double aspect : {0.0, 1e-6, -1.0, kNaN}) {
    c.aspect = aspect;
    EXPECT_DOUBLE_EQ(c.HalfHeight(), 1.0) << aspect;
  }
}

// The strict test counts the lower and left edges as inside and the upper and right edges as
// outside. The tolerant one accepts all four edges and a point 5e-10 beyond them, but not one 1e-8
// beyond.
TEST(ImageCircleContainsPoint, HalfOpenRuleAndTolerance) {
  const ImageCircle sq = MakeCircle({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  struct Case {
    const char* name;
    Point2D p;
    bool strict;
    bool tolerant;
  };
  for (const Case& c : {
           Case{"centre", {0.5, 0.5}, true, true},
           Case{"lower edge", {0.5, 0.0}, true, true},
           Case{"upper edge", {0.5, 1.0}, false, true},
           Case{"left edge", {0.0, 0.5}, true, true},
           Case{"right edge", {1.0, 0.5}, false, true},
           Case{"just outside within 1e-9", {1.0 + 5e-10, 0.5}, false, true},
           Case{"outside by 1e-8", {1.0 + 1e-8, 0.5}, false, false},
           Case{"far outside", {3.0, 3.0}, false, false},
           Case{"not a number", {kNaN, 0.5}, false, false},
       }) {
    EXPECT_EQ(ImageCircleContainsPoint(c.p.x, c.p.y, sq), c.strict) << c.name;
    // With the flag off, the tolerant function must give the strict answer, edge cases included.
    EXPECT_EQ(ImageCircleContainsPointTolerant(c.p.x, c.p.y, sq, false), c.strict) << c.name;
    EXPECT_EQ(ImageCircleContainsPointTolerant(c.p.x, c.p.y, sq, true), c.tolerant) << c.name;
  }
  // Two points enclose nothing, so even a point lying on the segment is refused, with or without
  // the tolerance.
  const ImageCircle two = MakeCircle({{0, 0}, {1, 0}});
  EXPECT_FALSE(ImageCircleContainsPoint(0.5, 0.0, two));
  EXPECT_FALSE(ImageCircleContainsPointTolerant(0.5, 0.0, two, true));
}

TEST(PictureFits, CornersAndEdges) {
  // A square of side 4 with a slot cut down from the top to y = 0.
  const ImageCircle slotted = MakeCircle(
      {{-2, -2}, {2, -2}, {2, 2}, {0.1, 2}, {0.1, 0}, {-0.1, 0}, {-0.1, 2}, {-2, 2}});
  // The slot is 0.2 wide and open at the top. At centre (0, 0.5) the corners (±1, 0.25) and (±1,
  // 0.75) all lie inside the outline, yet the slot cuts through the picture between them. Testing
  // corners alone would accept that case, so edge crossings have to count as well.
  struct Case {
    const char* name;
    Point2D centre;
    double hw, hh;
    bool fits;
  };
  for (const Case& c : {
           Case{"below the slot", {0, -1}, 1.0, 0.25, true},
           Case{"corners inside, slot through the middle", {0, 0.5}, 1.0, 0.25, false},
           Case{"corner in the slot", {0.6, 1}, 0.5, 0.25, false},
           Case{"beside the slot", {1, 1}, 0.5, 0.25, true},
           Case{"too wide", {0, -1}, 2.5, 0.25, false},
           Case{"no size: corners decide", {0, 0.5}, 0.0, 0.0, false},
           Case{"point-sized picture inside", {1, 1}, 0.0, 0.0, true},
       }) {
    EXPECT_EQ(PictureRectFits(c.centre.x, c.centre.y, c.hw, c.hh, slotted, false), c.fits) << c.name;
    // With no margin and no probes, PictureFits must reduce to the plain rectangle test.
    EXPECT_EQ(PictureFits(c.centre.x, c.centre.y, c.hw, c.hh, slotted, 0.0, {}, false), c.fits) << c.name;
  }
  // A picture touching the outline fits only with the tolerant flag.
  const ImageCircle sq = Square(2);
  // The right side lands at 1.5 + 0.5 = 2.0, exactly on the square's edge. Moving the centre 1e-9
  // inward is enough for the strict test to pass.
  EXPECT_FALSE(PictureFits(1.5, 0.0, 0.5, 0.25, sq, 0.0, {}, false));
  EXPECT_TRUE(PictureFits(1.5, 0.0, 0.5, 0.25, sq, 0.0, {}, true));
  EXPECT_TRUE(PictureFits(1.5 - 1e-9, 0.0, 0.5, 0.25, sq, 0.0, {}, false));
  // A positive margin lets the picture overhang by that much.
  EXPECT_TRUE(PictureFits(1.6, 0.0, 0.5, 0.25, sq, 0.11, {}, false));
  // Probes: every unit's picture must fit.
  const std::vector<Point2D> probes{{1.0, 0.0}};
  // A probe is an offset from the shift, and the picture at the shift itself counts too. At shift
  // 0 the probe's picture reaches 1.0 + 0.5 = 1.5 and fits. At shift 0.6 it reaches 2.1, past the
  // edge at 2, although the unshifted picture alone reaches only 1.1.
  EXPECT_TRUE(PictureFits(0.0, 0.0, 0.5, 0.25, sq, 0.0, probes, false));
  EXPECT_FALSE(PictureFits(0.6, 0.0, 0.5, 0.25, sq, 0.0, probes, false));
  EXPECT_TRUE(PictureFits(0.6, 0.0, 0.5, 0.25, sq, 0.0, {}, false));
}

// The result is the outline in counter-clockwise order, or an empty vector when the outline cannot
// be used as a convex polygon. Callers therefore read emptiness as "not convex", and
// ImageCircleIsConvex must agree with that for every row.
TEST(ConvexCounterClockwise, Table) {
  const std::vector<Point2D> ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Reversing the whole list makes the last point the first one, so the expected output starts at
  // (1, 0) and not at (0, 0).
  const std::vector<Point2D> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const std::vector<Point2D> collinear{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Case {
    const char* name;
    std::vector<Point2D> in;
    std::vector<Point2D> out;
  };
  for (const Case& c : {
           Case{"counter-clockwise square", ccw, ccw},
           Case{"clockwise square reversed", cw, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
           Case{"collinear point kept", collinear, collinear},
           Case{"L shape", LOutline(2, 1), {}},
           Case{"zero area", {{0, 0}, {1, 1}, {2, 2}}, {}},
           Case{"two points", {{0, 0}, {1, 1}}, {}},
           Case{"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, {}},
           Case{"not a number", {{0, 0}, {1, 0}, {kNaN, 1}}, {}},
           Case{"infinite", {{0, 0}, {kInf, 0}, {0, 1}}, {}},
       }) {
    const ImageCircle circle = MakeCircle(c.in);
    EXPECT_EQ(ConvexCounterClockwise(circle), c.out) << c.name;
    EXPECT_EQ(ImageCircleIsConvex(circle), !c.out.empty()) << c.name;
  }
  // This ellipse is convex, but it has one point more than an outline may have, so it is refused
  // as unusable.
  EXPECT_FALSE(ImageCircleIsConvex(MakeCircle(EllipseOutline(kMaxImageCirclePoints + 1, 2, 2))));
}

// The edge is directed from its first point to its second, and the region is cut in place.
// Swapping the two points would keep the other side.
TEST(ClipRegionByEdge, KeepsTheLeftSide) {
  std::vector<Point2D> region{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  // Pointing up along x = 1, the left side is x <= 1. The corners (2, 0) and (2, 2) are replaced
  // by the crossings (1, 0) and (1, 2), and the vertex order is kept.
  ClipRegionByEdge(region, {1, 0}, {1, 1});  // keep x <= 1
  EXPECT_EQ(region, (std::vector<Point2D>{{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
  // This edge points down along x = 5, so its left side is x >= 5, beyond the whole region.
  ClipRegionByEdge(region, {5, 1}, {5, 0});  // keep x >= 5: nothing
  EXPECT_TRUE(region.empty());
  // Clipping a region that is already empty must leave it empty, since a chain of clips may run
  // out of area before its last edge.
  ClipRegionByEdge(region, {0, 0}, {1, 0});
  EXPECT_TRUE(region.empty());
}

// Lower left corner of the bounding box. An empty list leaves both coordinates at infinity, so the
// region is asserted non-empty or compared with finite values.
Point2D BoxMin(const std::vector<Point2D>& p) {
  Point2D m{kInf, kInf};
  for (const Point2D& q : p) m = {std::min(m.x, q.x), std::min(m.y, q.y)};
  return m;
}
Point2D BoxMax(const std::vector<Point2D>& p) {
  Point2D m{-kInf, -kInf};
  for (const Point2D& q : p) m = {std::max(m.x, q.x), std::max(m.y, q.y)};
  return m;
}

TEST(FeasibleShiftRegion, SquareAndProbes) {
  struct Case {
    const char* name;
    std::vector<Point2D> probes;
    double margin;
    Point2D lo, hi;
  };
  for (const Case& c : {
           Case{"single picture", {}, 0.0, {-1.5, -1.75}, {1.5, 1.75}},
           Case{"probe to the right", {{1.0, 0.0}}, 0.0, {-1.5, -1.75}, {0.5, 1.75}},
           Case{"probes both sides", {{1.0, 0.5}, {-1.0, -0.5}}, 0.0, {-0.5, -1.25}, {0.5, 1.25}},
           Case{"margin", {}, 0.25, {-1.75, -2.0}, {1.75, 2.0}},
       }) {
    const std::vector<Point2D> r = FeasibleShiftRegion(0.5, 0.25, Square(2), c.margin, c.probes);
    ASSERT_GE(r.size(), 3u) << c.name;
    EXPECT_NEAR(BoxMin(r).x, c.lo.x, 1e-12) << c.name;
    EXPECT_NEAR(BoxMin(r).y, c.lo.y, 1e-12) << c.name;
    EXPECT_NEAR(BoxMax(r).x, c.hi.x, 1e-12) << c.name;
    EXPECT_NEAR(BoxMax(r).y, c.hi.y, 1e-12) << c.name;
    // The bounds must be the bounding box of the region here, as both describe the same shifts on
    // a convex outline.
    const ShiftBounds b = FeasibleShiftBounds(0.5, 0.25, Square(2), c.margin, c.probes);
    ASSERT_TRUE(b.valid) << c.name;
    EXPECT_NEAR(b.xmin, c.lo.x, 1e-12) << c.name;
    EXPECT_NEAR(b.xmax, c.hi.x, 1e-12) << c.name;
    EXPECT_NEAR(b.ymin, c.lo.y, 1e-12) << c.name;
    EXPECT_NEAR(b.ymax, c.hi.y, 1e-12) << c.name;
  }
  // Nothing fits: the picture is wider than the square, or the probes too far apart.
  EXPECT_TRUE(FeasibleShiftRegion(2.5, 0.25, Square(2), 0.0, {}).empty());
  // The outer pictures are 3.5 apart and 1.0 wide, so together they need 4.5 in a square of side
  // 4.
  const std::vector<Point2D> apart{{3.5, 0.0}};
  EXPECT_TRUE(FeasibleShiftRegion(0.5, 0.25, Square(2), 0.0, apart).empty());
  EXPECT_FALSE(FeasibleShiftBounds(0.5, 0.25, Square(2), 0.0, apart).valid);
  // The ranges are the full spans of the bounds, 2 * 1.5 = 3.0 and 2 * 1.75 = 3.5, and zero on
  // both axes when nothing fits.
  EXPECT_EQ(AllowedShiftRanges(0.5, 0.25, Square(2), 0.0, apart), (Point2D{}));
  EXPECT_EQ(AllowedShiftRanges(0.5, 0.25, Square(2), 0.0, {}), (Point2D{3.0, 3.5}));
  // Not convex: no region, but bounds.
  EXPECT_TRUE(FeasibleShiftRegion(0.2, 0.1, MakeCircle(LOutline(2, 1)), 0.0, {}).empty());
  // An empty region therefore does not prove that nothing fits; on a concave outline the bounds
  // have to be asked. An outline of two points has neither.
  EXPECT_TRUE(FeasibleShiftBounds(0.2, 0.1, MakeCircle(LOutline(2, 1)), 0.0, {}).valid);
  EXPECT_FALSE(FeasibleShiftBounds(0.2, 0.1, MakeCircle({{0, 0}, {1, 1}}), 0.0, {}).valid);
}

// The region holds the shifts that keep every offset point inside the outline. Without offsets it
// is the outline itself in counter-clockwise order, and an unusable or concave outline gives an
// empty one.
TEST(CommonShiftRegion, Table) {
  const ImageCircle sq = Square(2);
  EXPECT_TRUE(CommonShiftRegion(MakeCircle({{0, 0}, {1, 0}}), {}).empty());
  EXPECT_TRUE(CommonShiftRegion(MakeCircle(LOutline(2, 1)), {}).empty());
  EXPECT_EQ(CommonShiftRegion(sq, {}), ConvexCounterClockwise(sq));
  // Offset (1, 0) demands x + 1 <= 2 and offset (-1, 0.5) demands x - 1 >= -2, which leaves x in
  // -1..1. The 0.5 lowers the top to 2 - 0.5 = 1.5, while the first offset keeps the bottom at -2.
  const std::vector<Point2D> deltas{{1, 0}, {-1, 0.5}};
  const std::vector<Point2D> r = CommonShiftRegion(sq, deltas);
  EXPECT_NEAR(BoxMin(r).x, -1.0, 1e-12);
  EXPECT_NEAR(BoxMax(r).x, 1.0, 1e-12);
  EXPECT_NEAR(BoxMin(r).y, -2.0, 1e-12);
  EXPECT_NEAR(BoxMax(r).y, 1.5, 1e-12);
  // These need x <= -1 and x >= 1 at once, so no shift remains.
  const std::vector<Point2D> apart{{3, 0}, {-3, 0}};
  EXPECT_TRUE(CommonShiftRegion(sq, apart).empty());
}

TEST(SampleFeasibleShifts, GridOfFittingCentres) {
  const ImageCircle sq = Square(2);
  // The stale entry shows that the output is replaced and not appended to: the exact count and the
  // first sample below would both be off otherwise.
  std::vector<Point2D> samples{{9, 9}};
  SampleFeasibleShifts(FeasibleShiftBounds(0.5, 0.25, sq, 0.0, {}), 0.5, 0.25, sq, 0.0, {}, samples);
  EXPECT_EQ(samples.size(), 48u * 48u);  // a convex box: every cell centre fits
  // Samples sit at cell centres, half a cell in from the bounds. Cells are 3.0 / 48 wide, so the
  // first x is -1.5 + 3.0 / 96 = -1.46875.
  EXPECT_NEAR(samples.front().x, -1.5 + 3.0 / 96, 1e-12);
  EXPECT_NEAR(samples.front().y, -1.75 + 3.5 / 96, 1e-12);
  // Default bounds are not valid, and the samples of the previous call must still be cleared.
  SampleFeasibleShifts(ShiftBounds{}, 0.5, 0.25, sq, 0.0, {}, samples);
  EXPECT_TRUE(samples.empty());

  const ImageCircle l = MakeCircle(LOutline(2, 1));
  SampleFeasibleShifts(FeasibleShiftBounds(0.2, 0.1, l, 0.0, {}), 0.2, 0.1, l, 0.0, {}, samples);
  EXPECT_GT(samples.size(), 0u);
  // Some cells of the bounding box fall in the notch of the L, so the grid is only partly filled.
  EXPECT_LT(samples.size(), 48u * 48u);
  for (const Point2D& s : samples) EXPECT_TRUE(PictureFits(s.x, s.y, 0.2, 0.1, l, 0.0, {}, false));
}

// The grid sampling gives exactly the cells at which PictureFits holds.
TEST(SampleFeasibleShifts, RandomShapesMatchTheFitTest) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < 60; ++i) {
    // Outlines take turns between ellipse, star and L, and every fourth round has a margin, so
    // each kind of outline is met both with and without one.
    const std::vector<Point2D> outline = i % 3 == 0   ? EllipseOutline(5 + rng() % 40, 1 + u(rng), 0.7 + u(rng))
                                         : i % 3 == 1 ? StarOutline(2 * (3 + rng() % 20), 1.5 + u(rng), 0.7 + u(rng))
                                                      : LOutline(2 + u(rng), 0.6 + u(rng));
    const ImageCircle c = MakeCircle(outline, 0.3 + u(rng), 0.3 + u(rng));
    std::vector<Point2D> probes;
    for (std::size_t k = rng() % 4; k > 0; --k) probes.push_back({0.6 * u(rng) - 0.3, 0.6 * u(rng) - 0.3});
    const double margin = i % 4 == 0 ? 0.05 * u(rng) : 0.0;
    const ShiftBounds b = FeasibleShiftBounds(c.HalfWidth(), c.HalfHeight(), c, margin, probes);
    std::vector<Point2D> samples;
    SampleFeasibleShifts(b, c.HalfWidth(), c.HalfHeight(), c, margin, probes, samples);
    std::vector<Point2D> expected;
    if (b.valid) {
      for (int r = 0; r < 48; ++r) {
        // The samples are compared for exact equality, so these expressions must keep their form
        // and order of operations. Scaling by (r + 0.5) before dividing by 48 could change the
        // last bit. Rows run outermost, from the bottom up, because the order of samples is
        // compared too.
        const double y = b.ymin + (b.ymax - b.ymin) / 48 * (r + 0.5);
        for (int col = 0; col < 48; ++col) {
          const double x = b.xmin + (b.xmax - b.xmin) / 48 * (col + 0.5);
          if (PictureFits(x, y, c.HalfWidth(), c.HalfHeight(), c, margin, probes, false)) expected.push_back({x, y});
        }
      }
    }
    EXPECT_EQ(samples, expected) << i;
  }
}

TEST(FindRigAnchor, CentreMeanOrNearestSample) {
  // The centring shift fits: it is the anchor.
  const std::vector<Point2D> probes{{0.5, 0.0}};
  // The anchor is the probe's offset negated, (-0.5, 0), which brings that probe's picture to the
  // origin.
  std::optional<Point2D> a = FindRigAnchor(0.5, 0.25, Square(2), 0.0, probes);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, (Point2D{-0.5, 0.0}));
  // A circle away from the origin: the mean of the samples.
  const ImageCircle off = MakeCircle({{3, 3}, {5, 3}, {5, 5}, {3, 5}});
  // At shift 0 the picture lies outside this square, so the samples decide. Fitting centres span
  // 3.5 to 4.5 and 3.25 to 4.75, with their mean at (4, 4).
  a = FindRigAnchor(0.5, 0.25, off, 0.0, {});
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->x, 4.0, 1e-9);
  EXPECT_NEAR(a->y, 4.0, 1e-9);
  // An L: the mean lies in the notch, so the nearest sample is taken.
  const ImageCircle l = MakeCircle(LOutline(4, 1));
  a = FindRigAnchor(0.3, 0.2, l, 0.0, {});
  ASSERT_TRUE(a);
  EXPECT_TRUE(PictureFits(a->x, a->y, 0.3, 0.2, l, 0.0, {}, false));
  // Nothing fits.
  EXPECT_FALSE(FindRigAnchor(2.5, 0.25, Square(2), 0.0, {}));
}

TEST(NearestFittingShift, ConvexCases) {
  const ImageCircle sq = Square(2);
  const double hh = 0.25;
  // A target that fits comes back unchanged.
  std::optional<Point2D> s = NearestFittingShift({0.3, -0.4}, 0.5, hh, sq, 0.0, {});
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (Point2D{0.3, -0.4}));
  // Outside: the nearest boundary point of the region, 1e-9 of the way to the anchor.
  s = NearestFittingShift({3.0, 0.0}, 0.5, hh, sq, 0.0, {});
  ASSERT_TRUE(s);
  // The nearest region point is (1.5, 0) and the anchor is (0, 0), so moving 1e-9 of the way takes
  // off 1.5e-9. That small step is what lets the result pass the strict fit test despite lying
  // next to the edge.
  EXPECT_NEAR(s->x, 1.5 - 1.5e-9, 1e-15);
  EXPECT_NEAR(s->y, 0.0, 1e-15);
  s = NearestFittingShift({3.0, 3.0}, 0.5, hh, sq, 0.0, {});
  ASSERT_TRUE(s);
  // Both axes are beyond reach, so the nearest point is the region's corner (1.5, 1.75).
  EXPECT_NEAR(s->x, 1.5, 1e-8);
  EXPECT_NEAR(s->y, 1.75, 1e-8);
  EXPECT_TRUE(PictureFits(s->x, s->y, 0.5, hh, sq, 0.0, {}, false));
  // Nothing fits anywhere.
  EXPECT_FALSE(NearestFittingShift({3.0, 0.0}, 2.5, hh, sq, 0.0, {}));
  // The start (0, 0) fits and the target does not, so the fit ends at x = 1.5. The tolerance is
  // the full distance 3 halved 20 times, about 2.9e-6, and the result has to stay on the fitting
  // side.
  const Point2D b = BisectTowardTarget({0, 0}, {3, 0}, 0.5, hh, sq, 0.0, {});
  EXPECT_NEAR(b.x, 1.5, 3.0 / (1 << 20) + 1e-15);
  EXPECT_LE(b.x, 1.5);
}

// One of the oracle's answers (same bits), or nothing where it has none.
void ExpectOneOf(const std::optional<Point2D>& got, const std::vector<Point2D>& answers) {
  // This has to come first: once it passes, a present result implies at least one answer, so
  // reading answers[0] in the message below is valid. On failure it returns from this helper only,
  // which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(got.has_value(), !answers.empty());
  if (got) {
    ASSERT_TRUE(test_search::IsOneOf(got, answers))
        << "(" << got->x << ", " << got->y << ") vs (" << answers[0].x << ", " << answers[0].y << ") and "
        << answers.size() - 1 << " more";
  }
}

// The searches against the exhaustive oracle over random convex, concave,
// symmetric and off-centre outlines, single pictures and rigs, targets in
// and beyond reach; a larger sweep is a benchmark. Where several candidates
// fit at the nearest distance, any of them may be the answer.
TEST(NearestFittingShiftGeneral, MatchesTheReferenceOverRandomOutlines) {
  std::mt19937_64 rng(115);
  for (int i = 0; i < 2000; ++i) {
    const test_search::SearchCase c = test_search::RandomSearchCase(rng, 24);
    SCOPED_TRACE(i);
    const double hw = c.circle.HalfWidth();
    const double hh = c.circle.HalfHeight();
    ASSERT_NO_FATAL_FAILURE(
        ExpectOneOf(NearestFittingShiftGeneral(c.target, hw, hh, c.circle, c.margin, c.probes),
                    test_search::NearestFittingShiftGeneralReference(c.target, hw, hh, c.circle, c.margin, c.probes)));
    // Every sixth case also runs the axis search, alternating the edited axis: i = 0, 12, 24 edit
    // h and i = 6, 18, 30 edit v.
    if (i % 6 == 0) {
      const bool edit_is_h = i % 12 == 0;
      ASSERT_NO_FATAL_FAILURE(ExpectOneOf(
          AxisEditSearch(edit_is_h, c.target.x, c.target.y, hw, hh, c.circle, c.margin, c.probes),
          test_search::AxisEditSearchReference(edit_is_h, c.target.x, c.target.y, hw, hh, c.circle, c.margin,
                                               c.probes)));
    }
  }
}

// The anchor test stops at the first fitting sample: the same answer as
// finding the anchor, over random outlines, rigs and margins.
TEST(HasRigAnchor, AnswersAsFindRigAnchorDoes) {
  std::mt19937_64 rng(119);
  int found = 0;
  for (int i = 0; i < 3000; ++i) {
    const test_search::SearchCase c = test_search::RandomSearchCase(rng, 64);
    // Each half size is shrunk to 0.6 about half the time, independently of the other, so the
    // picture's proportions also differ from those of the circle.
    const double hw = c.circle.HalfWidth() * (rng() % 2 ? 1.0 : 0.6);
    const double hh = c.circle.HalfHeight() * (rng() % 2 ? 1.0 : 0.6);
    const bool anchor = FindRigAnchor(hw, hh, c.circle, c.margin, c.probes).has_value();
    ASSERT_EQ(HasRigAnchor(hw, hh, c.circle, c.margin, c.probes), anchor) << i;
    found += anchor ? 1 : 0;
  }
  // Both outcomes must occur in at least about a tenth of the 3000 rounds; otherwise the two
  // functions could agree merely by giving one constant answer.
  EXPECT_GT(found, 300);
  EXPECT_LT(found, 2700);
}

TEST(NearestFittingShiftGeneral, LShape) {
  const ImageCircle l = MakeCircle(LOutline(4, 1));
  // The general search looks only at the boundary of the fitting shifts: a
  // target that fits gives the nearest boundary point, nudged inside by 1e-8.
  std::optional<Point2D> s = NearestFittingShiftGeneral({0.5, 0.5}, 0.3, 0.2, l, 0.0, {});
  ASSERT_TRUE(s);
  // Fitting centres start at x = 0.3, the half width. That side is 0.2 away from the target,
  // nearer than the bottom at y = 0.2, which is 0.3 away.
  EXPECT_NEAR(s->x, 0.3 + 1e-8, 1e-12);
  EXPECT_NEAR(s->y, 0.5, 1e-12);
  EXPECT_TRUE(PictureFits(s->x, s->y, 0.3, 0.2, l, 0.0, {}, false));
  // In the notch, nearest to the inner corner.
  s = NearestFittingShiftGeneral({2.0, 2.0}, 0.3, 0.2, l, 0.0, {});
  ASSERT_TRUE(s);
  EXPECT_TRUE(PictureFits(s->x, s->y, 0.3, 0.2, l, 0.0, {}, true));
  // The horizontal arm's top (2, 0.8) is nearer than the vertical arm's side (0.7, 2).
  EXPECT_NEAR(s->x, 2.0, 1e-7);
  // The arm's top is at 1, less the half height 0.2. From (2, 2) that is 1.2 down, against 1.3
  // across to x = 0.7.
  EXPECT_NEAR(s->y, 0.8, 1e-7);
  // A picture 6 wide cannot fit in an L that is 4 wide, and an outline of two points is unusable.
  EXPECT_FALSE(NearestFittingShiftGeneral({0, 0}, 3.0, 0.2, l, 0.0, {}));
  EXPECT_FALSE(NearestFittingShiftGeneral({0, 0}, 0.3, 0.2, MakeCircle({{0, 0}, {1, 0}}), 0.0, {}));
  // The nearest shift through the general search also fits a concave outline as a whole.
  s = NearestFittingShift({2.0, 2.0}, 0.3, 0.2, l, 0.0, {});
  ASSERT_TRUE(s);
  EXPECT_TRUE(PictureFits(s->x, s->y, 0.3, 0.2, l, 0.0, {}, true)) << s->x << " " << s->y;
}

// The first number is the value of the edited axis and the second that of the other axis, so their
// meaning swaps with the flag. The result is always in (h, v) order.
TEST(AxisEditSearch, Cases) {
  const ImageCircle sq = Square(2);
  // h edited beyond the square: h stops at the edge, v stays.
  std::optional<Point2D> s = AxisEditSearch(true, 3.0, 0.5, 0.5, 0.25, sq, 0.0, {});
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->x, 1.5, 1e-6);
  EXPECT_LE(s->x, 1.5);
  EXPECT_NEAR(s->y, 0.5, 1e-12);
  // v edited within reach: exact.
  s = AxisEditSearch(false, -1.0, 0.2, 0.5, 0.25, sq, 0.0, {});
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->x, 0.2, 1e-12);
  EXPECT_NEAR(s->y, -1.0, 1e-12);
  // A diamond: raising v beyond what the current h allows pulls h toward the middle.
  const ImageCircle diamond = MakeCircle({{0, -3}, {3, 0}, {0, 3}, {-3, 0}});
  // The diamond is |x| + |y| <= 3. With v = 2 the picture's top is at 2.25, which leaves |x| <=
  // 0.75 for its corners and h <= 0.25 for its centre. The edited v is kept and h gives way, from
  // 1.0 down to 0.25.
  s = AxisEditSearch(false, 2.0, 1.0, 0.5, 0.25, diamond, 0.0, {});
  ASSERT_TRUE(s);
  EXPECT_TRUE(PictureFits(s->x, s->y, 0.5, 0.25, diamond, 0.0, {}, false));
  EXPECT_NEAR(s->y, 2.0, 1e-6);
  EXPECT_LT(s->x, 0.25 + 1e-6);
  // Nothing fits and no candidate: nothing found.
  EXPECT_FALSE(AxisEditSearch(true, 0.0, 0.0, 2.5, 0.25, sq, 0.0, {}));
  EXPECT_FALSE(AxisEditSearch(true, 0.0, 0.0, 3.0, 0.25, MakeCircle(LOutline(2, 1)), 0.0, {}));
  // An L: the edited axis goes as far as a fitting other value allows.
  const ImageCircle l = MakeCircle(LOutline(4, 1));
  // At h = 3.5 the picture spans 3.2 to 3.8, where only the horizontal arm exists. The edited h is
  // kept, and v has to leave 2.0 for a value of at most 0.8.
  s = AxisEditSearch(true, 3.5, 2.0, 0.3, 0.2, l, 0.0, {});
  ASSERT_TRUE(s);
  EXPECT_TRUE(PictureFits(s->x, s->y, 0.3, 0.2, l, 0.0, {}, true));
  EXPECT_NEAR(s->x, 3.5, 1e-6);
}

// An outline with the offsets of the other pictures of a rig; empty probes mean a single picture.
struct RandomShape {
  ImageCircle circle;
  std::vector<Point2D> probes;
};

// Convex ellipses or concave stars with a random rig's corner probes.
RandomShape MakeRandomShape(std::mt19937& rng, bool convex) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  RandomShape s;
  // Ellipses get 6 to 65 points; stars get an even count from 8 to 62.
  const std::size_t n = convex ? 6 + rng() % 60 : 2 * (4 + rng() % 28);
  if (convex) {
    s.circle = MakeCircle(
        EllipseOutline(n, 0.7 + 1.5 * u(rng), 0.6 + 1.5 * u(rng), u(rng) - 0.5, u(rng) - 0.5, u(rng) * 6.3));
  } else {
    s.circle = MakeCircle(StarOutline(n, 1.6 + u(rng), 0.8 + 0.5 * u(rng)));
  }
  // About half the shapes stay single pictures; the others become rigs of 1 to 3 by 1 to 3 units.
  if (rng() % 2 == 0) {
    const StackGeometry g{true, static_cast<std::int32_t>(1 + rng() % 3), static_cast<std::int32_t>(1 + rng() % 3),
                          0.4 * u(rng), 0.4 * u(rng)};
    RigProbeOffsets(g, 1.0, s.probes);
  }
  return s;
}

// The shift found by each search keeps every picture inside the circle;
// on a convex circle it is as near the target as the region allows.
TEST(ShiftSearchInvariants, ConvexCircles) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> target(-3.0, 3.0);
  int found_count = 0;
  for (int i = 0; i < 300; ++i) {
    const RandomShape shape = MakeRandomShape(rng, true);
    const ImageCircle& c = shape.circle;
    const double hw = c.HalfWidth();
    const double hh = c.HalfHeight();
    const std::vector<Point2D> region = FeasibleShiftRegion(hw, hh, c, 0.0, shape.probes);
    const Point2D t{target(rng), target(rng)};
    const std::optional<Point2D> s = NearestFittingShift(t, hw, hh, c, 0.0, shape.probes);
    // A non-empty region obliges the search to find a shift. With an empty one it may still return
    // a shift, which then has to pass only the tolerant test.
    if (!region.empty()) {
      ASSERT_TRUE(s) << i;
      ++found_count;
      EXPECT_TRUE(PictureFits(s->x, s->y, hw, hh, c, 0.0, shape.probes, false)) << i;
      const bool inside = PictureFits(t.x, t.y, hw, hh, c, 0.0, shape.probes, false);
      // The region is convex, so for a target outside it the nearest fitting shift lies on its
      // outline. The 1e-6 allowed below covers the small step inward that the search takes.
      const double best = inside ? 0.0 : DistanceToOutline(t, region);
      EXPECT_LE(Distance(*s, t), best + 1e-6) << i;
      // Region vertices pulled slightly inward fit.
      Point2D centroid;
      for (const Point2D& p : region) centroid = {centroid.x + p.x / region.size(), centroid.y + p.y / region.size()};
      for (const Point2D& p : region) {
        // Vertices lie exactly on the limit, where the strict test may refuse them. The mean of
        // the vertices lies within a convex region, so a step of one millionth toward it leads
        // inside.
        const Point2D q{p.x + (centroid.x - p.x) * 1e-6, p.y + (centroid.y - p.y) * 1e-6};
        EXPECT_TRUE(PictureFits(q.x, q.y, hw, hh, c, 0.0, shape.probes, false)) << i;
      }
    } else if (s) {
      EXPECT_TRUE(PictureFits(s->x, s->y, hw, hh, c, 0.0, shape.probes, true)) << i;
    }
    const bool edit_h = rng() % 2 == 0;
    if (const std::optional<Point2D> a = AxisEditSearch(edit_h, target(rng), target(rng), hw, hh, c, 0.0,
                                                        shape.probes)) {
      EXPECT_TRUE(PictureFits(a->x, a->y, hw, hh, c, 0.0, shape.probes, true)) << i;
    }
  }
  // Guards against a run in which hardly any shape has room and the checks above are skipped.
  EXPECT_GT(found_count, 150);
}

// On concave outlines the general search finds a fitting shift at least as
// near the target as any fitting point of a fine grid.
TEST(ShiftSearchInvariants, ConcaveOutlines) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> target(-2.5, 2.5);
  int found_count = 0;
  for (int i = 0; i < 40; ++i) {
    const RandomShape shape = MakeRandomShape(rng, false);
    const ImageCircle& c = shape.circle;
    const double hw = c.HalfWidth();
    const double hh = c.HalfHeight();
    const Point2D t{target(rng), target(rng)};
    const std::optional<Point2D> s = NearestFittingShiftGeneral(t, hw, hh, c, 0.0, shape.probes);
    const ShiftBounds b = FeasibleShiftBounds(hw, hh, c, 0.0, shape.probes);
    // Stays infinite when no grid point fits. That proves little, as a fitting area can slip
    // between points 0.025 apart, so the search is then not required to fail.
    double grid_best = kInf;
    if (b.valid) {
      const double step = 0.025;
      for (double y = b.ymin; y <= b.ymax; y += step) {
        for (double x = b.xmin; x <= b.xmax; x += step) {
          if (PictureFits(x, y, hw, hh, c, 0.0, shape.probes, false)) grid_best = std::min(grid_best, Distance({x, y}, t));
        }
      }
    }
    if (grid_best < kInf) {
      ASSERT_TRUE(s) << i;
      ++found_count;
      // The comparison is one-sided: the search may beat the grid, and may lose to it by only
      // 1e-7, which leaves room for its inward nudge.
      EXPECT_LE(Distance(*s, t), grid_best + 1e-7) << i;
    }
    if (s) {
      EXPECT_TRUE(PictureFits(s->x, s->y, hw, hh, c, 0.0, shape.probes, true)) << i;
    }
    if (const std::optional<Point2D> n = NearestFittingShift(t, hw, hh, c, 0.0, shape.probes)) {
      EXPECT_TRUE(PictureFits(n->x, n->y, hw, hh, c, 0.0, shape.probes, true)) << i;
    }
    const bool edit_h = rng() % 2 == 0;
    if (const std::optional<Point2D> a = AxisEditSearch(edit_h, target(rng), target(rng), hw, hh, c, 0.0,
                                                        shape.probes)) {
      EXPECT_TRUE(PictureFits(a->x, a->y, hw, hh, c, 0.0, shape.probes, true)) << i;
    }
  }
  EXPECT_GT(found_count, 20);
}

// Outlines from a damaged database: every search returns, and whatever it
// finds is a shift at which the pictures fit.
TEST(ShiftSearchBadOutlines, ClearResults) {
  struct Case {
    const char* name;
    std::vector<Point2D> points;
  };
  std::vector<Point2D> huge = EllipseOutline(50000, 2.0, 2.0);
  // At exactly the allowed number of points this star is not refused for its size, so the searches
  // run on their largest concave input.
  std::vector<Point2D> big_star = StarOutline(kMaxImageCirclePoints, 2.5, 1.5);
  // The points are joined so that the edges cross, yet each corner turns the same way. Checking
  // the turn directions alone would take this outline for convex.
  const std::vector<Point2D> pentagram{{0, 3},         {1.763, -2.427}, {-2.853, 0.927},
                                       {2.853, 0.927}, {-1.763, -2.427}};
  std::vector<Case> cases{
      {"empty", {}},
      {"one point", {{1, 1}}},
      {"two points", {{0, 0}, {1, 1}}},
      {"bow tie", {{-2, -2}, {2, 2}, {2, -2}, {-2, 2}}},
      {"pentagram", pentagram},
      {"not a number", {{-2, -2}, {2, -2}, {kNaN, 2}, {-2, 2}}},
      {"infinite", {{-2, -2}, {kInf, -2}, {2, 2}, {-2, kInf}}},
      {"huge coordinates", {{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}}},
      {"repeated point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
      {"huge outline", huge},
      {"largest concave outline", big_star},
  };
  const std::vector<Point2D> probes{{0.3, 0.2}, {-0.3, -0.2}};
  for (const Case& c : cases) {
    const ImageCircle circle = MakeCircle(c.points, 0.5);
    const double hw = circle.HalfWidth();
    const double hh = circle.HalfHeight();
    for (std::span<const Point2D> p : {std::span<const Point2D>{}, std::span<const Point2D>{probes}}) {
      // One target near the origin, one far off, and two that are not finite, so bad input arrives
      // through the target as well as through the outline.
      for (const Point2D t : {Point2D{0.1, 0.1}, Point2D{5, -5}, Point2D{kNaN, 0.0}, Point2D{kInf, kInf}}) {
        // Finding nothing is an accepted answer here. A shift that is returned must be finite and
        // must pass the tolerant fit test with the same probes.
        auto check = [&](const std::optional<Point2D>& s, const char* what) {
          if (!s) return;
          EXPECT_TRUE(std::isfinite(s->x) && std::isfinite(s->y)) << c.name << " " << what;
          EXPECT_TRUE(PictureFits(s->x, s->y, hw, hh, circle, 0.0, p, true)) << c.name << " " << what;
        };
        check(NearestFittingShift(t, hw, hh, circle, 0.0, p), "nearest");
        check(NearestFittingShiftGeneral(t, hw, hh, circle, 0.0, p), "general");
        check(AxisEditSearch(true, t.x, t.y, hw, hh, circle, 0.0, p), "axis h");
        // The edited value comes first, so editing v passes t.y before t.x.
        check(AxisEditSearch(false, t.y, t.x, hw, hh, circle, 0.0, p), "axis v");
        check(FindRigAnchor(hw, hh, circle, 0.0, p), "anchor");
      }
      const std::vector<Point2D> region = FeasibleShiftRegion(hw, hh, circle, 0.0, p);
      EXPECT_TRUE(region.empty() || region.size() >= 3u) << c.name;
      // Cutting a convex polygon by one line adds at most one vertex. There is at most one cut for
      // each of 4 corners, each picture and each outline edge: 4 points with 2 probes give at most
      // 4 + 4 * 3 * 4 = 52.
      EXPECT_LE(region.size(), circle.points.size() + 4 * (p.size() + 1) * circle.points.size()) << c.name;
    }
  }
}

}  // namespace
}  // namespace common_drave
