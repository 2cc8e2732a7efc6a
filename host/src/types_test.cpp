/*
 * Checks the angle conventions of HPBToMatrix, its round trip through MatrixToHPB, and which byte
 * strings String accepts as UTF-8. The round trip uses a fixed seed, so a failure repeats on the
 * next run.
 */
#include "cinema/types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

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
  // The margins keep pitch off the quarter turns, where MatrixToHPB gives up bank, and keep
  // heading and bank off half a turn, where rounding could flip the sign of the angle returned.
  std::uniform_real_distribution<Float> h(-M_PI + 1e-6, M_PI - 1e-6), p(-M_PI / 2 + 1e-3, M_PI / 2 - 1e-3);
  for (int i = 0; i < 2000; ++i) {
    const Vector hpb{h(rng), p(rng), h(rng)};
    const Matrix m = HPBToMatrix(hpb);
    EXPECT_NEAR(Dot(Cross(m.v1, m.v2), m.v3), 1.0, 1e-12);  // a rotation, never a mirror
    ExpectNear(MatrixToHPB(m), hpb);
  }
}

TEST(StringUtf8, OnlyWellFormedUtf8IsTaken) {
  struct Case {
    std::string bytes;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\x80", false},                 // a stray continuation byte
      {"\xC3", false},                 // truncated
      {"\xE2\x82", false},
      {"\xC0\xAF", false},            // overlong
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},       // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"ok\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String::IsUtf8(c.bytes), c.ok) << c.bytes;
    // Starts with text, so that a refused input is seen to clear the string and not merely leave
    // it empty.
    String s("before");
    EXPECT_EQ(s.SetUtf8(c.bytes), c.ok) << c.bytes;
    EXPECT_EQ(s.GetUtf8(), c.ok ? c.bytes : std::string()) << c.bytes;
  }
}

}  // namespace
}  // namespace cinema
