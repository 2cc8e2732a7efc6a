#include "mathematics/plane_polygons.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace common_drave {
namespace {

const std::vector<Point2D> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<Point2D> kSquareClockwise{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
// An L: a bar along the bottom and one up the left side, 4 thick.
const std::vector<Point2D> kL{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};

void ExpectNear(Point2D got, Point2D want, double tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance) << got.x << ", " << got.y;
  EXPECT_NEAR(got.y, want.y, tolerance) << got.x << ", " << got.y;
}

// A random convex polygon: points on an ellipse at sorted random angles.
std::vector<Point2D> RandomConvex(std::mt19937_64& rng, bool clockwise) {
  std::uniform_real_distribution<double> angle(0.0, 2 * std::numbers::pi);
  std::uniform_real_distribution<double> radius(2.0, 10.0);
  std::uniform_int_distribution<int> count(3, 12);
  std::vector<double> angles(count(rng));
  for (double& a : angles) a = angle(rng);
  std::sort(angles.begin(), angles.end());
  if (clockwise) std::reverse(angles.begin(), angles.end());
  const double rx = radius(rng);
  const double ry = radius(rng);
  std::vector<Point2D> p;
  for (const double a : angles) p.push_back({1 + rx * std::cos(a), -2 + ry * std::sin(a)});
  return p;
}

// A random star-shaped (usually not convex) polygon around the origin.
std::vector<Point2D> RandomStar(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> radius(3.0, 10.0);
  std::uniform_int_distribution<int> count(5, 14);
  const int n = count(rng);
  std::vector<Point2D> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    const double r = radius(rng);
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

TEST(PlanePolygonsTest, DistancesAreaAndRectangle) {
  EXPECT_DOUBLE_EQ(DistancePointToSegment({5, 3}, {0, 0}, {10, 0}), 3.0);
  EXPECT_DOUBLE_EQ(DistancePointToSegment({-3, 4}, {0, 0}, {10, 0}), 5.0);  // beyond an end
  EXPECT_DOUBLE_EQ(DistancePointToSegment({13, 4}, {0, 0}, {10, 0}), 5.0);
  EXPECT_DOUBLE_EQ(DistancePointToSegment({3, 4}, {0, 0}, {1e-7, 0}), 5.0);  // degenerate: from a
  EXPECT_EQ(SignedArea(kSquare), 100.0);
  EXPECT_EQ(SignedArea(kSquareClockwise), -100.0);
  EXPECT_EQ(SignedArea(std::vector<Point2D>{{0, 0}, {1, 1}}), 0.0);
  EXPECT_EQ(SignedArea(kL), 64.0);
  const std::array<Point2D, 4> r = RectanglePolygon(1, 2, 4, 6);
  EXPECT_EQ(r[0], (Point2D{-1, -1}));
  EXPECT_EQ(r[1], (Point2D{3, -1}));
  EXPECT_EQ(r[2], (Point2D{3, 5}));
  EXPECT_EQ(r[3], (Point2D{-1, 5}));
}

TEST(PlanePolygonsTest, PointInPolygon) {
  struct Case {
    Point2D p;
    bool inside;
  };
  const Case cases[] = {
      {{5, 5}, true},   {{-1, 5}, false}, {{11, 5}, false}, {{5, 11}, false},
      // On the line of the bottom edge: its points are not above p.y, so the
      // crossings of the sides count and the point is inside; on the top edge not.
      {{5, 0}, true},   {{5, 10}, false},
      // On the left side it is inside, on the right side not (p.x < x is strict).
      {{0, 5}, true},   {{10, 5}, false},
      {{2, 8}, true},   {{8, 8}, false},  // the notch of the L
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
    const std::vector<Point2D>& polygon = c.p.x == 2 || c.p.x == 8 ? kL : kSquare;
    EXPECT_EQ(PointInPolygon(c.p, polygon), c.inside);
    EXPECT_EQ(PointInPolygon(c.p, kSquareClockwise), PointInPolygon(c.p, kSquare));
  }
  EXPECT_FALSE(PointInPolygon({0.5, 0}, std::vector<Point2D>{{0, 0}, {1, 0}}));
  EXPECT_FALSE(PointInPolygon({0, 0}, {}));
}

TEST(PlanePolygonsTest, RectangleFitsInPolygon) {
  struct Case {
    const char* name;
    double cx, cy, w, h, clearance;
    bool fits;
  };
  const Case cases[] = {
      {"centred", 5, 5, 2, 2, 1, true},
      {"corners exactly at the clearance", 2, 5, 2, 2, 1, false},
      {"just inside the clearance", 2.000001, 5, 2, 2, 1, true},
      {"no clearance, touching", 1, 5, 2, 2, 0, false},
      {"outside", 15, 5, 2, 2, 0, false},
      {"too wide", 5, 5, 10, 2, 0, false},
      {"zero width", 5, 5, 0, 2, 0, false},
      {"negative height", 5, 5, 2, -2, 0, false},
      {"negative clearance", 1, 5, 2, 2, -0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RectangleFitsInPolygon(c.cx, c.cy, c.w, c.h, kSquare, c.clearance), c.fits);
    EXPECT_EQ(RectangleFitsInPolygon(c.cx, c.cy, c.w, c.h, kSquareClockwise, c.clearance), c.fits);
  }
  EXPECT_FALSE(RectangleFitsInPolygon(0, 0, 1, 1, std::vector<Point2D>{{-5, -5}, {5, 5}}, 0));
  // In the L the rectangle must not cross the notch.
  EXPECT_TRUE(RectangleFitsInPolygon(2, 8, 2, 2, kL, 0.5));
  EXPECT_FALSE(RectangleFitsInPolygon(4, 8, 2, 2, kL, 0.5));
}

TEST(PlanePolygonsTest, HalfPlanesDoNotDependOnOrientation) {
  const std::vector<HalfPlane> ccw = RectangleCentreHalfPlanes(2, 4, kSquare, 1);
  const std::vector<HalfPlane> cw = RectangleCentreHalfPlanes(2, 4, kSquareClockwise, 1);
  ASSERT_EQ(ccw.size(), 4u);
  ASSERT_EQ(cw.size(), 4u);
  const auto normals = [](const std::vector<HalfPlane>& planes) {
    std::vector<std::pair<double, double>> n;
    for (const HalfPlane& h : planes) n.emplace_back(h.nx + 0.0, h.ny + 0.0);  // +0.0: no negative zeros
    std::sort(n.begin(), n.end());
    return n;
  };
  EXPECT_EQ(normals(ccw), normals(cw));
  EXPECT_EQ(normals(ccw), (std::vector<std::pair<double, double>>{{-1, 0}, {0, -1}, {0, 1}, {1, 0}}));
  // The bottom edge: n = (0, -1), d = 0 - 1.1 - 2 (clearance 1 plus a tenth, half height 2).
  EXPECT_EQ(ccw[0].ny, -1.0);
  EXPECT_DOUBLE_EQ(ccw[0].d, -3.1);
  // A repeated point is a degenerate edge and is skipped.
  const std::vector<Point2D> repeated{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(RectangleCentreHalfPlanes(2, 2, repeated, 0).size(), 4u);
  EXPECT_TRUE(RectangleCentreHalfPlanes(0, 2, kSquare, 0).empty());
  EXPECT_TRUE(RectangleCentreHalfPlanes(2, 2, std::vector<Point2D>{{0, 0}, {1, 0}}, 0).empty());
  EXPECT_EQ(RectangleCentreHalfPlanes(2, 2, kSquare, 0)[0].d, -1.0 - 1e-9);
}

TEST(PlanePolygonsTest, HalfPlaneProjectionAndClipping) {
  const std::vector<HalfPlane> planes{{1, 0, 1}, {0, 1, 2}};
  EXPECT_TRUE(SatisfiesHalfPlanes({1, 2}, planes, 0));
  EXPECT_FALSE(SatisfiesHalfPlanes({1.1, 0}, planes, 0));
  EXPECT_TRUE(SatisfiesHalfPlanes({1.1, 0}, planes, 0.2));
  EXPECT_TRUE(SatisfiesHalfPlanes({1e9, 1e9}, {}, 0));
  EXPECT_EQ(ProjectOntoHalfPlanes({5, 7}, planes, 16), (Point2D{1, 2}));
  EXPECT_EQ(ProjectOntoHalfPlanes({5, 7}, planes, 0), (Point2D{5, 7}));
  EXPECT_EQ(ProjectOntoHalfPlanes({5, 7}, planes, -3), (Point2D{5, 7}));
  // Two planes at an acute angle need several passes; one pass does not get there.
  const double s = std::sqrt(0.5);
  const std::vector<HalfPlane> wedge{{0, 1, 0}, {-s, -s, 0}};  // y <= 0 and x + y >= 0
  const Point2D one = ProjectOntoHalfPlanes({-1, 3}, wedge, 1);
  const Point2D many = ProjectOntoHalfPlanes({-1, 3}, wedge, 16);
  EXPECT_FALSE(SatisfiesHalfPlanes(one, wedge, 1e-9));
  EXPECT_TRUE(SatisfiesHalfPlanes(many, wedge, 1e-3));

  const std::vector<Point2D> half = ClipPolygonByHalfPlane(kSquare, {1, 0, 4});
  EXPECT_EQ(half, (std::vector<Point2D>{{0, 0}, {4, 0}, {4, 10}, {0, 10}}));
  EXPECT_EQ(ClipPolygonByHalfPlane(kSquare, {1, 0, 20}), kSquare);
  EXPECT_TRUE(ClipPolygonByHalfPlane(kSquare, {1, 0, -1}).empty());
  EXPECT_TRUE(ClipPolygonByHalfPlane({}, {1, 0, 4}).empty());
}

TEST(PlanePolygonsTest, RectangleCentreRegion) {
  // Allowed centres of a 2 x 4 rectangle with clearance 1 (plus a tenth): x in
  // [2.1, 7.9], y in [3.1, 6.9].
  std::vector<Point2D> region = RectangleCentreRegion(2, 4, kSquare, 1);
  ASSERT_EQ(region.size(), 4u);
  double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
  for (const Point2D& p : region) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  EXPECT_NEAR(minx, 2.1, 1e-9);
  EXPECT_NEAR(maxx, 7.9, 1e-9);
  EXPECT_NEAR(miny, 3.1, 1e-9);
  EXPECT_NEAR(maxy, 6.9, 1e-9);
  EXPECT_TRUE(RectangleCentreRegion(12, 2, kSquare, 0).empty());
  EXPECT_TRUE(RectangleCentreRegion(2, 2, std::vector<Point2D>{{0, 0}, {1, 1}}, 0).empty());
}

TEST(PlanePolygonsTest, FarthestFittingPointBisects) {
  // The allowed centres of a 2 x 2 rectangle with clearance 1 have x < 8.
  const Point2D r = FarthestFittingPoint({5, 5}, {20, 5}, 2, 2, kSquare, 1);
  EXPECT_LT(r.x, 8.0);
  EXPECT_GT(r.x, 8.0 - 15.0 * std::ldexp(1.0, -32));
  EXPECT_EQ(r.y, 5.0);
  EXPECT_EQ(FarthestFittingPoint({5, 5}, {6, 6}, 2, 2, kSquare, 1), (Point2D{6, 6}));
  // A start that does not fit, with nothing fitting on the way, comes back untested.
  EXPECT_EQ(FarthestFittingPoint({-5, 5}, {-20, 5}, 2, 2, kSquare, 1), (Point2D{-5, 5}));
}

TEST(PlanePolygonsTest, NearestAllowedCentre) {
  EXPECT_EQ(NearestAllowedCentre({5, 5}, 2, 4, kSquare, 1), (Point2D{5, 5}));
  ExpectNear(NearestAllowedCentre({0, 5}, 2, 4, kSquare, 1), {2.1, 5}, 1e-9);
  ExpectNear(NearestAllowedCentre({20, 20}, 2, 4, kSquare, 1), {7.9, 6.9}, 1e-9);
  // No half-planes: the point itself.
  EXPECT_EQ(NearestAllowedCentre({20, 20}, 0, 4, kSquare, 1), (Point2D{20, 20}));
  // Empty region: projection onto the half-planes.
  const Point2D p = NearestAllowedCentre({5, 5}, 12, 2, kSquare, 0);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(PlanePolygonsTest, MoveRectangleTowards) {
  // Straight towards a goal outside: stops within 2^-32 of the segment short of the limit x = 8.
  const Point2D r = MoveRectangleTowards({20, 5}, {5, 5}, 2, 2, kSquare, 1);
  EXPECT_LT(r.x, 8.0);
  EXPECT_GT(r.x, 8.0 - 15.0 * std::ldexp(1.0, -32));
  EXPECT_EQ(r.y, 5.0);
  EXPECT_EQ(MoveRectangleTowards({6, 6}, {5, 5}, 2, 2, kSquare, 1), (Point2D{6, 6}));
  // Neither the current centre nor the origin fits: unchanged.
  EXPECT_EQ(MoveRectangleTowards({20, 5}, {-5, -5}, 2, 2, kSquare, 1), (Point2D{-5, -5}));
  // A centre that does not fit starts from the origin when the rectangle fits there.
  const std::vector<Point2D> centred{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
  const Point2D o = MoveRectangleTowards({0, 10}, {20, 20}, 2, 2, centred, 1);
  EXPECT_EQ(o.x, 0.0);
  EXPECT_NEAR(o.y, 3.0, 1e-8);
  // A fitting hint is the start; one that does not fit is ignored.
  const Point2D h = MoveRectangleTowards({20, 7}, {5, 5}, 2, 2, kSquare, 1, Point2D{3, 7});
  EXPECT_NEAR(h.x, 8.0, 1e-8);
  EXPECT_EQ(h.y, 7.0);
  EXPECT_EQ(MoveRectangleTowards({20, 5}, {5, 5}, 2, 2, kSquare, 1, Point2D{50, 50}), r);
  // Degenerate input: the current centre.
  EXPECT_EQ(MoveRectangleTowards({6, 6}, {5, 5}, 0, 2, kSquare, 1), (Point2D{5, 5}));
  EXPECT_EQ(MoveRectangleTowards({6, 6}, {5, 5}, 2, 2, std::vector<Point2D>{{0, 0}, {9, 9}}, 1), (Point2D{5, 5}));
}

TEST(PlanePolygonsTest, MoveRectangleTowardsSlidesAlongAWall) {
  // In the L (2 x 2 rectangle, clearance 0.5) the centres lie in the bottom
  // bar (1.5 < y < 2.5, 1.5 < x < 8.5) and the left bar (1.5 < x < 2.5, 1.5 < y < 8.5).
  const double just_below = 2.5 - std::ldexp(1.0, -30);
  struct Case {
    const char* name;
    Point2D current;
    Point2D goal;
    Point2D expected;  // approximately
  };
  const Case cases[] = {
      // Pressed against the top of the bottom bar, going up-left at 45 degrees:
      // x first reaches the left bar and climbs it, which ends nearer the goal.
      {"equal steps: x first is nearer", {5, just_below}, {-2, just_below + 7}, {1.5, 8.5}},
      // Pressed against the right of the left bar, going down-right: y first wins.
      {"equal steps: y first is nearer", {just_below, 5}, {just_below + 7, -2}, {8.5, 1.5}},
      // Larger x step: the x-first result, even when it ends farther from the goal.
      {"x dominates", {5, just_below}, {-3, just_below + 7}, {1.5, 8.5}},
      {"y dominates", {just_below, 5}, {just_below + 7, -3}, {8.5, 1.5}},
      // Pressed against the top wall, going up-right: both orders slide along
      // the wall to the same place, and x first is taken.
      {"tie", {5, just_below}, {12, just_below + 7}, {8.5, 2.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(RectangleFitsInPolygon(c.current.x, c.current.y, 2, 2, kL, 0.5));
    const Point2D r = MoveRectangleTowards(c.goal, c.current, 2, 2, kL, 0.5);
    ExpectNear(r, c.expected, 1e-6);
    EXPECT_TRUE(RectangleFitsInPolygon(r.x, r.y, 2, 2, kL, 0.5));
  }
}

TEST(PlanePolygonsTest, MovedRectangleStaysInsideWithItsClearance) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> u(-12.0, 12.0);
  std::uniform_real_distribution<double> size(0.2, 5.0);
  std::uniform_real_distribution<double> clearance(0.0, 1.0);
  int fitted = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::vector<Point2D> polygon = i % 2 ? RandomStar(rng) : RandomConvex(rng, i % 4 == 0);
    const double w = size(rng);
    const double h = size(rng);
    const double c = clearance(rng);
    const Point2D start{u(rng) * 0.3, u(rng) * 0.3};
    if (!RectangleFitsInPolygon(start.x, start.y, w, h, polygon, c)) continue;
    ++fitted;
    for (int k = 0; k < 4; ++k) {
      const Point2D goal{u(rng), u(rng)};
      const Point2D r = MoveRectangleTowards(goal, start, w, h, polygon, c);
      ASSERT_TRUE(RectangleFitsInPolygon(r.x, r.y, w, h, polygon, c)) << i;
    }
  }
  EXPECT_GT(fitted, 300);
}

TEST(PlanePolygonsTest, NearestAllowedCentreFitsConvexPolygons) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> u(-15.0, 15.0);
  std::uniform_real_distribution<double> size(0.2, 4.0);
  std::uniform_real_distribution<double> clearance(0.0, 1.0);
  int checked = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::vector<Point2D> polygon = RandomConvex(rng, i % 2 == 0);
    const double w = size(rng);
    const double h = size(rng);
    const double c = clearance(rng);
    const std::vector<Point2D> region = RectangleCentreRegion(w, h, polygon, c);
    const std::vector<HalfPlane> planes = RectangleCentreHalfPlanes(w, h, polygon, c);
    for (const Point2D& v : region) ASSERT_TRUE(SatisfiesHalfPlanes(v, planes, 1e-7));
    if (region.size() < 3) continue;
    ++checked;
    for (int k = 0; k < 4; ++k) {
      const Point2D p{u(rng), u(rng)};
      const Point2D q = NearestAllowedCentre(p, w, h, polygon, c);
      ASSERT_TRUE(SatisfiesHalfPlanes(q, planes, 1e-7));
      // The half-planes keep a tenth more than the clearance (at least 1e-9),
      // so with a clearance the rectangle fits there.
      if (c > 0.01) {
        ASSERT_TRUE(RectangleFitsInPolygon(q.x, q.y, w, h, polygon, c)) << i;
      }
      if (SatisfiesHalfPlanes(p, planes, 1e-9)) {
        ASSERT_EQ(q, p);
      }
    }
  }
  EXPECT_GT(checked, 300);
}

TEST(PlanePolygonsTest, BoundaryLoops) {
  // Two triangles sharing an edge: one loop round the four vertices.
  const std::vector<Loop> two = BoundaryLoops({{0, 1, 2}, {0, 2, 3}});
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0], (Loop{0, 1, 2, 3}));
  EXPECT_EQ(BoundaryLoops({{4, 7, 9, 2}}), (std::vector<Loop>{{4, 7, 9, 2}}));
  EXPECT_TRUE(BoundaryLoops({}).empty());
  EXPECT_TRUE(BoundaryLoops({{}}).empty());
  // Two faces on the same vertices share every edge: no boundary.
  EXPECT_TRUE(BoundaryLoops({{0, 1, 2}, {2, 1, 0}}).empty());
}

// A 4 x 4 grid of points with the eight quads around its middle cell: an outer
// loop of 12 vertices and the hole's loop of 4.
struct Ring {
  std::vector<Point2D> points;
  FaceList faces;
};

Ring MakeRing(Point2D offset) {
  Ring r;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) r.points.push_back({offset.x + x, offset.y + y});
  }
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1) continue;
      const int32_t i = y * 4 + x;
      r.faces.push_back({i, i + 1, i + 5, i + 4});
    }
  }
  return r;
}

TEST(PlanePolygonsTest, LoopChoice) {
  const Ring ring = MakeRing({100, -50});
  const std::vector<Loop> loops = BoundaryLoops(ring.faces);
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_EQ(loops[0].size(), 12u);
  EXPECT_EQ(loops[1].size(), 4u);

  const Loop inner = LoopNearestCentroid(ring.points, ring.faces);
  std::vector<int32_t> sorted = inner;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int32_t>{5, 6, 9, 10}));
  EXPECT_EQ(LongestBoundaryLoop(ring.faces).size(), 12u);
  EXPECT_NEAR(MeanDistanceToPoint(ring.points, inner, {101.5, -48.5}), std::sqrt(0.5), 1e-12);

  const CentredLoop centred = CentredLoopNearestCentroid(ring.points, ring.faces);
  ASSERT_EQ(centred.points.size(), ring.points.size());
  EXPECT_EQ(centred.points[0], (Point2D{-1.5, -1.5}));
  EXPECT_EQ(centred.loop, inner);

  EXPECT_TRUE(LoopNearestCentroid({}, ring.faces).empty());
  EXPECT_TRUE(LoopNearestCentroid(ring.points, {}).empty());
  EXPECT_TRUE(LongestBoundaryLoop({}).empty());
  const CentredLoop none = CentredLoopNearestCentroid({}, ring.faces);
  EXPECT_TRUE(none.points.empty());
  EXPECT_TRUE(none.loop.empty());
}

TEST(PlanePolygonsTest, LoopsNamingMissingPointsAreNotChosen) {
  const std::vector<Point2D> points{{0, 0}, {1, 0}, {0, 1}};
  EXPECT_EQ(MeanDistanceToPoint(points, {0, 1, 99}, {0, 0}), std::numeric_limits<double>::infinity());
  EXPECT_EQ(MeanDistanceToPoint(points, {0, -1}, {0, 0}), std::numeric_limits<double>::infinity());
  EXPECT_EQ(MeanDistanceToPoint(points, {}, {0, 0}), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(LoopNearestCentroid(points, {{0, 1, 99}}).empty());
  // A valid loop still wins over one that names a missing point.
  EXPECT_EQ(LoopNearestCentroid(points, {{7, 8, 9}, {0, 1, 2}}), (Loop{0, 1, 2}));
  EXPECT_EQ(LongestBoundaryLoop({{7, 8, 9, 10}, {0, 1, 2}}), (Loop{7, 8, 9, 10}));
}

}  // namespace
}  // namespace common_drave
