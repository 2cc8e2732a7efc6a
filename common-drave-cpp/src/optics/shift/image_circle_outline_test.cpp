/*
 * Checks InnerOutlineWithin on generated shapes. The builders make outlines of thousands of
 * points, and Outline turns each one and its reduction into image circles of the same picture
 * size. Random points and one axis search then show that what fits the reduced polygon also fits
 * the full one. A second test feeds outlines that come back whole, lie on one line or cross
 * themselves.
 */
#include "optics/shift/image_circle_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "optics/shift/image_circle.h"

namespace common_drave {
namespace {

constexpr double kTau = 6.283185307179586;

// Starts at (rx, 0). Negating the angle reverses the walk: with n = 4 the second point is about
// (0, ry), or (0, -ry) when clockwise.
std::vector<Point2D> Circle(int n, double rx, double ry, bool clockwise) {
  std::vector<Point2D> points;
  for (int k = 0; k < n; ++k) {
    const double a = kTau * k / n * (clockwise ? -1.0 : 1.0);
    points.push_back({rx * std::cos(a), ry * std::sin(a)});
  }
  return points;
}

// A wavy, concave outline.
std::vector<Point2D> Flower(int n) {
  std::vector<Point2D> points;
  for (int k = 0; k < n; ++k) {
    const double a = kTau * k / n;
    // The radius swings between 0.65 and 0.95 seven times a turn; the dents make corners that must
    // not be cut.
    const double r = 0.8 + 0.15 * std::sin(7 * a);
    points.push_back({r * std::cos(a), 0.7 * r * std::sin(a)});
  }
  return points;
}

// A rectangle whose edges carry many points in a line.
std::vector<Point2D> DenseRectangle(int per_edge) {
  std::vector<Point2D> points;
  const Point2D corners[] = {{-0.8, -0.5}, {0.8, -0.5}, {0.8, 0.5}, {-0.8, 0.5}};
  for (int e = 0; e < 4; ++e) {
    const Point2D a = corners[e];
    const Point2D b = corners[(e + 1) % 4];
    // k stops short of per_edge, so the next edge adds the shared corner and no point is doubled.
    // The edges follow the axes, which keeps one coordinate constant and the turn inside an edge
    // exactly 0.
    for (int k = 0; k < per_edge; ++k) points.push_back(a + (b - a) * (static_cast<double>(k) / per_edge));
  }
  return points;
}

// Half the absolute sum of cross products, so that both walking directions give the same area.
double Area(const std::vector<Point2D>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
  return std::fabs(a) / 2;
}

ImageCircle Outline(std::vector<Point2D> points) {
  ImageCircle c;
  c.points = std::move(points);
  c.matrix_width = 0.6;
  c.aspect = 0.5625;
  return c;
}

TEST(InnerOutlineWithin, LargeOutlinesBecomeInnerOutlinesWithinTheCount) {
  struct Case {
    std::string name;
    std::vector<Point2D> outline;
  };
  const Case cases[] = {
      {"circle", Circle(5000, 0.8, 0.6, false)},
      {"clockwise circle", Circle(3000, 0.8, 0.6, true)},
      {"concave flower", Flower(4000)},
      {"straight runs", DenseRectangle(700)},
  };
  // The fixed seed repeats the points on every run. The cases share the engine, so a case added in
  // front changes the points of those after it.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point2D> inner = InnerOutlineWithin(c.outline, kMaxImageCirclePoints);
    ASSERT_GE(inner.size(), 3u);
    EXPECT_LE(inner.size(), kMaxImageCirclePoints);
    // Its points are the outline's own, in the outline's order.
    size_t at = 0;
    // The index only moves forward: a point out of order would run it to the end and fail.
    for (const Point2D& q : inner) {
      while (at < c.outline.size() && !(c.outline[at] == q)) ++at;
      ASSERT_LT(at, c.outline.size());
    }
    EXPECT_LE(Area(inner), Area(c.outline) * (1 + 1e-12));
    EXPECT_GT(Area(inner), 0.97 * Area(c.outline));
    // Whatever lies inside the inner outline lies inside the outline.
    const ImageCircle original = Outline(c.outline);
    const ImageCircle reduced = Outline(inner);
    for (int i = 0; i < 20000; ++i) {
      const double x = coordinate(rng);
      const double y = coordinate(rng);
      if (ImageCircleContainsPoint(x, y, reduced)) {
        // The two polygons share vertices, so a point on the common border may round to either
        // side; the full outline is therefore asked with tolerance.
        ASSERT_TRUE(ImageCircleContainsPointTolerant(x, y, original, true)) << x << " " << y;
      }
    }
    // It still limits the shift, and a shift that fits it fits the outline.
    ASSERT_TRUE(reduced.IsUsable());
    const Point2D ranges = AllowedShiftRanges(reduced.HalfWidth(), reduced.HalfHeight(), reduced, 0.0, {});
    EXPECT_GT(ranges.x, 0.0);
    EXPECT_LT(ranges.x, 2.0);
    // The request of 3.0 is far outside each outline, none of which reaches beyond 1, so the
    // search has to pull it back.
    const std::optional<Point2D> shift =
        AxisEditSearch(true, 3.0, 0.0, reduced.HalfWidth(), reduced.HalfHeight(), reduced, 0.0, {});
    ASSERT_TRUE(shift.has_value());
    EXPECT_GT(shift->x, 0.0);
    EXPECT_LT(shift->x, 1.0);
    EXPECT_TRUE(PictureFits(shift->x, shift->y, original.HalfWidth(), original.HalfHeight(), original, 0.0, {}, true));
  }
}

TEST(InnerOutlineWithin, OutlinesWithinTheCountAndUnusableOnesAreKept) {
  const std::vector<Point2D> small = Flower(64);
  EXPECT_EQ(InnerOutlineWithin(small, kMaxImageCirclePoints), small);
  std::vector<Point2D> with_nan = Circle(2000, 0.8, 0.6, false);
  with_nan[5].x = std::nan("");
  // Only the size is compared, because NaN equals nothing and would make even an identical copy
  // differ.
  EXPECT_EQ(InnerOutlineWithin(with_nan, kMaxImageCirclePoints).size(), 2000u);
  // Every point on one line: points inside the straight run go, the result has no area.
  std::vector<Point2D> flat;
  // At the two ends the closed walk turns back on itself, which marks them as spikes that stay.
  for (int k = 0; k < 2000; ++k) flat.push_back({k * 1e-3, 0.0});
  const std::vector<Point2D> line = InnerOutlineWithin(flat, kMaxImageCirclePoints);
  EXPECT_LE(line.size(), kMaxImageCirclePoints);
  EXPECT_EQ(Area(line), 0.0);
  // A figure eight crosses itself: whatever is cut, no point is invented.
  std::vector<Point2D> eight;
  // The two loops have opposite signs and their areas cancel, so rounding decides which way the
  // cutter walks. The check holds whether points are cut or the outline comes back whole.
  for (int k = 0; k < 3000; ++k) {
    const double a = kTau * k / 3000;
    eight.push_back({std::sin(a), std::sin(a) * std::cos(a)});
  }
  for (const Point2D& q : InnerOutlineWithin(eight, kMaxImageCirclePoints)) {
    EXPECT_NE(std::find(eight.begin(), eight.end(), q), eight.end());
  }
}

}  // namespace
}  // namespace common_drave
