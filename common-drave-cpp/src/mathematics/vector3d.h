#pragma once

#include <cmath>
#include <string>

namespace common_drave {

// A point (metres) or a direction (no unit) in the library's space: right-handed, Z up.
// Plain component arithmetic never fails; the out-of-line operations check their
// inputs and throw std::invalid_argument with fixed texts.
struct Vector3D {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  constexpr Vector3D operator+(const Vector3D& b) const { return {x + b.x, y + b.y, z + b.z}; }
  constexpr Vector3D operator-(const Vector3D& b) const { return {x - b.x, y - b.y, z - b.z}; }
  constexpr Vector3D operator-() const { return {-x, -y, -z}; }
  constexpr Vector3D operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3D& operator+=(const Vector3D& b) { x += b.x; y += b.y; z += b.z; return *this; }
  constexpr Vector3D& operator-=(const Vector3D& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  constexpr Vector3D& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }

  constexpr double Dot(const Vector3D& b) const { return x * b.x + y * b.y + z * b.z; }
  // Right-handed cross product.
  constexpr Vector3D Cross(const Vector3D& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  constexpr double LengthSquared() const { return Dot(*this); }
  double Length() const { return std::sqrt(LengthSquared()); }

  // Throws "Vector3D: division by zero" when s is exactly 0.
  Vector3D operator/(double s) const;
  // Each component differs by strictly less than 1e-9.
  bool operator==(const Vector3D& b) const;

  // Throws "Vector3D: cannot normalize zero vector" for a length of exactly 0.
  Vector3D Normalized() const;
  // Radians in [0, pi]; the cosine is clamped so parallel vectors give 0, never NaN.
  // Throws "Vector3D: cannot compute angle with zero vector".
  double AngleTo(const Vector3D& b) const;
  double AngleToDegrees(const Vector3D& b) const;
  // Throws "Vector3D: cannot project onto zero vector" when b . b is exactly 0.
  Vector3D ProjectOnto(const Vector3D& b) const;
  // Throws "Vector3D::Lerp: t must be in [0, 1]".
  Vector3D Lerp(const Vector3D& b, double t) const;
  // "Vector3D(x, y, z)" with six significant digits.
  std::string ToString() const;
};

constexpr Vector3D operator*(double s, const Vector3D& v) { return v * s; }

}  // namespace common_drave
