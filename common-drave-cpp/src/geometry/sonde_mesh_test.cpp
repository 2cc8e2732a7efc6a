/*
 * Checks the probe model at both resolutions, first at size 1 and then at size 15. The polygon
 * form gives the point and face counts, and its Mesh3D conversion is tested for consistent
 * records, matched edges, facing and bounds. Scaling is judged by comparing two builds of the low
 * resolution.
 */
#include "geometry/sonde_mesh.h"

#include <gtest/gtest.h>

#include "geometry/mesh_testing.h"

namespace common_drave {
namespace {

TEST(SondeMeshTest, CountsOutlineAndClosedSurface) {
  struct Case {
    bool high;
    size_t points, faces, triangles;
  };
  // The counts fit one closed surface without holes: 520 quads have 520 * 4 / 2 = 1040 edges and
  // 522 - 1040 + 520 = 2; the low resolution has (246 * 4 + 18 * 3) / 2 = 519 edges and 257 - 519
  // + 264 = 2.
  for (const Case c : {Case{true, 522, 520, 0}, Case{false, 257, 264, 18}}) {
    SCOPED_TRACE(c.high);
    const PolyMesh p = BuildSondeMesh(1.0, c.high);
    EXPECT_EQ(p.points.size(), c.points);
    EXPECT_EQ(p.faces.size(), c.faces);
    size_t triangles = 0;
    for (const auto& f : p.faces) {
      ASSERT_TRUE(f.size() == 3 || f.size() == 4);
      triangles += f.size() == 3;
    }
    EXPECT_EQ(triangles, c.triangles);
    const Mesh3D m = MeshFromPolyMesh(p);
    EXPECT_EQ(testing::MeshRecordError(m), "");
    EXPECT_EQ(testing::OpenOrFlippedEdges(m), 0);
    EXPECT_LT(testing::SignedVolume(m), 0);  // faces as the box's
    const MeshBounds b = MeshPointsBounds(m);
    EXPECT_NEAR(b.minimum.x, -0.137, 1e-9);
    EXPECT_NEAR(b.maximum.x, 0.105, 1e-9);
    EXPECT_NEAR(b.minimum.y, -0.254, 1e-9);
    EXPECT_NEAR(b.maximum.y, 0.254, 1e-9);
    EXPECT_NEAR(b.minimum.z, -0.746, 1e-9);
    EXPECT_NEAR(b.maximum.z, 0.254, 1e-9);
    for (const Vector3D& v : p.points) {
      ASSERT_GE(v.Length(), 0.10);
      ASSERT_LE(v.Length(), 0.75);
    }
  }
}

TEST(SondeMeshTest, PointsScaleWithSize) {
  const PolyMesh unit = BuildSondeMesh(1.0, false);
  const PolyMesh big = BuildSondeMesh(15.0, false);
  ASSERT_EQ(big.points.size(), unit.points.size());
  for (size_t i = 0; i < unit.points.size(); ++i) {
    ASSERT_DOUBLE_EQ(big.points[i].x, 15.0 * unit.points[i].x);
    ASSERT_DOUBLE_EQ(big.points[i].z, 15.0 * unit.points[i].z);
  }
  // Size moves points only; the face indices must not depend on it.
  EXPECT_EQ(big.faces, unit.faces);
}

}  // namespace
}  // namespace common_drave
