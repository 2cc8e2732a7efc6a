// The view's projection: known values, and round trips over random cameras and points.
#include <gtest/gtest.h>

#include <random>

#include "cinema/view_projection.h"

namespace cinema {
namespace {

void ExpectNear(const Vector& a, const Vector& b, Float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(ViewProjection, KnownPerspectiveValues) {
  ViewProjection v;  // identity camera, 36 mm lens on a 36 mm film, 640 x 480
  ExpectNear(v.WS({0, 0, 100}), {319.5, 239.5, 100}, 1e-9);
  ExpectNear(v.WS({100, 50, 100}), {319.5 + 640, 239.5 - 320, 100}, 1e-9);
  EXPECT_DOUBLE_EQ(v.WorldPixelSize(640), 1.0);
  v.film_offset_x = 0.25;  // the view looks a quarter of its width to the right ...
  ExpectNear(v.WS({0, 0, 100}), {319.5 - 160, 239.5, 100}, 1e-9);  // ... so the scene moves left
  v.film_offset_y = 0.5;  // and half its height up: the scene moves down
  ExpectNear(v.WS({0, 0, 100}), {319.5 - 160, 239.5 + 240, 100}, 1e-9);
}

TEST(ViewProjection, KnownParallelValues) {
  ViewProjection v;
  v.projection = kProjectionParallel;
  v.parallel_scale = 2;  // 2 units per pixel, whatever the depth
  ExpectNear(v.WS({20, 10, 5}), {329.5, 234.5, 5}, 1e-9);
  ExpectNear(v.WS({20, 10, 5000}), {329.5, 234.5, 5000}, 1e-9);
  EXPECT_DOUBLE_EQ(v.WorldPixelSize(123), 2.0);
}

// SW undoes WS; a step of WorldPixelSize along the camera's X axis moves one pixel.
TEST(ViewProjection, RoundTripsOverRandomCamerasAndPoints) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<Float> u(-1, 1);
  for (Int32 projection : {kProjectionPerspective, kProjectionParallel}) {
    for (int camera = 0; camera < 50; ++camera) {
      ViewProjection v;
      v.projection = projection;
      v.camera = LookAtMatrix({u(rng) * 1000, u(rng) * 1000, u(rng) * 1000}, {u(rng) * 100, u(rng) * 100, u(rng) * 100});
      v.focal_length = 20 + 30 * (u(rng) + 1);
      v.film_offset_x = 0.2 * u(rng);
      v.film_offset_y = 0.2 * u(rng);
      v.parallel_scale = 0.5 + (u(rng) + 1);
      for (int i = 0; i < 40; ++i) {
        // A point in front of the camera.
        const Vector c{u(rng) * 500, u(rng) * 500, 10 + (u(rng) + 1) * 1000};
        const Vector world = v.CW(c);
        const Vector s = v.WS(world);
        EXPECT_NEAR(s.z, c.z, 1e-6);
        ExpectNear(v.SW(s), world, 1e-6);
        const Vector step = v.WS(world + v.camera.v1 * v.WorldPixelSize(s.z));
        EXPECT_NEAR(step.x - s.x, 1.0, 1e-6);
        EXPECT_NEAR(step.y - s.y, 0.0, 1e-6);
      }
    }
  }
}

TEST(ViewProjection, LookAtLooksAtTheTarget) {
  const Vector eye{100, 200, -300}, target{-50, 0, 40};
  ViewProjection v;
  v.camera = LookAtMatrix(eye, target);
  ExpectNear(v.WS(target), {v.CentreX(), v.CentreY(), Length(target - eye)}, 1e-9);
  EXPECT_GT(v.camera.v2.y, 0);  // world up stays up on the screen
  v.camera = LookAtMatrix({0, 500, 0}, {0, 0, 0});  // straight down
  ExpectNear(v.WS({0, 0, 0}), {v.CentreX(), v.CentreY(), 500}, 1e-9);
}

}  // namespace
}  // namespace cinema
