/*
 * Checks the axis hold rules with hand-worked values for the keys, the mode choice and the slide,
 * and with random placements for HoldAxisOnBuildChange. The random tests assert geometric
 * properties of the result, such as the lens lying on the old axis, instead of stored numbers.
 * Their generators have fixed seeds, so a failing case can be run again.
 */
#include "optics/axis_hold.h"

#include <gtest/gtest.h>

#include <random>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

// ChooseAxisHold returns an int and a scoped enum does not convert by itself, so the expected
// modes are cast once here.
constexpr int kNoHold = static_cast<int>(AxisHoldMode::NoHold);
constexpr int kMoveBody = static_cast<int>(AxisHoldMode::MoveBody);
constexpr int kSlideLensAnchor = static_cast<int>(AxisHoldMode::SlideLensAnchor);

TEST(AxisHoldTest, BuildKeys) {
  const AxisHoldBuildKey plain = MakeAxisHoldBuildKey({1, 2, 3});
  EXPECT_EQ(plain.base, (Vector3D{1, 2, 3}));
  EXPECT_EQ(plain.direction, (Vector3D{0, -1, 0}));
  const AxisHoldBuildKey shifted = MakeAxisHoldBuildKey({1, 2, 3}, Vector3D{1, 1, 1}, Vector3D{0, 0, -5});
  EXPECT_EQ(shifted.base, (Vector3D{2, 3, 4}));
  EXPECT_EQ(shifted.direction, (Vector3D{0, 0, -1}));
  // The squared length 1e-22 is below the 1e-20 limit, so the direction counts as missing and the
  // default is used.
  EXPECT_EQ(MakeAxisHoldBuildKey({}, std::nullopt, Vector3D{1e-11, 0, 0}).direction, (Vector3D{0, -1, 0}));

  const AxisHoldBuildKey a{{0, 0, 0}, {0, -1, 0}};
  // The tolerance applies to the squared distance, so 1e-6 allows a move of 0.001: 0.0009 squared
  // is 8.1e-7 and passes, while 0.0011 squared is 1.21e-6 and counts as a change.
  EXPECT_FALSE(BuildKeyChanged(a, {{0.0009, 0, 0}, {0, -1, 0}}, 1e-6, 1e-10));
  EXPECT_TRUE(BuildKeyChanged(a, {{0.0011, 0, 0}, {0, -1, 0}}, 1e-6, 1e-10));
  EXPECT_FALSE(BuildKeyChanged(a, {{}, {0, -1, 5e-6}}, 1e-6, 1e-10));  // squared 2.5e-11
  EXPECT_TRUE(BuildKeyChanged(a, {{}, {0, -1, 2e-5}}, 1e-6, 1e-10));
}

TEST(AxisHoldTest, ChooseAxisHold) {
  const auto all = [](bool v) {
    // The values fill the nine guards by position. A guard added to the struct without a value
    // here would keep its default, even in all(true).
    return AxisHoldGuards{v, v, v, v, v, v, v, v, v};
  };
  AxisHoldGuards g = all(true);
  EXPECT_EQ(ChooseAxisHold(g), kNoHold);  // armed but free from the target
  g.free_from_target = false;
  EXPECT_EQ(ChooseAxisHold(g), kSlideLensAnchor);
  EXPECT_TRUE(SlideLensAnchorApplies(g));
  g.base_pivot_valid = false;
  EXPECT_EQ(ChooseAxisHold(g), kNoHold);
  g = all(true);
  g.target_handle_armed = false;
  EXPECT_EQ(ChooseAxisHold(g), kMoveBody);
  EXPECT_TRUE(MoveBodyApplies(g));
  g.previous_base_placed = false;
  EXPECT_EQ(ChooseAxisHold(g), kNoHold);
  // Each gate is cleared alone from a state that otherwise gives MoveBody, so the NoHold result
  // can only come from that gate.
  for (bool AxisHoldGuards::*gate :
       {&AxisHoldGuards::automatic_switch, &AxisHoldGuards::proj_base_mode, &AxisHoldGuards::previous_build}) {
    g = all(true);
    g.target_handle_armed = false;
    g.*gate = false;
    EXPECT_EQ(ChooseAxisHold(g), kNoHold);
    EXPECT_FALSE(MoveBodyApplies(g));
  }
  EXPECT_EQ(ChooseAxisHold(all(false)), kNoHold);
}

TEST(AxisHoldTest, IdenticalBuildsStayInPlace) {
  const BeamFrame w = MakeBeamFrame({0.3, -1, -0.2}, {0, 0, 1}, 0.1);
  const Vector3D dir{0, -1, 0};
  const Vector3D base_body{0.02, 0.3, -0.1};
  const Vector3D base_world{4, 5, 2};
  const AxisHoldResult r = HoldAxisOnBuildChange(w, dir, base_body, base_world, dir, base_body,
                                                 std::nullopt, {}, 0.0, 8);
  const Matrix4x4 r_old = BeamFrameRelativeToBody(w, dir);
  EXPECT_EQ(r.lens_world, base_world - r_old.TransformDirection(base_body));
  // With equal builds the new base offset cancels the old one, so the slide along the axis is zero
  // and the base returns to its starting point.
  EXPECT_EQ(r.base_world, base_world);
  EXPECT_EQ(r.body_rotation, r_old);
  EXPECT_EQ(r.axis_dir, w.forward);
  EXPECT_TRUE(r.aimed);
}

TEST(AxisHoldTest, NewBuildKeepsTheOldBeamAxis) {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    // The y part stays between -2.5 and -0.5, so the forward direction is never zero and never
    // parallel to the up vector.
    const BeamFrame w = MakeBeamFrame({u(rng), u(rng) - 1.5, u(rng)}, {0, 0, 1}, u(rng));
    const Vector3D old_dir = i % 3 == 0 ? Vector3D{0, -1, 0} : Vector3D{u(rng), -1, u(rng)};
    const Vector3D new_dir = Vector3D{u(rng), -1, u(rng)};
    const Vector3D old_base{u(rng) * 0.3, u(rng) * 0.3, u(rng) * 0.3};
    const Vector3D new_base{u(rng) * 0.3, u(rng) * 0.3, u(rng) * 0.3};
    const Vector3D base_world{u(rng) * 5, u(rng) * 5, u(rng) * 5};
    const AxisHoldResult r =
        HoldAxisOnBuildChange(w, old_dir, old_base, base_world, new_dir, new_base, std::nullopt, {}, 0.0, 8);
    const Vector3D lens_old = base_world - BeamFrameRelativeToBody(w, old_dir).TransformDirection(old_base);
    // The lens stays on the old axis, the new beam runs along it, and the new base is
    // the nearest it can come to the old one.
    const Vector3D slide = r.lens_world - lens_old;
    // Taking the axial part out of the slide leaves the lens's distance from the old axis.
    ASSERT_LT((slide - r.axis_dir * slide.Dot(r.axis_dir)).Length(), 1e-9);
    ASSERT_EQ(r.body_rotation.TransformDirection(new_dir.Normalized()), w.forward);
    // At the nearest point the line between the two bases is perpendicular to the axis.
    ASSERT_NEAR((r.base_world - base_world).Dot(r.axis_dir), 0.0, 1e-9);
  }
}

TEST(AxisHoldTest, TargetIsAimedAt) {
  std::mt19937_64 rng(10);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int aimed = 0;
  for (int i = 0; i < 1000; ++i) {
    const BeamFrame w = MakeBeamFrame({0, -1, 0}, {0, 0, 1}, 0.0);
    const Vector3D target{u(rng) * 3, -10 + u(rng), u(rng) * 3};
    const AxisHoldResult r = HoldAxisOnBuildChange(w, {0, -1, 0}, {0, 0.3, 0}, {0, 0, 0}, {0, -1, 0.2},
                                                   {0.05, 0.25, 0}, target, {}, 0.0, 8);
    // A placement that has not settled within the 8 passes reports aimed as false and is skipped;
    // the count after the loop keeps such cases below a tenth.
    if (!r.aimed) continue;
    ++aimed;
    const Vector3D beam = r.body_rotation.TransformDirection(Vector3D{0, -1, 0.2}.Normalized());
    ASSERT_GT(beam.Dot((target - r.lens_world).Normalized()), 0.999999999);
  }
  EXPECT_GT(aimed, 900);
}

TEST(AxisHoldTest, ProjectPointOnBeamAxis) {
  const BeamFrame w = MakeBeamFrame({0, -1, 0}, {0, 0, 1}, 0.0);
  const AxisHoldBuildKey previous{{0, 0.5, 0.1}, {0, -1, 0}};
  const AxisHoldBuildKey current{{0, 0.2, 0}, {0, -1, 0}};
  const AxisSlide s = ProjectPointOnBeamAxis(w, previous, current, {1, 1, 1});
  ASSERT_TRUE(s.valid);
  EXPECT_EQ(s.axis, (Vector3D{0, -1, 0}));
  // The body's base offset moved 0.3 back along the beam and 0.1 across it.
  EXPECT_NEAR(s.along, -0.3, 1e-12);
  EXPECT_NEAR(s.across, 0.1, 1e-12);
  // The anchor moves by -0.3 along (0, -1, 0), which raises y from 1 to 1.3.
  EXPECT_EQ(s.point, (Vector3D{1, 1.3, 1}));

  // The directions differ by 0.01 in y and 0.1 in z, a squared difference of 0.0101, far above the
  // tolerance.
  const BuildRotation b = BodyRotationForBuild(w, previous, {{}, {0, -0.99, 0.1}}, {1, 2, 3}, 1e-10);
  EXPECT_TRUE(b.direction_changed);
  EXPECT_EQ(b.point, (Vector3D{1, 2, 3}));
  EXPECT_FALSE(BodyRotationForBuild(w, previous, previous, {}, 1e-10).direction_changed);
}

}  // namespace
}  // namespace common_drave
