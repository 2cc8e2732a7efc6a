#pragma once

namespace common_drave {

// A point or offset in a plane: image-circle outlines, lens shifts (x = h,
// y = v, in picture widths) and stack-unit offsets all use it.
struct Point2D {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point2D&, const Point2D&) = default;
};

// Plain component arithmetic; no tolerance and no failure.
constexpr Point2D operator+(Point2D a, Point2D b) { return {a.x + b.x, a.y + b.y}; }
constexpr Point2D operator-(Point2D a, Point2D b) { return {a.x - b.x, a.y - b.y}; }
constexpr Point2D operator*(Point2D a, double s) { return {a.x * s, a.y * s}; }
constexpr double Dot(Point2D a, Point2D b) { return a.x * b.x + a.y * b.y; }
// The z component of the cross product: positive when b turns left from a.
constexpr double Cross(Point2D a, Point2D b) { return a.x * b.y - a.y * b.x; }
constexpr double SquaredDistance(Point2D a, Point2D b) { return Dot(a - b, a - b); }

}  // namespace common_drave
