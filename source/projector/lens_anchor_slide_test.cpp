// The held lens point slides along the beam axis by the axial part of a change of the body's
// base pivot, whatever the rig's orientation.
#include "projector/lens_anchor_slide.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cinema::Matrix;
using cinema::Vector;

double Distance(Vector a, Vector b) { return cinema::Length(a - b); }

TEST(LensAnchorSlide, AxialChangeMovesTheAnchorAndLateralChangeDoesNot) {
  const Vector direction{0, 0, 1};  // the body projects along its Z
  const Vector pivot{0, -20, 55};
  struct Case {
    Vector pivot_change;
    double along, lateral;
  } cases[] = {{{0, 0, 0}, 0, 0}, {{0, 0, 10}, 10, 0}, {{0, 0, -4}, 4, 0}, {{10, 0, 0}, 0, 10}, {{3, 0, 4}, 4, 3}};
  for (const Vector hpb : {Vector{0, 0, 0}, Vector{0.7, -0.3, 0.2}, Vector{-2.1, 1.0, 3.0}}) {
    const Matrix global = [&] {
      Matrix m = cinema::HPBToMatrix(hpb);
      m.off = {120, -35, 800};
      return m;
    }();
    const Matrix aim = cinema::HPBToMatrix({0.2, 0.1, 0});
    for (const Case& c : cases) {
      const Vector start{40, 150, -300};
      Vector anchor = start, axis;
      double along = -1, lateral = -1;
      ASSERT_TRUE(talvo::SlideLensAnchorOnBuildChange(global, aim, direction, pivot, direction,
                                                      pivot + c.pivot_change, &anchor, &axis, &along, &lateral));
      EXPECT_NEAR(std::abs(along), c.along, 1e-9);
      EXPECT_NEAR(lateral, c.lateral, 1e-9);
      EXPECT_NEAR(cinema::Length(axis), 1, 1e-12);
      // The anchor moved by `along` on the axis.
      EXPECT_NEAR(Distance(anchor, start + axis * along), 0, 1e-9);
      EXPECT_NEAR(Distance(anchor, start), c.along, 1e-9);
    }
  }
}

TEST(LensAnchorSlide, NoAxisWritesNothing) {
  Vector anchor{1, 2, 3}, axis{7, 7, 7};
  double along = 5, lateral = 6;
  EXPECT_FALSE(talvo::SlideLensAnchorOnBuildChange(Matrix{}, Matrix{}, {0, 0, 1}, {}, {0, 0, 0}, {0, 0, 9}, &anchor,
                                                   &axis, &along, &lateral));
  EXPECT_EQ(anchor, (Vector{1, 2, 3}));
  EXPECT_EQ(axis, (Vector{7, 7, 7}));
  EXPECT_EQ(along, 5);
  EXPECT_EQ(lateral, 6);
}

}  // namespace
