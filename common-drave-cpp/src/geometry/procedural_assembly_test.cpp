#include "geometry/procedural_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/casing_atlas.h"
#include "geometry/mesh_testing.h"
#include "geometry/procedural_preset.h"
#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

TEST(ProceduralAssemblyTest, DefaultCasingWithStraightLens) {
  const BodyPreset body;
  const LensPreset lens;
  const ProceduralAssembly a = BuildProceduralAssembly(body, lens, 24, 1);
  EXPECT_EQ(a.body.vertices.size(), BuildCasingMesh({0.8, 0.4, 1.1}).vertices.size());
  EXPECT_EQ(a.body.polygons.size(), 6u);
  ASSERT_TRUE(a.lens.ok());
  EXPECT_EQ(a.lens->mesh.vertices.size(), 194u);
  // The lens stands on the front face and points along +z.
  EXPECT_EQ(a.lens->exit_point, (Vector3D{0, 0, 0.05}));
  EXPECT_EQ(a.lens->exit_dir, (Vector3D{0, 0, 1}));
  const MeshBounds b = MeshPointsBounds(a.lens->mesh);
  EXPECT_NEAR(b.minimum.z, 0.0, 1e-12);
  EXPECT_NEAR(b.maximum.z, 0.05, 1e-12);
  EXPECT_EQ(a.proj_dir, (Vector3D{0, 0, 1}));
  EXPECT_EQ(a.mesh_shift, (Vector3D{0, 0, -0.05}));
}

TEST(ProceduralAssemblyTest, Bent90IsBuiltWithTheEffectiveL1) {
  const BodyPreset body{0.8, 0.4, 1.1, 0.1, 0.05};
  const LensPreset lens{{1, 0.1, 0.0, 0.2, 0.15}, 90};
  const ProceduralAssembly a = BuildProceduralAssembly(body, lens, 12, 4);
  ASSERT_TRUE(a.lens) << a.lens.message();  // L1 = 0 alone would fail
  EXPECT_EQ(a.lens->exit_point, a.frame.lens_exit);
  EXPECT_EQ(a.lens->exit_point, (Vector3D{0.1 - 0.3, 0.05, 0.05}));
  EXPECT_EQ(a.lens->exit_dir, (Vector3D{-1, 0, 0}));
  EXPECT_EQ(a.mesh_shift, -a.frame.lens_exit);
}

TEST(ProceduralAssemblyTest, DefaultBent180KeepsItsLengths) {
  // The default 5/20/15 cm bent-180 lens keeps L1 = 5 and L3 = 15 cm: at rotation 0
  // (c = cos(-pi/2) = 0, s = -1) its exit lies at (L2 c, -L2 s, L1 - L3) =
  // (0, 0.2, -0.1), 10 cm behind the front face, and the lens is built.
  ProceduralPreset preset;
  preset.lens_type = 2;
  BodyPreset body = BodyPresetOf(preset);
  LensPreset lens = LensPresetOf(preset);
  SanitizeProceduralCasing(body, lens);
  EXPECT_EQ(lens.l1, 0.05);
  EXPECT_EQ(lens.l3, 0.15);
  for (int32_t bend : {1, 8}) {
    const ProceduralAssembly a = BuildProceduralAssembly(body, lens, 24, bend);
    ASSERT_TRUE(a.lens) << a.lens.message();
    EXPECT_NEAR(a.frame.lens_exit.x, 0, 1e-12);
    EXPECT_NEAR(a.frame.lens_exit.y, 0.2, 1e-12);
    EXPECT_NEAR(a.frame.lens_exit.z, -0.1, 1e-12);
    EXPECT_LT((a.lens->exit_point - a.frame.lens_exit).Length(), 1e-12);
  }
}

TEST(ProceduralAssemblyTest, Bent180BendsWithTubesBeyondTheRadiusDoNotFold) {
  // Rising and falling tubes longer than the radius by the 0.1 mm the bends' arcs
  // fall short of L1 and L3 keep the bends from folding through themselves. (L2 is
  // kept beyond 1.05 diameters, where the exit's lip, 1.1 radii wide, clears the
  // rising tube.)
  std::mt19937_64 rng(1800);
  std::uniform_real_distribution<double> size(0.05, 1.5), length(-0.1, 0.6), rot(0, 360);
  for (int trial = 0; trial < 40; ++trial) {
    BodyPreset body{size(rng), size(rng), size(rng), 0, 0};
    LensPreset lens{{2, size(rng) / 3, length(rng), length(rng), length(rng)}, rot(rng)};
    lens.l2 = std::max(lens.l2, 1.06 * lens.diameter);
    SanitizeProceduralCasing(body, lens);
    lens.l1 = std::max(lens.l1, lens.diameter / 2 + 0.0001);
    lens.l3 = std::max(lens.l3, lens.diameter / 2 + 0.0001);
    const ProceduralAssembly a = BuildProceduralAssembly(body, lens, 12, 1 + trial % 8);
    ASSERT_TRUE(a.lens) << a.lens.message();
    ASSERT_EQ(testing::SelfIntersections(a.lens->mesh), 0)
        << "D " << lens.diameter << " L1 " << lens.l1 << " L2 " << lens.l2 << " L3 " << lens.l3;
  }
}

TEST(ProceduralAssemblyTest, UnbuildableLensOrBodyStayEmpty) {
  const LensPreset bad{{2, 0.1, 0.05, 0.05, 0.15}, 0};  // L2 below the diameter
  const ProceduralAssembly a = BuildProceduralAssembly(BodyPreset{}, bad, 12, 1);
  EXPECT_FALSE(a.lens.ok());
  EXPECT_EQ(a.lens.message(), "bent-180 lens: L2 must exceed the diameter and L3 be > 0");
  EXPECT_FALSE(a.body.vertices.empty());
  const ProceduralAssembly flat = BuildProceduralAssembly({0.8, 0, 1.1, 0, 0}, LensPreset{}, 12, 1);
  EXPECT_TRUE(flat.body.vertices.empty());
  EXPECT_TRUE(flat.lens.ok());
}

TEST(ProceduralAssemblyTest, PlacedLensesLeaveTheLightWhereTheFrameSays) {
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> any(-0.5, 1.5), rot(-400, 400);
  std::uniform_int_distribution<int> type(0, 2);
  for (int trial = 0; trial < 300; ++trial) {
    BodyPreset body{any(rng), any(rng), any(rng), any(rng) - 0.5, any(rng) - 0.5};
    LensPreset lens{{type(rng), any(rng), any(rng), any(rng), any(rng)}, rot(rng)};
    SanitizeProceduralCasing(body, lens);
    const ProceduralAssembly a = BuildProceduralAssembly(body, lens, 10, 3);
    ASSERT_TRUE(a.lens) << a.lens.message();
    ASSERT_EQ(testing::MeshRecordError(a.lens->mesh), "");
    ASSERT_EQ(testing::OpenOrFlippedEdges(a.lens->mesh), 0);
    // Placing the lens turns it without mirroring: its normals still point outwards.
    ASSERT_GT(testing::SignedVolume(a.lens->mesh), 0.0);
    ASSERT_LT((a.lens->exit_point - a.frame.lens_exit).Length(), 1e-12);
    ASSERT_LT((a.lens->exit_dir - a.frame.exit_dir).Length(), 1e-12);
    ASSERT_EQ(a.proj_dir, a.frame.exit_dir);
    ASSERT_EQ(testing::MeshRecordError(a.body), "");
  }
}

}  // namespace
}  // namespace common_drave
