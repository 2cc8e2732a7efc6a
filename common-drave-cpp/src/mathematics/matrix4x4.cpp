/*
 * Builds, combines, inverts and prints 4x4 transforms kept row by row. The factories start from
 * the identity and overwrite only the elements they need, which leaves the last row at (0, 0, 0,
 * 1). The product takes that row for granted and never reads it, while Inverse, Transposed and the
 * comparison work on all sixteen elements.
 */
#include "mathematics/matrix4x4.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

namespace common_drave {
namespace {

constexpr double kPi = 3.141592653589793;

struct CosSin {
  double c;
  double s;
};

CosSin CosSinOfDegrees(double degrees) {
  const double a = degrees * kPi / 180.0;
  return {std::cos(a), std::sin(a)};
}

}  // namespace

Matrix4x4 Matrix4x4::FromAxes(const Vector3D& position, const Vector3D& x_axis,
                              const Vector3D& y_axis, const Vector3D& z_axis) {
  Matrix4x4 r;
  r.SetAxisX(x_axis);
  r.SetAxisY(y_axis);
  r.SetAxisZ(z_axis);
  r.SetPosition(position);
  return r;
}

Matrix4x4 Matrix4x4::Translation(double x, double y, double z) {
  Matrix4x4 r;
  r.SetPosition({x, y, z});
  return r;
}

Matrix4x4 Matrix4x4::Scale(double x, double y, double z) {
  Matrix4x4 r;
  r(0, 0) = x;
  r(1, 1) = y;
  r(2, 2) = z;
  return r;
}

Matrix4x4 Matrix4x4::RotationX(double degrees) {
  const auto [c, s] = CosSinOfDegrees(degrees);
  Matrix4x4 r;
  r(1, 1) = c;
  r(1, 2) = s;
  r(2, 1) = -s;
  r(2, 2) = c;
  return r;
}

Matrix4x4 Matrix4x4::RotationY(double degrees) {
  const auto [c, s] = CosSinOfDegrees(degrees);
  Matrix4x4 r;
  r(0, 0) = c;
  // The minus sign sits above the diagonal here, unlike in RotationX and RotationZ, because the
  // axes follow the cycle X, Y, Z, X; this keeps the same turning sense about Y.
  r(0, 2) = -s;
  r(2, 0) = s;
  r(2, 2) = c;
  return r;
}

Matrix4x4 Matrix4x4::RotationZ(double degrees) {
  const auto [c, s] = CosSinOfDegrees(degrees);
  Matrix4x4 r;
  r(0, 0) = c;
  r(0, 1) = s;
  r(1, 0) = -s;
  r(1, 1) = c;
  return r;
}

Matrix4x4 Matrix4x4::FromVector(const Vector3D& v) {
  const double length = v.Length();
  if (length < 1e-10) return {};
  const Vector3D n = v.Normalized();
  // The helper axis must not be nearly parallel to n, or the cross product would vanish and s
  // would have no direction. For v = (3, 0, 0) it is Z, giving s = (0, 1, 0) and t = (0, 0, 1).
  const Vector3D w = std::abs(n.z) < 0.9 ? Vector3D{0.0, 0.0, 1.0} : Vector3D{1.0, 0.0, 0.0};
  const Vector3D s = w.Cross(n).Normalized();
  const Vector3D t = n.Cross(s).Normalized();
  return FromAxes(v, s * length, t * length, n * length);
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& n) const {
  Matrix4x4 r;
  const Matrix4x4& a = *this;
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 4; ++c) {
      double v = a(row, 0) * n(0, c) + a(row, 1) * n(1, c) + a(row, 2) * n(2, c);
      // The last row of n counts as (0, 0, 0, 1), so this matrix's position enters only the fourth
      // column.
      if (c == 3) v += a(row, 3);
      r(row, c) = v;
    }
  }
  return r;  // last row stays (0, 0, 0, 1)
}

Vector3D Matrix4x4::TransformDirection(const Vector3D& v) const {
  const Matrix4x4& a = *this;
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z,
          a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

std::optional<Matrix4x4> Matrix4x4::Inverse() const {
  // The left half is reduced to the identity while the same row steps turn the right half, which
  // starts as the identity, into the inverse.
  double a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = (*this)(r, c);
      a[r][4 + c] = r == c ? 1.0 : 0.0;
    }
  }
  for (int i = 0; i < 4; ++i) {
    int h = i;
    for (int k = i + 1; k < 4; ++k) {
      if (std::abs(a[k][i]) > std::abs(a[h][i])) h = k;  // ties keep the upper row
    }
    if (std::abs(a[h][i]) < 1e-12) return std::nullopt;
    if (h != i) {
      for (int c = 0; c < 8; ++c) std::swap(a[i][c], a[h][c]);
    }
    // Kept aside because the first division overwrites a[i][i] with 1.
    const double pivot = a[i][i];
    for (int c = i; c < 8; ++c) a[i][c] /= pivot;
    // Clearing the column above the pivot as well as below it makes back substitution unnecessary.
    for (int l = 0; l < 4; ++l) {
      if (l == i) continue;
      const double f = a[l][i];
      for (int c = i; c < 8; ++c) a[l][c] -= f * a[i][c];
    }
  }
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int c = 0; c < 4; ++c) r(row, c) = a[row][4 + c];
  }
  return r;
}

Matrix4x4 Matrix4x4::Transposed() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int c = 0; c < 4; ++c) r(row, c) = (*this)(c, row);
  }
  return r;
}

bool Matrix4x4::operator==(const Matrix4x4& n) const {
  for (int i = 0; i < 16; ++i) {
    // The tolerance makes equality non-transitive: 0 equals 6e-10 and 6e-10 equals 1.2e-9, yet 0
    // does not equal 1.2e-9.
    if (std::abs(m[i] - n.m[i]) > 1e-9) return false;
  }
  return true;
}

std::string Matrix4x4::ToString() const {
  std::ostringstream out;
  // The classic locale keeps the decimal point a dot whatever the global locale is.
  out.imbue(std::locale::classic());
  out << "Matrix4x4(\n";
  for (int r = 0; r < 4; ++r) {
    out << "  [" << m[4 * r] << ", " << m[4 * r + 1] << ", " << m[4 * r + 2] << ", "
        << m[4 * r + 3] << "]\n";
  }
  out << ")";
  return out.str();
}

}  // namespace common_drave
