/*
 * Checks placement and validation of the centimetre record against worked numbers. Computed
 * positions are compared with a small tolerance, but lengths the rules leave alone are compared
 * with exact equality, since returning them unchanged to the last bit is the property under test.
 * Most cases start from the default record and change a few fields, so the expected values rest on
 * those defaults.
 */
#include "projector/builders/model_placement.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>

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

// The mount may move by half of what the lens leaves free on each side. In the last case a 40 cm
// lens leaves (80 - 40) / 2 = 20 horizontally, so -100 becomes -20, and (40 - 40) / 2 = 0
// vertically. A straight lens exits in line with its mount, so the exit point must show the same
// clamped offsets.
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
    EXPECT_NEAR(pose.exit_point.x, c.want_x, 1e-9);
    EXPECT_NEAR(pose.exit_point.y, c.want_y, 1e-9);
  }
}

TEST(ResolveModelPlacementCm, ABent90LensAddsHalfItsDiameterAndExitsSideways) {
  LensRecord r;
  r.lens_type = 1;  // diameter 10, L1 5, L2 20
  const LensPose pose = ResolveModelPlacementCm(r);
  // 5 + 10 / 2 = 10: the length L1 plus half the diameter.
  EXPECT_NEAR(pose.l1_effective, 10, 1e-9);
  ExpectNear(pose.exit_point, {0, 30, -10});  // diameter + L2 sideways, at the effective L1
  ExpectNear(pose.exit_direction, {0, 1, 0});
}

// The lengths of a record, in field order.
std::vector<double> Lengths(const LensRecord& r) {
  return {r.body_width, r.body_height, r.body_depth, r.mount_x, r.mount_y, r.diameter, r.l1, r.l2, r.l3};
}

TEST(LensRecordValidateCm, LengthsTheRulesLeaveAloneComeBackBitForBit) {
  // The mount stays well inside its reach of (80 - 16) / 2 = 32 and (40 - 16) / 2 = 12, and the
  // other values need no correction either, so every length must come back identical.
  LensRecord r;
  r.diameter = 16;  // 16 x 0.01 x 100 is not 16
  r.l1 = 7.3;
  r.mount_x = 3.3;
  r.mount_y = -4.1;
  r.rotation = 12.5;
  const LensRecord given = r;
  r.ValidateCm();
  EXPECT_EQ(Lengths(r), Lengths(given));
  EXPECT_EQ(r.lens_type, 0);
  EXPECT_EQ(r.rotation, 12.5);
}

TEST(LensRecordValidateCm, LengthsOutsideTheRulesAreCorrected) {
  // The braces fill a record in field order: width, height, depth, mount x and y, lens type,
  // diameter, L1, L2, L3, rotation. In the first case the height is corrected from 0 to 1 before
  // it limits the diameter, which therefore drops from 10 to 1. The floor of a length depends on
  // the lens type: L1 may be 0 for type 1 but is raised to 0.1 for type 2.
  struct Case {
    const char* name;
    LensRecord in;
    LensRecord want;
  } cases[] = {
      {"a flat body gets 1 cm, the lens fits its front face", {80, 0, 110, 0, 0, 0, 10, 5, 20, 15, 0},
       {80, 1, 110, 0, 0, 0, 1, 5, 20, 15, 0}},
      {"a lens wider than the body", {30, 40, 110, 0, 0, 0, 50, 5, 20, 15, 0}, {30, 40, 110, 0, 0, 0, 30, 5, 20, 15, 0}},
      // A bent 180 lens: length 2 above the diameter (10 + 0.1 cm); lengths 1 and 3 keep
      // their values, whatever the radius.
      {"a bent 180 lens whose length 2 is not above the diameter", {80, 40, 110, 0, 0, 2, 10, 5, 8, 15, 0},
       {80, 40, 110, 0, 0, 2, 10, 5, 10.1, 15, 0}},
      {"a bent 90 lens keeps length 1 at 0", {80, 40, 110, 0, 0, 1, 10, 0, 20, 15, 0},
       {80, 40, 110, 0, 0, 1, 10, 0, 20, 15, 0}},
      // Lengths 1 and 3 floored at 0.001 m = 0.1 cm, not raised to the radius.
      {"type 7 becomes 2, negative lengths the bent 180 floors", {80, 40, 110, 0, 0, 7, 10, -1, 20, -3, 0},
       {80, 40, 110, 0, 0, 2, 10, 0.1, 20, 0.1, 0}},
      {"rotation wrapped into [0, 360)", {80, 40, 110, 0, 0, 0, 10, 5, 20, 15, -90},
       {80, 40, 110, 0, 0, 0, 10, 5, 20, 15, 270}},
  };
  for (const Case& c : cases) {
    LensRecord r = c.in;
    r.ValidateCm();
    const std::vector<double> got = Lengths(r), want = Lengths(c.want);
    // Corrected lengths come back as metres times 100 and may be off in the last bits, hence the
    // tolerance.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << c.name << ", field " << i;
    EXPECT_EQ(r.lens_type, c.want.lens_type) << c.name;
    EXPECT_EQ(r.rotation, c.want.rotation) << c.name;
  }
}

// The ranges include negative lengths, types from -1 to 3 and angles beyond a full turn, so many
// records need correcting. The first pass may change anything, the second nothing at all. That is
// hardest for corrected lengths, which were multiplied by 100 and are divided again, where
// rounding could push them back across a limit.
TEST(LensRecordValidateCm, ValidationIsIdempotent) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> length(-20, 200), angle(-720, 720);
  std::uniform_int_distribution<int32_t> type(-1, 3);
  for (int i = 0; i < 2000; ++i) {
    // Braced initialisers are evaluated left to right, so the seeded draws reach the same fields
    // in each run.
    LensRecord r{length(rng), length(rng), length(rng), length(rng), length(rng), type(rng),
                 length(rng), length(rng), length(rng), length(rng), angle(rng)};
    r.ValidateCm();
    LensRecord again = r;
    again.ValidateCm();
    EXPECT_EQ(Lengths(again), Lengths(r)) << i;
    EXPECT_EQ(again.lens_type, r.lens_type);
    EXPECT_EQ(again.rotation, r.rotation);
  }
}

TEST(MergeConstrainedGeometryCm, KeepsWhatTheConstraintKeptAndTakesTheRestTimes100) {
  LensRecord in;
  in.diameter = 16;
  in.l2 = 33.3;
  // 80 / 100, 40 / 100 and 110 / 100 round to the same doubles as these literals, so the default
  // body counts as kept.
  common_drave::BodyPreset body{0.8, 0.4, 1.1, 0, 0};
  common_drave::LensPreset lens;
  lens.type = 2;
  lens.diameter = 16.0 / 100;  // the metre copies of the given values
  lens.l1 = 0.07;        // was 5 cm
  lens.l2 = 33.3 / 100;
  lens.l3 = 0.15;
  lens.rotation_deg = 45;
  const LensRecord out = MergeConstrainedGeometryCm(in, body, lens);
  EXPECT_EQ(out.diameter, 16);
  EXPECT_EQ(out.l2, 33.3);
  // The expectation repeats the multiplication because 0.07 * 100 need not be exactly 7.
  EXPECT_EQ(out.l1, 0.07 * 100);
  EXPECT_EQ(out.body_depth, 110);
  EXPECT_EQ(out.lens_type, 2);
  EXPECT_EQ(out.rotation, 45);
}

}  // namespace
