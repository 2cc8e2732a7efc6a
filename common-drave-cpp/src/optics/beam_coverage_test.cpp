#include "optics/beam_coverage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace common_drave {
namespace {

Polygon2D Square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

// A projector 5 m in front of the plane y = 0, looking along +Y with Z up: its image there is
// width x (width x aspect), centred on the origin unless shifted.
ProjectorLightSource Projector(double width, double aspect, std::pair<double, double> shifts = {0.0, 0.0},
                               double x = 0.0) {
  return ProjectorLightSourceFromCone("P", {x, -5.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 1.0, 0.0},
                                      width, aspect, 5.0 / width, 5.0, shifts, 1000.0, 0.05);
}

// A rectangle in the plane y = 0, as two triangles.
ReceiverMesh Screen(double x0, double x1, double z0, double z1) {
  return {{{x0, 0.0, z0}, {x1, 0.0, z0}, {x1, 0.0, z1}, {x0, 0.0, z1}}, {{0, 1, 2}, {0, 2, 3}}};
}

TEST(UnionAreaOfConvexPolygons, MeasuresOverlapsOnce) {
  struct Case {
    const char* name;
    std::vector<Polygon2D> polygons;
    double area;
  } cases[] = {
      {"none", {}, 0.0},
      {"one clockwise", {{{0, 0}, {0, 2}, {3, 2}, {3, 0}}}, 6.0},
      {"two identical squares", {Square(0, 0, 1), Square(0, 0, 1)}, 1.0},
      {"two squares sharing an edge", {Square(0, 0, 1), Square(1, 0, 1)}, 2.0},
      {"two squares overlapping by a quarter", {Square(0, 0, 1), Square(0.5, 0.5, 1)}, 1.75},
      {"a triangle inside a square", {Square(0, 0, 2), {{0.5, 0.5}, {1.5, 0.5}, {1, 1.5}}}, 4.0},
      {"a square inside a diamond", {Square(0, 0, 2), {{1, -1}, {3, 1}, {1, 3}, {-1, 1}}}, 8.0},
      {"a diamond over a square's corner", {Square(0, 0, 2), {{2, 1}, {3, 2}, {2, 3}, {1, 2}}}, 4.0 + 2.0 - 0.5},
      {"three apart", {Square(0, 0, 1), Square(2, 0, 1), Square(4, 0, 1)}, 3.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(UnionAreaOfConvexPolygons(c.polygons), c.area, 1e-12) << c.name;
}

TEST(ConvexPolygonContains, CountsTheBoundaryAsInsideForEitherOrientation) {
  const Polygon2D ccw = Square(0, 0, 1);
  const Polygon2D cw(ccw.rbegin(), ccw.rend());
  for (const auto& [polygon, sign] : {std::pair{ccw, 1.0}, std::pair{cw, -1.0}}) {
    EXPECT_TRUE(ConvexPolygonContains(polygon, sign, {0.5, 0.5}));
    EXPECT_TRUE(ConvexPolygonContains(polygon, sign, {1.0, 0.5}));
    EXPECT_TRUE(ConvexPolygonContains(polygon, sign, {0.0, 0.0}));
    EXPECT_FALSE(ConvexPolygonContains(polygon, sign, {1.01, 0.5}));
    EXPECT_FALSE(ConvexPolygonContains(polygon, sign, {0.5, -0.01}));
  }
  EXPECT_TRUE(ConvexPolygonContains({}, 1.0, {1e9, -1e9}));
  EXPECT_GT(SignedPolygonArea(ccw), 0.0);
  EXPECT_LT(SignedPolygonArea(cw), 0.0);
  EXPECT_EQ(SignedPolygonArea({}), 0.0);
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

TEST(ComputeBeamCoverage, MeasuresTheFootprintAndItsShadowedPart) {
  const IlluminanceOcclusionTest none;
  // Fully lit: the 4 m x 3 m image on a screen of the same size, and on a larger one.
  BeamCoverageResult r = ComputeBeamCoverage({Projector(4.0, 0.75)}, {Screen(-2, 2, -1.5, 1.5)}, none);
  EXPECT_NEAR(r.lit_area, 12.0, 1e-9);
  EXPECT_FALSE(r.approximate);
  r = ComputeBeamCoverage({Projector(4.0, 0.75)}, {Screen(-5, 5, -5, 5)}, none);
  EXPECT_NEAR(r.lit_area, 12.0, 1e-9);
  r = ComputeBeamCoverage({Projector(1.0, 1.0)}, {Screen(-0.5, 0.5, -0.5, 0.5)}, none);
  EXPECT_NEAR(r.lit_area, 1.0, 1e-9);

  // Two beams overlapping by half count the overlap once.
  r = ComputeBeamCoverage({Projector(4.0, 0.75), Projector(4.0, 0.75, {0, 0}, 2.0)}, {Screen(-5, 5, -5, 5)}, none);
  EXPECT_NEAR(r.lit_area, 18.0, 1e-9);

  // The left half in shadow: half the area, within the sampling's resolution.
  const IlluminanceOcclusionTest left = [](std::size_t, const ProjectorLightSource&, const Vector3D& p) {
    return p.x < 0.0;
  };
  r = ComputeBeamCoverage({Projector(4.0, 0.75)}, {Screen(-2, 2, -1.5, 1.5)}, left);
  EXPECT_NEAR(r.lit_area, 6.0, 0.12);
  EXPECT_FALSE(r.approximate);
  // A second beam lighting the shadowed half from elsewhere lights it again.
  const IlluminanceOcclusionTest first_only = [](std::size_t i, const ProjectorLightSource&, const Vector3D& p) {
    return i == 0 && p.x < 0.0;
  };
  r = ComputeBeamCoverage({Projector(4.0, 0.75), Projector(4.0, 0.75)}, {Screen(-2, 2, -1.5, 1.5)}, first_only);
  EXPECT_NEAR(r.lit_area, 12.0, 1e-9);

  // Everything in shadow, nothing in a beam, no receivers, no usable source.
  const IlluminanceOcclusionTest all = [](std::size_t, const ProjectorLightSource&, const Vector3D&) { return true; };
  EXPECT_EQ(ComputeBeamCoverage({Projector(4.0, 0.75)}, {Screen(-2, 2, -1.5, 1.5)}, all).lit_area, 0.0);
  EXPECT_EQ(ComputeBeamCoverage({Projector(4.0, 0.75)}, {Screen(10, 12, -1, 1)}, none).lit_area, 0.0);
  EXPECT_EQ(ComputeBeamCoverage({Projector(4.0, 0.75)}, {}, none).lit_area, 0.0);
  EXPECT_EQ(ComputeBeamCoverage({Projector(0.0, 0.75)}, {Screen(-2, 2, -1.5, 1.5)}, none).lit_area, 0.0);
}

TEST(ComputeBeamCoverage, DropsDegenerateTrianglesAndJudgesThinFootprintsByOneSample) {
  ReceiverMesh mesh = Screen(-2, 2, -1.5, 1.5);
  mesh.triangles.push_back({0, 1, 7});   // an index out of range
  mesh.triangles.push_back({0, 0, 2});   // no first edge
  mesh.triangles.push_back({0, 1, 1});   // no area
  mesh.triangles.push_back({-1, 1, 2});  // a negative index
  EXPECT_NEAR(ComputeBeamCoverage({Projector(4.0, 0.75)}, {mesh}, {}).lit_area, 12.0, 1e-9);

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
  EXPECT_NEAR(ComputeBeamCoverage(spots, {big}, counting).lit_area, 2e-6, 1e-12);
  EXPECT_EQ(tests, 1);
  const IlluminanceOcclusionTest all = [](std::size_t, const ProjectorLightSource&, const Vector3D&) { return true; };
  EXPECT_EQ(ComputeBeamCoverage(spots, {big}, all).lit_area, 0.0);
}

TEST(ComputeBeamCoverage, PastTheTestBudgetCountsTheRestFullyLitAndSaysSo) {
  // A screen of many small pieces, all in shadow: the pieces tested before the budget ran out
  // give nothing, those after it count whole.
  ReceiverMesh grid;
  const int n = 20;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) grid.points.push_back({-2.0 + 4.0 * i / n, 0.0, -1.5 + 3.0 * j / n});
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i;
      grid.triangles.push_back({a, a + 1, a + n + 2});
      grid.triangles.push_back({a, a + n + 2, a + n + 1});
    }
  }
  const IlluminanceOcclusionTest all = [](std::size_t, const ProjectorLightSource&, const Vector3D&) { return true; };
  const BeamCoverageResult full = ComputeBeamCoverage({Projector(4.0, 0.75)}, {grid}, all);
  EXPECT_EQ(full.lit_area, 0.0);
  EXPECT_FALSE(full.approximate);
  const BeamCoverageResult cut = ComputeBeamCoverage({Projector(4.0, 0.75)}, {grid}, all, 6000, 400, 100);
  EXPECT_TRUE(cut.approximate);
  EXPECT_GT(cut.lit_area, 0.0);
  EXPECT_LT(cut.lit_area, 12.0);
  // Every piece is the same size, so the lit area is a whole number of pieces.
  const double piece = 12.0 / (2 * n * n);
  EXPECT_NEAR(std::fmod(cut.lit_area / piece + 0.5, 1.0), 0.5, 1e-6);
}

}  // namespace
}  // namespace common_drave
