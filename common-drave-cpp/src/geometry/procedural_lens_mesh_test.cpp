#include "geometry/procedural_lens_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "geometry/mesh_testing.h"
#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

LensShape Shape(int32_t type, double d, double l1, double l2 = 0.2, double l3 = 0.15) {
  return {type, d, l1, l2, l3};
}

TEST(ProceduralLensMeshTest, StraightLensFigures) {
  const Result<LensMesh> built = BuildProceduralLensMesh(Shape(0, 0.1, 0.05), 24, 1);
  ASSERT_TRUE(built) << built.message();
  EXPECT_EQ(built.message(), "");
  const LensMesh& r = built.value();
  EXPECT_EQ(r.mesh.vertices.size(), 194u);  // ring 0, back centre, 7 front rings, apex
  ASSERT_EQ(r.mesh.polygons.size(), 216u);
  for (int i = 0; i < 216; ++i) {
    const bool triangle = i < 24 || i >= 192;
    ASSERT_EQ(r.mesh.polygons[i][3] == -1, triangle) << i;
  }
  EXPECT_EQ(r.glass_first_face, 168);
  EXPECT_EQ(r.mesh.slot_names, (std::vector<std::string>{"LensOff", "LensOn"}));
  ASSERT_EQ(r.mesh.polygon_slots.size(), 216u);
  for (int i = 0; i < 216; ++i) ASSERT_EQ(r.mesh.polygon_slots[i], i < 168 ? 0 : 1) << i;
  EXPECT_EQ(r.exit_point, (Vector3D{0, 0, -0.05}));
  EXPECT_EQ(r.exit_dir, (Vector3D{0, 0, -1}));
  EXPECT_EQ(r.smooth_angle_deg, 40.0);
  // Back ring at the origin, lip at 2.5 cm, widened to 1.1 R; apex 0.2 t behind the exit.
  EXPECT_EQ(r.mesh.vertices[0], (Vector3D{-0.05, 0, 0}));
  EXPECT_EQ(r.mesh.vertices[24], (Vector3D{0, 0, 0}));
  EXPECT_EQ(r.mesh.vertices[25], (Vector3D{-0.05, 0, -0.025}));
  EXPECT_EQ(r.mesh.vertices[49], (Vector3D{-0.055, 0, -0.025}));
  EXPECT_EQ(r.mesh.vertices[73], (Vector3D{-0.055, 0, -0.05}));
  EXPECT_EQ(r.mesh.vertices[97], (Vector3D{-0.88 * 0.055, 0, -0.05}));
  EXPECT_EQ(r.mesh.vertices[121], (Vector3D{-0.84 * 0.055, 0, -0.04}));
  EXPECT_EQ(r.mesh.vertices.back(), (Vector3D{0, 0, -0.05 + 0.002}));
  const MeshBounds b = MeshPointsBounds(r.mesh);
  EXPECT_NEAR(b.minimum.z, -0.05, 1e-12);
  EXPECT_NEAR(b.maximum.z, 0.0, 1e-12);
  EXPECT_NEAR(b.maximum.x, 0.055, 1e-12);
  EXPECT_EQ(testing::MeshRecordError(r.mesh), "");
  EXPECT_EQ(testing::OpenOrFlippedEdges(r.mesh), 0);
  // Normals point outwards, around about the volume of a tube 5 cm across and long.
  const double tube = std::numbers::pi * 0.05 * 0.05 * 0.05;
  EXPECT_GT(testing::SignedVolume(r.mesh), 0.9 * tube);
  EXPECT_LT(testing::SignedVolume(r.mesh), 1.1 * tube);
}

TEST(ProceduralLensMeshTest, ValidationMessages) {
  struct Case {
    LensShape shape;
    const char* error;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {Shape(0, 0, 0.05), "lens diameter must be > 0"},
      {Shape(1, -0.1, 0.05), "lens diameter must be > 0"},
      {Shape(0, nan, 0.05), "lens diameter must be > 0"},
      {Shape(0, inf, 0.05), "lens diameter must be > 0"},
      {Shape(0, 0.1, 0), "straight lens: L1 must be > 0"},
      {Shape(0, 0.1, -1), "straight lens: L1 must be > 0"},
      {Shape(0, 0.1, inf), "straight lens: L1 must be > 0"},
      {Shape(1, 0.1, 0.05, 0), "bent lens: L2 must be > 0"},
      {Shape(2, 0.1, 0.05, nan), "bent lens: L2 must be > 0"},
      {Shape(2, 0.1, 0, 0.2), "bent-180 lens: L1 must be > 0"},
      {Shape(2, 0.1, 0.05, 0.1), "bent-180 lens: L2 must exceed the diameter and L3 be > 0"},
      {Shape(2, 0.1, 0.05, 0.2, 0), "bent-180 lens: L2 must exceed the diameter and L3 be > 0"},
      {Shape(2, 0.1, 0.05, 0.2, inf), "bent-180 lens: L2 must exceed the diameter and L3 be > 0"},
      {Shape(1, 0.1, 0.0499), "bent-90 lens: L1 must be at least half the diameter"},
      {Shape(1, 0.1, nan), "bent-90 lens: L1 must be at least half the diameter"},
      {Shape(3, 0.1, 0.05), "unknown lens type"},
      {Shape(-1, 0.1, 0.05), "unknown lens type"},
      // The first failing check wins.
      {Shape(0, 0, 0), "lens diameter must be > 0"},
      {Shape(2, 0.1, 0, 0), "bent lens: L2 must be > 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Result<LensMesh> r = BuildProceduralLensMesh(c.shape, 24, 4);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message(), c.error);
  }
  // Exactly half the diameter passes.
  EXPECT_TRUE(BuildProceduralLensMesh(Shape(1, 0.1, 0.05), 24, 1).ok());
  // Bent180 has no check on L1 or L3 against the radius: short tubes build, mitred or bent.
  for (int32_t bend : {1, 8}) {
    EXPECT_TRUE(BuildProceduralLensMesh(Shape(2, 0.1, 0.0499, 0.2, 0.15), 24, bend).ok());
    EXPECT_TRUE(BuildProceduralLensMesh(Shape(2, 0.1, 0.05, 0.2, 0.0499), 24, bend).ok());
    EXPECT_TRUE(BuildProceduralLensMesh(Shape(2, 0.1, 0.01, 0.2, 0.01), 24, bend).ok());
  }
}

TEST(ProceduralLensMeshTest, SegmentCounts) {
  struct Case {
    int32_t radial, bend;
    int32_t n;
    bool arcs;
  };
  for (const Case c :
       {Case{0, 0, 3, false}, Case{3, 1, 3, false}, Case{4, 2, 4, true}, Case{-7, 5, 3, true},
        Case{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
             kMaxMeshSegments, true}}) {
    SCOPED_TRACE(c.radial);
    // Bent90: ring 0, the mitre ring or k + 1 arc rings, back centre, 7 front rings, apex.
    const Result<LensMesh> built = BuildProceduralLensMesh(Shape(1, 0.1, 0.1, 0.2), c.radial, c.bend);
    ASSERT_TRUE(built);
    const LensMesh& r = built.value();
    const int32_t k = std::min(std::max(c.bend, 1), kMaxBendSegments);
    const size_t rings = 1 + (c.arcs ? k + 1 : 1) + 7;
    EXPECT_EQ(r.mesh.vertices.size(), rings * c.n + 2);
    EXPECT_EQ(r.glass_first_face, static_cast<int32_t>(r.mesh.polygons.size()) - 2 * c.n);
  }
}

TEST(ProceduralLensMeshTest, BentLensExits) {
  // Bent90 (cm): exit at (D + L2, 0, L1), along +x; in the mesh z is mirrored.
  const Result<LensMesh> b90 = BuildProceduralLensMesh(Shape(1, 0.1, 0.1, 0.2), 16, 6);
  ASSERT_TRUE(b90);
  EXPECT_EQ(b90->exit_point, (Vector3D{0.3, 0, -0.1}));
  EXPECT_EQ(b90->exit_dir, (Vector3D{1, 0, 0}));
  // Bent180: exit at (L2, 0, L1 - L3), pointing back towards the mount.
  const Result<LensMesh> b180 = BuildProceduralLensMesh(Shape(2, 0.1, 0.3, 0.25, 0.2), 16, 1);
  ASSERT_TRUE(b180);
  EXPECT_EQ(b180->exit_point, (Vector3D{0.25, 0, -0.1}));
  EXPECT_EQ(b180->exit_dir, (Vector3D{0, 0, 1}));
}

TEST(ProceduralLensMeshTest, MitredBent180WithShortDropHasNoLip) {
  // L3 <= R: the front has length max(L3 - R, 0) = 0, so no lip rings and a recess
  // of 0.001 cm; the lens is built all the same.
  const int n = 12;
  for (const double l3 : {0.04, 0.05}) {
    SCOPED_TRACE(l3);
    const Result<LensMesh> built = BuildProceduralLensMesh(Shape(2, 0.1, 0.2, 0.3, l3), n, 1);
    ASSERT_TRUE(built) << built.message();
    const LensMesh& r = built.value();
    EXPECT_EQ(r.mesh.vertices.size(), size_t(8 * n + 2));  // ring 0, A, B, 5 front rings
    // The recess lies t = 0.001 cm behind the exit plane z = L1 - L3 (16 or 15 cm),
    // the dome ring t (1 - 0.8 0.7071) behind it.
    const double t = 0.001, plane = 0.2 - l3;
    const size_t dome = r.mesh.vertices.size() - 1 - n;
    EXPECT_NEAR(r.mesh.vertices[dome - n].z, -(plane + 0.01 * t), 1e-15);
    EXPECT_NEAR(r.mesh.vertices[dome].z, -(plane + 0.01 * t * (1 - 0.8 * 0.7071)), 1e-15);
    EXPECT_EQ(r.exit_point, (Vector3D{0.3, 0, -plane}));
    EXPECT_EQ(testing::OpenOrFlippedEdges(r.mesh), 0);
    EXPECT_GT(testing::SignedVolume(r.mesh), 0.0);
  }
}

TEST(ProceduralLensMeshTest, RandomValidShapesGiveClosedSlottedMeshes) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> diameter(0.01, 0.5), length(0.001, 1.0);
  std::uniform_int_distribution<int> type(0, 2), radial(-2, 40), bend(-1, 12);
  for (int trial = 0; trial < 600; ++trial) {
    LensShape s{type(rng), diameter(rng), length(rng), length(rng), length(rng)};
    if (s.type == 1) s.l1 = std::max(s.l1, s.diameter / 2);
    if (s.type == 2) {
      s.l1 = std::max(s.l1, s.diameter / 2);
      s.l2 += s.diameter;
      s.l3 = std::max(s.l3, s.diameter / 2);
    }
    const Result<LensMesh> built = BuildProceduralLensMesh(s, radial(rng), bend(rng));
    ASSERT_TRUE(built) << built.message();
    const LensMesh& r = built.value();
    ASSERT_EQ(testing::MeshRecordError(r.mesh), "");
    ASSERT_EQ(testing::OpenOrFlippedEdges(r.mesh), 0);
    ASSERT_GT(testing::SignedVolume(r.mesh), 0.0);  // normals outwards
    ASSERT_EQ(r.mesh.polygon_slots.size(), r.mesh.polygons.size());
    ASSERT_NEAR(r.exit_dir.Length(), 1.0, 1e-12);
    // The apex of the glass lies just behind the exit, on its axis.
    const Vector3D back = r.exit_point - r.mesh.vertices.back();
    ASSERT_GT(back.Dot(r.exit_dir), 0.0);
    ASSERT_LT(back.Dot(r.exit_dir), 0.1 * s.diameter + 1e-9);
    ASSERT_LT((back - r.exit_dir * back.Dot(r.exit_dir)).Length(), 1e-12);
  }
}

}  // namespace
}  // namespace common_drave
