/*
 * Checks the camera figures by hand-computed values and the windows and solid angles by geometric
 * properties over random input. The cull test chains ProjectorCameraIntrinsics into
 * CameraCullWindow and compares the result with ProjectorImageWindow, so it ties the three
 * together.
 */
#include "optics/projector_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace common_drave {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(ProjectorCameraTest, Intrinsics) {
  const CameraIntrinsics k = ProjectorCameraIntrinsics(1.5, 0.5, {0.1, 0.2});
  EXPECT_DOUBLE_EQ(k.focal_mm, 54.0);
  EXPECT_DOUBLE_EQ(k.sensor_mm, 36.0);
  EXPECT_DOUBLE_EQ(k.offset_x_widths, 0.1);
  EXPECT_DOUBLE_EQ(k.offset_y_heights, 0.4);
  // The zero ratio counts as 1, and the zero aspect leaves the vertical shift undivided.
  const CameraIntrinsics flat = ProjectorCameraIntrinsics(0.0, 0.0, {0.1, 0.2});
  EXPECT_DOUBLE_EQ(flat.focal_mm, 36.0);
  EXPECT_DOUBLE_EQ(flat.offset_y_heights, 0.2);
}

TEST(ProjectorCameraTest, CullWindowHoldsTheImageWindow) {
  std::mt19937_64 rng(40);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 3000; ++i) {
    // Ratios from 0.2 and aspects from 0.3 upwards stay clear of the floors, so the plain formulas
    // apply.
    const double tr = 0.2 + 4.0 * std::abs(u(rng));
    const double a = 0.3 + std::abs(u(rng));
    const ImageShift s{u(rng), u(rng)};
    const ImageWindow image = ProjectorImageWindow(tr, a, s);
    ASSERT_NEAR(image.x1 - image.x0, 1.0 / tr, 1e-12);
    ASSERT_NEAR((image.y1 - image.y0) / (image.x1 - image.x0), a, 1e-12);
    ASSERT_DOUBLE_EQ(image.tan_half_h, 0.5 / tr);
    // With no margin the cull window is the tightest symmetric window around the image.
    const ImageWindow cull = CameraCullWindow(ProjectorCameraIntrinsics(tr, a, s), a, 0.0);
    const double eps = 1e-12;
    ASSERT_LE(cull.x0, image.x0 + eps);
    ASSERT_GE(cull.x1, image.x1 - eps);
    ASSERT_LE(cull.y0, image.y0 + eps);
    ASSERT_GE(cull.y1, image.y1 - eps);
    ASSERT_NEAR(std::max(std::abs(image.x0), std::abs(image.x1)), cull.x1, 1e-12);
    ASSERT_NEAR(std::max(std::abs(image.y0), std::abs(image.y1)), cull.y1, 1e-12);
    const ImageWindow wider = CameraCullWindow(ProjectorCameraIntrinsics(tr, a, s), a, 0.02);
    // The margin is in image widths and one width is a tangent of 1 / tr, so each side grows by
    // 0.02 / tr.
    ASSERT_NEAR(wider.x1 - cull.x1, 0.02 / tr, 1e-12);
  }
  const ImageWindow no_focal = CameraCullWindow({0.0, 36.0, 0.0, 0.0}, 1.0, 0.0);
  // A zero focal length is held at 1e-6 mm, which gives a huge but finite window.
  EXPECT_DOUBLE_EQ(no_focal.x1, 0.5 * 36.0 / 1e-6);
}

TEST(ProjectorCameraTest, SlideMapping) {
  const SlideMapping m = ProjectorSlideMapping(2.0, 0.5, {0.1, 0.2});
  EXPECT_DOUBLE_EQ(m.norm_u, 0.5);
  EXPECT_DOUBLE_EQ(m.norm_v, 0.25);
  EXPECT_DOUBLE_EQ(m.centre_u, 0.4);
  EXPECT_DOUBLE_EQ(m.centre_v, 0.1);
  // 1 / 2e6 is 5e-7, which is raised to the lower limit.
  EXPECT_DOUBLE_EQ(ProjectorSlideMapping(2e6, 1.0, {}).norm_u, 1e-6);
  EXPECT_DOUBLE_EQ(ProjectorSlideMapping(-1.0, -1.0, {0.0, 0.3}).centre_v, 0.2);
}

TEST(ProjectorCameraTest, SolidAngles) {
  // A nearly unbounded plane fills half the sphere.
  EXPECT_NEAR(RectangleSolidAngle(-1e9, 1e9, -1e9, 1e9), 2 * kPi, 1e-8);
  EXPECT_DOUBLE_EQ(RectangleSolidAngle(0.0, 0.0, -1.0, 1.0), 0.0);
  // The cube face seen from its centre: a sixth of the sphere.
  EXPECT_NEAR(RectangleSolidAngle(-1, 1, -1, 1), 4 * kPi / 6, 1e-12);
  // Reversing both pairs of edges flips the sign twice.
  EXPECT_DOUBLE_EQ(RectangleSolidAngle(1, -1, 1, -1), RectangleSolidAngle(-1, 1, -1, 1));
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  for (int i = 0; i < 3000; ++i) {
    double xs[3] = {u(rng), u(rng), u(rng)};
    // Sorting puts the shared edge xs[1] between the outer two; otherwise the parts would overlap
    // and not add up.
    std::sort(xs, xs + 3);
    const double y0 = u(rng);
    const double y1 = y0 + std::abs(u(rng));
    // Adjacent rectangles add up.
    ASSERT_NEAR(RectangleSolidAngle(xs[0], xs[1], y0, y1) + RectangleSolidAngle(xs[1], xs[2], y0, y1),
                RectangleSolidAngle(xs[0], xs[2], y0, y1), 1e-12);
    // A small patch: its area times cos^3 of its angle from the axis.
    const double x = u(rng);
    const double y = u(rng);
    const double h = 1e-4;
    // The cosine is 1 / r and the distance squared r^2, with r^2 = x^2 + y^2 + 1, so the area is
    // divided by r^3.
    const double expected = h * h / std::pow(x * x + y * y + 1.0, 1.5);
    ASSERT_NEAR(RectangleSolidAngle(x, x + h, y, y + h), expected, expected * 1e-3);
  }
}

TEST(ProjectorCameraTest, FluxOverWindow) {
  const ImageWindow cube_face{-1, 1, -1, 1, 1, 1};
  // A cube face is a sixth of the sphere, so the factor is 6: 1000 / 4 * 6 = 1500.
  EXPECT_NEAR(FluxOverWindowSolidAngle(1000.0, cube_face, 4.0), 250.0 * 6.0, 1e-9);
  EXPECT_NEAR(FluxOverWindowSolidAngle(0.0, cube_face, 1.0), 6830.0 * 6.0, 1e-9);
  // The negative flux is replaced by 6830, and 6830 / 2 = 3415.
  EXPECT_DOUBLE_EQ(FluxOverWindowSolidAngle(-5.0, {}, 2.0), 3415.0);  // no solid angle: no factor
}

}  // namespace
}  // namespace common_drave
