#include "optics/projected_image.h"

#include <gtest/gtest.h>

#include <random>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

constexpr ProjectionCone kCone{2.0, 0.5625, 4.0, 0.1, 0.2};

void ExpectRect(const ProjectedRect& r, double cx, double cy, double hw, double hh, double d) {
  EXPECT_DOUBLE_EQ(r.centre_x, cx);
  EXPECT_DOUBLE_EQ(r.centre_y, cy);
  EXPECT_DOUBLE_EQ(r.half_width, hw);
  EXPECT_DOUBLE_EQ(r.half_height, hh);
  EXPECT_DOUBLE_EQ(r.distance, d);
}

TEST(ProjectedImageTest, RectangleFigures) {
  ExpectRect(ProjectedRectAt(kCone, 10.0), 0.5, 1.0, 2.5, 1.40625, 10.0);
  ExpectRect(ProjectedRectAt(kCone, 0.0), 0.0, 0.0, 0.0, 0.0, 0.0);
  // Behind the apex the half sizes go negative with d but the centre stays 0.
  ExpectRect(ProjectedRectAt(kCone, -2.0), 0.0, 0.0, -0.5, -0.28125, -2.0);
  for (const ProjectionCone& empty : {ProjectionCone{0.0, 0.5625, 4.0, 0.1, 0.2},
                                      ProjectionCone{2.0, 0.5625, -4.0, 0.1, 0.2}}) {
    ExpectRect(ProjectedRectAt(empty, 10.0), 0.0, 0.0, 0.0, 0.0, 10.0);
  }
  for (double d : {0.5, 8.0, 100.0}) {
    SCOPED_TRACE(d);
    ExpectRect(ProjectedScreenAt(kCone, d), 0.1 * d / 2.0, 0.2 * d / 2.0, 2.0, 1.125, d);
  }
  ExpectRect(ProjectedScreenAt(kCone, 0.0), 0.0, 0.0, 2.0, 1.125, 0.0);
  ExpectRect(ProjectedScreenAt({0.0, 0.5625, 4.0, 0.1, 0.2}, 3.0), 0.0, 0.0, 2.0, 1.125, 3.0);
}

TEST(ProjectedImageTest, CornersAndImagePoints) {
  const ProjectedRect r{1.0, 2.0, 0.5, 0.25, 7.0};
  const auto c = RectCornerOffsets(r);
  EXPECT_EQ(c[0], (Vector3D{0.5, 2.25, -7.0}));  // top left
  EXPECT_EQ(c[1], (Vector3D{1.5, 2.25, -7.0}));
  EXPECT_EQ(c[2], (Vector3D{1.5, 1.75, -7.0}));
  EXPECT_EQ(c[3], (Vector3D{0.5, 1.75, -7.0}));

  const Vector3D apex{1, 2, 3};
  const Vector3D right{0, 0, 1};
  const Vector3D up{1, 0, 0};
  const Vector3D forward{0, 1, 0};
  EXPECT_EQ(ImagePoint(apex, right, up, forward, kCone, 10.0, 0.0, 0.0),
            apex + right * 0.5 + up * 1.0 + forward * 10.0);
  const auto world = ProjectedCornersWorld(apex, right, up, forward, kCone, 10.0);
  EXPECT_EQ(world[0], ImagePoint(apex, right, up, forward, kCone, 10.0, -0.5, 0.5));
  EXPECT_EQ(world[1], ImagePoint(apex, right, up, forward, kCone, 10.0, 0.5, 0.5));
  EXPECT_EQ(world[2], ImagePoint(apex, right, up, forward, kCone, 10.0, 0.5, -0.5));
  EXPECT_EQ(world[3], ImagePoint(apex, right, up, forward, kCone, 10.0, -0.5, -0.5));
  // A cone without a throw ratio has a point image at the centre of the plane.
  EXPECT_EQ(ImagePoint(apex, right, up, forward, {0, 1, 4, 0.3, 0.3}, 5.0, 0.5, 0.5), apex + forward * 5.0);
  EXPECT_EQ(ConePointToWorld(apex, right, up, forward, {1, 2, -3}), apex + right + up * 2.0 + forward * 3.0);
}

TEST(ProjectedImageTest, ImageGrowsLinearlyAlongItsRays) {
  // Every image point lies on the ray from the apex through the same point at unit depth.
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::uniform_real_distribution<double> pos(0.1, 50.0);
  for (int i = 0; i < 2000; ++i) {
    const ProjectionCone cone{pos(rng) * 0.1, pos(rng) * 0.02, pos(rng), u(rng), u(rng)};
    const double a = u(rng);
    const double b = u(rng);
    const double d = pos(rng);
    const Vector3D p = ImagePoint({}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, cone, d, a, b);
    const Vector3D unit = ImagePoint({}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, cone, 1.0, a, b);
    ASSERT_LT((p - unit * d).Length(), 1e-9 * d);
    // The image is screen_width wide at the nominal distance.
    const ProjectedRect at_nominal = ProjectedRectAt(cone, cone.screen_width * cone.throw_ratio);
    ASSERT_NEAR(2.0 * at_nominal.half_width, cone.screen_width, 1e-9 * cone.screen_width);
    ASSERT_NEAR(at_nominal.half_height / at_nominal.half_width, cone.aspect, 1e-12);
  }
}

TEST(ProjectedImageTest, LensChangeFrames) {
  const ProjectionCone cone{1.5, 0.5, 3.0, 0.1, -0.2};
  const auto held = LensChangeFrames(cone, 0.0, 2.0, true, 6.0);
  ExpectRect(held[0], 0.1 * 6000.0, -0.2 * 6000.0, 3000.0, 1500.0, 6.0);  // ratio floored at 0.001
  ExpectRect(held[1], 0.3, -0.6, 1.5, 0.75, 6.0);
  const auto width = LensChangeFrames(cone, 0.0, 2.0, false, 6.0);
  ExpectRect(width[0], 0.3, -0.6, 1.5, 0.75, 0.0);  // no floor when the width is held
  ExpectRect(width[1], 0.3, -0.6, 1.5, 0.75, 6.0);
}

TEST(ProjectedImageTest, StackUnitCorners) {
  const std::array<Vector3D, 4> shared{Vector3D{1, 1, 1}, Vector3D{2, 2, 2}, Vector3D{3, 3, 3}, Vector3D{4, 4, 4}};
  const StackUnitCorners kept = StackUnitConeCorners({}, {0.1, 0.2}, 2.0, 0.5, 10.0, shared, false);
  EXPECT_TRUE(kept.reaches);
  EXPECT_EQ(kept.corners, shared);

  const Vector3D apex{0.3, -0.1, -1.0};
  const StackUnitCorners own = StackUnitConeCorners(apex, {0.1, 0.2}, 2.0, 0.5, 9.0, shared, true);
  EXPECT_TRUE(own.reaches);
  // Each corner lies on the plane z = -9 and on the unit's own corner ray from its apex;
  // the ray depth 8 (from z = -1) at ratio 2 gives an image 4 wide.
  EXPECT_EQ(own.corners[0], (apex + Vector3D{(-0.5 + 0.1) * 4, (0.25 + 0.2) * 4, -8}));
  EXPECT_EQ(own.corners[1], (apex + Vector3D{(0.5 + 0.1) * 4, (0.25 + 0.2) * 4, -8}));
  EXPECT_EQ(own.corners[2], (apex + Vector3D{(0.5 + 0.1) * 4, (-0.25 + 0.2) * 4, -8}));
  EXPECT_EQ(own.corners[3], (apex + Vector3D{(-0.5 + 0.1) * 4, (-0.25 + 0.2) * 4, -8}));
  for (const Vector3D& c : own.corners) EXPECT_DOUBLE_EQ(c.z, -9.0);
  // A ratio at or below 1e-6 uses 1e-6 and stays finite.
  const StackUnitCorners flat = StackUnitConeCorners({}, {}, 0.0, 0.5, 1.0, shared, true);
  EXPECT_DOUBLE_EQ(flat.corners[0].z, -1.0);
  EXPECT_DOUBLE_EQ(flat.corners[0].x, -0.5e6);
}

}  // namespace
}  // namespace common_drave
