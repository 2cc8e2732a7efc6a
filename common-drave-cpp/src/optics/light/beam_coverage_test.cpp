#include "optics/light/beam_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
