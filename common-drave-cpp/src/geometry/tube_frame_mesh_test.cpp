/*
 * Checks the frame builder by its counts, extents and mesh consistency, then by its handling of
 * thickness, collapsed axes and bad sizes. Expected counts follow from the construction: eight
 * corners of 42 points and 32 faces, plus eight quads for each of the twelve tubes. The closing
 * test repeats the mesh checks over random boxes, working out the tube size by the builder's own
 * rule to bound the volume.
 */
#include "geometry/tube_frame_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "geometry/mesh_testing.h"
#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TubeFrameMeshTest, DefaultFrameFigures) {
  const std::optional<TubeFrameMesh> built = BuildTubeFrameMesh(2, 2, 2, 0.09);
  ASSERT_TRUE(built.has_value());
  const TubeFrameMesh& f = *built;
  EXPECT_EQ(f.smooth_angle_deg, 40.0);
  // 8 * 42 = 336 points, none shared, and 8 * 32 corner faces plus 12 * 8 tube quads = 352
  // polygons.
  EXPECT_EQ(f.mesh.vertices.size(), 336u);
  EXPECT_EQ(f.mesh.polygons.size(), 352u);
  // Corner 0, point 0 (3.5, 0.892, 0): at the inner extent 1 - 3.5 s in x, z mirrored.
  EXPECT_EQ(f.mesh.vertices[0], (Vector3D{0.685, 1 - 0.09 * 0.892, -1}));
  // Corner 7 negates every axis.
  EXPECT_EQ(f.mesh.vertices[7 * 42], (Vector3D{-0.685, -(1 - 0.09 * 0.892), 1}));
  const MeshBounds b = MeshPointsBounds(f.mesh);
  EXPECT_EQ(b.minimum, (Vector3D{-1, -1, -1}));
  EXPECT_EQ(b.maximum, (Vector3D{1, 1, 1}));
  EXPECT_EQ(testing::MeshRecordError(f.mesh), "");
  EXPECT_EQ(testing::OpenOrFlippedEdges(f.mesh), 0);
  // Normals point outwards; the tubes, which share their corners, hold less
  // than twelve full square tubes along the edges.
  EXPECT_GT(testing::SignedVolume(f.mesh), 0.0);
  // Four tubes run along each axis, so the bound is 4 * 0.0081 * 6 = 0.1944; the real volume is
  // lower because corners are counted three times in it and the edges are chamfered.
  EXPECT_LT(testing::SignedVolume(f.mesh), 4 * 0.09 * 0.09 * (2 + 2 + 2));
  int triangles = 0;
  // A fourth index of -1 marks a triangle.
  for (const auto& p : f.mesh.polygons) triangles += p[3] == -1;
  EXPECT_EQ(triangles, 16);  // two per corner
  EXPECT_TRUE(f.mesh.uvs.empty());
}

TEST(TubeFrameMeshTest, ThicknessAndCollapsedAxes) {
  struct Case {
    double w, h, d, t;
    size_t points, polygons;
  };
  // Each collapsed axis merges four rings of eight points and drops four tubes of eight quads, so
  // both counts fall by 32: 336 and 352 become 304 and 320, then 272 and 288, then 240 and 256. In
  // the 2 x 4 x 4 box s is 0.5 and the ends lie 1.75 in, past the half side 1 but short of 2, so
  // only x collapses.
  const Case cases[] = {
      // Thickness 0, >= m/2 or NaN: s = m/4, which always collapses the smallest axis.
      {2, 4, 4, 0, 304, 320},
      {2, 4, 4, 1, 304, 320},
      {2, 4, 4, kNaN, 304, 320},
      {2, 4, 4, -0.1, 304, 320},
      // W = 0.5 with s = 0.1: 0.25 - 0.35 collapses x; x tube ends shared.
      {0.5, 2, 2, 0.1, 304, 320},
      {0.5, 0.5, 2, 0.1, 272, 288},
      {0.5, 0.5, 0.5, 0.1, 240, 256},
      {3, 2, 1, 0.05, 336, 352},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " " << c.h << " " << c.d << " " << c.t);
    const std::optional<TubeFrameMesh> built = BuildTubeFrameMesh(c.w, c.h, c.d, c.t);
    ASSERT_TRUE(built.has_value());
    const TubeFrameMesh& f = *built;
    EXPECT_EQ(f.mesh.vertices.size(), c.points);
    EXPECT_EQ(f.mesh.polygons.size(), c.polygons);
    EXPECT_EQ(testing::MeshRecordError(f.mesh), "");
    EXPECT_EQ(testing::OpenOrFlippedEdges(f.mesh), 0);
    EXPECT_GT(testing::SignedVolume(f.mesh), 0.0);  // outwards, collapsed axes too
  }
  // With x collapsed the shared tube ends lie on x = 0.
  const std::optional<TubeFrameMesh> thin = BuildTubeFrameMesh(0.5, 2, 2, 0.1);
  ASSERT_TRUE(thin.has_value());
  int on_plane = 0;
  for (const Vector3D& v : thin->mesh.vertices) on_plane += v.x == 0;
  // Four corner pairs along x with a ring of eight each. The remaining corner points reach inwards
  // no further than 0.25 - 0.1 = 0.15.
  EXPECT_EQ(on_plane, 4 * 8);
}

TEST(TubeFrameMeshTest, BadSizesGiveNoMesh) {
  for (const double bad : {0.0, -1.0, kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    // One bad side at a time beside two good ones, so the check of each axis is proved separately.
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_FALSE(BuildTubeFrameMesh(axis == 0 ? bad : 2, axis == 1 ? bad : 2, axis == 2 ? bad : 2, 0.09)
                       .has_value());
    }
  }
}

TEST(TubeFrameMeshTest, RandomFramesAreClosedAndFillTheirBox) {
  std::mt19937_64 rng(314);
  // The thickness range runs from below zero to above half of many sides, so both the given
  // thickness and the quarter of the smallest side are used.
  std::uniform_real_distribution<double> side(0.05, 10), thickness(-0.5, 3);
  for (int trial = 0; trial < 300; ++trial) {
    const double w = side(rng), h = side(rng), d = side(rng), t = thickness(rng);
    const std::optional<TubeFrameMesh> built = BuildTubeFrameMesh(w, h, d, t);
    ASSERT_TRUE(built.has_value());
    const TubeFrameMesh& f = *built;
    ASSERT_EQ(testing::MeshRecordError(f.mesh), "");
    ASSERT_EQ(testing::OpenOrFlippedEdges(f.mesh), 0);
    const double m = std::min({w, h, d});
    // Has to stay the same rule as in BuildTubeFrameMesh, or the volume bound below is worked out
    // for another tube size.
    const double s = t > 0 && t < m / 2 ? t : m / 4;
    ASSERT_GT(testing::SignedVolume(f.mesh), 0.0);
    ASSERT_LT(testing::SignedVolume(f.mesh), 4 * s * s * (w + h + d));
    const MeshBounds b = MeshPointsBounds(f.mesh);
    ASSERT_NEAR(b.maximum.x, w / 2, 1e-12);
    ASSERT_NEAR(b.minimum.y, -h / 2, 1e-12);
    ASSERT_NEAR(b.maximum.z, d / 2, 1e-12);
    // Holds with or without collapsed axes: 336 is 8 * 42, and each collapsed axis takes away 32.
    ASSERT_EQ(f.mesh.vertices.size() % 8, 0u);
  }
}

}  // namespace
}  // namespace common_drave
