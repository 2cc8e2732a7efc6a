#include "geometry/procedural_casing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "geometry/procedural_lens_mesh.h"
#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

LensPreset Lens(int32_t type, double d, double l1, double l2, double l3, double rot = 0) {
  return {{type, d, l1, l2, l3}, rot};
}

TEST(ProceduralCasingTest, PresetHalves) {
  ProceduralPreset p;
  p.body_width = 1;
  p.lens_mount_offset_y = 0.1;
  p.lens_type = 2;
  p.lens_l3 = 0.3;
  p.lens_rotation_deg = 45;
  EXPECT_EQ(BodyPresetOf(p), (BodyPreset{1, 0.4, 1.1, 0, 0.1}));
  EXPECT_EQ(LensPresetOf(p), Lens(2, 0.1, 0.05, 0.2, 0.3, 45));
  EXPECT_EQ(BodyPresetOf(ProceduralPreset{}), BodyPreset{});
  EXPECT_EQ(LensPresetOf(ProceduralPreset{}), LensPreset{});
}

TEST(ProceduralCasingTest, SanitizeFloorsClampsAndWraps) {
  struct Case {
    BodyPreset body;
    LensPreset lens;
    BodyPreset body_out;
    LensPreset lens_out;
  };
  const Case cases[] = {
      // Sizes floored; the diameter fits the smaller side.
      {{0, -1, 0.005, 0, 0}, Lens(0, 0.1, 0.05, 0.2, 0.15),
       {0.01, 0.01, 0.01, 0, 0}, Lens(0, 0.01, 0.05, 0.2, 0.15)},
      {{0.8, 0.3, 1, 0, 0}, Lens(0, 0.5, 0.05, 0.2, 0.15),
       {0.8, 0.3, 1, 0, 0}, Lens(0, 0.3, 0.05, 0.2, 0.15)},
      // Type clamped; bent180 keeps L2 beyond the diameter.
      {{}, Lens(3, 0.1, 0.05, 0.05, 0.15), {}, Lens(2, 0.1, 0.05, 0.101, 0.15)},
      {{}, Lens(-4, 0.1, 0, 0, 0), {}, Lens(0, 0.1, 0.001, 0.001, 0.001)},
      // Bent180: L1 and L3 floored at 1 mm and nothing more, however short they are
      // beside the radius and wherever the exit then lands (the default 5/20/15 cm
      // lens exits 10 cm behind the front face).
      {{}, Lens(2, 0.1, 0.0005, 0.2, -1), {}, Lens(2, 0.1, 0.001, 0.2, 0.001)},
      {{}, Lens(2, 0.1, 0.01, 0.2, 0.01), {}, Lens(2, 0.1, 0.01, 0.2, 0.01)},
      {{}, Lens(2, 0.1, 0.05, 0.2, 0.15), {}, Lens(2, 0.1, 0.05, 0.2, 0.15)},
      {{}, Lens(2, 0.1, 0.05, 0.25, 0.3, 90), {}, Lens(2, 0.1, 0.05, 0.25, 0.3, 90)},
      // Bent90 allows L1 = 0.
      {{}, Lens(1, 0.1, -1, -1, -1), {}, Lens(1, 0.1, 0, 0.001, 0.001)},
      // Rotation wrapped into [0, 360).
      {{}, Lens(0, 0.1, 0.05, 0.2, 0.15, -90), {}, Lens(0, 0.1, 0.05, 0.2, 0.15, 270)},
      {{}, Lens(0, 0.1, 0.05, 0.2, 0.15, 725), {}, Lens(0, 0.1, 0.05, 0.2, 0.15, 5)},
      // NaN lengths take their floors; a rotation that is not finite becomes 0.
      {{kNaN, 0.4, 1.1, 0, 0}, Lens(0, kNaN, kNaN, 0.2, kNaN, kNaN),
       {0.01, 0.4, 1.1, 0, 0}, Lens(0, 0.01, 0.001, 0.2, 0.001, 0)},
      {{}, Lens(0, 0.1, 0.05, 0.2, 0.15, kInf), {}, Lens(0, 0.1, 0.05, 0.2, 0.15, 0)},
  };
  for (const Case& c : cases) {
    BodyPreset body = c.body;
    LensPreset lens = c.lens;
    SanitizeProceduralCasing(body, lens);
    EXPECT_EQ(body, c.body_out);
    EXPECT_EQ(lens.type, c.lens_out.type);
    EXPECT_DOUBLE_EQ(lens.diameter, c.lens_out.diameter);
    EXPECT_DOUBLE_EQ(lens.l1, c.lens_out.l1);
    EXPECT_DOUBLE_EQ(lens.l2, c.lens_out.l2);
    EXPECT_DOUBLE_EQ(lens.l3, c.lens_out.l3);
    EXPECT_DOUBLE_EQ(lens.rotation_deg, c.lens_out.rotation_deg);
  }
}

TEST(ProceduralCasingTest, ConstrainLensMount) {
  // Width 0 works as 0.8 but stays 0 in the record.
  BodyPreset body{0, 0.4, 1, 5, -5};
  double d = 0.1, l1 = 0.05, l2 = 0.2;
  ConstrainLensMount(body, 0, d, l1, l2);
  EXPECT_EQ(body.width, 0.0);
  EXPECT_DOUBLE_EQ(body.lens_offset_x, 0.35);
  EXPECT_DOUBLE_EQ(body.lens_offset_y, -0.15);
  EXPECT_EQ(d, 0.1);

  // A diameter that is not > 0 counts as 0.1; one larger than the face is cut.
  BodyPreset small{0.3, 0.2, 1, 0, 0};
  d = 0;
  ConstrainLensMount(small, 0, d, l1, l2);
  EXPECT_EQ(d, 0.1);
  d = 0.5;
  ConstrainLensMount(small, 0, d, l1, l2);
  EXPECT_EQ(d, 0.2);
  EXPECT_EQ(small.lens_offset_y, 0.0);

  // Bent90: L1 floored at 1e-5. Bent180: L2 clears the offset mount.
  BodyPreset b{0.8, 0.4, 1, 0, 0.1};
  d = 0.1;
  l1 = -1;
  ConstrainLensMount(b, 1, d, l1, l2);
  EXPECT_EQ(l1, 1e-5);
  l2 = 0.2;
  ConstrainLensMount(b, 2, d, l1, l2);
  EXPECT_DOUBLE_EQ(l2, 0.201);
  l2 = 0.3;
  ConstrainLensMount(b, 2, d, l1, l2);
  EXPECT_EQ(l2, 0.3);
  l2 = kNaN;
  b.lens_offset_x = kNaN;
  ConstrainLensMount(b, 2, d, l1, l2);
  EXPECT_DOUBLE_EQ(l2, 0.201);
  EXPECT_EQ(b.lens_offset_x, 0.0);
}

TEST(ProceduralCasingTest, ConstrainProceduralLens) {
  double l1 = 0.01, l2 = 0.2;
  EXPECT_EQ(ConstrainProceduralLens(1, 0.3, l1, l2), 1);
  EXPECT_EQ(l1, 0.15);
  EXPECT_EQ(l2, 0.2);
  l1 = 0.2;
  EXPECT_EQ(ConstrainProceduralLens(2, 0.2, l1, l2), 2);
  EXPECT_DOUBLE_EQ(l2, 0.21);
  l1 = 0.001;
  l2 = 0.001;
  EXPECT_EQ(ConstrainProceduralLens(0, 0.5, l1, l2), 0);
  EXPECT_EQ(l1, 0.001);
  EXPECT_EQ(l2, 0.001);
  // The corrected bent lenses pass the builder's checks.
  l1 = 0.01;
  ConstrainProceduralLens(1, 0.3, l1, l2);
  EXPECT_TRUE(BuildProceduralLensMesh({1, 0.3, l1, 0.2, 0.1}, 12, 1).ok());
  l2 = 0.1;
  ConstrainProceduralLens(2, 0.3, l1, l2);
  EXPECT_TRUE(BuildProceduralLensMesh({2, 0.3, 0.2, l2, 0.15}, 12, 1).ok());  // L3 of at least the radius
}

TEST(ProceduralCasingTest, CasingFrameByType) {
  const BodyPreset body{0.8, 0.4, 1.1, 0.5, -0.05};  // x offset beyond the face
  // Straight: mount clamped to (0.8 - 0.1)/2; exit L1 ahead.
  const CasingFrame s = ResolveProceduralCasingFrame(body, Lens(0, 0.1, 0.05, 0.2, 0.15));
  EXPECT_DOUBLE_EQ(s.mount_x, 0.35);
  EXPECT_DOUBLE_EQ(s.mount_y, -0.05);
  EXPECT_DOUBLE_EQ(s.l1_eff, 0.05);
  EXPECT_EQ(s.lens_exit, (Vector3D{0.35, -0.05, 0.05}));
  EXPECT_EQ(s.exit_dir, (Vector3D{0, 0, 1}));
  EXPECT_EQ(s.lens_origin, (Vector3D{0.35, -0.05, 0}));
  EXPECT_DOUBLE_EQ(s.roll_rad, -std::numbers::pi / 2);
  // Rotation 0: the bent part turns towards +y.
  EXPECT_EQ(s.lens_axis_x, (Vector3D{0, 1, 0}));
  EXPECT_EQ(s.lens_axis_y, (Vector3D{1, 0, 0}));
  EXPECT_EQ(s.lens_axis_z, (Vector3D{0, 0, -1}));

  const BodyPreset centred{0.8, 0.4, 1.1, 0, 0};
  const CasingFrame b90 = ResolveProceduralCasingFrame(centred, Lens(1, 0.1, 0.05, 0.2, 0.15));
  EXPECT_DOUBLE_EQ(b90.l1_eff, 0.1);
  EXPECT_EQ(b90.lens_exit, (Vector3D{0, 0.3, 0.1}));
  EXPECT_EQ(b90.exit_dir, (Vector3D{0, 1, 0}));
  const CasingFrame b90r = ResolveProceduralCasingFrame(centred, Lens(1, 0.1, 0.05, 0.2, 0.15, 90));
  EXPECT_EQ(b90r.lens_exit, (Vector3D{-0.3, 0, 0.1}));
  EXPECT_EQ(b90r.exit_dir, (Vector3D{-1, 0, 0}));

  const CasingFrame b180 = ResolveProceduralCasingFrame(centred, Lens(2, 0.1, 0.3, 0.25, 0.2));
  EXPECT_EQ(b180.lens_exit, (Vector3D{0, 0.25, 0.1}));
  EXPECT_EQ(b180.exit_dir, (Vector3D{0, 0, -1}));

  // Type 3 counts as straight; rotation 400 acts as 360 (which equals 0).
  const CasingFrame t3 = ResolveProceduralCasingFrame(centred, Lens(3, 0.1, 0.05, 0.2, 0.15, 400));
  EXPECT_EQ(t3.lens_exit, (Vector3D{0, 0, 0.05}));
  EXPECT_DOUBLE_EQ(t3.roll_rad, -2 * std::numbers::pi - std::numbers::pi / 2);
  const CasingFrame neg = ResolveProceduralCasingFrame(centred, Lens(1, 0.1, 0.05, 0.2, 0.15, -30));
  EXPECT_EQ(neg.lens_exit, b90.lens_exit);
}

TEST(ProceduralCasingTest, SetLensFrameRotationGivesARightHandedFrame) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> angle(-10, 10), offset(-1, 1);
  for (int i = 0; i < 200; ++i) {
    CasingFrame f;
    f.mount_x = offset(rng);
    f.mount_y = offset(rng);
    const double a = angle(rng);
    SetLensFrameRotation(f, a);
    ASSERT_EQ(f.roll_rad, a);
    ASSERT_EQ(f.lens_origin, (Vector3D{f.mount_x, f.mount_y, 0}));
    ASSERT_NEAR(f.lens_axis_x.Length(), 1, 1e-12);
    ASSERT_NEAR(f.lens_axis_y.Length(), 1, 1e-12);
    ASSERT_NEAR(f.lens_axis_x.Dot(f.lens_axis_y), 0, 1e-12);
    ASSERT_EQ(f.lens_axis_x.Cross(f.lens_axis_y), f.lens_axis_z);
  }
}

// Sanitised random casings: the lens builder accepts the lens (with l1_eff),
// the mount stays on the front face, and the built lens, placed by the frame,
// leaves the light where the frame says.
TEST(ProceduralCasingTest, SanitisedCasingsBuildAndAgreeWithTheirFrame) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> any(-0.5, 1.5), rot(-720, 720);
  std::uniform_int_distribution<int> type(-1, 4);
  for (int trial = 0; trial < 500; ++trial) {
    BodyPreset body{any(rng), any(rng), any(rng), any(rng) - 0.5, any(rng) - 0.5};
    LensPreset lens = Lens(type(rng), any(rng), any(rng), any(rng), any(rng), rot(rng));
    if (trial % 17 == 0) lens.l2 = kNaN;
    SanitizeProceduralCasing(body, lens);
    BodyPreset again_body = body;
    LensPreset again_lens = lens;
    SanitizeProceduralCasing(again_body, again_lens);
    ASSERT_EQ(again_body, body);
    ASSERT_EQ(again_lens, lens);
    ASSERT_GE(lens.rotation_deg, 0);
    ASSERT_LT(lens.rotation_deg, 360);

    const CasingFrame f = ResolveProceduralCasingFrame(body, lens);
    ASSERT_LE(std::abs(f.mount_x) + lens.diameter / 2, body.width / 2 + 1e-12);
    ASSERT_LE(std::abs(f.mount_y) + lens.diameter / 2, body.height / 2 + 1e-12);
    const Result<LensMesh> built =
        BuildProceduralLensMesh({lens.type, lens.diameter, f.l1_eff, lens.l2, lens.l3}, 8, 3);
    ASSERT_TRUE(built) << built.message();
    const LensMesh& r = built.value();
    auto place = [&f](const Vector3D& p) {
      return f.lens_origin + f.lens_axis_x * p.x + f.lens_axis_y * p.y + f.lens_axis_z * p.z;
    };
    const Vector3D dir = f.lens_axis_x * r.exit_dir.x + f.lens_axis_y * r.exit_dir.y +
                         f.lens_axis_z * r.exit_dir.z;
    ASSERT_LT((place(r.exit_point) - f.lens_exit).Length(), 1e-12);
    ASSERT_LT((dir - f.exit_dir).Length(), 1e-12);
    // The back ring lies on the front face, around the mount.
    const Vector3D back = place(r.mesh.vertices[0]);
    ASSERT_NEAR(back.z, 0.0, 1e-12);
    ASSERT_NEAR((back - f.lens_origin).Length(), lens.diameter / 2, 1e-12);
  }
}

TEST(ProceduralCasingTest, DbCasingWithoutPresets) {
  // A lens mesh and no presets: nothing to build; only the mount, from the body centre.
  const Vector3D centre{0.1, 0.2, -0.5};
  const ProceduralDbCasing c =
      ResolveProceduralDbCasing(nullptr, nullptr, {0.6, 0.3, 1.0}, &centre, nullptr, true);
  EXPECT_FALSE(c.build_body);
  EXPECT_FALSE(c.build_lens);
  EXPECT_EQ(c.mount, (Vector3D{0.1, 0.2, 0.0}));
  EXPECT_EQ(c.body_center, (Vector3D{0, 0, 0}));
  EXPECT_FALSE(c.has_mesh_shift);
  EXPECT_FALSE(c.has_proj_dir);
  EXPECT_EQ(c.lens_diameter, 0.0);
  EXPECT_EQ(c.body, (BodyPreset{0.6, 0.3, 1.0, 0, 0}));
  EXPECT_EQ(c.lens, LensPreset{});

  const ProceduralDbCasing none =
      ResolveProceduralDbCasing(nullptr, nullptr, {0.6, 0.3, 1.0}, nullptr, nullptr, false);
  EXPECT_EQ(none.mount, (Vector3D{0, 0, 0}));
  EXPECT_FALSE(none.build_lens);
}

TEST(ProceduralCasingTest, DbCasingWithBodyPreset) {
  const BodyPreset body{0.5, 0.3, 0.9, 0.1, 0};
  // Without a lens mesh the default lens is built too.
  const ProceduralDbCasing both =
      ResolveProceduralDbCasing(&body, nullptr, {}, nullptr, nullptr, false);
  EXPECT_TRUE(both.build_body);
  EXPECT_TRUE(both.build_lens);
  EXPECT_EQ(both.mount, (Vector3D{0, 0, 0}));
  EXPECT_EQ(both.body_center, (Vector3D{0, 0, -0.45}));
  EXPECT_EQ(both.body_base, (Vector3D{0, -0.15, -0.45}));
  EXPECT_EQ(both.body_box_origin, (Vector3D{0, 0, 0}));
  EXPECT_TRUE(both.has_mesh_shift);
  EXPECT_EQ(both.mesh_shift, (Vector3D{-0.1, 0, -0.05}));  // the straight default lens's exit
  EXPECT_EQ(both.proj_dir, (Vector3D{0, 0, 1}));
  EXPECT_EQ(both.lens_diameter, 0.1);
  EXPECT_EQ(both.lens_protrusion, 0.05);

  // With a lens mesh: the body is placed behind the lens mesh's back.
  MeshBounds bounds{{0.2, -0.1, 0.3}, {0.4, 0.1, 0.5}, true};
  const ProceduralDbCasing body_only =
      ResolveProceduralDbCasing(&body, nullptr, {}, nullptr, &bounds, true);
  EXPECT_TRUE(body_only.build_body);
  EXPECT_FALSE(body_only.build_lens);
  EXPECT_EQ(body_only.mount, (Vector3D{0.2, 0, 0.3}));
  EXPECT_EQ(body_only.body_center, (Vector3D{0.2, 0, -0.15}));
  EXPECT_FALSE(body_only.has_mesh_shift);
}

TEST(ProceduralCasingTest, DbCasingWithLensPreset) {
  const LensPreset lens = Lens(1, 0.12, 0.0, 0.1, 0.1, 0);
  const Vector3D centre{0, 0.1, -0.6};
  const ProceduralDbCasing c =
      ResolveProceduralDbCasing(nullptr, &lens, {0.8, 0.4, 1.2}, &centre, nullptr, false);
  EXPECT_FALSE(c.build_body);
  EXPECT_TRUE(c.build_lens);
  EXPECT_EQ(c.mount, (Vector3D{0, 0.1, 0}));
  EXPECT_DOUBLE_EQ(c.frame.l1_eff, 0.06);
  EXPECT_EQ(c.frame.lens_exit, (Vector3D{0, 0.22, 0.06}));
  EXPECT_EQ(c.mesh_shift, (Vector3D{0, -0.32, -0.06}));
  EXPECT_EQ(c.proj_dir, (Vector3D{0, 1, 0}));
  EXPECT_EQ(c.lens_protrusion, 0.06);
  // A tiny effective L1 is floored as protrusion.
  const LensPreset flat = Lens(0, 0.1, 0, 0.2, 0.15);
  EXPECT_EQ(ResolveProceduralDbCasing(nullptr, &flat, {}, nullptr, nullptr, false).lens_protrusion,
            0.001);
}

}  // namespace
}  // namespace common_drave
