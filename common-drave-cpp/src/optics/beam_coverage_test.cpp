#include "optics/beam_coverage.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace common_drave
