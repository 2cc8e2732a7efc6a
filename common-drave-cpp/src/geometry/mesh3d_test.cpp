/*
 * Pins down the mesh record's defaults, the conversion from a builder's face list and the vertex
 * bounds. The face-list test works on literal points whose results can be checked by hand, while
 * the bounds are tested first on zero and one vertex and then on random clouds. Each test builds
 * its own records, so none depends on another having run.
 */
#include "geometry/mesh3d.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

TEST(Mesh3DTest, FreshRecordHasTheDefaults) {
  const Mesh3D m = MakeMesh3D();
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.uvs.empty());
  EXPECT_TRUE(m.polygons.empty());
  EXPECT_TRUE(m.polygon_slots.empty());
  EXPECT_TRUE(m.slot_names.empty());
  EXPECT_FALSE(m.has_box_origin);
  EXPECT_EQ(m.box_origin, (Vector3D{0, 0, 0}));
  EXPECT_EQ(m.box_origin_rotation_y, 0.0);
  EXPECT_FALSE(m.has_projection_direction);
  EXPECT_EQ(m.projection_direction_point, (Vector3D{0, 0, 0}));
  EXPECT_FALSE(m.procedural);
  EXPECT_EQ(m.procedural_preset, ProceduralPreset{});
  EXPECT_EQ(m.procedural_preset.body_width, 0.8);
  EXPECT_EQ(m.procedural_preset.body_height, 0.4);
  EXPECT_EQ(m.procedural_preset.body_depth, 1.1);
  EXPECT_EQ(m.procedural_preset.lens_diameter, 0.1);
  EXPECT_EQ(m.procedural_preset.lens_l1, 0.05);
  EXPECT_EQ(m.procedural_preset.lens_l2, 0.2);
  EXPECT_EQ(m.procedural_preset.lens_l3, 0.15);
}

TEST(Mesh3DTest, FaceListMirrorsZAndReversesCorners) {
  // Four distinct points make a wrong sign or index show up. The triangle's d of 99 lies past the
  // last point, so it would break the index rule if it reached the polygon.
  const Mesh3D m = MeshFromFaceList({{1, 2, 3}, {4, 5, 6}, {-7, 8, -9}, {0, 0, 0}},
                                    {{0, 1, 2, 3, false}, {0, 1, 2, 99, true}}, 0.01);
  ASSERT_EQ(m.vertices.size(), 4u);
  EXPECT_DOUBLE_EQ(m.vertices[0].x, 0.01);
  EXPECT_DOUBLE_EQ(m.vertices[0].y, 0.02);
  EXPECT_DOUBLE_EQ(m.vertices[0].z, -0.03);
  EXPECT_EQ(m.vertices[2], (Vector3D{-0.07, 0.08, 0.09}));
  ASSERT_EQ(m.polygons.size(), 2u);
  // The first corner stays in place and the rest run backwards: 0, 1, 2, 3 becomes 0, 3, 2, 1.
  EXPECT_EQ(m.polygons[0], (std::array<int32_t, 4>{0, 3, 2, 1}));
  EXPECT_EQ(m.polygons[1], (std::array<int32_t, 4>{0, 2, 1, -1}));  // d ignored
  EXPECT_TRUE(m.uvs.empty());
  EXPECT_TRUE(m.polygon_slots.empty());

  // Points are kept even when no face uses them.
  const Mesh3D no_faces = MeshFromFaceList({{1, 1, 1}}, {}, 1.0);
  EXPECT_EQ(no_faces.vertices.size(), 1u);
  EXPECT_TRUE(no_faces.polygons.empty());
}

TEST(Mesh3DTest, BoundsOfNoVerticesAreZeroAndInvalid) {
  const MeshBounds b = MeshPointsBounds(MakeMesh3D());
  EXPECT_FALSE(b.valid);
  EXPECT_EQ(b.minimum, (Vector3D{0, 0, 0}));
  EXPECT_EQ(b.maximum, (Vector3D{0, 0, 0}));

  Mesh3D one;
  one.vertices = {{-2, 3, 5}};
  const MeshBounds p = MeshPointsBounds(one);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.minimum, (Vector3D{-2, 3, 5}));
  EXPECT_EQ(p.maximum, (Vector3D{-2, 3, 5}));
}

TEST(Mesh3DTest, BoundsAreTheTightestBoxAroundEveryVertex) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coord(-1e3, 1e3);
  std::uniform_int_distribution<int> count(1, 60);
  for (int trial = 0; trial < 500; ++trial) {
    Mesh3D m;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) m.vertices.push_back({coord(rng), coord(rng), coord(rng)});
    const MeshBounds b = MeshPointsBounds(m);
    ASSERT_TRUE(b.valid);
    // One flag per side of the box: the three minima, then the three maxima.
    bool touches[6] = {};
    for (const Vector3D& v : m.vertices) {
      ASSERT_LE(b.minimum.x, v.x);
      ASSERT_LE(b.minimum.y, v.y);
      ASSERT_LE(b.minimum.z, v.z);
      ASSERT_GE(b.maximum.x, v.x);
      ASSERT_GE(b.maximum.y, v.y);
      ASSERT_GE(b.maximum.z, v.z);
      // Exact equality is meant here, since a tight bound is one of the vertex coordinates itself
      // and not a rounded result.
      touches[0] |= v.x == b.minimum.x;
      touches[1] |= v.y == b.minimum.y;
      touches[2] |= v.z == b.minimum.z;
      touches[3] |= v.x == b.maximum.x;
      touches[4] |= v.y == b.maximum.y;
      touches[5] |= v.z == b.maximum.z;
    }
    // The comparisons above would also accept a box that is too large; a vertex on each of the six
    // sides rules that out.
    for (bool t : touches) ASSERT_TRUE(t);
  }
}

}  // namespace
}  // namespace common_drave
