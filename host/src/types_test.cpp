#include "cinema/types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace cinema {
namespace {

void ExpectNear(Vector a, Vector b) { EXPECT_LT(Length(a - b), 1e-12) << a.x << " " << a.y << " " << a.z; }

TEST(HeadingPitchBank, PitchMinusAQuarterTurnLooksStraightDown) {
  const Matrix down = HPBToMatrix({0, -M_PI / 2, 0});
  ExpectNear(down.v3, {0, -1, 0});  // the Z axis along -Y: a camera or light points down
  ExpectNear(down.v1, {1, 0, 0});
  const Matrix up = HPBToMatrix({0, M_PI / 2, 0});
  ExpectNear(up.v3, {0, 1, 0});
  ExpectNear(HPBToMatrix({M_PI / 2, 0, 0}).v3, {1, 0, 0});  // heading turns Z towards X
}

TEST(HeadingPitchBank, MatrixToHpbUndoesHpbToMatrix) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<Float> h(-M_PI + 1e-6, M_PI - 1e-6), p(-M_PI / 2 + 1e-3, M_PI / 2 - 1e-3);
  for (int i = 0; i < 2000; ++i) {
    const Vector hpb{h(rng), p(rng), h(rng)};
    const Matrix m = HPBToMatrix(hpb);
    EXPECT_NEAR(Dot(Cross(m.v1, m.v2), m.v3), 1.0, 1e-12);  // a rotation, never a mirror
    ExpectNear(MatrixToHPB(m), hpb);
  }
}

}  // namespace
}  // namespace cinema
