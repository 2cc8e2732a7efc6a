#include "optics/aiming_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

constexpr double kPi = std::numbers::pi;

void ExpectOrthonormal(const BeamFrame& f) {
  EXPECT_NEAR(f.forward.Length(), 1.0, 1e-12);
  EXPECT_NEAR(f.right.Length(), 1.0, 1e-12);
  EXPECT_NEAR(f.up.Length(), 1.0, 1e-12);
  EXPECT_NEAR(f.forward.Dot(f.right), 0.0, 1e-12);
  EXPECT_NEAR(f.forward.Dot(f.up), 0.0, 1e-12);
  EXPECT_NEAR(f.right.Dot(f.up), 0.0, 1e-12);
  EXPECT_EQ(f.right.Cross(f.up), -f.forward);  // (right, up, -forward) is right-handed
}

TEST(BeamFrameTest, Figures) {
  const BeamFrame down = MakeBeamFrame({0, 0, -1}, {0, 0, 1}, 0.0);
  EXPECT_EQ(down.forward, (Vector3D{0, 0, -1}));
  EXPECT_EQ(down.right, (Vector3D{0, -1, 0}));
  EXPECT_EQ(down.up, (Vector3D{1, 0, 0}));

  const BeamFrame banked = MakeBeamFrame({0, -2, 0}, {0, 0, 1}, kPi / 2);
  EXPECT_EQ(banked.forward, (Vector3D{0, -1, 0}));
  EXPECT_EQ(banked.right, (Vector3D{0, 0, -1}));
  EXPECT_EQ(banked.up, (Vector3D{-1, 0, 0}));
  EXPECT_DOUBLE_EQ(BankAngleFromFrame(banked, {0, 0, 1}), kPi / 2);

  for (const Vector3D& tiny : {Vector3D{}, Vector3D{5e-11, 0, 0}}) {
    const BeamFrame d = MakeBeamFrame(tiny, {0, 0, 1}, 1.0);
    EXPECT_EQ(d.forward, (Vector3D{0, -1, 0}));
    EXPECT_EQ(d.right, (Vector3D{-1, 0, 0}));
    EXPECT_EQ(d.up, (Vector3D{0, 0, 1}));
  }
  // |f.x| >= 0.9 with a parallel up reference switches the auxiliary axis to Z.
  const BeamFrame along_x = MakeBeamFrame({1, 0, 0}, {-3, 0, 0}, 0.0);
  EXPECT_EQ(along_x.right, (Vector3D{0, -1, 0}));
  ExpectOrthonormal(along_x);
}

TEST(BeamFrameTest, UpReference) {
  const struct {
    Vector3D d;
    Vector3D up;
  } cases[] = {
      {{0, 0, -1}, {0, -1, 0}}, {{1e-7, 0, 1}, {0, 1, 0}}, {{1e-5, 0, 1}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}},   {{3, 4, 0}, {0, 0, 1}},    {{0, -1e-7, -1}, {0, -1, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(BeamUpReference(c.d), c.up) << c.d.ToString();
}

TEST(BeamFrameTest, RandomFramesAreOrthonormalAndBankRoundTrips) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 5000; ++i) {
    const Vector3D f{u(rng), u(rng), u(rng)};
    const Vector3D up = i % 7 == 0 ? f * -2.0 : Vector3D{u(rng), u(rng), u(rng)};
    if (f.Length() < 1e-3 || up.Length() < 1e-3) continue;
    const double bank = u(rng) * kPi;
    const BeamFrame frame = MakeBeamFrame(f, up, bank);
    SCOPED_TRACE(f.ToString() + " " + up.ToString());
    ExpectOrthonormal(frame);
    ASSERT_EQ(frame.forward, f.Normalized());
    ASSERT_NEAR(BankAngleFromFrame(frame, up), bank, 1e-9);
    // BeamFrameMatrix is a camera looking along its local -Z.
    ASSERT_EQ(BeamFrameMatrix(frame).TransformDirection({0, 0, -1}), frame.forward);
  }
}

TEST(BeamFrameTest, RelativeRotationTurnsTheBodyOntoTheBeam) {
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 5000; ++i) {
    Vector3D body{u(rng), u(rng), u(rng)};
    if (i % 5 == 0) body = {0, 0, u(rng) > 0 ? 2.0 : -2.0};  // vertical body directions
    const Vector3D beam{u(rng), u(rng), u(rng)};
    if (body.Length() < 1e-3 || beam.Length() < 1e-3) continue;
    const BeamFrame world = MakeBeamFrame(beam, {0, 0, 1}, u(rng));
    const Matrix4x4 r = BeamFrameRelativeToBody(world, body);
    ASSERT_EQ(r.TransformDirection(body), world.forward * body.Length());
    ASSERT_EQ(r * r.Transposed(), Matrix4x4::Identity());
    ASSERT_NEAR(r.AxisX().Cross(r.AxisY()).Dot(r.AxisZ()), 1.0, 1e-12);
    ASSERT_EQ(r.Position(), (Vector3D{}));
    // The body's own up goes onto the world frame's up.
    ASSERT_EQ(r.TransformDirection(BodyBeamFrame(body).up), world.up);
    ASSERT_EQ(AimBodyRotation(beam, {0, 0, 1}, body, 0.25),
              BeamFrameRelativeToBody(MakeBeamFrame(beam, {0, 0, 1}, 0.25), body));
  }
}

TEST(ResolveAimUpTest, FreshStateInTheBlendBand) {
  const double tilt = 30.0 * kPi / 180.0;
  const Vector3D a{std::sin(tilt) * 0.6, std::sin(tilt) * 0.8, -std::cos(tilt)};
  const double h = std::hypot(a.x, a.y);
  const Vector3D p{a.y / h, -a.x / h, 0};
  AimUpState state;
  const Vector3D up = ResolveAimUp(a, state);
  EXPECT_TRUE(state.valid);
  EXPECT_FALSE(state.inverted);
  EXPECT_EQ(state.edge, p);
  EXPECT_EQ(state.sweep, 0.0);
  EXPECT_EQ(up, UpFromRight(a, p));
}

TEST(ResolveAimUpTest, NearTheVerticalTheHeldEdgeIsUsed) {
  AimUpState state;
  const Vector3D level{0, -1, 0};
  EXPECT_EQ(ResolveAimUp(level, state), (Vector3D{0, 0, 1}));
  EXPECT_EQ(state.edge, (Vector3D{-1, 0, 0}));
  // Tilted to 50 degrees from the vertical: still beyond 40, the edge follows the beam.
  const double t50 = 50.0 * kPi / 180.0;
  const Vector3D a50{std::sin(t50) * 0.6, -std::sin(t50) * 0.8, -std::cos(t50)};
  ResolveAimUp(a50, state);
  const Vector3D held{-0.8, -0.6, 0};
  EXPECT_EQ(state.edge, held);
  // Below 20 degrees, whatever the heading now, the up comes from that edge.
  const double t10 = 10.0 * kPi / 180.0;
  const Vector3D a10{-std::sin(t10), 0, -std::cos(t10)};
  EXPECT_EQ(ResolveAimUp(a10, state), UpFromRight(a10, held));
  EXPECT_EQ(state.edge, held);
  const Vector3D nadir{0, 0, -1};
  EXPECT_EQ(ResolveAimUp(nadir, state), UpFromRight(nadir, held));
  // A fresh state at the nadir takes its edge from the default frame.
  AimUpState fresh;
  const Vector3D up = ResolveAimUp(nadir, fresh);
  EXPECT_TRUE(fresh.valid);
  EXPECT_EQ(fresh.edge, (Vector3D{0, -1, 0}));
  EXPECT_NEAR(up.Length(), 1.0, 1e-12);
}

// A beam that sweeps from level through (or close by) the nadir or the zenith to the
// other side and back must turn its up vector smoothly: no step between two nearby
// beam directions may turn the up by more than a few degrees (a flip is 180).
TEST(ResolveAimUpTest, SweepsThroughTheVerticalNeverFlipTheUp) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double step = 0.25 * kPi / 180.0;
  int flips_of_naive_up = 0;
  for (int sweep = 0; sweep < 400; ++sweep) {
    const double heading = u(rng) * kPi;
    const Vector3D h0 = HeadingVector(heading);
    const Vector3D side = HeadingVector(heading + kPi / 2);
    const double miss = sweep % 4 == 0 ? 0.0 : u(rng) * 0.1;  // pass through or near the pole
    const double pole = sweep % 2 == 0 ? -1.0 : 1.0;          // nadir or zenith
    const double wobble = u(rng) * 0.05;
    const double back_to = kPi * (0.5 + 0.5 * std::abs(u(rng)));
    AimUpState state;
    Vector3D previous_up;
    Vector3D previous_naive;
    bool first = true;
    // Out through the pole to the far side, then back to a random angle.
    std::vector<double> path;
    for (double s = 0.0; s <= kPi; s += step) path.push_back(s);
    for (double s = kPi; s >= back_to; s -= step) path.push_back(s);
    for (const double s : path) {
      const Vector3D dir = (h0 * std::cos(s) + Vector3D{0, 0, pole} * std::sin(s) +
                            side * (miss + wobble * std::sin(2.0 * s)))
                               .Normalized();
      const Vector3D up = ResolveAimUp(dir, state);
      ASSERT_NEAR(up.Length(), 1.0, 1e-9);
      ASSERT_NEAR(up.Dot(dir), 0.0, 1e-9);
      const Vector3D naive = MakeBeamFrame(dir, {0, 0, 1}, 0.0).up;
      if (!first) {
        ASSERT_LT(up.AngleToDegrees(previous_up), 5.0)
            << "sweep " << sweep << " at " << s << " dir " << dir.ToString();
        if (naive.AngleToDegrees(previous_naive) > 90.0) ++flips_of_naive_up;
      }
      previous_up = up;
      previous_naive = naive;
      first = false;
    }
  }
  // Without the held edge the level-up frame does flip at the pole.
  EXPECT_GT(flips_of_naive_up, 50);
}

TEST(ResolveAimUpTest, ReturnsToLevelUpsideDownAfterPassingThePole) {
  AimUpState state;
  const Vector3D h0{1, 0, 0};
  const double step = 0.5 * kPi / 180.0;
  Vector3D up;
  for (double s = 0.0; s <= kPi + 1e-12; s += step) {
    up = ResolveAimUp(h0 * std::cos(s) + Vector3D{0, 0, -std::sin(s)}, state);
  }
  // The beam went over like a tilted projector: level again, image upside down.
  EXPECT_TRUE(state.inverted);
  EXPECT_NEAR(up.z, -1.0, 1e-6);
}

TEST(AimAtTargetTest, ConvergedBeamPointsAtTheTarget) {
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int converged = 0;
  for (int i = 0; i < 2000; ++i) {
    const Vector3D base{u(rng), u(rng), u(rng) + 3.0};
    const Vector3D lens_offset{0.05 * u(rng), -0.3, 0.05 * u(rng)};
    const Vector3D body_dir{0, -1, 0};
    const Vector3D target = Vector3D{u(rng), u(rng), u(rng)} * 10.0 + Vector3D{0, -12, 0};
    const AimUpState state;
    const AimSolution s = AimAtTarget(target, base, lens_offset, body_dir, base, state, 0.0, false, 32,
                                      1e-12, 0.01);
    ASSERT_TRUE(s.valid);
    EXPECT_FALSE(state.valid);  // the caller's state is untouched
    ASSERT_TRUE(s.state.valid);
    ASSERT_EQ(s.base_point, base);
    ASSERT_EQ(s.lens_point, base + s.body_rotation.TransformDirection(lens_offset));
    ASSERT_NEAR(s.distance, (target - s.lens_point).Length(), 1e-12);
    if (!s.converged) continue;
    ++converged;
    const Vector3D beam = s.body_rotation.TransformDirection(body_dir);
    ASSERT_GT(beam.Dot((target - s.lens_point).Normalized()), 1.0 - 1e-9);
  }
  EXPECT_GT(converged, 1900);
}

TEST(AimAtTargetTest, FixedLensAndInvalidCases) {
  const Vector3D lens{0, 0, 2};
  const Vector3D offset{0, -0.4, 0};
  const AimSolution fixed =
      AimAtTarget({0, -10, 2}, {9, 9, 9}, offset, {0, -1, 0}, lens, {}, 0.0, true, 0, 1e-9, 0.01);
  ASSERT_TRUE(fixed.valid);  // a fixed lens takes one pass whatever the limit
  EXPECT_TRUE(fixed.converged);
  EXPECT_EQ(fixed.lens_point, lens);
  EXPECT_EQ(fixed.base_point, (Vector3D{0, 0.4, 2}));
  EXPECT_DOUBLE_EQ(fixed.distance, 10.0);

  EXPECT_FALSE(AimAtTarget({0, -10, 2}, {}, offset, {0, -1, 0}, lens, {}, 0.0, false, 0, 1e-9, 0.01).valid);
  EXPECT_FALSE(AimAtTarget(lens, {}, offset, {0, -1, 0}, lens, {}, 0.0, true, 1, 1e-9, 0.01).valid);
  // One pass is not enough to settle a lens that sits off the base.
  const AimSolution one =
      AimAtTarget({5, -10, 0}, {}, offset, {0, -1, 0}, {}, {}, 0.0, false, 1, 1e-12, 0.01);
  EXPECT_TRUE(one.valid);
  EXPECT_FALSE(one.converged);
}

TEST(AimingHelpersTest, SmallOperations) {
  EXPECT_DOUBLE_EQ(SignedAngle2D({1, 0, 0}, {0, 1, 0}), kPi / 2);
  EXPECT_DOUBLE_EQ(SignedAngle2D({1, 0, 0}, {0, -1, 0}), -kPi / 2);
  EXPECT_EQ(HeadingVector(kPi), (Vector3D{-1, 0, 0}));
  EXPECT_EQ(UpFromRight({0, 0, -1}, {0, 0, 1}), (Vector3D{0, 0, 1}));
  EXPECT_EQ(UpFromRight({0, -1, 0}, {-2, 0, 0}), (Vector3D{0, 0, 1}));
  EXPECT_EQ(NormalizeOrKeep({}), (Vector3D{}));
  EXPECT_EQ(NormalizeOrKeep({0, 3, 4}), (Vector3D{0, 0.6, 0.8}));
  const struct {
    double in;
    double out;
  } wraps[] = {{0.0, 0.0}, {kPi, kPi}, {-kPi, -kPi}, {3 * kPi, kPi}, {-2.5 * kPi, -0.5 * kPi}, {7.0, 7.0 - 2 * kPi}};
  for (const auto& w : wraps) EXPECT_NEAR(WrapAngle(w.in), w.out, 1e-12) << w.in;
  // Far outside a few turns the result still comes back in range.
  EXPECT_LE(std::abs(WrapAngle(1e17)), kPi);
  EXPECT_TRUE(std::isnan(WrapAngle(HUGE_VAL)));

  const PointSegment s = SegmentBetween({1, 1, 1}, Vector3D{1, 1, 3}, 0.5);
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.midpoint, (Vector3D{1, 1, 2}));
  EXPECT_EQ(s.direction, (Vector3D{0, 0, 1}));
  EXPECT_DOUBLE_EQ(s.length, 2.0);
  const PointSegment short_one = SegmentBetween({1, 1, 1}, Vector3D{1, 1, 1.2}, 0.5);
  EXPECT_FALSE(short_one.valid);
  EXPECT_EQ(short_one.a, (Vector3D{1, 1, 1}));
  EXPECT_EQ(short_one.length, 0.0);
  EXPECT_FALSE(SegmentBetween({1, 1, 1}, std::nullopt, 0.0).valid);
}

}  // namespace
}  // namespace common_drave
