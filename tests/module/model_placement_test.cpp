/*
 * Feeds lens records to ResolveModelPlacementCm and checks the pose it returns in centimetres: the
 * clamped mount, the roll, the effective L1 and the exit ray. Each test starts from the defaults
 * of LensRecord and sets only the fields it is about, so the expected numbers rest on those
 * defaults.
 */
#include "projector/model_placement.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace cinema;
using namespace talvo;

namespace {

void ExpectNear(const Vector& a, const Vector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

TEST(ResolveModelPlacementCm, AStraightLensLeavesTheFrontFaceTowardsTheHostsMinusZ) {
  const LensPose pose = ResolveModelPlacementCm(LensRecord{});  // 80 x 40 x 110, diameter 10, L1 5
  EXPECT_NEAR(pose.mount_x, 0, 1e-12);
  EXPECT_NEAR(pose.mount_y, 0, 1e-12);
  EXPECT_NEAR(pose.roll, -std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(pose.l1_effective, 5, 1e-9);
  ExpectNear(pose.exit_point, {0, 0, -5});
  ExpectNear(pose.exit_direction, {0, 0, -1});
}

TEST(ResolveModelPlacementCm, TheMountIsKeptOnTheFrontFace) {
  struct Case {
    double mount_x, mount_y, diameter;
    double want_x, want_y;
  } cases[] = {
      {0, -5, 10, 0, -5},
      {0, -50, 10, 0, -15},   // (40 - 10) / 2
      {100, 3, 16, 32, 3},    // (80 - 16) / 2
      {-100, 100, 40, -20, 0},  // a lens as high as the body stays centred vertically
  };
  for (const Case& c : cases) {
    LensRecord r;
    r.mount_x = c.mount_x;
    r.mount_y = c.mount_y;
    r.diameter = c.diameter;
    const LensPose pose = ResolveModelPlacementCm(r);
    EXPECT_NEAR(pose.mount_x, c.want_x, 1e-9) << c.mount_x;
    EXPECT_NEAR(pose.mount_y, c.want_y, 1e-9) << c.mount_y;
    // The exit point of a straight lens shares x and y with the clamped mount, so a mount held
    // back at the edge moves the beam with it.
    EXPECT_NEAR(pose.exit_point.x, c.want_x, 1e-9);
    EXPECT_NEAR(pose.exit_point.y, c.want_y, 1e-9);
  }
}

TEST(ResolveModelPlacementCm, ABent90LensAddsHalfItsDiameterAndExitsSideways) {
  LensRecord r;
  r.lens_type = 1;  // diameter 10, L1 5, L2 20
  const LensPose pose = ResolveModelPlacementCm(r);
  // Half the diameter of 10 is added to the L1 of 5, which gives 10; the exit point's z below is
  // its negative.
  EXPECT_NEAR(pose.l1_effective, 10, 1e-9);
  ExpectNear(pose.exit_point, {0, 30, -10});  // diameter + L2 sideways, at the effective L1
  ExpectNear(pose.exit_direction, {0, 1, 0});
}

}  // namespace
