#include "optics/light/beam_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace common_drave {
namespace {

Polygon2D Square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}
Polygon2D Reversed(Polygon2D p) { return {p.rbegin(), p.rend()}; }

TEST(UnionAreaOfConvexPolygons, Cases) {
  const Polygon2D triangle{{0, 0}, {2, 0}, {0, 2}};
  struct Case {
    const char* what;
    std::vector<Polygon2D> polys;
    double area;
  } cases[] = {
      {"nothing", {}, 0.0},
      {"one square", {Square(0, 0, 2)}, 4.0},
      {"one square clockwise", {Reversed(Square(0, 0, 2))}, 4.0},
      {"two identical squares", {Square(0, 0, 1), Square(0, 0, 1)}, 1.0},
      {"squares touching along an edge", {Square(0, 0, 1), Square(1, 0, 1)}, 2.0},
      {"overlapping squares", {Square(0, 0, 2), Square(1, 1, 2)}, 7.0},
      {"disjoint squares", {Square(0, 0, 1), Reversed(Square(5, 5, 2))}, 5.0},
      {"a square inside a triangle", {triangle, Square(0.1, 0.1, 0.5)}, 2.0},
      {"a triangle and a square it cuts", {triangle, Square(1, 0, 1)}, 2.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(UnionAreaOfConvexPolygons(c.polys), c.area, 1e-9) << c.what;
}

TEST(UnionAreaOfConvexPolygons, NeverBelowTheLargestNorAboveTheSum) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(-1.0, 1.0), side(0.05, 1.0);
  for (int round = 0; round < 200; ++round) {
    std::vector<Polygon2D> polys;
    double largest = 0.0, sum = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double s = side(rng);
      polys.push_back(Square(at(rng), at(rng), s));
      largest = std::max(largest, s * s);
      sum += s * s;
    }
    const double area = UnionAreaOfConvexPolygons(polys);
    EXPECT_GE(area, largest - 1e-9);
    EXPECT_LE(area, sum + 1e-9);
  }
}

// The part of a convex polygon inside another (both counter-clockwise), by clipping it with
// each of the other's edges in turn.
Polygon2D ConvexIntersection(Polygon2D subject, const Polygon2D& clip) {
  for (std::size_t k = 0; k < clip.size() && !subject.empty(); ++k) {
    const Point2D a = clip[k], e = clip[(k + 1) % clip.size()] - a;
    Polygon2D kept;
    for (std::size_t i = 0; i < subject.size(); ++i) {
      const Point2D p = subject[i], q = subject[(i + 1) % subject.size()];
      const double fp = Cross(e, p - a), fq = Cross(e, q - a);
      if (fp >= 0) kept.push_back(p);
      if ((fp >= 0) != (fq >= 0)) kept.push_back(p + (q - p) * (fp / (fp - fq)));
    }
    subject = kept;
  }
  return subject;
}

// A random convex polygon: points on a circle at sorted random angles, counter-clockwise.
Polygon2D RandomConvex(std::mt19937& rng) {
  std::uniform_real_distribution<double> at(-1.0, 1.0), radius(0.1, 1.0), angle(0.0, 2 * 3.14159265358979);
  std::uniform_int_distribution<int> count(3, 7);
  const Point2D centre{at(rng), at(rng)};
  const double r = radius(rng);
  std::vector<double> angles(std::size_t(count(rng)));
  for (double& a : angles) a = angle(rng);
  std::sort(angles.begin(), angles.end());
  Polygon2D poly;
  for (double a : angles) poly.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  return poly;
}

TEST(UnionAreaOfConvexPolygons, ThreePolygonsGiveTheirInclusionExclusionSum) {
  // |A u B u C| = |A| + |B| + |C| - |AB| - |AC| - |BC| + |ABC|, the intersections clipped.
  std::mt19937 rng(11);
  const auto area = [](const Polygon2D& p) { return p.size() < 3 ? 0.0 : std::abs(SignedPolygonArea(p)); };
  for (int round = 0; round < 300; ++round) {
    const Polygon2D a = RandomConvex(rng), b = RandomConvex(rng), c = RandomConvex(rng);
    const Polygon2D ab = ConvexIntersection(a, b);
    const double expected = area(a) + area(b) + area(c) - area(ab) - area(ConvexIntersection(a, c)) -
                            area(ConvexIntersection(b, c)) + area(ConvexIntersection(ab, c));
    // Either orientation of any of them.
    std::vector<Polygon2D> polys{a, round % 2 ? Reversed(b) : b, round % 3 ? c : Reversed(c)};
    EXPECT_NEAR(UnionAreaOfConvexPolygons(polys), expected, 1e-9) << "round " << round;
  }
}

TEST(UnionAreaOfConvexPolygons, CopiesAndNearCopiesCountOnce) {
  // Stacked beams: many footprints that coincide, or nearly, with one another.
  std::vector<Polygon2D> same(50, Square(0, 0, 1)), near;
  EXPECT_NEAR(UnionAreaOfConvexPolygons(same), 1.0, 1e-12);
  for (int k = 0; k < 50; ++k) near.push_back(k % 2 ? Reversed(Square(1e-10 * k, -1e-10 * k, 1)) : Square(1e-10 * k, 0, 1));
  EXPECT_NEAR(UnionAreaOfConvexPolygons(near), 1.0, 1e-8);
  // A row of unit squares each touching the next: their sum.
  std::vector<Polygon2D> row;
  for (int k = 0; k < 20; ++k) row.push_back(Square(k, 0, 1));
  EXPECT_NEAR(UnionAreaOfConvexPolygons(row), 20.0, 1e-12);
  // Polygons without area add nothing: a repeated point, a flat triangle.
  EXPECT_NEAR(UnionAreaOfConvexPolygons({Square(0, 0, 1), {{2, 2}, {2, 2}, {2, 2}}, {{0, 5}, {1, 5}, {2, 5}}}), 1.0,
              1e-12);
}

// The union as first written: every edge measured against every other polygon whose box meets
// it. Kept as the reference that the binned search must match to the last bit.
double QuadraticUnionArea(const std::vector<Polygon2D>& polygons) {
  struct Oriented {
    Polygon2D points;
    std::vector<double> edge_lengths;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  const auto edge_inside = [](Point2D a, Point2D b, double ab_length, std::size_t i, const Oriented& poly,
                              std::size_t j, double tolerance, double* lo, double* hi) {
    const Point2D d = b - a;
    double t0 = 0.0, t1 = 1.0;
    const Polygon2D& q = poly.points;
    for (std::size_t k = 0; k < q.size(); ++k) {
      const Point2D p = q[k], n = q[(k + 1) % q.size()];
      const Point2D e = n - p;
      const double length = poly.edge_lengths[k];
      if (!(length > 0.0)) continue;
      const double fa = Cross(e, a - p), fb = Cross(e, b - p);
      // One decision per pair of edges: each one's ends within the tolerance of the other's line.
      const bool along = std::abs(fa) <= tolerance * length && std::abs(fb) <= tolerance * length &&
                         std::abs(Cross(d, p - a)) <= tolerance * ab_length &&
                         std::abs(Cross(d, n - a)) <= tolerance * ab_length;
      if (along) {
        if (e.x * d.x + e.y * d.y > 0.0 && j < i) continue;
        return false;
      }
      if (fa < 0.0 && fb < 0.0) return false;
      if (fa >= 0.0 && fb >= 0.0) continue;
      const double t = fa / (fa - fb);
      if (fa < 0.0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      if (!(t0 < t1)) return false;
    }
    *lo = t0;
    *hi = t1;
    return true;
  };
  if (polygons.empty()) return 0.0;
  if (polygons.size() == 1) return std::abs(SignedPolygonArea(polygons.front()));
  std::vector<Oriented> oriented;
  double extent = 0.0;
  for (const Polygon2D& poly : polygons) {
    const double signed_area = SignedPolygonArea(poly);
    if (!(std::abs(signed_area) > 0.0)) continue;
    Oriented o;
    o.points = signed_area > 0.0 ? poly : Polygon2D(poly.rbegin(), poly.rend());
    o.x0 = o.x1 = o.points[0].x;
    o.y0 = o.y1 = o.points[0].y;
    for (std::size_t k = 0; k < o.points.size(); ++k) {
      const Point2D e = o.points[(k + 1) % o.points.size()] - o.points[k];
      o.edge_lengths.push_back(std::hypot(e.x, e.y));
    }
    for (const Point2D& p : o.points) {
      o.x0 = std::min(o.x0, p.x), o.x1 = std::max(o.x1, p.x);
      o.y0 = std::min(o.y0, p.y), o.y1 = std::max(o.y1, p.y);
      extent = std::max({extent, std::abs(p.x), std::abs(p.y)});
    }
    oriented.push_back(std::move(o));
  }
  const double tolerance = 1e-12 * std::max(extent, 1e-300);
  double twice_area = 0.0;
  std::vector<std::pair<double, double>> covered;
  for (std::size_t i = 0; i < oriented.size(); ++i) {
    const Polygon2D& pi = oriented[i].points;
    for (std::size_t k = 0; k < pi.size(); ++k) {
      const Point2D a = pi[k], b = pi[(k + 1) % pi.size()];
      if (a.x == b.x && a.y == b.y) continue;
      const double ab_length = oriented[i].edge_lengths[k];
      const double ex0 = std::min(a.x, b.x) - tolerance, ex1 = std::max(a.x, b.x) + tolerance;
      const double ey0 = std::min(a.y, b.y) - tolerance, ey1 = std::max(a.y, b.y) + tolerance;
      covered.clear();
      bool whole = false;
      for (std::size_t j = 0; j < oriented.size() && !whole; ++j) {
        const Oriented& q = oriented[j];
        if (j == i || q.x1 < ex0 || q.x0 > ex1 || q.y1 < ey0 || q.y0 > ey1) continue;
        double lo = 0.0, hi = 0.0;
        if (!edge_inside(a, b, ab_length, i, q, j, tolerance, &lo, &hi)) continue;
        covered.emplace_back(lo, hi);
        whole = lo <= 0.0 && hi >= 1.0;
      }
      if (whole) continue;
      std::sort(covered.begin(), covered.end());
      const Point2D d = b - a;
      double t = 0.0;
      const auto add = [&](double from, double to) {
        if (to > from) twice_area += Cross(a + d * from, a + d * to);
      };
      for (const auto& [lo, hi] : covered) {
        add(t, lo);
        t = std::max(t, hi);
      }
      add(t, 1.0);
    }
  }
  return std::max(0.5 * twice_area, 0.0);
}

TEST(UnionAreaOfConvexPolygons, AShortEdgeAlongALongOneWithinTheToleranceCountsOnce) {
  // The triangle T = (0, -1), (1, -1), (0, 0), area 1 x 1 / 2 = 0.5, and a small triangle Q on its
  // bottom edge whose own bottom edge, 0.01 long, is tilted: its ends lie 0.9e-12 above and below
  // the line y = -1, within the tolerance 1e-12 x 1 (the largest coordinate is 1). Measured
  // against Q's line extended, T's corners lie 0.5 x 1.8e-12 / 0.01 = 9e-11 from it, beyond the
  // tolerance. Q lies in T but for a sliver under y = -1 of at most 0.005 x 0.9e-12 / 2 = 2.3e-15,
  // so the union is 0.5 to within 1e-12. Counting the stretch between the crossing x = 0.505 and
  // Q's corner on the bottom edge (0.005 long) twice or not at all moves the shoelace sum by
  // |Cross((x, -1), (x + 0.005, -1))| / 2 = 0.0025.
  const double up = 0.9e-12;
  const Polygon2D t{{0, -1}, {1, -1}, {0, 0}};
  const Polygon2D rising{{0.5, -1 - up}, {0.51, -1 + up}, {0.5, -0.99}};
  const Polygon2D falling{{0.5, -1 + up}, {0.51, -1 - up}, {0.5, -0.99}};
  // T moved by 1e-13 at every corner: its union with T is 0.5 to within 3 x 1e-13 (the perimeter
  // 3.5 times the shift).
  const Polygon2D t_moved{{1e-13, -1 - 1e-13}, {1 - 1e-13, -1 + 1e-13}, {-1e-13, 1e-13}};
  const struct {
    const char* what;
    std::vector<Polygon2D> polys;
  } cases[] = {
      {"T then Q falling", {t, falling}},
      {"T then Q rising", {t, rising}},
      {"Q falling then T", {falling, t}},
      {"Q rising then T", {rising, t}},
      {"T then Q clockwise", {t, Reversed(falling)}},
      {"T, its near-copy and both Qs", {t, t_moved, rising, falling}},
      {"both Qs, the near-copy, then T", {falling, rising, t_moved, Reversed(t)}},
  };
  for (const auto& c : cases) {
    const double area = UnionAreaOfConvexPolygons(c.polys);
    EXPECT_NEAR(area, 0.5, 1e-12) << c.what;
    EXPECT_GE(area, 0.5 - 1e-12) << c.what << ": below the largest polygon";
    EXPECT_NEAR(QuadraticUnionArea(c.polys), 0.5, 1e-12) << c.what;
  }
}

TEST(UnionAreaOfConvexPolygons, EightFootprintsOfOneScreenTriangleCoverItWhole) {
  // The footprints of eight beams on one triangle of a dense screen, as the clipping gives them:
  // the triangle (0, 0), (X, 0), (X, Y) with X = 0x1.21784f9aaf7b4p-3 = 0.14134275618374448 and
  // Y = 0x1.2073615a240dp-3 = 0.14084507042253458, several times whole with corners a few units
  // in the last place apart, and cut pieces of it. Every corner lies within 96 units in the last
  // place of 1/8 (96 x 2^-55 = 2.7e-15) of the triangle, and the third is the triangle but for a
  // corner 0x1.ap-50 = 1.4e-15 off, so the union is X x Y / 2 = 0.0099537152242073 to within the
  // perimeter (under 0.5) times 2.7e-15, well within 1e-12: not the 0.0099363 once found.
  const std::vector<Polygon2D> polys = {
      {{-0x1.8p-52, -0x1p-50}, {0x1.21784f9aaf774p-3, -0x1p-50}, {0x1.21784f9aaf734p-3, 0x1.2073615a240ep-3}},
      {{0x1.21784f9aaf7d4p-3, 0x1.1ff25b9ef0f8p-3}, {0x1.21784f9aaf814p-3, 0x1.2073615a240cp-3}, {0x1.20e9e5066bff4p-3, 0x1.1fe57725f2dp-3}},
      {{0x1.ap-50, 0x0p+0}, {0x1.21784f9aaf7b4p-3, 0x0p+0}, {0x1.21784f9aaf7b4p-3, 0x1.2073615a240dp-3}},
      {{0x1p-53, 0x1p-50}, {0x1.21784f9aaf7b4p-3, 0x1p-51}, {0x1.21784f9aaf7b4p-3, 0x1.2073615a240fp-3}},
      {{-0x1.8p-52, 0x0p+0}, {0x1.21784f9aaf7f4p-3, 0x0p+0}, {0x1.21784f9aaf7b4p-3, 0x1.2073615a240dp-3}},
      {{-0x1.8p-52, -0x1p-51}, {0x1.21784f9aaf7b4p-3, -0x1p-51}, {0x1.21784f9aaf7b4p-3, 0x1.2073615a240cp-3}},
      {{0x1.21784f9aaf734p-3, 0x1.0ca68186a498p-5}, {0x1.21784f9aaf734p-3, 0x1.2073615a240ep-3}, {0x1.3cebea058d5ap-6, 0x1.3bce3d0756p-6}},
      {{-0x1.8p-52, 0x1p-50}, {0x1.21784f9aaf7b4p-3, 0x0p+0}, {0x1.21784f9aaf794p-3, 0x1.2073615a240ep-3}},
  };
  const double area = 0.14134275618374448 * 0.14084507042253458 / 2;
  EXPECT_NEAR(UnionAreaOfConvexPolygons(polys), area, 1e-12);
  EXPECT_NEAR(QuadraticUnionArea(polys), area, 1e-12);
}

TEST(UnionAreaOfConvexPolygons, AShortEdgeNearALongOnesLineButCrossingItIsClipped) {
  // Two footprints, through two beams' frames, of the receiver triangle (0, 0, -996672),
  // (0, 2, 0), (0, 0, -987968): 996,672 long and 0.0175 wide, of area 2 x 8704 / 2 = 8704; each
  // is cut near the far tip, where the triangle is under 1e-6 wide (the tolerance, 1e-12 of the
  // extent, is 1e-6). The first's cut is an edge 1.8e-5 long whose ends lie within the tolerance
  // of the second's long edges, though its own line, tilted by 0.04, leaves them far: it is not
  // along them. Both lie within the triangle and hold all but its tip beyond u = 996632 (at
  // most 40 x 1e-6 = 4e-5 of area), so the union is 8704 to within 1e-4, not the two areas'
  // sum, 17408.
  const std::vector<Polygon2D> polys = {
      {{0, 0}, {996632.00200858433, 0}, {996632.0020262613, 7.0711777588883251e-07},
       {8703.9999999824759, 0.017466127271524585}},
      {{0, 1.9762625833649862e-322}, {996669.00000200677, 0}, {996669.00000200677, 5.303651717802893e-08},
       {8703.9999999824759, 0.017466127271524585}},
  };
  EXPECT_NEAR(UnionAreaOfConvexPolygons(polys), 8704, 1e-4);
  EXPECT_NEAR(QuadraticUnionArea(polys), 8704, 1e-4);
}

Polygon2D Rectangle(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(UnionAreaOfConvexPolygons, MatchesTheQuadraticUnionToTheBitOnCrowdsOfEveryKind) {
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto maybe_reversed = [&](Polygon2D p) { return unit(rng) < 0.3 ? Reversed(std::move(p)) : p; };
  // Each kind makes one random crowd; the sizes reach past a few hundred so that the crowds of
  // small polygons are binned into fine cells and the deep overlaps into coarse ones.
  const struct Kind {
    const char* what;
    std::function<std::vector<Polygon2D>()> make;
  } kinds[] = {
      {"random convex polygons overlapping deeply",
       [&] {
         std::vector<Polygon2D> polys(std::size_t(pick(2, 300)));
         for (Polygon2D& p : polys) p = maybe_reversed(RandomConvex(rng));
         return polys;
       }},
      {"lattice squares: copies, shared and touching edges, collinear overlaps",
       [&] {
         std::vector<Polygon2D> polys(std::size_t(pick(2, 200)));
         for (Polygon2D& p : polys) p = maybe_reversed(Square(pick(0, 12) * 0.25, pick(0, 12) * 0.25, pick(1, 8) * 0.25));
         return polys;
       }},
      {"lattice rectangles and their halves cut along a diagonal",
       [&] {
         std::vector<Polygon2D> polys;
         for (int k = pick(2, 150); k > 0; --k) {
           const double x = pick(0, 10), y = pick(0, 10), w = pick(1, 4), h = pick(1, 4);
           if (unit(rng) < 0.5) polys.push_back(maybe_reversed(Rectangle(x, y, x + w, y + h)));
           else polys.push_back(maybe_reversed({{x, y}, {x + w, y}, {x + w, y + h}}));
         }
         return polys;
       }},
      {"slivers a nanometre wide beside and across squares",
       [&] {
         std::vector<Polygon2D> polys;
         for (int k = pick(2, 120); k > 0; --k) {
           const double x = unit(rng) * 4, y = unit(rng) * 4;
           if (unit(rng) < 0.5) polys.push_back(Square(x, y, 0.2 + unit(rng)));
           else polys.push_back(maybe_reversed({{x, y}, {x + 3 * unit(rng), y + 1e-9}, {x + 1e-9, y + 2 * unit(rng)}}));
         }
         return polys;
       }},
      {"rings of four bars around holes, with some holes partly filled",
       [&] {
         std::vector<Polygon2D> polys;
         for (int k = pick(1, 60); k > 0; --k) {
           const double x = pick(0, 40) * 0.5, y = pick(0, 40) * 0.5, s = 1.0 + pick(0, 4) * 0.5, w = 0.25;
           polys.push_back(Rectangle(x, y, x + s, y + w));
           polys.push_back(Rectangle(x + s - w, y, x + s, y + s));
           polys.push_back(maybe_reversed(Rectangle(x, y + s - w, x + s, y + s)));
           polys.push_back(Rectangle(x, y, x + w, y + s));
           if (unit(rng) < 0.3) polys.push_back(Square(x + w + 0.1, y + w + 0.1, 0.2));
         }
         return polys;
       }},
      {"many small squares scattered over a wide field",
       [&] {
         std::vector<Polygon2D> polys(std::size_t(pick(200, 800)));
         for (Polygon2D& p : polys) p = maybe_reversed(Square(unit(rng) * 30, unit(rng) * 30, 0.05 + 0.3 * unit(rng)));
         return polys;
       }},
      {"footprints far from the origin, nearly coinciding",
       [&] {
         std::vector<Polygon2D> polys(std::size_t(pick(2, 100)));
         for (Polygon2D& p : polys) p = Square(1e4 + 1e-9 * pick(0, 3), -2e4 + 1e-9 * pick(0, 3), 1.0 + 1e-9 * pick(0, 3));
         return polys;
       }},
  };
  for (const Kind& kind : kinds)
    for (int round = 0; round < 40; ++round) {
      const std::vector<Polygon2D> polys = kind.make();
      EXPECT_EQ(UnionAreaOfConvexPolygons(polys), QuadraticUnionArea(polys)) << kind.what << ", round " << round;
    }
}

TEST(ConvexPolygonContains, EdgesAreInsideInEitherOrientation) {
  const Polygon2D ccw = Square(0, 0, 1);
  for (const auto& [poly, sign] : {std::pair{ccw, 1.0}, std::pair{Reversed(ccw), -1.0}}) {
    EXPECT_TRUE(ConvexPolygonContains(poly, sign, {0.5, 0.5}));
    EXPECT_TRUE(ConvexPolygonContains(poly, sign, {1.0, 0.5}));
    EXPECT_FALSE(ConvexPolygonContains(poly, sign, {1.01, 0.5}));
  }
  EXPECT_TRUE(ConvexPolygonContains({}, 1.0, {9, 9}));
  EXPECT_GT(SignedPolygonArea(ccw), 0.0);
  EXPECT_LT(SignedPolygonArea(Reversed(ccw)), 0.0);
}

// A source at height 2 above the floor looking straight down, its image 4 m wide there.
ProjectorLightSource DownLight(double x, double y, double width = 4.0) {
  return ProjectorLightSourceFromCone("down", {x, y, 2.0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, width, 1.0, 0.5, 2.0,
                                      {0.0, 0.0}, 1000.0, 0.1);
}

// The floor square [x, x + side] x [y, y + side] at height 0, as two triangles.
ReceiverMesh FloorSquare(double x, double y, double side) {
  return {{{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}}, {{0, 1, 2}, {0, 2, 3}}};
}

TEST(ComputeBeamCoverage, OneBeamLightsAWholeSquare) {
  const BeamCoverageResult r = ComputeBeamCoverage({DownLight(0.5, 0.5)}, {FloorSquare(0, 0, 1)}, {}, 6000, 400, 30000);
  EXPECT_NEAR(r.area, 1.0, 1e-9);
  EXPECT_FALSE(r.approximate);
}

TEST(ComputeBeamCoverage, OverlapCountsOnceAndPartialFootprintsAreExact) {
  // Two beams 1 m wide (at the floor) over a 3 x 1 strip, overlapping by half a metre.
  const BeamCoverageResult r = ComputeBeamCoverage({DownLight(1.0, 0.5, 1.0), DownLight(1.5, 0.5, 1.0)},
                                                   {FloorSquare(0, 0, 1), FloorSquare(1, 0, 1), FloorSquare(2, 0, 1)},
                                                   {}, 6000, 400, 30000);
  EXPECT_NEAR(r.area, 1.5, 1e-9);
}

TEST(ComputeBeamCoverage, ShadowedHalfIsSampled) {
  const IlluminanceOcclusionTest left_half_dark = [](std::size_t, const ProjectorLightSource&, const Vector3D& p) {
    return p.x < 0.5;
  };
  const BeamCoverageResult r =
      ComputeBeamCoverage({DownLight(0.5, 0.5)}, {FloorSquare(0, 0, 1)}, left_half_dark, 6000, 400, 30000);
  EXPECT_NEAR(r.area, 0.5, 0.05);
  EXPECT_FALSE(r.approximate);
}

TEST(ComputeBeamCoverage, TestBudgetCountsTheRestLitAndSaysSo) {
  const IlluminanceOcclusionTest dark = [](std::size_t, const ProjectorLightSource&, const Vector3D&) { return true; };
  // The first triangle uses up the budget; the second counts fully lit.
  const BeamCoverageResult r = ComputeBeamCoverage({DownLight(0.5, 0.5)}, {FloorSquare(0, 0, 1)}, dark, 6000, 400, 1);
  EXPECT_NEAR(r.area, 0.5, 1e-9);
  EXPECT_TRUE(r.approximate);
}

TEST(ComputeBeamCoverage, NothingToLight) {
  struct Case {
    const char* what;
    std::vector<ProjectorLightSource> sources;
    std::vector<ReceiverMesh> receivers;
  } cases[] = {
      {"no source", {}, {FloorSquare(0, 0, 1)}},
      {"no receiver", {DownLight(0, 0)}, {}},
      {"a source of no width", {DownLight(0, 0, 0.0)}, {FloorSquare(0, 0, 1)}},
      {"a floor beside the beam", {DownLight(0, 0)}, {FloorSquare(10, 10, 1)}},
      {"triangles out of range and degenerate", {DownLight(0, 0)}, {{{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 0, 1}}}}},
  };
  for (const Case& c : cases) {
    const BeamCoverageResult r = ComputeBeamCoverage(c.sources, c.receivers, {}, 6000, 400, 30000);
    EXPECT_EQ(r.area, 0.0) << c.what;
    EXPECT_FALSE(r.approximate) << c.what;
  }
}

// A projector 5 m in front of the plane y = 0, looking along +Y with Z up: its image there is
// width x (width x aspect), centred on the origin unless shifted.
ProjectorLightSource Projector(double width, double aspect, std::pair<double, double> shifts = {0.0, 0.0},
                               double x = 0.0) {
  return ProjectorLightSourceFromCone("P", {x, -5.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 1.0, 0.0},
                                      width, aspect, 5.0 / width, 5.0, shifts, 1000.0, 0.05);
}

TEST(BeamClipVolume, SpansTheShiftedImageAtEveryDepth) {
  BeamClipVolume volume;
  EXPECT_FALSE(MakeBeamClipVolume(Projector(0.0, 0.75), volume));
  EXPECT_FALSE(MakeBeamClipVolume(Projector(4.0, 0.0), volume));
  // A horizontal shift of 0.25 image widths moves the image 1 m to the left (the -X of the
  // frame is the projector's right), a vertical one of 0.5 widths 2 m up.
  ASSERT_TRUE(MakeBeamClipVolume(Projector(4.0, 0.75, {0.25, 0.5}), volume));
  const auto inside = [&](double x, double y, double z) {
    return !ClipPolygonToBeam({{x - 1e-9, y, z}, {x + 1e-9, y, z}, {x, y + 1e-9, z}}, volume.planes).empty();
  };
  for (const double depth : {5.0, 10.0}) {
    const double k = depth / 5.0;
    const double cx = -1.0 * k, cy = 2.0 * k, hw = 2.0 * k, hh = 1.5 * k;
    EXPECT_TRUE(inside(cx, cy, -depth));
    EXPECT_TRUE(inside(cx + 0.99 * hw, cy + 0.99 * hh, -depth));
    EXPECT_FALSE(inside(cx + 1.01 * hw, cy, -depth));
    EXPECT_FALSE(inside(cx - 1.01 * hw, cy, -depth));
    EXPECT_FALSE(inside(cx, cy + 1.01 * hh, -depth));
    EXPECT_FALSE(inside(cx, cy - 1.01 * hh, -depth));
  }
  EXPECT_FALSE(inside(0.0, 0.0, 1.0));  // behind the lens
}

TEST(ClipPolygonToBeam, KeepsWhatLiesInsideAndDropsSlivers) {
  BeamClipVolume volume;
  ASSERT_TRUE(MakeBeamClipVolume(Projector(4.0, 0.75), volume));
  // A 6 m wide strip at 5 m depth keeps the image's 4 m.
  const auto clipped = ClipPolygonToBeam({{-3, -0.5, -5}, {3, -0.5, -5}, {3, 0.5, -5}, {-3, 0.5, -5}}, volume.planes);
  ASSERT_EQ(clipped.size(), 4u);
  double lo = 1e9, hi = -1e9;
  for (const Vector3D& p : clipped) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  EXPECT_NEAR(lo, -2.0, 1e-12);
  EXPECT_NEAR(hi, 2.0, 1e-12);
  EXPECT_TRUE(ClipPolygonToBeam({{-3, 5, -5}, {3, 5, -5}, {3, 6, -5}}, volume.planes).empty());
}

TEST(ComputeBeamCoverage, AFootprintTheGridMissesIsJudgedByOneSample) {
  // Two beams of 1 mm lighting opposite corners of one big triangle: the piece's bounding
  // rectangle is 1 m x 2 m for 2 mm², so the 64 x 64 grid misses both spots and one sample at
  // the mean of the first polygon judges the piece.
  const ReceiverMesh big{{{-4, 0, -3}, {4, 0, -3}, {0, 0, 4}}, {{0, 1, 2}}};
  const std::vector<ProjectorLightSource> spots = {Projector(0.001, 1.0, {0.0, 1000.0}, -0.5),
                                                   Projector(0.001, 1.0, {0.0, -1000.0}, 0.5)};
  int tests = 0;
  const IlluminanceOcclusionTest counting = [&](std::size_t, const ProjectorLightSource&, const Vector3D&) {
    ++tests;
    return false;
  };
  EXPECT_NEAR(ComputeBeamCoverage(spots, {big}, counting, 6000, 400, 30000).area, 2e-6, 1e-12);
  EXPECT_EQ(tests, 1);
  const IlluminanceOcclusionTest all = [](std::size_t, const ProjectorLightSource&, const Vector3D&) { return true; };
  EXPECT_EQ(ComputeBeamCoverage(spots, {big}, all, 6000, 400, 30000).area, 0.0);
}

}  // namespace
}  // namespace common_drave

namespace common_drave {
namespace {

TEST(ComputeBeamCoverage, ATriangleInsideAnyBeamCountsItsOwnArea) {
  // The triangle (0,0,0) (0.125,0,0) (0.125,0,0.125) on the plane y = 0: U = +X, V = +Z, so its
  // corners are (0,0) (0.125,0) (0.125,0.125) and its area 0.125² / 2 = 0.0078125 m², exact in
  // binary. Forty projectors 5 m before it, turned up to 0.1 rad about Z and moved up to 0.5 m,
  // hold it whole (their images are 4 x 3 m there); the round trip through their frames rounds
  // its corners differently for each. Ten of 0.1 m light parts of it. The union is the triangle.
  const ReceiverMesh triangle{{{0, 0, 0}, {0.125, 0, 0}, {0.125, 0, 0.125}}, {{0, 1, 2}}};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> turn(-0.1, 0.1), shift(-0.5, 0.5), spot(0.0, 0.125);
  std::vector<ProjectorLightSource> beams;
  for (int k = 0; k < 50; ++k) {
    const double a = turn(random), s = std::sin(a), c = std::cos(a);
    const bool narrow = k % 5 == 2;
    const double x = narrow ? spot(random) : shift(random), z = narrow ? spot(random) : shift(random);
    beams.push_back(ProjectorLightSourceFromCone("P", {x - 5.0 * s, -5.0 * c, z}, {-c, s, 0.0}, {0.0, 0.0, 1.0},
                                                 {s, c, 0.0}, narrow ? 0.1 : 4.0, 0.75, narrow ? 50.0 : 1.25, 5.0,
                                                 {0.0, 0.0}, 1000.0, 0.05));
  }
  const BeamCoverageResult r = ComputeBeamCoverage(beams, {triangle}, {}, 6000, 400, 30000);
  EXPECT_EQ(r.area, 0.0078125);
  EXPECT_FALSE(r.approximate);
  // The same with the narrow beams first.
  std::stable_partition(beams.begin(), beams.end(), [](const ProjectorLightSource& b) { return b.screen_width < 1; });
  EXPECT_EQ(ComputeBeamCoverage(beams, {triangle}, {}, 6000, 400, 30000).area, 0.0078125);
}

TEST(ComputeBeamCoverage, EachSampleTriesTheBeamsThatHoldItInBeamOrder) {
  // Twelve beams 0.3 m wide in a row along y = 0.5 (centres x = 0.1 + 0.07 k), overlapping by
  // 0.23 m, over the unit floor square; the odd ones are shadowed everywhere. A sample must try,
  // in order, every beam whose square holds it until an even one lights it.
  std::vector<ProjectorLightSource> beams;
  for (int k = 0; k < 12; ++k) beams.push_back(DownLight(0.1 + 0.07 * k, 0.5, 0.3));
  const auto holds = [](int k, const Vector3D& p) {
    return std::abs(p.x - (0.1 + 0.07 * k)) <= 0.15 && std::abs(p.y - 0.5) <= 0.15;
  };
  const auto near_an_edge = [](const Vector3D& p) {
    for (int k = 0; k < 12; ++k)
      if (std::abs(std::abs(p.x - (0.1 + 0.07 * k)) - 0.15) < 1e-9) return true;
    return std::abs(std::abs(p.y - 0.5) - 0.15) < 1e-9;
  };
  std::vector<std::pair<std::size_t, Vector3D>> calls;
  const IlluminanceOcclusionTest odd_dark = [&](std::size_t source, const ProjectorLightSource&, const Vector3D& p) {
    calls.emplace_back(source, p);
    return source % 2 == 1;
  };
  const BeamCoverageResult r = ComputeBeamCoverage(beams, {FloorSquare(0, 0, 1)}, odd_dark, 6000, 400, 30000);
  ASSERT_GT(calls.size(), 400u);
  std::size_t checked = 0;
  for (std::size_t i = 0; i < calls.size();) {
    const Vector3D p = calls[i].second;
    std::size_t j = i;
    while (j < calls.size() && calls[j].second.x == p.x && calls[j].second.y == p.y) ++j;
    if (!near_an_edge(p)) {
      std::vector<std::size_t> expected;
      for (int k = 0; k < 12; ++k)
        if (holds(k, p)) {
          expected.push_back(std::size_t(k));
          if (k % 2 == 0) break;
        }
      std::vector<std::size_t> tried;
      for (std::size_t c = i; c < j; ++c) tried.push_back(calls[c].first);
      EXPECT_EQ(tried, expected) << "sample at " << p.x << ", " << p.y;
      ++checked;
    }
    i = j;
  }
  EXPECT_GT(checked, 200u);
  // Beam k spans x in [0.07 k - 0.05, 0.07 k + 0.25], y in [0.35, 0.65]. The even ones join
  // into x in [-0.05, 0.95]; only the dark beam 11 reaches past it, to 1.02. On the floor the
  // footprint is 1 x 0.3 = 0.3 m², of which 0.95 x 0.3 = 0.285 m² is lit, sampled.
  EXPECT_NEAR(r.area, 0.285, 0.01);
}

}  // namespace
}  // namespace common_drave
