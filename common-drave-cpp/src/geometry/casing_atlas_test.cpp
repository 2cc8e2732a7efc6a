/*
 * Checks the box from its size to its mesh, mostly on one body of 0.8 x 0.4 x 1.1 m whose layout
 * can be worked out by hand. Layout and uvs are compared with such numbers, while the mesh is
 * compared with the uvs and tested for its geometry: winding, flatness and extent. Invalid sizes
 * must give empty results at each stage.
 */
#include "geometry/casing_atlas.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/mesh_testing.h"

namespace common_drave {
namespace {

TEST(IsValidCasingSize, AllSidesFiniteAndPositive) {
  struct Case {
    CasingSize size;
    bool valid;
  };
  // There is no lower limit besides 0, so a body of a thousandth of a millimetre passes.
  const Case cases[] = {
      {{0.8, 0.4, 1.1}, true},  {{1e-6, 1e-6, 1e-6}, true}, {{0.0, 0.4, 1.1}, false},
      {{0.8, -0.4, 1.1}, false}, {{0.8, 0.4, NAN}, false},  {{INFINITY, 0.4, 1.1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidCasingSize(c.size), c.valid) << c.size.width << " " << c.size.height << " " << c.size.depth;
  }
}

TEST(CasingAtlasLayout, DefaultBodyAndSmallBody) {
  const CasingAtlas atlas = CasingAtlasLayout({0.8, 0.4, 1.1});
  EXPECT_DOUBLE_EQ(atlas.width, 196.0);
  EXPECT_DOUBLE_EQ(atlas.height, 198.0);
  // The second column starts at 2 + 80 + 2 = 84. The last face is 80 wide in a column of 110, so
  // 30 cm beside it stay unused.
  const CasingRect want[] = {{2, 2, 80, 40},   {2, 44, 80, 40},  {84, 2, 110, 40},
                             {84, 44, 110, 40}, {2, 86, 80, 110}, {84, 86, 80, 110}};
  for (int f = 0; f < kCasingFaceCount; ++f) {
    EXPECT_NEAR(atlas.faces[f].x, want[f].x, 1e-9) << f;
    EXPECT_NEAR(atlas.faces[f].y, want[f].y, 1e-9) << f;
    EXPECT_NEAR(atlas.faces[f].width, want[f].width, 1e-9) << f;
    EXPECT_NEAR(atlas.faces[f].height, want[f].height, 1e-9) << f;
  }
  // Here depth equals width: 10 + 10 + 6 = 26 across and 5 + 5 + 10 + 8 = 28 down.
  const CasingAtlas small = CasingAtlasLayout({0.1, 0.05, 0.1});
  EXPECT_NEAR(small.width, 26.0, 1e-9);
  EXPECT_NEAR(small.height, 28.0, 1e-9);
  EXPECT_EQ(CasingAtlasLayout({0.0, 0.4, 1.1}).width, 0.0);
}

TEST(CasingAtlasUv, FractionsOfTheAtlasAndZeroWhenInvalid) {
  const CasingAtlasUvs uvs = CasingAtlasUv({0.8, 0.4, 1.1});
  EXPECT_DOUBLE_EQ(uvs.width, 1.96);
  EXPECT_DOUBLE_EQ(uvs.height, 1.98);
  EXPECT_DOUBLE_EQ(uvs.faces[2].u_min, 84.0 / 196.0);
  EXPECT_DOUBLE_EQ(uvs.faces[2].v_max, 42.0 / 198.0);
  EXPECT_DOUBLE_EQ(uvs.faces[5].u_max, 164.0 / 196.0);
  // The lowest edge is 86 + 110 = 196, which leaves the 2 cm margin under it.
  EXPECT_DOUBLE_EQ(uvs.faces[5].v_max, 196.0 / 198.0);
  const CasingAtlasUvs none = CasingAtlasUv({0.8, 0.0, 1.1});
  EXPECT_EQ(none.width, 0.0);
  for (const CasingUvRect& r : none.faces) {
    EXPECT_EQ(r.u_min + r.v_min + r.u_max + r.v_max, 0.0);
  }
}

TEST(BuildCasingMesh, SixOutwardQuadsOnTheBoxWithTheirAtlasRectangles) {
  EXPECT_TRUE(BuildCasingMesh({0.8, 0.0, 1.1}).vertices.empty());
  const CasingSize size{0.8, 0.4, 1.1};
  const Mesh3D mesh = BuildCasingMesh(size);
  EXPECT_EQ(testing::MeshRecordError(mesh), "");
  // The sizes are asserted, not just expected, because the loop below indexes by them.
  ASSERT_EQ(mesh.vertices.size(), 24u);
  ASSERT_EQ(mesh.uvs.size(), 24u);
  ASSERT_EQ(mesh.polygons.size(), 6u);
  EXPECT_TRUE(mesh.polygon_slots.empty());
  const CasingAtlasUvs uvs = CasingAtlasUv(size);
  // The front lies at z = 0 and the body extends backwards, so its centre is at half the depth,
  // -0.55.
  const Vector3D box_centre{0.0, 0.0, -0.55};
  for (int f = 0; f < kCasingFaceCount; ++f) {
    const auto& poly = mesh.polygons[f];
    EXPECT_EQ(poly, (std::array<int32_t, 4>{4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3}));
    const Vector3D a = mesh.vertices[poly[0]], b = mesh.vertices[poly[1]], c = mesh.vertices[poly[2]];
    const Vector3D d = mesh.vertices[poly[3]];
    // The cross product follows the winding of the first three corners, so a reversed quad would
    // give a negative dot product with the direction away from the centre.
    const Vector3D normal = (b - a).Cross(c - a);
    const Vector3D centre = (a + b + c + d) * 0.25;
    EXPECT_GT(normal.Dot(centre - box_centre), 0.0) << "face " << f << " faces inwards";
    // The fourth corner must lie in the plane of the other three.
    EXPECT_NEAR(normal.Dot(d - a), 0.0, 1e-12) << "face " << f << " is not flat";
    const CasingUvRect& r = uvs.faces[f];
    // Compared exactly, since the mesh takes its values from the same CasingAtlasUv call with the
    // same size.
    EXPECT_EQ(mesh.uvs[4 * f], std::make_pair(r.u_min, r.v_min));
    EXPECT_EQ(mesh.uvs[4 * f + 1], std::make_pair(r.u_min, r.v_max));
    EXPECT_EQ(mesh.uvs[4 * f + 2], std::make_pair(r.u_max, r.v_max));
    EXPECT_EQ(mesh.uvs[4 * f + 3], std::make_pair(r.u_max, r.v_min));
  }
  const MeshBounds bounds = MeshPointsBounds(mesh);
  // Halving a double here is exact, so 0.8 / 2 equals the literal 0.4.
  EXPECT_EQ(bounds.minimum, (Vector3D{-0.4, -0.2, -1.1}));
  EXPECT_EQ(bounds.maximum, (Vector3D{0.4, 0.2, 0.0}));
}

}  // namespace
}  // namespace common_drave
