/*
 * Checks the operations that keep a lens shift, or a whole stacked rig, inside an image circle,
 * together with the gap, count, outline and per-unit report functions. Small helpers build square
 * and diamond outlines whose limits can be worked out by hand, so the table tests compare against
 * exact numbers. The randomised tests instead check a property: a held shift must pass the same
 * fit test that the helper Fits applies. Rig cases first turn a geometry into probe offsets at a
 * picture width and pass these to the operation and to the check. Random generators have fixed
 * seeds and are local to each test, so no test depends on another or on run order.
 */
#include "optics/shift/image_circle_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "optics/shift/outline_shapes_testing.h"

namespace common_drave {
namespace {

using test_shapes::EllipseOutline;
using test_shapes::LOutline;
using test_shapes::MakeCircle;

// Used to damage one outline corner and one aspect, to show that no NaN reaches a result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// With matrix width 1 the picture is 0.5 wide and aspect / 2 high in half sizes. Square(2) at
// aspect 0.5 therefore allows h within 2 - 0.5 = 1.5 and v within 2 - 0.25 = 1.75 either way; many
// expected values below rest on this.
ImageCircle Square(double half, double aspect = 0.5) {
  return MakeCircle({{-half, -half}, {half, -half}, {half, half}, {-half, half}}, 1.0, aspect);
}

// |x| + |y| <= r.
ImageCircle Diamond(double r, double aspect = 0.5) {
  // Unlike in the square, the room on one axis here depends on the other, which is what makes an
  // edit of one axis push the other back.
  return MakeCircle({{0, -r}, {r, 0}, {0, r}, {-r, 0}}, 1.0, aspect);
}

// Strict by default: a shift even slightly over the edge fails. Tests pass tolerant = true only
// where the operation may end on the edge within the fit test's own tolerance.
bool Fits(Point2D s, const ImageCircle& c, ShiftProbes probes = {}, bool tolerant = false) {
  return PictureFits(s.x, s.y, c.HalfWidth(), c.HalfHeight(), c, 0.0, probes, tolerant);
}

// The offsets depend on the picture width d, so the probes must be made with the same width that
// the tested operation receives.
std::vector<Point2D> Probes(const StackGeometry& g, double d) {
  std::vector<Point2D> p;
  RigProbeOffsets(g, d, p);
  return p;
}

TEST(CustomImageCircle, IsTheTravelOutline) {
  const ShiftTravel t = CustomShiftTravelRaw(50, 30, 20, 20, 1920, 1080);
  const ImageCircle c = CustomImageCircle(t);
  EXPECT_EQ(c.points, CustomShiftZone(t));
  EXPECT_DOUBLE_EQ(c.matrix_width, 1.0);
  EXPECT_DOUBLE_EQ(c.aspect, t.aspect);
  EXPECT_TRUE(c.IsUsable());
  EXPECT_TRUE(ImageCircleIsConvex(c));
}

// Every shift held in a custom projector's travel keeps its picture inside
// the outline of that travel.
TEST(CustomImageCircle, RandomHeldShiftsFit) {
  // The fixed seed repeats the same cases on every run of a build, so the index printed on failure
  // is enough to find the case again.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> frac(0.0, 1.2);
  std::uniform_real_distribution<double> shift(-1.0, 1.0);
  // Besides common formats this includes a 1 x 1 matrix and a portrait one, where the aspect is 1
  // or more.
  const std::int32_t matrices[][2] = {{1920, 1080}, {1920, 1200}, {4096, 2160}, {1, 1}, {1080, 1920}};
  for (int i = 0; i < 3000; ++i) {
    const auto& m = matrices[i % 5];
    const ShiftTravel t = CustomShiftTravelRaw(frac(rng), frac(rng), frac(rng), frac(rng), m[0], m[1]);
    const ImageCircle c = CustomImageCircle(t);
    double h = shift(rng);
    double v = shift(rng);
    // Holds h and v in place; the check that follows must see the held values, not the random
    // ones.
    HoldCustomShiftInZone(t, h, v);
    EXPECT_TRUE(Fits({h, v}, c)) << i << ": " << h << ", " << v;
  }
}

TEST(OrderShiftPair, Table) {
  // The aspect sets the vertical display step: 5e-5 for h, but 0.5 * 5e-5 = 2.5e-5 for v.
  const ImageCircle c = Square(2, 0.5);
  struct Case {
    bool edit_is_h;
    bool snap;
    double e, o;
    Point2D out;
  };
  // Snapping cuts toward zero instead of rounding to nearest: 0.0001498 is 5.99 vertical steps and
  // becomes 5 steps, 0.000125, not 0.00015. The last two cases swap the edited axis and must give
  // the same pair, since the step belongs to the axis and not to the edit.
  for (const Case& k : {Case{true, false, 0.123456, -0.2, {0.123456, -0.2}},
                        Case{false, false, 0.123456, -0.2, {-0.2, 0.123456}},
                        Case{true, true, 0.123456, 0.0001498, {0.12345, 0.000125}},
                        Case{false, true, 0.0001498, 0.123456, {0.12345, 0.000125}}}) {
    const Point2D p = OrderShiftPair(k.edit_is_h, k.snap, c, k.e, k.o);
    EXPECT_NEAR(p.x, k.out.x, 1e-15);
    EXPECT_NEAR(p.y, k.out.y, 1e-15);
  }
}

TEST(ClampShiftAxisFollow, Cases) {
  // Two points enclose no area, so the outline is unusable and sets no limit: the target 5.0001234
  // passes through untouched, even though snapping is asked for.
  const ImageCircle unusable = MakeCircle({{0, 0}, {1, 0}});
  Point2D p = ClampShiftAxisFollow(true, 0.1, 0.2, 5.0001234, unusable, {}, true);
  EXPECT_EQ(p, (Point2D{5.0001234, 0.2}));  // not snapped

  const ImageCircle sq = Square(2);
  p = ClampShiftAxisFollow(false, 0.1234567, 0.2, 0.7654321, sq, {}, true);  // fits
  // The axis that was not edited is snapped too, so 0.1234567 becomes 0.12345.
  EXPECT_NEAR(p.x, 0.12345, 1e-15);
  EXPECT_NEAR(p.y, RoundToStep(0.7654321, 0.5 * 5e-5), 1e-15);
  p = ClampShiftAxisFollow(false, 0.1234567, 0.2, 0.7654321, sq, {}, false);
  EXPECT_EQ(p, (Point2D{0.1234567, 0.7654321}));

  // Diamond |x| + |y| <= 3, picture 0.5 x 0.25 half sizes: v = 2 needs h <= 0.25.
  const ImageCircle diamond = Diamond(3);
  // The edited axis has priority: v reaches 2 exactly and h gives way from 1.0. The corner
  // condition is h + 0.5 + 2 + 0.25 <= 3, hence h <= 0.25.
  p = ClampShiftAxisFollow(false, 1.0, 0.0, 2.0, diamond, {}, false);
  EXPECT_EQ(p.y, 2.0);
  EXPECT_LE(p.x, 0.25);
  // The result may stop short of the limit by 1.0 / 2^22, about 2.4e-7, where 1.0 is the h it
  // started from; it must not overshoot, as the strict fit check confirms.
  EXPECT_GT(p.x, 0.25 - 1.0 / (1 << 22) - 1e-12);
  EXPECT_TRUE(Fits(p, diamond));

  // Beyond reach even at h = 0: the edited axis goes as far as it can with the other at 0.
  p = ClampShiftAxisFollow(true, 0.5, 1.6, 3.0, sq, {}, false);
  EXPECT_EQ(p.y, 0.0);
  // The limit is 2 - 0.5 = 1.5. The allowed error scales with the 2.5 between the starting h of
  // 0.5 and the target of 3.0.
  EXPECT_NEAR(p.x, 1.5, 2.5 / (1 << 22) + 1e-12);
  EXPECT_TRUE(Fits(p, sq));

  // Not convex: the axis-edit search.
  const ImageCircle l = MakeCircle(LOutline(4, 1), 0.6, 0.5);
  p = ClampShiftAxisFollow(true, 0.5, 0.5, 3.5, l, {}, false);
  // The tolerant check is used here because the search on a concave outline may return a pair
  // lying on the edge.
  EXPECT_TRUE(Fits(p, l, {}, true));
  EXPECT_NEAR(p.x, 3.5, 1e-6);
  // Nothing fits anywhere: the shift stays.
  const ImageCircle tiny = MakeCircle(LOutline(0.5, 0.2), 1.0, 0.5);
  p = ClampShiftAxisFollow(true, 0.11, 0.22, 3.0, tiny, {}, false);
  // Compared exactly: when no shift fits, the current one must come back bit for bit and not
  // snapped or moved part of the way.
  EXPECT_EQ(p, (Point2D{0.11, 0.22}));
}

TEST(HoldShiftNearest, Cases) {
  const ImageCircle sq = Square(2);
  // An empty outline is no limit either, so the wanted shift is neither held nor snapped.
  EXPECT_EQ(HoldShiftNearest(7.0001234, 1.0, 0, 0, MakeCircle({}), {}, true), (Point2D{7.0001234, 1.0}));
  Point2D p = HoldShiftNearest(0.1234567, 0.0, 0, 0, sq, {}, true);
  EXPECT_NEAR(p.x, 0.12345, 1e-15);
  p = HoldShiftNearest(3.0, 0.0, 0, 0, sq, {}, false);
  EXPECT_NEAR(p.x, 1.5, 1e-8);
  EXPECT_TRUE(Fits(p, sq));
  // Nothing fits anywhere: the seed.
  const ImageCircle tiny = Square(0.3);
  // A half size of 0.3 is less than the picture's 0.5, so no shift fits. The seed is returned as
  // given, although it does not fit either; callers must not take the result as proof of a fit.
  EXPECT_EQ(HoldShiftNearest(3.0, 0.0, 0.25, -0.5, tiny, {}, false), (Point2D{0.25, -0.5}));
}

// An outline off to the left: the fitting shifts are h in [-0.4, -0.123456]. Snapping rounds
// toward zero, which would take a pair at the right edge out of the outline; it stays as found.
TEST(SnappedShifts, StayInsideWhereSnappingWouldLeave) {
  // The right limit comes from 0.376544 - 0.5 = -0.123456, chosen to lie between two display
  // steps.
  const ImageCircle left = MakeCircle({{-0.9, -0.5}, {0.376544, -0.5}, {0.376544, 0.5}, {-0.9, 0.5}}, 1.0, 0.5);
  // The premise of the whole test: if the snapped edge did fit, the later checks would pass
  // without showing anything, so the test stops here.
  ASSERT_FALSE(Fits({-0.12345, 0.0}, left));  // the snapped edge

  Point2D p = HoldShiftNearest(0.3, 0.0, 0, 0, left, {}, true);
  EXPECT_TRUE(Fits(p, left));
  EXPECT_NEAR(p.x, -0.123456, 1e-8);
  // This pair lies 1e-7 inside the edge and fits, but its snapped form -0.12345 does not, so it
  // must come back exactly as given.
  p = HoldShiftNearest(-0.1234561, 0.1, 0, 0, left, {}, true);
  EXPECT_EQ(p, (Point2D{-0.1234561, 0.1}));
  // Where the snapped pair fits it is taken.
  p = HoldShiftNearest(-0.2000001, 0.1000001, 0, 0, left, {}, true);
  EXPECT_EQ(p, SnapShiftPairToDisplayPrecision(-0.2000001, 0.1000001, 0.5));

  p = ClampShiftAxisFollow(true, -0.2, 0.1, -0.1234561, left, {}, true);
  EXPECT_EQ(p, (Point2D{-0.1234561, 0.1}));
  p = ClampShiftAxisFollow(true, -0.2, 0.1, 0.3, left, {}, true);  // beyond the edge
  EXPECT_TRUE(Fits(p, left));
  EXPECT_NEAR(p.x, -0.123456, 1e-6);
  // The half sizes 0.5 and 0.25 are passed by hand and must match the outline's matrix width 1 and
  // aspect 0.5.
  p = AxisEditFallback(true, 0.3, 0.1, 0.5, 0.25, left, 0.0, {}, -0.2, true);
  EXPECT_TRUE(Fits(p, left));
  // Separates a real move to the edge from the fallback, which would have returned the unchanged
  // -0.2.
  EXPECT_GT(p.x, -0.1235);
}

TEST(ClampStoredShift, Cases) {
  const ImageCircle sq = Square(2);
  struct Case {
    const char* name;
    double h, v;
    StackGeometry g;
    double width;
    ImageCircle circle;
    bool custom;
    bool changed;
    bool rig_fits;
  };
  const StackGeometry single{};
  // At width 1 the outer columns sit at -1 and 1, so the pictures reach 1.5 from the centre and h
  // has only 2 - 1.5 = 0.5 of room. That is why 1.2 counts as outside although a single picture
  // would fit there.
  const StackGeometry rig{true, 2, 3, 0.5, 1.0};
  // Columns at -2 and 2 make the pictures reach 2.5, beyond the half size of 2 on both sides at
  // once, so no shift can help.
  const StackGeometry wide_rig{true, 1, 2, 0.5, 4.0};
  // The custom flag exempts only a single projector; a custom rig is still brought inside. When
  // the rig fits nowhere the stored shift is kept and rig_fits alone reports it.
  for (const Case& c : {
           Case{"unusable circle", 5, 5, rig, 1.0, MakeCircle({}), false, false, true},
           Case{"single custom projector", 5, 5, single, 1.0, sq, true, false, true},
           Case{"single fits", 0.2, 0.3, single, 1.0, sq, false, false, true},
           Case{"single outside", 3.0, 0.0, single, 1.0, sq, false, true, true},
           Case{"rig fits", 0.0, 0.0, rig, 1.0, sq, false, false, true},
           Case{"rig outside", 1.2, 0.0, rig, 1.0, sq, false, true, true},
           Case{"custom rig outside", 1.2, 0.0, rig, 1.0, sq, true, true, true},
           Case{"rig fits nowhere", 0.3, 0.1, wide_rig, 1.0, sq, false, false, false},
           Case{"rig at width 0", 5, 5, rig, 0.0, sq, false, false, true},
           Case{"concave outside", 3.5, 2.0, single, 1.0, MakeCircle(LOutline(4, 1), 0.6, 0.5), false, true, true},
       }) {
    const StoredShiftResult r = ClampStoredShift(c.h, c.v, c.g, c.width, c.circle, c.custom);
    EXPECT_EQ(r.changed, c.changed) << c.name;
    EXPECT_EQ(r.rig_fits, c.rig_fits) << c.name;
    // An unchanged result must equal the stored values exactly, so that merely loading a shift
    // never alters it.
    if (!r.changed) {
      EXPECT_EQ(r.h, c.h) << c.name;
      EXPECT_EQ(r.v, c.v) << c.name;
    } else {
      const std::vector<Point2D> p = Probes(c.g, c.width);
      EXPECT_TRUE(Fits({r.h, r.v}, c.circle, p, true)) << c.name;
    }
  }
  // The new shift is snapped to display precision when that still fits.
  const StoredShiftResult r = ClampStoredShift(3.0, 0.3, single, 1.0, sq, false);
  // Rounding a value that is already a whole number of steps leaves it as it is, so equality here
  // means the result was snapped.
  EXPECT_EQ(r.h, RoundToStep(r.h, 5e-5));
  EXPECT_EQ(r.v, RoundToStep(r.v, 0.5 * 5e-5));
}

// Two units side by side in a square of half size a: they fit while
// cross_pitch / (2 d) + 0.5 <= a.
ImageCircle SquareForCrossPitch(double largest_cross_pitch, double d) {
  // The two pictures are centred at cross_pitch / (2 d) on either side. For a largest pitch of
  // 1.0047 at d = 1 the half size is 0.5 + 0.50235 = 1.00235.
  return Square(0.5 + largest_cross_pitch / (2.0 * d));
}

TEST(ClampStackGap, Table) {
  const double m = 1.0;
  const ImageCircle circle = SquareForCrossPitch(m + 0.0047, 1.0);
  struct Case {
    const char* name;
    StackGeometry g;
    double stored_gap;
    bool was_held;
    StackGapResult out;
  };
  // The gap is the cross pitch less the minimum m. A pitch of 1.1 is cut to the fitting 1.0047, a
  // gap of 4.7 mm, and then down to whole millimetres, 0.004. The held flag has hysteresis: at
  // 1.003 two millimetres more give 1.005, which does not fit, so it stays held; at 1.001 they
  // give 1.003, which fits, so it is released.
  for (const Case& c : {
           Case{"fitting pitch 4.7 mm above the minimum", {true, 1, 2, 0.5, 1.1}, 0.1, false, {0.004, true, true}},
           Case{"gap already cut", {true, 1, 2, 0.5, 1.1}, 0.004, false, {0.004, true, false}},
           Case{"rig fits", {true, 1, 2, 0.5, 1.003}, 0.003, false, {0.003, false, false}},
           Case{"held while 2 mm more would not fit", {true, 1, 2, 0.5, 1.003}, 0.003, true, {0.003, true, false}},
           Case{"released when 2 mm more fits", {true, 1, 2, 0.5, 1.001}, 0.001, true, {0.001, false, false}},
           Case{"not stacked", {false, 1, 2, 0.5, 1.1}, 0.1, true, {0.1, false, false}},
           Case{"one column", {true, 3, 1, 0.5, 1.1}, 0.1, true, {0.1, false, false}},
           Case{"pitch at the minimum", {true, 1, 2, 0.5, 1.0}, 0.0, true, {0.0, false, false}},
       }) {
    const StackGapResult r = ClampStackGap(c.g, m, c.stored_gap, c.was_held, 1.0, circle);
    EXPECT_NEAR(r.gap_m, c.out.gap_m, 1e-12) << c.name;
    EXPECT_EQ(r.held, c.out.held) << c.name;
    EXPECT_EQ(r.changed, c.out.changed) << c.name;
  }
  // Even the minimum pitch does not fit: nothing to cut.
  const StackGapResult r = ClampStackGap({true, 1, 2, 0.5, 1.1}, m, 0.1, false, 1.0, SquareForCrossPitch(0.5, 1.0));
  EXPECT_EQ(r.gap_m, 0.1);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(ClampStackGap({true, 1, 2, 0.5, 1.1}, m, 0.1, false, 1.0, MakeCircle({})).gap_m, 0.1);

  const StackGeometry g{true, 1, 2, 0.5, 1.1};
  EXPECT_NEAR(LargestFittingCrossPitch(g, m, 1.0, circle), m + 0.0047, 1e-9);
  // A minimum of 1.2 lies above the rig's own pitch of 1.1; the rig's pitch is then returned and
  // never widened to the minimum.
  EXPECT_EQ(LargestFittingCrossPitch(g, 1.2, 1.0, circle), 1.1);
  // This pitch and the next enclose the limit of 1.0047 from both sides. With a single column the
  // cross pitch has no effect, so even 9.0 fits.
  EXPECT_TRUE(StackGeometry({true, 1, 2, 0.5, 1.0047 - 1e-9}).FitsImageCircle(1.0, circle));
  EXPECT_FALSE(StackGeometry({true, 1, 2, 0.5, 1.0048}).FitsImageCircle(1.0, circle));
  EXPECT_TRUE(StackGeometry({true, 1, 1, 0.5, 9.0}).FitsImageCircle(1.0, circle));
  EXPECT_TRUE(StackGeometry({true, 1, 2, 0.5, 9.0}).FitsImageCircle(1.0, MakeCircle({}, 1.0)));
}

// A cut gap always leaves a rig that fits, and never a negative gap.
TEST(ClampStackGap, RandomCutGapsFit) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int cuts = 0;
  for (int i = 0; i < 100; ++i) {
    const double d = 0.5 + 2.0 * u(rng);
    const double m = 0.2 + 0.5 * u(rng);
    const ImageCircle circle = MakeCircle(EllipseOutline(8 + rng() % 56, 0.8 + 1.5 * u(rng), 0.6 + u(rng)), 1.0, 0.5625);
    // At least two columns, because a rig with one column has no gap to cut. The cross pitch is
    // filled in afterwards, once m is known.
    StackGeometry g{true, static_cast<std::int32_t>(1 + rng() % 3), static_cast<std::int32_t>(2 + rng() % 3),
                    0.3 * u(rng) * d, 0.0};
    g.cross_pitch = m + 2.0 * u(rng);
    const StackGapResult r = ClampStackGap(g, m, g.cross_pitch - m, false, d, circle);
    EXPECT_GE(r.gap_m, 0.0) << i;
    if (r.changed) {
      ++cuts;
      EXPECT_TRUE(r.held) << i;
      EXPECT_LT(r.gap_m, g.cross_pitch - m) << i;
      // The fit of the cut rig is only required where the minimum pitch itself fits; otherwise no
      // gap of zero or more could make it fit.
      if (StackGeometry{true, g.units, g.units_cross, g.pitch, m}.FitsImageCircle(d, circle)) {
        const StackGeometry cut{true, g.units, g.units_cross, g.pitch, m + r.gap_m};
        EXPECT_TRUE(cut.FitsImageCircle(d, circle)) << i;
        // Whole millimetres.
        EXPECT_NEAR(r.gap_m * 1000.0, std::round(r.gap_m * 1000.0), 1e-6) << i;
      }
    }
  }
  // Guards against a test that passes because hardly any gap was cut.
  EXPECT_GT(cuts, 10);
}

TEST(ShiftDragGain, Table) {
  const ImageCircle sq = Square(2, 0.5);  // allowed ranges 3 x 3.5
  const ImageCircle narrow = MakeCircle({{-0.5, -1}, {0.5, -1}, {0.5, 1}, {-0.5, 1}}, 1.0, 0.5);  // 0 x 1.5
  struct Case {
    const char* name;
    const ImageCircle* circle;
    double p, step, floor, gain;
  };
  // The gain follows the square of the smaller range in pixels over the step: 3 * 5 / 3 = 5 px of
  // 10 gives 0.5 squared, 0.25. One pixel would give 0.01 and is raised to the floor of 0.02. The
  // sign of the scale does not matter, and an axis with practically no range is left out, so it
  // cannot slow the other one.
  for (const Case& c : {
           Case{"both ranges above 10 px", &sq, 10.0, 10.0, 0.02, 1.0},
           Case{"smaller range 1 px", &sq, 1.0 / 3.0, 10.0, 0.02, 0.02},
           Case{"smaller range 5 px", &sq, 5.0 / 3.0, 10.0, 0.02, 0.25},
           Case{"negative scale", &sq, -5.0 / 3.0, 10.0, 0.02, 0.25},
           Case{"range 0 ignored", &narrow, 10.0 / 3.0, 10.0, 0.02, 0.25},
           Case{"ranges of 0.001 px ignored", &sq, 0.001 / 3.5, 10.0, 0.02, 1.0},
           Case{"tiny scale", &sq, 1e-10, 10.0, 0.02, 1.0},
           Case{"no step", &sq, 1.0, 0.0, 0.02, 1.0},
       }) {
    EXPECT_NEAR(ShiftDragGain(*c.circle, {}, c.p, c.step, c.floor), c.gain, 1e-12) << c.name;
  }
  // Without a usable outline there is nothing to slow down for, so the gain is exactly 1.
  EXPECT_EQ(ShiftDragGain(MakeCircle({}), {}, 1.0, 10.0, 0.02), 1.0);
}

TEST(RefusedStackCount, Table) {
  // Square of half size 1.5, picture 1 x 0.5: the pictures of n rows at pitch
  // 0.5 (d = 1) anchored at their bottom row span [v - (n - 1) / 2, v].
  const ImageCircle sq = Square(1.5, 0.5);
  const Point2D origin{};
  struct Case {
    const char* name;
    StackGeometry g;
    bool along_cross;
    double h, v;
    std::int32_t count;
  };
  // With v = 1.0 the lowest picture of n rows ends at 1 - (n - 1) / 2 - 0.25, which must not pass
  // -1.5, so n = 5 is the most. Columns are centred instead: at h = 0 three reach 1 + 0.5 = 1.5
  // and four reach 2. At h = 0.5 only two still fit. If no count fits the answer is 1, not 0.
  for (const Case& c : {
           Case{"holds", {true, 4, 1, 0.5, 1.0}, false, 0.0, 0.75, 4},
           Case{"too many rows", {true, 8, 1, 0.5, 1.0}, false, 0.0, 1.0, 5},
           Case{"too high for any count", {true, 8, 1, 0.5, 1.0}, false, 0.0, 1.75, 1},
           Case{"even two rows fail", {true, 3, 1, 3.0, 1.0}, false, 0.0, 3.0, 1},
           Case{"columns", {true, 1, 4, 0.5, 1.0}, true, 0.0, 0.0, 3},
           Case{"columns with an offset origin", {true, 1, 4, 0.5, 1.0}, true, 0.5, 0.0, 2},
           Case{"not stacked", {false, 7, 1, 0.5, 1.0}, false, 0.0, 0.0, 7},
           Case{"single unit", {true, 1, 1, 0.5, 1.0}, false, 0.0, 0.0, 1},
       }) {
    EXPECT_EQ(RefusedStackCount(c.g, c.along_cross, 1.0, c.h, c.v, origin, sq), c.count) << c.name;
  }
  // An unusable circle refuses nothing, so the count of 9 is kept.
  EXPECT_EQ(RefusedStackCount({true, 9, 1, 3.0, 1.0}, false, 1.0, 0, 0, origin, MakeCircle({})), 9);
  EXPECT_TRUE(RigHoldsThePicture({true, 3, 1, 0.5, 1.0}, 1.0, 0.0, 0.5, origin, sq));
  EXPECT_FALSE(RigHoldsThePicture({true, 3, 1, 0.5, 1.0}, 1.0, 0.0, 1.5, origin, sq));
  // An origin half a picture lower moves the pictures down with it.
  EXPECT_TRUE(RigHoldsThePicture({true, 3, 1, 0.5, 1.0}, 1.0, 0.0, 1.5, {0.0, -0.5}, sq));
  EXPECT_FALSE(RigHoldsThePicture({true, 3, 1, 0.5, 1.0}, 1.0, 0.0, 1.5, {0.0, 0.5}, sq));
  // At width 0 there are no probes and no origin correction: the one picture decides.
  EXPECT_TRUE(RigHoldsThePicture({true, 3, 1, 0.5, 1.0}, 0.0, 0.0, 1.0, {0.0, 9.0}, sq));
  EXPECT_FALSE(RigHoldsThePicture({true, 3, 1, 0.5, 1.0}, 0.0, 0.0, 1.5, origin, sq));
}

TEST(RigShiftLimitOutlines, Table) {
  const std::vector<Point2D> deltas{{0.5, 0.0}, {-0.5, 0.0}};
  const std::vector<Point2D> apart{{3.0, 0.0}, {-3.0, 0.0}};
  EXPECT_TRUE(RigShiftLimitOutlines(MakeCircle({}), deltas).empty());
  EXPECT_TRUE(RigShiftLimitOutlines(Square(2), {}).empty());
  // On a convex outline the limits of all deltas are merged into their one common area.
  EXPECT_EQ(RigShiftLimitOutlines(Square(2), deltas).size(), 1u);
  EXPECT_TRUE(RigShiftLimitOutlines(Square(2), apart).empty());  // convex: one or none
  const ImageCircle l = MakeCircle(LOutline(2, 1));
  const ShiftOutlines per_delta = RigShiftLimitOutlines(l, deltas);
  // Stops the test before the indexing below if an outline is missing.
  ASSERT_EQ(per_delta.size(), 2u);
  // Each outline moves against its delta: the corner at x = 2 lands at 2 - 0.5 = 1.5 for the first
  // and 2 + 0.5 = 2.5 for the second.
  EXPECT_EQ(per_delta[0][1], (Point2D{1.5, 0.0}));
  EXPECT_EQ(per_delta[1][1], (Point2D{2.5, 0.0}));
}

TEST(StackUnitShifts, RigRecords) {
  const StackGeometry g{true, 2, 3, 0.4, 0.6};
  std::vector<StackUnitShift> u = StackUnitShifts(g, 2.0, 0.1, 0.2, Square(2), true);
  ASSERT_EQ(u.size(), 6u);
  for (std::size_t k = 0; k < u.size(); ++k) {
    EXPECT_EQ(u[k].row, static_cast<std::int32_t>(k / 3));
    EXPECT_EQ(u[k].col, static_cast<std::int32_t>(k % 3));
    const Point2D o = StackUnitOffset(g, u[k].row, u[k].col);
    EXPECT_EQ(u[k].offset_x, o.x);
    EXPECT_EQ(u[k].offset_y, o.y);
    EXPECT_DOUBLE_EQ(u[k].shift_h, 0.1 + o.x / 2.0);
    // Vertical offset and shift have opposite signs, and offsets are divided by the picture width
    // of 2. For the lowest row this gives 0.2 + 0.2 / 2 = 0.3.
    EXPECT_DOUBLE_EQ(u[k].shift_v, 0.2 - o.y / 2.0);
    EXPECT_FALSE(u[k].Misses());
  }
  EXPECT_EQ(u[0].offset_y, -0.2);  // the lowest row first

  // When the geometry is not stacked its counts of 2 and 3 are ignored and one record carries the
  // shift unchanged.
  u = StackUnitShifts({false, 2, 3, 0.4, 0.6}, 2.0, 0.1, 0.2, Square(2), false);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0].shift_h, 0.1);
  EXPECT_EQ(u[0].shift_v, 0.2);

  StackUnitShift miss;
  miss.resid_h = 0.03;
  miss.resid_v = 0.04;
  // The lack is measured as a straight distance: 0.03 and 0.04 give 0.05, times the width 2 is
  // 0.1. A negative width gives 0 instead of a negative distance.
  EXPECT_NEAR(StackUnitMissDistance(miss, 2.0), 0.1, 1e-15);
  EXPECT_EQ(StackUnitMissDistance(miss, -1.0), 0.0);
  EXPECT_TRUE(miss.Misses());
  miss = {};
  miss.resid_v = 1e-9;
  // A lack of 1e-9 counts as rounding noise, not as a miss.
  EXPECT_FALSE(miss.Misses());
}

// Units that cannot reach their place use the nearest shift that fits and
// report what they lack.
TEST(StackUnitShifts, UnitsOutsideMoveInside) {
  // One picture has room of 0.5 in h and 0.75 in v. The outer columns want 0.2 plus or minus 1.5
  // and the outer rows plus or minus 1.0, so just the centre unit at (0.2, 0) can have its wanted
  // shift.
  const ImageCircle sq = Square(1.0);
  const StackGeometry g{true, 3, 3, 1.0, 1.5};
  const std::vector<StackUnitShift> units = StackUnitShifts(g, 1.0, 0.2, 0.0, sq, false);
  ASSERT_EQ(units.size(), 9u);
  int misses = 0;
  for (const StackUnitShift& u : units) {
    EXPECT_TRUE(Fits({u.shift_h, u.shift_v}, sq)) << u.row << "," << u.col;
    const Point2D wanted{0.2 + u.offset_x, -u.offset_y};
    // What a unit uses and what it lacks must add up to what it wanted, on each axis.
    EXPECT_NEAR(u.shift_h + u.resid_h, wanted.x, 1e-12);
    EXPECT_NEAR(u.shift_v + u.resid_v, wanted.y, 1e-12);
    misses += u.Misses();
  }
  EXPECT_EQ(misses, 8);  // all but the centre unit
}

TEST(StackUnitShifts, HugeCountsBuildNoList) {
  constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
  // The product of these counts does not fit in 32 bits, so the size check has to hold without
  // overflow and before a list is allocated.
  EXPECT_TRUE(StackUnitShifts({true, kIntMax, kIntMax, 0.4, 0.6}, 2.0, 0, 0, Square(2), false).empty());
  EXPECT_TRUE(StackUnitShifts({true, 65, 64, 0.4, 0.6}, 2.0, 0, 0, Square(2), true).empty());
  // 64 * 64 = 4096 units is still reported, while 65 * 64 = 4160 above gives an empty list. Counts
  // of zero or less are treated as 1.
  EXPECT_EQ(StackUnitShifts({true, 64, 64, 0.4, 0.6}, 2.0, 0, 0, Square(2), true).size(), 4096u);
  EXPECT_EQ(StackUnitShifts({true, 0, -3, 0.4, 0.6}, 2.0, 0, 0, Square(2), true).size(), 1u);
}

// Outlines from a damaged database: every operation gives a clear result.
TEST(ImageCircleLimitsBadOutlines, ClearResults) {
  // No points, too few points, crossing edges, a NaN corner, a very large number of points and a
  // NaN aspect.
  const std::vector<ImageCircle> circles{
      MakeCircle({}),
      MakeCircle({{0, 0}, {1, 1}}),
      MakeCircle({{-2, -2}, {2, 2}, {2, -2}, {-2, 2}}),
      MakeCircle({{-2, -2}, {2, -2}, {kNaN, 2}, {-2, 2}}),
      MakeCircle(EllipseOutline(200000, 2, 2)),
      MakeCircle(Square(2).points, kNaN),
  };
  const StackGeometry rig{true, 2, 3, 0.4, 0.6};
  const std::vector<Point2D> probes = Probes(rig, 1.0);
  for (const ImageCircle& c : circles) {
    const bool usable = c.IsUsable();
    const Point2D p = ClampShiftAxisFollow(true, 0.1, 0.2, 0.7, c, probes, true);
    if (!usable) {
      // For an unusable outline the target 0.7 passes straight through, with the other axis
      // untouched and no snapping.
      EXPECT_EQ(p, (Point2D{0.7, 0.2}));
    }
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    const Point2D hold = HoldShiftNearest(0.9, 0.1, 0.0, 0.0, c, probes, true);
    EXPECT_TRUE(std::isfinite(hold.x) && std::isfinite(hold.y));
    const StoredShiftResult r = ClampStoredShift(0.9, 0.1, rig, 1.0, c, false);
    EXPECT_TRUE(std::isfinite(r.h) && std::isfinite(r.v));
    const StackGapResult gap = ClampStackGap(rig, 0.5, 0.1, true, 1.0, c);
    // The stored gap must survive damaged data, even with the held flag set on entry.
    EXPECT_EQ(gap.gap_m, 0.1);
    EXPECT_GE(RefusedStackCount(rig, false, 1.0, 0, 0, {}, c), 1);
    EXPECT_EQ(StackUnitShifts(rig, 1.0, 0, 0, c, false).size(), 6u);
    const double gain = ShiftDragGain(c, probes, 5.0, 10.0, 0.02);
    EXPECT_TRUE(gain >= 0.02 && gain <= 1.0);
    for (const std::vector<Point2D>& outline : RigShiftLimitOutlines(c, probes)) {
      EXPECT_GE(outline.size(), 3u);
    }
  }
}

// The operations that hold a shift return one at which every picture fits,
// or the shift they were given.
TEST(ImageCircleLimitsInvariants, HeldShiftsFit) {
  std::mt19937 rng(123);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_real_distribution<double> target(-2.5, 2.5);
  for (int i = 0; i < 200; ++i) {
    // Alternates convex ellipses with concave stars, since the operations take different ways for
    // the two.
    const bool convex = i % 2 == 0;
    const ImageCircle c = convex ? MakeCircle(EllipseOutline(8 + rng() % 56, 0.7 + 1.5 * u(rng), 0.6 + u(rng),
                                                             u(rng) - 0.5, u(rng) - 0.5),
                                              1.0, 0.5625)
                                 : MakeCircle(test_shapes::StarOutline(2 * (4 + rng() % 20), 1.8 + u(rng), 0.9 + 0.4 * u(rng)),
                                              1.0, 0.5625);
    const StackGeometry g{true, static_cast<std::int32_t>(1 + rng() % 2), static_cast<std::int32_t>(1 + rng() % 3),
                          0.3 * u(rng), 0.4 * u(rng)};
    const std::vector<Point2D> probes = Probes(g, 1.0);
    const Point2D cur{target(rng) * 0.2, target(rng) * 0.2};
    const bool edit_h = rng() % 2 == 0;
    const Point2D a = ClampShiftAxisFollow(edit_h, cur.x, cur.y, target(rng), c, probes, false);
    EXPECT_TRUE(a == cur || Fits(a, c, probes, true)) << i;

    // Placed far outside the outlines and the range of targets, so a result equal to the seed can
    // only mean that no fitting shift was found.
    const Point2D seed{9.0, 9.0};
    const Point2D h = HoldShiftNearest(target(rng), target(rng), seed.x, seed.y, c, probes, false);
    EXPECT_TRUE(h == seed || Fits(h, c, probes, true)) << i;

    const Point2D stored{target(rng), target(rng)};
    const StoredShiftResult r = ClampStoredShift(stored.x, stored.y, g, 1.0, c, false);
    if (r.changed) {
      // Within the 1e-9 by which an axis may keep its old value.
      EXPECT_TRUE(PictureFits(r.h, r.v, c.HalfWidth(), c.HalfHeight(), c, 2e-9, probes, true)) << i;
    }
  }
}

// Snapped to display precision, the held shifts of off-centre outlines and rigs still fit.
TEST(ImageCircleLimitsInvariants, SnappedHeldShiftsFit) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_real_distribution<double> target(-1.5, 1.5);
  int held = 0;
  for (int i = 0; i < 1500; ++i) {
    const ImageCircle c = MakeCircle(
        EllipseOutline(8 + rng() % 56, 0.7 + 1.5 * u(rng), 0.6 + u(rng), 0.4 * (u(rng) - 0.5), 0.4 * (u(rng) - 0.5)),
        1.0, 0.5625);
    const StackGeometry g{true, static_cast<std::int32_t>(1 + rng() % 2), static_cast<std::int32_t>(1 + rng() % 3),
                          0.3 * u(rng), 0.4 * u(rng)};
    const std::vector<Point2D> probes = Probes(g, 1.0);
    const std::optional<Point2D> anchor = FindRigAnchor(c.HalfWidth(), c.HalfHeight(), c, 0.0, probes);
    // A rig without an anchor is skipped. Starting from a shift that fits means that even an
    // unchanged result must fit, so the checks below can be strict and need no exception for the
    // seed.
    if (!anchor) continue;
    ++held;
    const Point2D h = HoldShiftNearest(target(rng), target(rng), anchor->x, anchor->y, c, probes, true);
    EXPECT_TRUE(Fits(h, c, probes)) << i << ": " << h.x << ", " << h.y;
    const Point2D a = ClampShiftAxisFollow(rng() % 2 == 0, anchor->x, anchor->y, target(rng), c, probes, true);
    EXPECT_TRUE(Fits(a, c, probes)) << i << ": " << a.x << ", " << a.y;
  }
  // Ensures that enough rigs had an anchor for the loop to have tested something.
  EXPECT_GT(held, 1000);
}

}  // namespace
}  // namespace common_drave
