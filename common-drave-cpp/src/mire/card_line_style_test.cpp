/*
 * Checks the quad-pixel scaling of line styles, first against a table of inputs and expected
 * results, then by a round trip of doubling and halving.
 */
#include "mire/card_line_style.h"

#include <gtest/gtest.h>

#include <cmath>

namespace common_drave::mire {
namespace {

TEST(ScaleTextStyle, AQuadPixelModelDoublesOrHalvesWithinTheLimits) {
  struct Case {
    CardLineStyle in;
    bool on, supported;
    CardLineStyle out;
  };
  const Case cases[] = {
      {{1.5, 64, 16, 1.0}, true, false, {1.5, 64, 16, 1.0}},   // no quad pixel: unchanged
      {{1.5, 64, 16, 1.0}, false, false, {1.5, 64, 16, 1.0}},
      {{1.5, 64, 16, 1.0}, true, true, {3.0, 128, 32, 2.0}},   // on: twice
      {{1.5, 64, 16, 1.0}, false, true, {0.75, 32, 8, 0.5}},   // off: half
      {{40, 3000, 900, 20}, true, true, {64, 4096, 1024, 32}},  // upper limits
      {{0.3, 5, 5, 0}, false, true, {0.25, 4, 4, 0}},           // lower limits
      {{1, 9, 9, 1}, false, true, {0.5, 5, 5, 0.5}},            // 4.5 rounds away from zero
      {{NAN, 64, 16, INFINITY}, true, true, {0.25, 128, 32, 32}},
  };
  for (const Case& c : cases) {
    const CardLineStyle r = ScaleTextStyle(c.in, c.on, c.supported);
    // Names the failing row by its input line width; the first four rows share 1.5.
    SCOPED_TRACE(c.in.line_width);
    // Exact comparison of doubles holds because a factor of 2 or 0.5 adds no rounding error to
    // these values.
    EXPECT_EQ(r.line_width, c.out.line_width);
    EXPECT_EQ(r.grid_step, c.out.grid_step);
    EXPECT_EQ(r.arrow_height, c.out.arrow_height);
    EXPECT_EQ(r.arrow_border, c.out.arrow_border);
  }
}

TEST(ScaleTextStyle, OnThenOffGivesTheStyleBackInsideTheLimits) {
  const CardLineStyle start{2.0, 100, 20, 3.0};
  // Doubling goes first so that halving meets even numbers: 100 to 200 to 100. The other order
  // would lose odd sizes, as 9 becomes 5 and then 10.
  const CardLineStyle back = ScaleTextStyle(ScaleTextStyle(start, true, true), false, true);
  EXPECT_EQ(back.line_width, start.line_width);
  EXPECT_EQ(back.grid_step, start.grid_step);
  EXPECT_EQ(back.arrow_height, start.arrow_height);
  EXPECT_EQ(back.arrow_border, start.arrow_border);
}

}  // namespace
}  // namespace common_drave::mire
