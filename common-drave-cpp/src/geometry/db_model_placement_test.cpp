/*
 * Checks the placement of body and lens for each kind of input: no meshes, plain meshes, lens
 * anchors, procedural presets and random mixtures. BoxMesh and ProceduralMesh build the inputs,
 * one with real geometry and known bounds, the other with only a preset and no vertices.
 * ResolveDbModelPlacement then turns them into a DbModelPlacement, whose flags are checked
 * together with the values they vouch for. The fixed cases compare worked numbers, while the
 * random test states relations that must hold for every mixture.
 */
#include "geometry/db_model_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/poly_mesh.h"
#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

// A box mesh spanning [lo, hi].
Mesh3D BoxMesh(const Vector3D& lo, const Vector3D& hi) {
  // The generated box is centred on the origin, so moving it by the midpoint of lo and hi makes it
  // span exactly those corners.
  Mesh3D m = MeshFromPolyMesh(MakeBoxPolyMesh(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z));
  for (Vector3D& v : m.vertices) v += (lo + hi) * 0.5;
  return m;
}

// Kind 0 marks a projector body and kind 1 a lens; the other preset values keep their defaults.
Mesh3D ProceduralMesh(int32_t kind) {
  Mesh3D m;
  m.procedural = true;
  m.procedural_preset.kind = kind;
  return m;
}

TEST(DbModelPlacementTest, NoMeshesGiveTheFallbacks) {
  const DbModelPlacement p = ResolveDbModelPlacement(nullptr, nullptr);
  EXPECT_EQ(p.body_size, (Vector3D{0.8, 0.4, 1.1}));
  EXPECT_TRUE(p.fallback_body);
  EXPECT_FALSE(p.has_body_mesh);
  EXPECT_FALSE(p.has_body_center);
  EXPECT_EQ(p.body_box_origin, (Vector3D{0, 0, 0}));
  // Half the default height below the centre, -0.4 / 2, and half the default depth behind the
  // front face, -1.1 / 2.
  EXPECT_EQ(p.base_pivot, (Vector3D{0, -0.2, -0.55}));
  EXPECT_FALSE(p.has_lens_geometry);
  EXPECT_FALSE(p.has_lens_bounds);
  EXPECT_FALSE(p.has_proj_dir);
  EXPECT_EQ(p.proj_dir, (Vector3D{0, 0, 1}));
  EXPECT_FALSE(p.procedural.build_body);
  EXPECT_TRUE(p.fallback_lens);
  const LensPreset& l = p.fallback_lens_params;
  EXPECT_EQ(l.type, 0);
  EXPECT_EQ(l.diameter, 0.1);
  EXPECT_EQ(l.l1, 0.05);
  EXPECT_EQ(l.l2, 0.05);
  EXPECT_EQ(l.l3, 0.05);
  EXPECT_EQ(l.rotation_deg, 0.0);
  const CasingFrame& f = p.fallback_lens_frame;
  EXPECT_EQ(f.l1_eff, 0.05);
  EXPECT_EQ(f.lens_origin, (Vector3D{0, 0, 0}));
  EXPECT_EQ(f.lens_axis_x, (Vector3D{1, 0, 0}));
  EXPECT_EQ(f.lens_axis_y, (Vector3D{0, -1, 0}));
  EXPECT_EQ(f.lens_axis_z, (Vector3D{0, 0, -1}));
  // The lens axis points along -Z, so stepping -0.05 along it from the origin ends at z = +0.05,
  // in front of the body.
  EXPECT_EQ(f.lens_exit, (Vector3D{0, 0, 0.05}));
  EXPECT_EQ(f.exit_dir, (Vector3D{0, 0, 1}));

  // Empty meshes count as none.
  const Mesh3D empty;
  // A mesh without vertices or polygons is treated like a null pointer, so callers need not filter
  // such meshes out.
  const DbModelPlacement e = ResolveDbModelPlacement(&empty, &empty);
  EXPECT_TRUE(e.fallback_body);
  EXPECT_TRUE(e.fallback_lens);
  EXPECT_EQ(e.body_size, p.body_size);
}

TEST(DbModelPlacementTest, BodyAndLensFromMeshBounds) {
  const Mesh3D body = BoxMesh({-0.3, -0.1, -0.9}, {0.3, 0.15, 0.0});
  const Mesh3D lens = BoxMesh({-0.1, -0.06, 0.0}, {0.1, 0.06, 0.3});  // 0.2 x 0.12 x 0.3
  const DbModelPlacement p = ResolveDbModelPlacement(&body, &lens);
  EXPECT_TRUE(p.has_body_mesh);
  EXPECT_FALSE(p.fallback_body);
  // Sizes are the differences of the corners, for example 0.15 - (-0.1) = 0.25 for the height.
  EXPECT_EQ(p.body_size, (Vector3D{0.6, 0.25, 0.9}));
  EXPECT_EQ(p.body_center, (Vector3D{0, 0.025, -0.45}));
  EXPECT_EQ(p.body_base, (Vector3D{0, -0.1, -0.45}));
  EXPECT_EQ(p.body_box_origin, (Vector3D{0, 0.025, 0}));
  EXPECT_EQ(p.base_pivot, p.body_base);
  EXPECT_TRUE(p.has_lens_geometry);
  EXPECT_TRUE(p.has_lens_bounds);
  EXPECT_DOUBLE_EQ(p.lens_diameter, 0.12);  // the smaller side
  EXPECT_DOUBLE_EQ(p.lens_protrusion, 0.3);
  EXPECT_FALSE(p.fallback_lens);

  // Flat sides keep the defaults; tiny lenses are floored.
  const Mesh3D sheet = BoxMesh({-0.5, 0, -1}, {0.5, 0.005, 0});
  const Mesh3D dot = BoxMesh({0, 0, 0}, {0.001, 0.001, 0});
  const DbModelPlacement q = ResolveDbModelPlacement(&sheet, &dot);
  // The sheet's height of 0.005 is under the 0.01 limit and gives way to the default 0.4, while
  // its other two sides are kept.
  EXPECT_EQ(q.body_size, (Vector3D{1, 0.4, 1}));
  // The dot measures 0.001 across and has no depth, so both lens sizes end up at their lower
  // limits.
  EXPECT_EQ(q.lens_diameter, 0.01);
  EXPECT_EQ(q.lens_protrusion, 1e-5);
}

TEST(DbModelPlacementTest, LensAnchorsTurnIntoTheBodyFrame) {
  Mesh3D lens = BoxMesh({-0.05, -0.05, 0}, {0.05, 0.05, 0.1});
  lens.has_box_origin = true;
  lens.box_origin = {1, 2, 3};
  lens.has_projection_direction = true;
  lens.projection_direction_point = {1, 2, 4};
  const DbModelPlacement p = ResolveDbModelPlacement(nullptr, &lens);
  EXPECT_TRUE(p.has_box_origin);
  EXPECT_EQ(p.box_origin, (Vector3D{-3, 2, 1}));  // turned by -90 degrees about Y
  EXPECT_TRUE(p.has_mesh_shift);
  // The shift is the negated anchor, which brings the anchor point to the origin of the body
  // frame.
  EXPECT_EQ(p.mesh_shift, (Vector3D{3, -2, -1}));
  EXPECT_TRUE(p.has_proj_dir);
  // The second anchor turns into (-4, 2, 1); subtracting (-3, 2, 1) leaves (-1, 0, 0), already of
  // unit length.
  EXPECT_EQ(p.proj_dir, (Vector3D{-1, 0, 0}));
  EXPECT_FALSE(p.fallback_lens);

  // A direction anchor on the origin anchor gives no direction.
  lens.projection_direction_point = lens.box_origin;
  const DbModelPlacement same = ResolveDbModelPlacement(nullptr, &lens);
  // proj_dir still holds its default here, so only the flag tells a measured direction from an
  // assumed one.
  EXPECT_FALSE(same.has_proj_dir);
  EXPECT_EQ(same.proj_dir, (Vector3D{0, 0, 1}));
  // Anchors without lens geometry: the fallback lens is still built.
  Mesh3D anchors_only;
  anchors_only.has_box_origin = true;
  const DbModelPlacement a = ResolveDbModelPlacement(nullptr, &anchors_only);
  EXPECT_TRUE(a.has_box_origin);
  EXPECT_TRUE(a.fallback_lens);
}

TEST(DbModelPlacementTest, ProceduralBodyPreset) {
  Mesh3D body = ProceduralMesh(0);
  body.procedural_preset.body_width = 0.6;
  body.procedural_preset.body_height = 0.3;
  body.procedural_preset.body_depth = 0.9;
  body.procedural_preset.lens_mount_offset_x = 0.1;
  // No lens mesh: body and default lens are generated.
  const DbModelPlacement p = ResolveDbModelPlacement(&body, nullptr);
  EXPECT_TRUE(p.has_procedural_body);
  EXPECT_EQ(p.body_size, (Vector3D{0.6, 0.3, 0.9}));
  EXPECT_TRUE(p.procedural.build_body);
  EXPECT_TRUE(p.procedural.build_lens);
  // fallback_body is true for a generated body as well, not just when nothing is known about it.
  EXPECT_TRUE(p.fallback_body);
  EXPECT_FALSE(p.fallback_lens);
  EXPECT_EQ(p.body_center, (Vector3D{0, 0, -0.45}));
  EXPECT_EQ(p.body_base, (Vector3D{0, -0.15, -0.45}));
  EXPECT_EQ(p.body_box_origin, (Vector3D{0, 0, 0}));
  EXPECT_EQ(p.base_pivot, p.body_base);
  EXPECT_TRUE(p.has_lens_bounds);
  EXPECT_FALSE(p.has_lens_geometry);
  // The default lens is straight and 0.05 long, so its exit lies at (0.1, 0, 0.05) with the mount
  // offset, and the shift is the negative of that.
  EXPECT_EQ(p.mesh_shift, (Vector3D{-0.1, 0, -0.05}));
  EXPECT_EQ(p.proj_dir, (Vector3D{0, 0, 1}));
  EXPECT_EQ(p.lens_diameter, 0.1);
  EXPECT_EQ(p.lens_protrusion, 0.05);

  // With a lens mesh the body is placed behind it and the mesh lens is kept.
  const Mesh3D lens = BoxMesh({0.0, -0.05, 0.2}, {0.2, 0.05, 0.3});
  const DbModelPlacement q = ResolveDbModelPlacement(&body, &lens);
  EXPECT_TRUE(q.procedural.build_body);
  EXPECT_FALSE(q.procedural.build_lens);
  EXPECT_TRUE(q.has_lens_geometry);
  // In x the lens centre 0.1 less the offset 0.1 gives 0; in z the mount sits at the lens's rear
  // face, 0.2.
  EXPECT_EQ(q.procedural.mount, (Vector3D{0.0, 0, 0.2}));  // lens centre minus mount offset
  // The body reaches back from the mount by half its depth: 0.2 - 0.9 / 2 = -0.25.
  EXPECT_EQ(q.body_center, (Vector3D{0.0, 0, -0.25}));
  EXPECT_DOUBLE_EQ(q.lens_diameter, 0.1);
  EXPECT_FALSE(q.fallback_lens);

  // A lens preset in the body's place is not a body.
  const Mesh3D wrong = ProceduralMesh(1);
  EXPECT_FALSE(ResolveDbModelPlacement(&wrong, nullptr).has_procedural_body);
}

TEST(DbModelPlacementTest, ProceduralLensPresetOnAMeshBody) {
  const Mesh3D body = BoxMesh({-0.4, -0.2, -1.0}, {0.4, 0.2, 0.0});
  Mesh3D lens = ProceduralMesh(1);
  lens.procedural_preset.lens_type = 1;
  lens.procedural_preset.lens_l1 = 0.05;
  // With the default diameter of 0.1 the exit lies at 0.1 + 0.2 = 0.3 in y and at 0.05 + 0.1 / 2 =
  // 0.1 in z. The mesh shift expected below is that point negated.
  lens.procedural_preset.lens_l2 = 0.2;
  lens.has_box_origin = true;  // ignored for a procedural lens
  const DbModelPlacement p = ResolveDbModelPlacement(&body, &lens);
  EXPECT_TRUE(p.has_procedural_lens);
  EXPECT_FALSE(p.has_box_origin);
  EXPECT_TRUE(p.has_body_mesh);  // the body mesh stays
  EXPECT_FALSE(p.procedural.build_body);
  EXPECT_TRUE(p.procedural.build_lens);
  EXPECT_EQ(p.procedural.mount, (Vector3D{0, 0, 0}));  // front of the body
  // Bent90 at rotation 0: exit (0, D + L2, L1 + D/2).
  EXPECT_EQ(p.mesh_shift, (Vector3D{0, -0.3, -0.1}));
  EXPECT_EQ(p.proj_dir, (Vector3D{0, 1, 0}));
  EXPECT_DOUBLE_EQ(p.lens_protrusion, 0.1);
  EXPECT_FALSE(p.fallback_lens);
}

// Mixes mesh, procedural and null inputs from a fixed seed and checks only what must hold in each
// combination.
TEST(DbModelPlacementTest, RandomMeshesGiveConsistentPlacements) {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> coord(-2, 2), side(0, 1.5);
  std::uniform_int_distribution<int> pick(0, 3);
  for (int trial = 0; trial < 500; ++trial) {
    auto random_box = [&] {
      const Vector3D lo{coord(rng), coord(rng), coord(rng)};
      return BoxMesh(lo, lo + Vector3D{side(rng), side(rng), side(rng)});
    };
    Mesh3D body = random_box(), lens = random_box();
    // About one body in four is replaced by a preset, and the same goes for the lens; either may
    // also be passed as null below.
    if (pick(rng) == 0) body = ProceduralMesh(0);
    if (pick(rng) == 0) {
      lens = ProceduralMesh(1);
      lens.procedural_preset.lens_type = pick(rng) % 3;
    }
    lens.has_box_origin = pick(rng) == 0;
    lens.box_origin = {coord(rng), coord(rng), coord(rng)};
    lens.has_projection_direction = true;
    lens.projection_direction_point = {coord(rng), coord(rng), coord(rng)};
    const DbModelPlacement p =
        ResolveDbModelPlacement(pick(rng) ? &body : nullptr, pick(rng) ? &lens : nullptr);
    // Sides at or below 0.01 are replaced by defaults, so even a nearly flat random box has to
    // pass this.
    ASSERT_GT(p.body_size.x, 0.01);
    ASSERT_GT(p.body_size.y, 0.01);
    ASSERT_GT(p.body_size.z, 0.01);
    ASSERT_EQ(p.fallback_body, !p.has_body_mesh);
    // This holds without a direction as well, because the default (0, 0, 1) has length 1.
    ASSERT_NEAR(p.proj_dir.Length(), 1.0, 1e-12);
    if (p.has_body_center) {
      ASSERT_EQ(p.body_box_origin, p.body_center + Vector3D(0, 0, p.body_size.z / 2));
    }
    // The fallback lens appears exactly when there is neither a lens mesh nor a generated lens, so
    // a renderer always has one lens to draw and never two.
    ASSERT_EQ(p.fallback_lens, !(p.has_lens_geometry || p.procedural.build_lens));
    if (p.has_lens_bounds) {
      ASSERT_GE(p.lens_diameter, 0.01);
      ASSERT_GE(p.lens_protrusion, 1e-5);
    }
  }
}

}  // namespace
}  // namespace common_drave
