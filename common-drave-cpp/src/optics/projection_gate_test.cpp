/*
 * Checks the cone fits and the sizes derived from them against hand-computed figures, and against
 * properties that must hold for random images. The random test recomputes the image corners itself
 * rather than relying on the code under test, then asks both cones to reach them. The other tests
 * pin the floors, caps and fallbacks at inputs chosen to trigger them. The tests share no state.
 */
#include "optics/projection_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

TEST(ProjectionGateTest, UnshiftedConeFigures) {
  const TiltedConeFit f = FitTiltedCone(2.0, 0.5625, {}, 1.02, 11.43);
  EXPECT_EQ(f.axis, (Vector3D{0, 0, 1}));
  EXPECT_EQ(f.x_axis, (Vector3D{1, 0, 0}));
  EXPECT_EQ(f.y_axis, (Vector3D{0, 1, 0}));
  // Half the image width over the ratio, times the margin: 0.5 / 2 * 1.02 = 0.255. The v tangent
  // is that times the aspect.
  EXPECT_DOUBLE_EQ(f.max_tan_u, 0.51 / 2.0);
  EXPECT_DOUBLE_EQ(f.max_tan_v, 0.51 * 0.5625 / 2.0);
  const TiltedConeFit wide = FitTiltedCone(0.04, 0.5625, {}, 1.02, 11.43);
  EXPECT_DOUBLE_EQ(wide.max_tan_u, 11.43);  // 12.75 capped
  // Each tangent is capped on its own: v is 12.75 * 0.5625 = 7.17, below the cap, so it keeps its
  // value while u is cut.
  EXPECT_NEAR(wide.max_tan_v, 0.51 * 0.5625 / 0.04, 1e-12);
  // Ratio and aspect that are not positive count as 1.
  const TiltedConeFit floored = FitTiltedCone(-3.0, 0.0, {}, 1.0, 100.0);
  EXPECT_DOUBLE_EQ(floored.max_tan_u, 0.5);
  EXPECT_DOUBLE_EQ(floored.max_tan_v, 0.5);

  const GateCone g = FitTiltedProjectionCone(2.0, 0.5625, {}, 1.02, 11.43);
  EXPECT_EQ(g.axis, (Vector3D{0, 0, -1}));
  EXPECT_EQ(g.tilt_z, (Vector3D{0, 0, 1}));
  EXPECT_EQ(g.tilt_x, (Vector3D{1, 0, 0}));
  EXPECT_DOUBLE_EQ(g.max_u, f.max_tan_u);
}

TEST(ProjectionGateTest, TiltedConeCoversTheShiftedImage) {
  // The fixed seed repeats the same cases from run to run, so a failure can be reproduced.
  std::mt19937_64 rng(30);
  std::uniform_real_distribution<double> shift(-1.5, 1.5);
  std::uniform_real_distribution<double> ratio(0.2, 5.0);
  std::uniform_real_distribution<double> aspect(0.3, 1.5);
  for (int i = 0; i < 3000; ++i) {
    const double tr = ratio(rng);
    const double a = aspect(rng);
    const ImageShift s{shift(rng), shift(rng)};
    // A margin of 1 and a huge cap leave the bare fit, so slack from the margin cannot hide a
    // corner that sticks out.
    const TiltedConeFit f = FitTiltedCone(tr, a, s, 1.0, 1e9);
    ASSERT_EQ(f.axis, Vector3D(s.x / tr, s.y / tr, 1).Normalized());
    ASSERT_NEAR(f.x_axis.Dot(f.axis), 0.0, 1e-12);
    ASSERT_NEAR(f.y_axis.Dot(f.axis), 0.0, 1e-12);
    // A triple product of +1 means the frame is right-handed; a mirrored one would give -1 and
    // still pass the two checks above.
    ASSERT_NEAR(f.x_axis.Cross(f.y_axis).Dot(f.axis), 1.0, 1e-12);
    for (double px : {-0.5, 0.5}) {
      for (double py : {-0.5, 0.5}) {
        const Vector3D c{s.x + px, s.y + py * a, tr};
        const double depth = f.axis.Dot(c);
        if (depth <= 1e-9) continue;  // a corner beside or behind the apex is not covered
        // The relative slack only absorbs rounding, since the corner that sets the maximum is
        // compared with itself.
        ASSERT_LE(std::abs(f.x_axis.Dot(c)) / depth, f.max_tan_u * (1 + 1e-12));
        ASSERT_LE(std::abs(f.y_axis.Dot(c)) / depth, f.max_tan_v * (1 + 1e-12));
      }
    }
    // The untilted cone reaches every corner too.
    const double t = FitUntiltedConeTangent(tr, a, s, 1.0, 1e9);
    for (double px : {-0.5, 0.5}) {
      for (double py : {-0.5, 0.5}) ASSERT_LE(std::hypot(s.x + px, s.y + py * a) / tr, t * (1 + 1e-12));
    }
  }
}

TEST(ProjectionGateTest, LookRotationZ) {
  // The length 1e-11 is under the 1e-10 limit, so the angle of 0.3 has no effect either.
  EXPECT_EQ(LookRotationZ({0, 0, 1e-11}, {0, 1, 0}, 0.3).m, Matrix4x4{}.m);
  const Matrix4x4 r = LookRotationZ({0, 0, 2}, {0, 1, 0}, 0.0);
  EXPECT_EQ(r, Matrix4x4::Identity());
  // Up parallel to the axis: the X axis (|n.x| < 0.9) or the Y axis replaces it.
  EXPECT_EQ(LookRotationZ({0, 3, 0}, {0, 1, 0}, 0.0).AxisX(), (Vector3D{0, 0, 1}));
  // Here n is X itself, so Y steps in, and Y cross X is -Z.
  EXPECT_EQ(LookRotationZ({3, 0, 0}, {1, 0, 0}, 0.0).AxisX(), (Vector3D{0, 0, -1}));
  const Matrix4x4 turned = LookRotationZ({0, 0, 1}, {0, 1, 0}, std::numbers::pi / 2);
  EXPECT_EQ(turned.AxisX(), (Vector3D{0, 1, 0}));
  EXPECT_EQ(turned.AxisY(), (Vector3D{-1, 0, 0}));
}

TEST(ProjectionGateTest, GateScaleAndCollar) {
  // Unshifted, ratio 2: the nearest corner depth is 2.
  EXPECT_DOUBLE_EQ(ProjectionGateScale(2.0, 0.5625, {}, 0.1), 0.05);
  // Tiny ratios never divide by less than 0.05.
  EXPECT_DOUBLE_EQ(ProjectionGateScale(0.001, 0.5625, {}, 0.1), 2.0);
  // A corner behind the apex along the tilted axis (negative depth) is held at 0.05 too.
  EXPECT_DOUBLE_EQ(ProjectionGateScale(0.01, 1.0, {0.1, 0.0}, 0.1), 2.0);
  // The axis lies almost along +x, so the nearest corner, at x = 5 - 0.5, has a depth of about
  // 4.5.
  EXPECT_NEAR(ProjectionGateScale(0.01, 1.0, {5.0, 0.0}, 0.1), 0.1 / 4.5, 1e-4);

  const CollarQuad q = CollarCorners(2.0, 0.5, {}, 0.1, 1.1);
  ASSERT_TRUE(q.valid);
  // The fitted tangent 0.255 times the spread 1.1 is 0.2805; at clearance 0.1 the collar reaches
  // 0.02805 to each side.
  const double tu = 0.51 / 2.0 * 1.1;
  const double tv = 0.51 * 0.5 / 2.0 * 1.1;
  EXPECT_EQ(q.corners[0], (Vector3D{-0.1 * tu, -0.1 * tv, -0.1}));
  EXPECT_EQ(q.corners[1], (Vector3D{0.1 * tu, -0.1 * tv, -0.1}));
  EXPECT_EQ(q.corners[2], (Vector3D{0.1 * tu, 0.1 * tv, -0.1}));
  EXPECT_EQ(q.corners[3], (Vector3D{-0.1 * tu, 0.1 * tv, -0.1}));
  // A shift so large that a corner falls behind the apex along the tilted axis.
  EXPECT_FALSE(CollarCorners(0.01, 1.0, {0.1, 0.0}, 0.1, 1.1).valid);
  // The larger shift is valid again: all corners now have x of at least 4.5, on the same side as
  // the axis, while a shift of 0.1 leaves two at x = -0.4.
  EXPECT_TRUE(CollarCorners(0.01, 1.0, {5.0, 0.0}, 0.1, 1.1).valid);
}

TEST(ProjectionGateTest, GoboWindowAndOpenBox) {
  const GoboWindowFit g = UntiltedGoboWindow(2.0, 0.5, {0.1, -0.05});
  // The farthest corner is (0.1 + 0.5, -0.05 - 0.25) = (0.6, -0.3).
  const double t = std::hypot(0.6, 0.3) / 2.0 * 1.02;
  EXPECT_DOUBLE_EQ(g.cone_tangent, t);
  EXPECT_DOUBLE_EQ(g.side, 2 * t * 2.0);
  EXPECT_DOUBLE_EQ(g.u0, 0.5 - 0.1 - t * 2.0);
  EXPECT_DOUBLE_EQ(g.v0, (-0.05 + 0.25 - t * 2.0) / 0.5);
  EXPECT_DOUBLE_EQ(UntiltedGoboWindow(0.04, 1.0, {}).cone_tangent, 11.43);

  EXPECT_DOUBLE_EQ(OpenBoxCacheScale(2.0, 5.0), 10.0);
  EXPECT_DOUBLE_EQ(OpenBoxCacheScale(0.25, 5.0), 20.0);
  EXPECT_DOUBLE_EQ(OpenBoxCacheScale(0.0, 5.0), 10.0);  // floored to 1
  // The scale counts the ratio -2 as 1, giving max(2, 1) * 5 = 10.
  const OpenBoxExtents e = OpenBoxCacheExtents(-2.0, 3.0, 4.0, 5.0, 5.0);
  EXPECT_DOUBLE_EQ(e.scale_x, 10.0);
  EXPECT_DOUBLE_EQ(e.scale_y, 10.0);
  EXPECT_DOUBLE_EQ(e.scaled_b, 30.0);
  EXPECT_DOUBLE_EQ(e.scaled_throw_ratio, -20.0);  // the unfloored ratio
  EXPECT_DOUBLE_EQ(e.scaled_c, 40.0);
  EXPECT_DOUBLE_EQ(e.scaled_d, 50.0);
}

TEST(ProjectionGateTest, ShadowClearance) {
  EXPECT_DOUBLE_EQ(ShadowGateClearanceFor(0.0), 0.02);
  // The target is 200 / 2000 * 1.1 = 0.11. Twelve steps reach only 0.1070, so a thirteenth is
  // taken.
  EXPECT_NEAR(ShadowGateClearanceFor(200.0), 0.02 * std::pow(1.15, 13), 1e-15);
  EXPECT_NEAR(ShadowGateClearanceFor(200.0), 0.123056, 1e-6);
  EXPECT_DOUBLE_EQ(ShadowGateClearanceFor(1e6), 0.25);
  EXPECT_DOUBLE_EQ(ShadowGateClearanceFor(-5.0), 0.02);
  double previous = 0.0;
  for (double reach = 0.0; reach < 1000.0; reach += 7.0) {
    const double c = ShadowGateClearanceFor(reach);
    ASSERT_GE(c, previous);
    // The clearance never falls as the reach grows, and covers the target until the 0.25 cap takes
    // over.
    ASSERT_GE(c, std::min(0.25, std::max(reach / 2000.0, 0.01) * 1.1));
    previous = c;
  }
}

}  // namespace
}  // namespace common_drave
