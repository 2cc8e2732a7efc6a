#pragma once

#include <array>
#include <optional>
#include <string>

#include "mathematics/vector3d.h"

namespace common_drave {

// An affine 4x4 transform acting on column vectors, p' = M (p, 1). Elements are stored
// row by row: element (r, c) is m[4r + c]. Columns 0, 1, 2 are the images of the local
// X, Y and Z axes and column 3 the position of the local origin. Default: identity.
struct Matrix4x4 {
  std::array<double, 16> m{1.0, 0.0, 0.0, 0.0,  //
                           0.0, 1.0, 0.0, 0.0,  //
                           0.0, 0.0, 1.0, 0.0,  //
                           0.0, 0.0, 0.0, 1.0};

  constexpr double& operator()(int r, int c) { return m[4 * r + c]; }
  constexpr double operator()(int r, int c) const { return m[4 * r + c]; }

  static Matrix4x4 Identity() { return {}; }
  // Columns 0, 1, 2 = the axes, column 3 = position; last row (0, 0, 0, 1).
  static Matrix4x4 FromAxes(const Vector3D& position, const Vector3D& x_axis,
                            const Vector3D& y_axis, const Vector3D& z_axis);
  static Matrix4x4 Translation(double x, double y, double z);
  static Matrix4x4 Scale(double x, double y, double z);
  // Rotations from degrees; with column vectors they turn a point by minus the angle,
  // so RotationZ(90) maps (1, 0, 0) to (0, -1, 0).
  static Matrix4x4 RotationX(double degrees);
  static Matrix4x4 RotationY(double degrees);
  static Matrix4x4 RotationZ(double degrees);
  // A frame whose Z column and position are v, with X and Y of length |v| orthogonal
  // to it; the identity for a vector shorter than 1e-10.
  static Matrix4x4 FromVector(const Vector3D& v);

  Vector3D Position() const { return Column(3); }
  Vector3D AxisX() const { return Column(0); }
  Vector3D AxisY() const { return Column(1); }
  Vector3D AxisZ() const { return Column(2); }
  void SetPosition(const Vector3D& v) { SetColumn(3, v); }
  void SetAxisX(const Vector3D& v) { SetColumn(0, v); }
  void SetAxisY(const Vector3D& v) { SetColumn(1, v); }
  void SetAxisZ(const Vector3D& v) { SetColumn(2, v); }

  // Affine product: the operands' last rows are ignored and the result's is (0, 0, 0, 1).
  Matrix4x4 operator*(const Matrix4x4& n) const;
  // No division by a fourth coordinate.
  Vector3D TransformPoint(const Vector3D& p) const {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],  //
            m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],  //
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
  }
  // Ignores the position.
  Vector3D TransformDirection(const Vector3D& v) const;
  // Full 4x4 inverse by Gauss-Jordan elimination with partial pivoting; none when a
  // pivot's magnitude is below 1e-12, whatever the scale of the matrix (singular).
  std::optional<Matrix4x4> Inverse() const;
  Matrix4x4 Transposed() const;
  // Equal unless some element differs by more than 1e-9.
  bool operator==(const Matrix4x4& n) const;
  // "Matrix4x4(\n", one "  [a, b, c, d]\n" per row, then ")".
  std::string ToString() const;

 private:
  Vector3D Column(int c) const { return {m[c], m[4 + c], m[8 + c]}; }
  void SetColumn(int c, const Vector3D& v) {
    m[c] = v.x;
    m[4 + c] = v.y;
    m[8 + c] = v.z;
  }
};

}  // namespace common_drave
