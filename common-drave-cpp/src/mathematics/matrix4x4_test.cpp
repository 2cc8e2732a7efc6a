/*
 * Checks the matrix against hand-computed values and against properties that must hold for random
 * input. The fixed cases pin down the layout, the turning sense, the pivot limit, the tolerance
 * and the text form; the RandomMatrices fixture supplies vectors, rotations and invertible affine
 * matrices for the rest. Comparing two matrices goes through the 1e-9 tolerance of operator==,
 * whereas comparing their m arrays is exact, so the form chosen in a check matters.
 */
#include "mathematics/matrix4x4.h"

#include "mathematics/test_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace common_drave {
namespace {

// The full 4x4 product (the library's operator* is affine only).
Matrix4x4 FullProduct(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a(i, k) * b(k, j);
      r(i, j) = s;
    }
  }
  return r;
}


// Google Test builds a new fixture for each test, so every test starts from the same seed and does
// not depend on which tests ran before.
class RandomMatrices : public ::testing::Test {
 protected:
  std::mt19937_64 rng{2024};
  std::uniform_real_distribution<double> angle{-720.0, 720.0};
  std::uniform_real_distribution<double> coord{-50.0, 50.0};
  std::uniform_real_distribution<double> scale{0.05, 20.0};

  Vector3D RandomVector() { return {coord(rng), coord(rng), coord(rng)}; }
  Matrix4x4 RandomRotation() {
    return Matrix4x4::RotationX(angle(rng)) * Matrix4x4::RotationY(angle(rng)) *
           Matrix4x4::RotationZ(angle(rng));
  }
  // Scale factors between 0.05 and 20 keep the matrix far from singular, so its inverse can be
  // taken without a check. With a rotation on each side of the scale, the axes are in general
  // neither orthogonal nor equally long.
  Matrix4x4 RandomAffine() {
    const Vector3D t = RandomVector();
    return Matrix4x4::Translation(t.x, t.y, t.z) * RandomRotation() *
           Matrix4x4::Scale(scale(rng), scale(rng), scale(rng)) * RandomRotation();
  }
};

TEST(Matrix4x4Test, LayoutIsRowByRowWithAxesInColumns) {
  EXPECT_EQ(Matrix4x4{}, Matrix4x4::Identity());
  const Matrix4x4 m = Matrix4x4::FromAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
  // Read in fours, this is the matrix row by row, so each axis runs down a column: X is 4, 5, 6 at
  // indexes 0, 4 and 8.
  const double expected[16] = {4, 7, 10, 1, 5, 8, 11, 2, 6, 9, 12, 3, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], expected[i]) << i;
  EXPECT_EQ(m(1, 3), 2.0);
  EXPECT_EQ(m.Position(), (Vector3D{1, 2, 3}));
  EXPECT_EQ(m.AxisX(), (Vector3D{4, 5, 6}));
  EXPECT_EQ(m.AxisY(), (Vector3D{7, 8, 9}));
  EXPECT_EQ(m.AxisZ(), (Vector3D{10, 11, 12}));
  EXPECT_EQ(m.TransformPoint({0, 0, 0}), (Vector3D{1, 2, 3}));
  EXPECT_EQ(m.TransformDirection({1, 0, 0}), (Vector3D{4, 5, 6}));
  EXPECT_EQ(m.TransformPoint({1, 1, 1}), (Vector3D{22, 26, 30}));
}

TEST(Matrix4x4Test, SettersWriteOnlyTheirColumn) {
  Matrix4x4 m = Matrix4x4::Scale(2, 3, 4);
  m(3, 0) = 7.0;  // a last row that the setters must leave alone
  m.SetPosition({1, 2, 3});
  m.SetAxisY({5, 6, 7});
  EXPECT_EQ(m.AxisX(), (Vector3D{2, 0, 0}));
  EXPECT_EQ(m.AxisY(), (Vector3D{5, 6, 7}));
  EXPECT_EQ(m.AxisZ(), (Vector3D{0, 0, 4}));
  EXPECT_EQ(m.Position(), (Vector3D{1, 2, 3}));
  EXPECT_EQ(m(3, 0), 7.0);
  EXPECT_EQ(m(3, 3), 1.0);
}

// RotationZ(90) has the rows (0, 1, 0) and (-1, 0, 0) on top, so (1, 0, 0) lands on (0, -1, 0).
TEST(Matrix4x4Test, RotationsTurnByMinusTheAngle) {
  const struct {
    Matrix4x4 m;
    Vector3D in;
    Vector3D out;
  } cases[] = {
      {Matrix4x4::RotationZ(90), {1, 0, 0}, {0, -1, 0}},
      {Matrix4x4::RotationZ(90), {0, 1, 0}, {1, 0, 0}},
      {Matrix4x4::RotationX(90), {0, 1, 0}, {0, 0, -1}},
      {Matrix4x4::RotationY(90), {1, 0, 0}, {0, 0, 1}},
      {Matrix4x4::RotationY(-90), {0, 0, 1}, {1, 0, 0}},
      {Matrix4x4::RotationX(180), {0, 1, 1}, {0, -1, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.m.TransformPoint(c.in), c.out) << c.m.ToString();
  EXPECT_EQ(Matrix4x4::RotationZ(90)(0, 1), 1.0);  // the sine sits at (0, 1)
}

TEST(Matrix4x4Test, ProductIsAffine) {
  Matrix4x4 a = Matrix4x4::Translation(1, 2, 3);
  a(3, 2) = 1.0;  // last row (0, 0, 1, 1)
  const Matrix4x4 b = Matrix4x4::RotationX(30) * Matrix4x4::Scale(2, 2, 2);
  // The altered last row of a must be ignored on either side of the product; a full product a * a
  // would put 2 at (3, 2).
  for (const Matrix4x4& p : {a * b, b * a, a * a}) {
    EXPECT_EQ(p(3, 0), 0.0);
    EXPECT_EQ(p(3, 1), 0.0);
    EXPECT_EQ(p(3, 2), 0.0);
    EXPECT_EQ(p(3, 3), 1.0);
  }
  EXPECT_EQ((a * Matrix4x4::Translation(1, 1, 1)).Position(), (Vector3D{2, 3, 4}));
}

// The limit applies to pivots as they stand, so a scale of 1e-13 falls below 1e-12 and 1e-11
// passes. In the parallel case the second column is twice the first, and elimination leaves 0 as
// the second pivot. A zeroed last row fails too, since Inverse reads all four rows.
TEST(Matrix4x4Test, SingularMatricesHaveNoInverse) {
  Matrix4x4 zero_z_column;
  zero_z_column.SetAxisZ({0, 0, 0});
  const struct {
    const char* name;
    Matrix4x4 m;
    bool singular;
  } cases[] = {
      {"third column zero", zero_z_column, true},
      {"scale 1e-13", Matrix4x4::Scale(1e-13, 1, 1), true},
      {"scale 1e-11", Matrix4x4::Scale(1e-11, 1, 1), false},
      {"all zero", Matrix4x4::Scale(0, 0, 0), true},
      {"parallel axes", Matrix4x4::FromAxes({}, {1, 2, 3}, {2, 4, 6}, {0, 0, 1}), true},
      {"last row zero", [] { Matrix4x4 m; m(3, 3) = 0.0; return m; }(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.m.Inverse().has_value(), !c.singular);
  }
  EXPECT_EQ(Matrix4x4::Scale(1e-11, 1, 1).Inverse().value()(0, 0), 1e11);
}

TEST(Matrix4x4Test, InverseNeedsPivoting) {
  // A zero on the diagonal: only a row swap finds the pivot.
  const Matrix4x4 swap_xy = Matrix4x4::FromAxes({3, 4, 5}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
  // Element (0, 0) is 0, and row 1 offers the 1 that Inverse swaps up.
  EXPECT_EQ(swap_xy * swap_xy.Inverse().value(), Matrix4x4::Identity());
  EXPECT_EQ(swap_xy.Inverse().value().TransformPoint({3, 4, 5}), (Vector3D{0, 0, 0}));
}

TEST_F(RandomMatrices, InverseUndoesTheMatrix) {
  for (int i = 0; i < 5000; ++i) {
    const Matrix4x4 m = RandomAffine();
    const Matrix4x4 inv = m.Inverse().value();
    ASSERT_EQ(m * inv, Matrix4x4::Identity()) << m.ToString();
    ASSERT_EQ(inv * m, Matrix4x4::Identity()) << m.ToString();
    const Vector3D p = RandomVector();
    const Vector3D back = inv.TransformPoint(m.TransformPoint(p));
    ASSERT_LT((back - p).Length(), 1e-9);
  }
}

// The last row is random as well, so the affine operator* cannot check the result and FullProduct
// is used.
TEST_F(RandomMatrices, InverseOfAFullMatrix) {
  std::uniform_real_distribution<double> e(-3.0, 3.0);
  int inverted = 0;
  for (int i = 0; i < 5000; ++i) {
    Matrix4x4 m;
    for (double& v : m.m) v = e(rng);
    const std::optional<Matrix4x4> inverse = m.Inverse();
    // A near-singular draw may have no inverse; the count at the end lets at most 99 of the 5000
    // be skipped.
    if (!inverse) continue;
    const Matrix4x4& inv = *inverse;
    const Matrix4x4 p = FullProduct(m, inv);
    double worst = 0.0;
    for (int k = 0; k < 16; ++k) worst = std::max(worst, std::abs(p.m[k] - Matrix4x4{}.m[k]));
    double norm = 0.0;
    for (double v : inv.m) norm = std::max(norm, std::abs(v));
    // Rounding error grows with the size of the inverse, so the allowance scales with its largest
    // element and never drops below 1e-12.
    ASSERT_LT(worst, 1e-12 * std::max(1.0, norm)) << m.ToString();
    ++inverted;
  }
  EXPECT_GT(inverted, 4900);
}

TEST_F(RandomMatrices, TransposedTwiceIsTheMatrix) {
  std::uniform_real_distribution<double> e(-1e6, 1e6);
  for (int i = 0; i < 1000; ++i) {
    Matrix4x4 m;
    for (double& v : m.m) v = e(rng);
    const Matrix4x4 t = m.Transposed();
    // Transposing only moves elements, so the arrays must match exactly even at magnitudes near
    // 1e6.
    ASSERT_EQ(t.Transposed().m, m.m);
    ASSERT_EQ(t(1, 3), m(3, 1));
  }
  // The transpose of a rotation is its inverse.
  for (int i = 0; i < 1000; ++i) {
    // A pure rotation is needed: a position would move into the last row when transposed, and the
    // transpose would no longer be the inverse.
    const Matrix4x4 r = RandomRotation();
    ASSERT_EQ(r * r.Transposed(), Matrix4x4::Identity());
  }
}

TEST_F(RandomMatrices, RotationsPreserveLengthsAndAngles) {
  for (int i = 0; i < 5000; ++i) {
    const Matrix4x4 r = RandomRotation();
    const Vector3D a = RandomVector();
    const Vector3D b = RandomVector();
    // TransformPoint and TransformDirection agree here because a rotation has no position, so the
    // dot product below can mix the two.
    const Vector3D ra = r.TransformPoint(a);
    const Vector3D rb = r.TransformDirection(b);
    ASSERT_NEAR(ra.Length(), a.Length(), 1e-12 * (1.0 + a.Length()));
    ASSERT_NEAR(ra.Dot(rb), a.Dot(b), 1e-10 * (1.0 + a.Length() * b.Length()));
    // Proper rotations keep handedness.
    ASSERT_NEAR(r.AxisX().Cross(r.AxisY()).Dot(r.AxisZ()), 1.0, 1e-12);
  }
}

TEST_F(RandomMatrices, FromAxesAndAxisRoundTrip) {
  for (int i = 0; i < 2000; ++i) {
    const Vector3D p = RandomVector();
    const Vector3D x = RandomVector();
    const Vector3D y = RandomVector();
    const Vector3D z = RandomVector();
    const Matrix4x4 m = Matrix4x4::FromAxes(p, x, y, z);
    ASSERT_EQ(m.Position().ToString(), p.ToString());
    ASSERT_TRUE(m.Position() == p && m.AxisX() == x && m.AxisY() == y && m.AxisZ() == z);
    ASSERT_EQ(Matrix4x4::FromAxes(m.Position(), m.AxisX(), m.AxisY(), m.AxisZ()).m, m.m);
    ASSERT_EQ(m.TransformDirection({0, 1, 0}), y);
    ASSERT_EQ(m.TransformPoint({0, 0, 1}), p + z);
  }
}

TEST_F(RandomMatrices, FromVectorBuildsAnOrthogonalFrameOnTheVector) {
  for (int i = 0; i < 5000; ++i) {
    Vector3D v = RandomVector();
    // Every tenth vector points almost along Z, so the branch of FromVector that takes X as its
    // helper axis is sure to run.
    if (i % 10 == 0) v = {coord(rng) * 1e-3, coord(rng) * 1e-3, 20.0};  // near +Z
    const Matrix4x4 m = Matrix4x4::FromVector(v);
    const double l = v.Length();
    ASSERT_EQ(m.AxisZ(), v);
    ASSERT_EQ(m.Position(), v);
    ASSERT_NEAR(m.AxisX().Length(), l, 1e-12 * l);
    ASSERT_NEAR(m.AxisY().Length(), l, 1e-12 * l);
    ASSERT_NEAR(m.AxisX().Dot(m.AxisY()), 0.0, 1e-10 * l * l);
    ASSERT_NEAR(m.AxisX().Dot(v), 0.0, 1e-10 * l * l);
    ASSERT_NEAR(m.AxisY().Dot(v), 0.0, 1e-10 * l * l);
    ASSERT_GT(m.AxisX().Cross(m.AxisY()).Dot(v), 0.0);  // right-handed
  }
  EXPECT_EQ(Matrix4x4::FromVector({1e-11, 0, 0}).m, Matrix4x4{}.m);
  EXPECT_EQ(Matrix4x4::FromVector({0, 0, 0}).m, Matrix4x4{}.m);
  // |n.z| >= 0.9 switches the auxiliary axis to X.
  const Matrix4x4 up = Matrix4x4::FromVector({0, 0, 2});
  // Here n is (0, 0, 1) and the helper (1, 0, 0), whose cross product is (0, -1, 0); the length 2
  // then scales both axes.
  EXPECT_EQ(up.AxisX(), (Vector3D{0, -2, 0}));
  EXPECT_EQ(up.AxisY(), (Vector3D{2, 0, 0}));
  const Matrix4x4 side = Matrix4x4::FromVector({3, 0, 0});
  EXPECT_EQ(side.AxisX(), (Vector3D{0, 3, 0}));
  EXPECT_EQ(side.AxisY(), (Vector3D{0, 0, 3}));
}

TEST(Matrix4x4Test, EqualityAllowsExactlyTheTolerance) {
  Matrix4x4 a;
  Matrix4x4 b;
  b(2, 3) = 0.5;
  a(2, 3) = 0.5 + 0.0009765625 * 1e-6;  // 9.765625e-10, below 1e-9
  EXPECT_TRUE(a == b);
  a(2, 3) = 0.5 + 2e-9;
  EXPECT_FALSE(a == b);
  Matrix4x4 c;
  c(0, 0) = 1.0 + 1e-9;  // rounds to a difference of at most 1e-9
  EXPECT_EQ(std::abs(c(0, 0) - 1.0) <= 1e-9, c == Matrix4x4{});
}

TEST(Matrix4x4Test, ToString) {
  EXPECT_EQ(Matrix4x4::Identity().ToString(),
            "Matrix4x4(\n"
            "  [1, 0, 0, 0]\n"
            "  [0, 1, 0, 0]\n"
            "  [0, 0, 1, 0]\n"
            "  [0, 0, 0, 1]\n"
            ")");
  // The stream prints six significant digits and uses exponent form below 1e-4 and from 1e6 up,
  // hence -1e-07 and 1.23457e+06.
  EXPECT_EQ(Matrix4x4::FromAxes({0.25, -1e-7, 1234567}, {1.0 / 3, 0, 0}, {0, 1, 0}, {0, 0, 1})
                .ToString(),
            "Matrix4x4(\n"
            "  [0.333333, 0, 0, 0.25]\n"
            "  [0, 1, 0, -1e-07]\n"
            "  [0, 0, 1, 1.23457e+06]\n"
            "  [0, 0, 0, 1]\n"
            ")");
}

}  // namespace
}  // namespace common_drave
