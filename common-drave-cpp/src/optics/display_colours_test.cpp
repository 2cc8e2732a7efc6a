/*
 * Checks the colour rules, the small screen predicates and the marker spreading against worked
 * tables and seeded random inputs. The table tests name the failing row through SCOPED_TRACE.
 * Spreading is tested in layers: single moves with known targets, absent points and missing
 * directions, rings filled until no place is left, then the minimum distance over random sets. The
 * handle marker test builds on these and looks mainly at which direction a marker prefers.
 * Computed coordinates are compared with a tolerance, while points that must not move are compared
 * exactly.
 */
#include "optics/display_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace common_drave {
namespace {

// Compares channel by channel with a tolerance, because scaling and the power functions round; a
// failure then also shows which channel is off.
void ExpectColourNear(const Colour& got, const Colour& want, double tolerance = 1e-12) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
}

double Distance(const ScreenMarker& a, const ScreenMarker& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Three distinct colours, so a result tells which branch was taken.
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kFlat{0.1, 0.2, 0.3};
constexpr Colour kOwn{0.9, 0.4, 0.0};

TEST(DisplayColoursTest, BeamAndScreenColourChoice) {
  struct Case {
    bool lit;
    bool second;
    int mode;
    Colour beam;
    Colour screen;
  };
  // The rows with mode 2 and the second flag set show the precedence: unlit still gives a white
  // beam, while lit gives the flat colour despite the flag. The screen colour depends on the mode
  // alone, so it ignores both flags.
  const Case cases[] = {
      {false, false, 0, kWhite, kOwn}, {false, true, 2, kWhite, kFlat}, {false, false, 2, kWhite, kFlat},
      {true, true, 0, kWhite, kOwn},   {true, true, 2, kFlat, kFlat},   {true, false, 0, kOwn, kOwn},
      {true, false, 2, kFlat, kFlat},  {true, true, 1, kWhite, kOwn},   {true, false, 1, kOwn, kOwn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lit " << c.lit << " second " << c.second << " mode " << c.mode);
    EXPECT_EQ(ChooseBeamColour(c.lit, c.second, c.mode, kFlat, kOwn), c.beam);
    EXPECT_EQ(ChooseScreenColour(c.mode, kFlat, kOwn), c.screen);
  }
}

TEST(DisplayColoursTest, BrightenChassisColourLiftsDarkColoursToHalf) {
  struct Case {
    Colour in;
    Colour out;
  };
  // The rows cover plain scaling (0.2 needs a factor of 2.5), black, negative channels that clamp
  // to black, clamping without scaling, and a largest channel of exactly 0.5, which is left alone.
  // In the last row a factor of 50 lifts the single channel.
  const Case cases[] = {
      {{0.2, 0.1, 0.0}, {0.5, 0.25, 0.0}},
      {{0, 0, 0}, {0.5, 0.5, 0.5}},
      {{-1, -2, -3}, {0.5, 0.5, 0.5}},
      {{1.4, -0.2, 0.3}, {1, 0, 0.3}},
      {{0.6, 0.6, 0.6}, {0.6, 0.6, 0.6}},
      {{0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}},
      {{0.0, 0.0, 0.01}, {0.0, 0.0, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.r << " " << c.in.g << " " << c.in.b);
    ExpectColourNear(BrightenChassisColour(c.in), c.out);
  }
}

TEST(DisplayColoursTest, BrightenLinearColourWorksOnTheSrgbEncoding) {
  EXPECT_NEAR(LinearToSrgbClamped(0.1), 0.349, 1e-3);
  // Linear 0.1 encodes to about 0.349, below the 0.5 limit, so it is lifted to 0.5 there and
  // decodes to about 0.214. Scaling the linear value directly would have given 0.5.
  const Colour lifted = BrightenLinearColour({0.1, 0.1, 0.1});
  ExpectColourNear(lifted, {0.214, 0.214, 0.214}, 1e-3);
  EXPECT_NEAR(LinearToSrgbClamped(lifted.r), 0.5, 1e-12);
  // A bright linear colour passes through unchanged.
  ExpectColourNear(BrightenLinearColour({0.8, 0.3, 0.05}), {0.8, 0.3, 0.05}, 1e-12);
}

TEST(DisplayColoursTest, SrgbTransferFunctionsClampAndInvertEachOther) {
  // Zero can be compared exactly, as the clamped input takes the linear branch and is only
  // multiplied or divided. One goes through the power branch, so the upper end allows a few units
  // of rounding.
  EXPECT_EQ(LinearToSrgbClamped(-0.5), 0.0);
  EXPECT_DOUBLE_EQ(LinearToSrgbClamped(2.0), 1.0);
  EXPECT_EQ(SrgbToLinearClamped(-0.5), 0.0);
  EXPECT_DOUBLE_EQ(SrgbToLinearClamped(2.0), 1.0);
  // Both inputs lie below their function's switch point, 0.0031308 and 0.04045, and so pin the
  // linear branch.
  EXPECT_DOUBLE_EQ(LinearToSrgbClamped(0.002), 12.92 * 0.002);
  EXPECT_DOUBLE_EQ(SrgbToLinearClamped(0.04), 0.04 / 12.92);
  // A fixed seed makes a failing value come back on the next run.
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> channel(0.0, 1.0);
  for (int i = 0; i < 10000; ++i) {
    const double c = channel(rng);
    EXPECT_NEAR(SrgbToLinearClamped(LinearToSrgbClamped(c)), c, 1e-12);
  }
}

TEST(DisplayColoursTest, MarkerSpacingAndSmallPredicates) {
  // A negative preference counts as 0, which makes 14 the smallest spacing.
  EXPECT_EQ(MarkerSpacing(-5), 14.0);
  EXPECT_EQ(MarkerSpacing(6), 20.0);
  // The limit of 2 is inclusive and applies to the length, not to each component: (1, 1) is only
  // about 1.41 long.
  EXPECT_TRUE(IsScreenOffsetLongEnough(0, 2));
  EXPECT_TRUE(IsScreenOffsetLongEnough(3, 4));
  EXPECT_FALSE(IsScreenOffsetLongEnough(1, 1));
  EXPECT_TRUE(IsSmallMagnitude(-0.29));
  // The limit is exclusive for either sign.
  EXPECT_FALSE(IsSmallMagnitude(0.3));
  EXPECT_FALSE(IsSmallMagnitude(-0.3));
}

TEST(DisplayColoursTest, EdgeOverhangFlags) {
  // The right edge of this rectangle is at 110 and its bottom edge at 70; the second rectangles
  // end on these values or just beside them.
  const ScreenRect r1{10, 20, 100, 50};
  EXPECT_EQ(EdgeOverhangFlags(false, r1, {50, 0, 60, 10}), std::make_pair(true, false));   // equal right edges
  EXPECT_EQ(EdgeOverhangFlags(false, r1, {50, 0, 59, 10}), std::make_pair(false, false));
  EXPECT_EQ(EdgeOverhangFlags(true, r1, {0, 30, 10, 40}), std::make_pair(true, false));    // equal bottom edges
  EXPECT_EQ(EdgeOverhangFlags(true, r1, {0, 30, 10, 40.5}), std::make_pair(true, true));
}

TEST(DisplayColoursTest, ManagerGroupListHasNameComparesBytes) {
  // The explicit length keeps the zero byte inside the name; built from the literal alone, the
  // string would end after the first letter. Looking up that single letter must then fail, which
  // shows that the comparison does not stop at the zero byte.
  const std::vector<ManagerGroupEntry> groups{{"Left wall", false}, {"Stage", true}, {std::string("a\0b", 3), false}};
  EXPECT_TRUE(ManagerGroupListHasName(groups, "Stage"));
  EXPECT_FALSE(ManagerGroupListHasName(groups, "stage"));
  EXPECT_FALSE(ManagerGroupListHasName(groups, "Stage "));
  EXPECT_FALSE(ManagerGroupListHasName(groups, "a"));
  EXPECT_TRUE(ManagerGroupListHasName(groups, std::string_view("a\0b", 3)));
  EXPECT_FALSE(ManagerGroupListHasName({}, ""));
}

TEST(DisplayColoursTest, SpreadPointsMovesALaterCloseNeighbour) {
  struct Case {
    const char* name;
    ScreenMarker second;
    Point2D direction;
    ScreenMarker expected;
  };
  // At a spacing of 20 a point nearer than 6 takes the preferred direction instead of its own
  // offset, hence the different results for 10 and 5 apart. The distance 19.9995 is still accepted
  // because the limit is 19.999.
  const Case cases[] = {
      {"10 apart: away from the first", {true, 10, 0}, {0, -1}, {true, 20, 0}},
      {"5 apart: along the preferred direction", {true, 5, 0}, {0, -1}, {true, 0, -20}},
      {"coincident, no direction: along +y", {true, 0, 0}, {0, 0}, {true, 0, 20}},
      {"far enough: stays", {true, 0, 19.9995}, {1, 0}, {true, 0, 19.9995}},
      {"absent", {false, 3, 4}, {1, 0}, {false, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ScreenMarker> points{{true, 0, 0}, c.second};
    const std::vector<Point2D> directions{{0, 0}, c.direction};
    const std::vector<ScreenMarker> out = SpreadPoints(points, directions, 20.0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (ScreenMarker{true, 0, 0}));
    EXPECT_EQ(out[1].present, c.expected.present);
    EXPECT_NEAR(out[1].x, c.expected.x, 1e-12);
    EXPECT_NEAR(out[1].y, c.expected.y, 1e-12);
  }
}

TEST(DisplayColoursTest, SpreadPointsIgnoresAbsentPointsAndMissingDirections) {
  // The absent point sits where the third one would move; it is not placed.
  const std::vector<ScreenMarker> points{{true, 0, 0}, {false, 0, 20}, {true, 0, 1}};
  // The empty direction list is shorter than the points, so the third point gets a zero direction
  // and moves along +y to (0, 20).
  const std::vector<ScreenMarker> out = SpreadPoints(points, {}, 20.0);
  EXPECT_EQ(out[1], (ScreenMarker{false, 0, 0}));
  EXPECT_TRUE(out[2].present);
  EXPECT_NEAR(out[2].x, 0.0, 1e-12);
  EXPECT_NEAR(out[2].y, 20.0, 1e-12);
}

TEST(DisplayColoursTest, SpreadPointsLeavesAPointWithNoFreePlace) {
  // Coincident points fill the three rings around the first; once every
  // candidate is taken a point stays where it is.
  const std::vector<ScreenMarker> points(60, ScreenMarker{true, 0, 0});
  const double spacing = 10.0;
  // The first ring holds only four points, since places 45 degrees apart on it are about 7.65 from
  // each other. The second and third rings hold eight each, so points 1 to 20 move and point 21 is
  // the first left at the origin.
  const std::vector<ScreenMarker> out = SpreadPoints(points, {}, spacing);
  // Zero doubles as "none found"; index 0 is left out of the search because the first point stays
  // at the origin anyway.
  std::size_t first_stuck = 0;
  for (std::size_t i = 1; i < out.size() && first_stuck == 0; ++i) {
    if (out[i].x == 0.0 && out[i].y == 0.0) first_stuck = i;
  }
  ASSERT_GT(first_stuck, 8u);
  // Every point before it found a free place on a ring.
  for (std::size_t i = 1; i < first_stuck; ++i) {
    const double r = std::hypot(out[i].x, out[i].y);
    // The distance from the origin must be a whole number of spacings, which is what places a
    // point on a ring.
    EXPECT_NEAR(r, spacing * std::round(r / spacing), 1e-9) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_GE(Distance(out[i], out[j]), spacing - 0.001) << i << " " << j;
  }
}

TEST(DisplayColoursTest, SpreadPointsKeepsTheMinimumDistanceOverRandomInputs) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> coordinate(0.0, 300.0);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::bernoulli_distribution present(0.85);
  for (int trial = 0; trial < 3000; ++trial) {
    // Sets of 2 to 8 points with spacings from 14 to 33, varied by the trial number.
    const int n = 2 + trial % 7;
    const double spacing = 14.0 + trial % 20;
    std::vector<ScreenMarker> points;
    std::vector<Point2D> directions;
    for (int i = 0; i < n; ++i) {
      points.push_back({present(rng), coordinate(rng), coordinate(rng)});
      // Points this close together, under 3 pixels apart, fall below 0.3 of even the smallest
      // spacing, so the preferred directions get used.
      if (trial % 3 == 0) points.back() = {true, 150 + unit(rng), 150 + unit(rng)};  // clustered
      directions.push_back({unit(rng), unit(rng)});
    }
    const std::vector<ScreenMarker> out = SpreadPoints(points, directions, spacing);
    ASSERT_EQ(out.size(), points.size());
    bool first_present = true;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(out[i].present, points[i].present);
      if (!out[i].present) {
        EXPECT_EQ(out[i], (ScreenMarker{false, 0, 0}));
        continue;
      }
      // Exact comparison is right here, as an unmoved point is handed back with its input
      // coordinates.
      const bool stayed = out[i].x == points[i].x && out[i].y == points[i].y;
      if (first_present) {
        EXPECT_TRUE(stayed);
      }
      first_present = false;
      if (stayed) continue;  // either free already or with no free place: checked above
      for (int j = 0; j < i; ++j) {
        if (out[j].present) {
          EXPECT_GE(Distance(out[i], out[j]), spacing - 0.001) << trial;
        }
      }
    }
    // These sets are small enough for every point to find a place, so no
    // pair ends up closer than the spacing.
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < i; ++j) {
        if (out[i].present && out[j].present) {
          EXPECT_GE(Distance(out[i], out[j]), spacing - 0.001) << trial;
        }
      }
    }
  }
}

TEST(DisplayColoursTest, SpreadHandleMarkersOrientsTheSideDirections) {
  struct Case {
    const char* name;
    std::array<ScreenMarker, 4> in;
    // Index of the marker whose position is compared; for the others only presence is checked.
    std::size_t moved;
    ScreenMarker expected;
  };
  const ScreenMarker none{};
  const Case cases[] = {
      // Marker 3 absent: n = (0, 1), so marker 1 prefers (0, -1).
      {"n kept", {{{true, 100, 100}, {true, 100, 100.4}, none, none}}, 1, {true, 100, 86}},
      // Marker 1 more than 0.5 pixel on the positive side: n = (0, -1).
      {"n flipped by marker 1", {{{true, 100, 100}, {true, 100, 101}, none, none}}, 1, {true, 100, 114}},
      // Marker 2 prefers n.
      {"marker 2 along n", {{{true, 100, 100}, none, {true, 100, 100}, none}}, 2, {true, 100, 114}},
      // Line 3 -> 0 along +y: n = (-1, 0), negated to (1, 0) as n.y is 0.
      {"n across the line", {{{true, 0, 0}, none, {true, 0, 0}, {true, 0, -50}}}, 2, {true, 14, 0}},
      // Line 3 -> 0 along +x: n = (0, 1).
      {"n up", {{{true, 0, 0}, none, {true, 0, 0}, {true, -50, 0}}}, 2, {true, 0, 14}},
      // Marker 3 prefers (-1, 0).
      {"marker 3 to the left", {{{true, 0, 0}, none, none, {true, 0, 0}}}, 3, {true, -14, 0}},
      // Without marker 0, marker 1 keeps -n = (0, -1) regardless of marker 2.
      {"no marker 0", {{none, {true, 5, 5}, {true, 5, 5}, none}}, 2, {true, 5, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The preference of -3 counts as 0, so the spacing is 14, the distance by which the expected
    // positions are offset.
    const std::array<ScreenMarker, 4> out = SpreadHandleMarkers(c.in, -3.0);
    EXPECT_EQ(out[c.moved].present, true);
    EXPECT_NEAR(out[c.moved].x, c.expected.x, 1e-9);
    EXPECT_NEAR(out[c.moved].y, c.expected.y, 1e-9);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out[i].present, c.in[i].present) << i;
  }
}

}  // namespace
}  // namespace common_drave
