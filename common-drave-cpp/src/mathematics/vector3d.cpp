/*
 * Implements the vector operations that can fail or lose accuracy. Each divisor or parameter is
 * checked before use, so a rejected input throws and no partial result escapes.
 */
#include "mathematics/vector3d.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace common_drave {

Vector3D Vector3D::operator/(double s) const {
  if (s == 0.0) throw std::invalid_argument("Vector3D: division by zero");
  return {x / s, y / s, z / s};
}

// The tolerance is absolute, and a NaN component makes vectors unequal, even to themselves.
bool Vector3D::operator==(const Vector3D& b) const {
  return std::abs(x - b.x) < 1e-9 && std::abs(y - b.y) < 1e-9 && std::abs(z - b.z) < 1e-9;
}

Vector3D Vector3D::Normalized() const {
  const double length = Length();
  // The length comes from squares, so components near 1e-170 underflow to length 0 and throw too.
  if (length == 0.0) throw std::invalid_argument("Vector3D: cannot normalize zero vector");
  return {x / length, y / length, z / length};
}

double Vector3D::AngleTo(const Vector3D& b) const {
  const double la = Length();
  const double lb = b.Length();
  if (la == 0.0 || lb == 0.0) {
    throw std::invalid_argument("Vector3D: cannot compute angle with zero vector");
  }
  // Rounding can give a cosine just past 1, for which acos would return NaN.
  return std::acos(std::clamp(Dot(b) / (la * lb), -1.0, 1.0));
}

double Vector3D::AngleToDegrees(const Vector3D& b) const {
  return AngleTo(b) * 57.29577951308232;
}

Vector3D Vector3D::ProjectOnto(const Vector3D& b) const {
  const double bb = b.Dot(b);
  if (bb == 0.0) throw std::invalid_argument("Vector3D: cannot project onto zero vector");
  return b * (Dot(b) / bb);
}

Vector3D Vector3D::Lerp(const Vector3D& b, double t) const {
  if (t < 0.0 || t > 1.0) throw std::invalid_argument("Vector3D::Lerp: t must be in [0, 1]");
  // Weighting both ends makes t = 1 return b exactly.
  return {(1.0 - t) * x + t * b.x, (1.0 - t) * y + t * b.y, (1.0 - t) * z + t * b.z};
}

std::string Vector3D::ToString() const {
  std::ostringstream out;
  // The classic locale keeps a global locale from changing the decimal point or grouping digits.
  out.imbue(std::locale::classic());
  out << "Vector3D(" << x << ", " << y << ", " << z << ")";
  return out.str();
}

}  // namespace common_drave
