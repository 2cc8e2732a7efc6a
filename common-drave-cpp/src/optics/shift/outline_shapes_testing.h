#pragma once

// Image-circle outlines for tests and benchmarks.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "optics/shift/image_circle.h"

namespace common_drave::test_shapes {

// Convex: n points on an ellipse with radii rx, ry around (cx, cy),
// counter-clockwise from `phase` radians.
inline std::vector<Point2D> EllipseOutline(std::size_t n, double rx, double ry, double cx = 0.0,
                                           double cy = 0.0, double phase = 0.0) {
  std::vector<Point2D> p;
  p.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = phase + 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return p;
}

// Concave: n points alternating between the outer and inner radius.
inline std::vector<Point2D> StarOutline(std::size_t n, double outer, double inner) {
  std::vector<Point2D> p;
  p.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double r = i % 2 == 0 ? outer : inner;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

// Concave: an L of two arms of width `arm` along +x and +y from the origin,
// each `length` long.
inline std::vector<Point2D> LOutline(double length, double arm) {
  return {{0, 0}, {length, 0}, {length, arm}, {arm, arm}, {arm, length}, {0, length}};
}

inline ImageCircle MakeCircle(std::vector<Point2D> points, double matrix_width = 1.0, double aspect = 0.5625) {
  ImageCircle c;
  c.points = std::move(points);
  c.matrix_width = matrix_width;
  c.aspect = aspect;
  return c;
}

}  // namespace common_drave::test_shapes
