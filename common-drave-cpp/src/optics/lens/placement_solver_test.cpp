/*
 * Checks the placement solver against hand-computed cases and randomised geometric properties.
 * Table-driven tests pin which distance, ratio, aspect and messages are chosen when inputs are
 * missing, zero, negative or NaN. Others check where rays land with shift and rotation, what
 * happens when they miss the plane, and the layout of the wireframe. The tests share constant
 * fixtures and a Solve helper that fixes the projector, the apex and a zero shift, so they don't
 * depend on each other or on their order.
 */
#include "optics/lens/placement_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

const NumericFields kFullHd{{"MatrixH", 1920}, {"MatrixV", 1080}};
// Written as the same division the solver performs, so the aspect can be compared with EXPECT_EQ.
constexpr double kAspect = 1080.0 / 1920.0;
// With all three coordinates nonzero, a result that drops the apex offset can't pass.
const Vector3D kApex{1.0, 2.0, 20.0};

// These texts must match the solver's strings exactly, dash included, because the tests compare
// whole message lists, order and all.
const char* const kNoDistance = "No distance calculable \u2014 using default 10 m";
const char* const kOnlyMin = "Only distMin available \u2014 idealDistance = distMin";
const char* const kOnlyMax = "Only distMax available \u2014 idealDistance = distMax";
const char* const kNoRatio = "Throw ratio not calculable \u2014 using 1.0";
const char* const kBadOverride = "Throw ratio override is not a positive number \u2014 ignored";
const char* const kCornerMissed = "A corner ray is parallel to the projection plane \u2014 approximated";

void ExpectNear(const Vector3D& got, const Vector3D& want, double tolerance = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tolerance) << got.ToString();
  EXPECT_NEAR(got.y, want.y, tolerance) << got.ToString();
  EXPECT_NEAR(got.z, want.z, tolerance) << got.ToString();
}

// Covers the plane points, the unit rays and the half angles, which are the values an infinite or
// NaN ratio or aspect would spoil.
bool AllFinite(const PlacementResult& r) {
  std::vector<Vector3D> v{r.centre, r.frustum.axis};
  v.insert(v.end(), r.corners.begin(), r.corners.end());
  v.insert(v.end(), r.frustum.corners.begin(), r.frustum.corners.end());
  for (const Vector3D& p : v) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  }
  return std::isfinite(r.frustum.half_angle_h) && std::isfinite(r.frustum.half_angle_v);
}

// The empty OptionalValue defaults mean no override, so a test passes only what it varies. Shift
// stays 0 here; tests that need one call SolvePlacement or BuildProjectorFrustum themselves.
PlacementResult Solve(const NumericFields& numbers, double width, double angle_x = 0, double angle_y = 0,
                      OptionalValue distance = {}, OptionalValue ratio = {}, const TextFields& texts = {}) {
  return SolvePlacement(kFullHd, numbers, texts, width, kApex, angle_x, angle_y, 0, 0, distance, ratio);
}

TEST(PlacementSolverTest, NothingKnownFallsBackToDefaults) {
  const PlacementResult r = Solve({}, 2.0);
  EXPECT_EQ(r.messages, (std::vector<std::string>{kNoDistance, kNoRatio}));
  EXPECT_EQ(r.ideal_distance, 10.0);
  EXPECT_EQ(r.frustum.throw_ratio, 1.0);
  EXPECT_FALSE(r.ratio_min.present);
  EXPECT_FALSE(r.ratio_max.present);
  EXPECT_FALSE(r.distance_range.shortest.present);
  EXPECT_FALSE(r.distance_range.longest.present);
  // Apex height 20 less the default distance 10.
  EXPECT_EQ(r.plane_height, 10.0);
  ExpectNear(r.centre, kApex - Vector3D{0, 0, 10});
  const Vector3D c = r.centre;
  // Ratio 1 at 10 m makes the image 10 wide, hence 5 to each side and 5 * kAspect up and down. The
  // width argument of 2 plays no part, since without a distance there is no ratio to derive from
  // it.
  ExpectNear(r.corners[0], c + Vector3D{-5, 5 * kAspect, 0});
  ExpectNear(r.corners[1], c + Vector3D{5, 5 * kAspect, 0});
  ExpectNear(r.corners[2], c + Vector3D{5, -5 * kAspect, 0});
  ExpectNear(r.corners[3], c + Vector3D{-5, -5 * kAspect, 0});
  EXPECT_FALSE(r.rotated);
  EXPECT_EQ(r.width, 2.0);
  EXPECT_EQ(r.aspect, kAspect);
}

// Each row gives the ends of the range through the commercial ratios, adds overrides, and states
// the chosen distance and ratio, the reported ratio range and the messages in the order they are
// raised.
TEST(PlacementSolverTest, DistanceAndRatioChoice) {
  struct Case {
    const char* name;
    NumericFields numbers;
    OptionalValue distance_override;
    OptionalValue ratio_override;
    double distance;
    double ratio;
    std::optional<double> ratio_min;
    std::optional<double> ratio_max;
    std::vector<std::string> messages;
  };
  // The middle is 3 m and the near ratio 2 / 2 = 1, which is what the rows using this map expect
  // unless an override replaces them.
  const NumericFields both{{"CommercialRatioMin", 1.0}, {"CommercialRatioMax", 2.0}};  // 2 to 4 m at width 2
  const Case cases[] = {
      {"both ends", both, {}, {}, 3.0, 1.0, 1.0, 2.0, {}},
      {"shortest only", {{"CommercialRatioMin", 1.5}}, {}, {}, 3.0, 1.5, 1.5, std::nullopt, {kOnlyMin}},
      {"longest only", {{"CommercialRatioMax", 2.0}}, {}, {}, 4.0, 2.0, std::nullopt, 2.0, {kOnlyMax}},
      {"distance override, nothing known", {}, {7.0, true}, {}, 7.0, 1.0, std::nullopt, std::nullopt, {kNoRatio}},
      {"both overrides", both, {7.0, true}, {0.8, true}, 7.0, 0.8, 1.0, 2.0, {}},
      // A ratio override of 0 would make the frustum infinite: it is ignored.
      {"zero ratio override", both, {}, {0.0, true}, 3.0, 1.0, 1.0, 2.0, {kBadOverride}},
      {"negative ratio override", {}, {}, {-2.0, true}, 10.0, 1.0, std::nullopt, std::nullopt,
       {kNoDistance, kBadOverride, kNoRatio}},
      {"not a number ratio override", {{"CommercialRatioMax", 2.0}}, {}, {std::nan(""), true}, 4.0, 2.0,
       std::nullopt, 2.0, {kOnlyMax, kBadOverride}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlacementResult r = Solve(c.numbers, 2.0, 0, 0, c.distance_override, c.ratio_override);
    EXPECT_EQ(r.ideal_distance, c.distance);
    EXPECT_EQ(r.frustum.throw_ratio, c.ratio);
    EXPECT_EQ(r.ratio_min.present, c.ratio_min.has_value());
    // An absent side must also carry the value 0.0, not a leftover number.
    EXPECT_EQ(r.ratio_min.value, c.ratio_min.value_or(0.0));
    EXPECT_EQ(r.ratio_max.present, c.ratio_max.has_value());
    EXPECT_EQ(r.ratio_max.value, c.ratio_max.value_or(0.0));
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_TRUE(AllFinite(r));
    // Straight down without shift: the image is distance / ratio wide.
    EXPECT_NEAR(r.corners[1].x - r.corners[0].x, c.distance / c.ratio, 1e-9);
  }
}

TEST(PlacementSolverTest, NonPositiveNearRatioCountsAsMissing) {
  // A wide-end formula of 0 gives a shortest distance of 0: the ratio is then
  // taken from the longest distance before the 1.0 fallback.
  struct Case {
    const char* name;
    TextFields texts;
    double distance;
    double ratio;
    std::vector<std::string> messages;
  };
  // At width 2 a formula ratio of 2 means 4 m, so the zero row averages (0 + 4) / 2 = 2 and the
  // negative row (-2 + 4) / 2 = 1. A zero or negative distance still counts as present for the
  // midpoint; only the ratio passes over it.
  const Case cases[] = {
      {"zero near, usable far", {{"FormulaRatioLW_SW", "0"}, {"FormulaRatioLT_SW", "2"}}, 2.0, 2.0, {}},
      {"negative near, usable far", {{"FormulaRatioLW_SW", "-1"}, {"FormulaRatioLT_SW", "2"}}, 1.0, 2.0, {}},
      {"zero near, zero far", {{"FormulaRatioLW_SW", "0"}, {"FormulaRatioLT_SW", "0"}}, 0.0, 1.0, {kNoRatio}},
      {"zero near only", {{"FormulaRatioLW_SW", "0"}}, 0.0, 1.0, {kOnlyMin, kNoRatio}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlacementResult r = Solve({}, 2.0, 0, 0, {}, {}, c.texts);
    EXPECT_EQ(r.ideal_distance, c.distance);
    EXPECT_EQ(r.frustum.throw_ratio, c.ratio);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_TRUE(r.ratio_min.present);  // the ratio range reports the sides as computed
    // At distance 0 the plane goes through the apex, and the corners must collapse onto it without
    // a division producing NaN.
    EXPECT_TRUE(AllFinite(r));
  }
}

TEST(PlacementSolverTest, MissingMatrixKeysTakeFullHd) {
  const PlacementResult r = SolvePlacement({}, {{"CommercialRatioMin", 1.0}}, {}, 2.0, kApex, 0, 0, 0, 0, {}, {});
  EXPECT_EQ(r.aspect, kAspect);
  // Only the shortest end is known, so the distance is that end itself: ratio 1.0 at width 2.
  EXPECT_EQ(r.ideal_distance, 2.0);
  const PlacementResult square = SolvePlacement({{"MatrixH", 1000}, {"MatrixV", 1000}}, {}, {}, 2.0, kApex, 0, 0, 0,
                                                0, {}, {});
  EXPECT_EQ(square.aspect, 1.0);
}

TEST(PlacementSolverTest, NonPositiveMatrixSideCountsAsMissing) {
  struct Case {
    NumericFields projector;
    double aspect;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The bad side alone is replaced: 1000 by 0 becomes 1080 / 1000 = 1.08, and a NaN width beside
  // 1200 becomes 1200 / 1920. A negative width must not give a negative aspect, which would turn
  // the image upside down.
  const Case cases[] = {
      {{{"MatrixH", 0}, {"MatrixV", 1080}}, kAspect},
      {{{"MatrixH", -1920}, {"MatrixV", 1080}}, kAspect},
      {{{"MatrixH", 1000}, {"MatrixV", 0}}, 1.08},
      {{{"MatrixH", 0}, {"MatrixV", 0}}, kAspect},
      {{{"MatrixH", nan}, {"MatrixV", 1200}}, 1200.0 / 1920.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.projector.at("MatrixH") << " x " << c.projector.at("MatrixV"));
    const PlacementResult r = SolvePlacement(c.projector, {{"CommercialRatioMin", 1.0}}, {}, 2.0, kApex, 0, 0, 0, 0, {}, {});
    EXPECT_DOUBLE_EQ(r.aspect, c.aspect);
    EXPECT_TRUE(AllFinite(r));
    const ThrowRangeWireframe w =
        BuildThrowRangeWireframe(c.projector, {{"CommercialRatioMin", 1.0}}, {}, 2.0, kApex, 0, 0, 0, 0);
    // Summing the coordinates tests all three at once, since a NaN or an infinity in one of them
    // leaves the sum non-finite.
    for (const Vector3D& p : w.points) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z)) << p.ToString();
  }
}

// Tilting by 90 about X turns the view from straight down to +Y. The axis keeps a z of about
// -6e-17 from rounding, which HitPlane must treat as parallel instead of returning a point
// immensely far away.
TEST(PlacementSolverTest, HorizontalAxisMissesThePlane) {
  const PlacementResult r = Solve({}, 2.0, 90.0);
  // The centre ray is horizontal; the two upper corners point upwards.
  ExpectNear(r.frustum.axis, {0, 1, 0});
  // A miss ends at the throw distance along the ray, here 10 m in +Y.
  ExpectNear(r.centre, kApex + Vector3D{0, 10, 0});
  // One message for each of the two corners that miss, after those for distance and ratio.
  EXPECT_EQ(r.messages, (std::vector<std::string>{kNoDistance, kNoRatio, kCornerMissed, kCornerMissed}));
  ExpectNear(r.corners[0], kApex + r.frustum.corners[0] * 10.0);
  // At ratio 1 the lower rays drop 0.28125 for each metre forward, so they meet the plane 10 m
  // down about 35.6 m out.
  EXPECT_NEAR(r.corners[2].z, r.plane_height, 1e-9);  // lower corners still reach the plane
  EXPECT_NEAR(r.corners[3].z, r.plane_height, 1e-9);
  EXPECT_TRUE(r.rotated);
}

TEST(PlacementSolverTest, RotatedFlag) {
  struct Case {
    double x;
    double y;
    bool rotated;
  };
  // The threshold is strict: exactly 0.001 degrees in either direction is still unrotated, 0.0011
  // is not.
  for (const Case& c : {Case{0.001, 0, false}, Case{0, -0.001, false}, Case{0.0011, 0, true}, Case{0, -0.0011, true},
                        Case{0, 0, false}}) {
    EXPECT_EQ(Solve({}, 2.0, c.x, c.y).rotated, c.rotated) << c.x << " " << c.y;
  }
}

// Works on the frustum alone, with no plane, so directions are compared after normalising the
// expected unit-distance points.
TEST(PlacementSolverTest, FrustumShiftAndRotation) {
  const ProjectorFrustum f = BuildProjectorFrustum(2.0, 0.5, kApex, 0, 0, 0.5, 0.25);
  // hw = 0.25, hh = 0.125; ox = 0.25, oy = -0.0625.
  ExpectNear(f.axis, Vector3D{0.25, -0.0625, -1}.Normalized());
  // Top-left is (ox - hw, oy + hh) = (0, 0.0625) and bottom-right is (ox + hw, oy - hh) = (0.5,
  // -0.1875).
  ExpectNear(f.corners[0], Vector3D{0.0, 0.0625, -1}.Normalized());
  ExpectNear(f.corners[2], Vector3D{0.5, -0.1875, -1}.Normalized());
  // The shift moves the rays but leaves the half angles at those of an unshifted lens.
  EXPECT_DOUBLE_EQ(f.half_angle_h, std::atan(0.25));
  EXPECT_DOUBLE_EQ(f.half_angle_v, std::atan(0.125));
  EXPECT_EQ(f.shift_h, 0.5);
  EXPECT_EQ(f.shift_v, 0.25);

  ExpectNear(RotateAboutXThenY({0, 0, -1}, 90, 0), {0, 1, 0});
  ExpectNear(RotateAboutXThenY({0, 0, -1}, 0, 90), {1, 0, 0});
  // This vector tells the two orders apart: turning about Y first would leave it in place, and the
  // X turn would then end at (0, 0, 1).
  ExpectNear(RotateAboutXThenY({0, 1, 0}, 90, 90), {-1, 0, 0});  // X first: (0, 0, 1), then Y
}

TEST(PlacementSolverTest, ImageOnThePlaneMatchesRatioAspectAndShift) {
  // The fixed seed repeats the same draws on each run, so a failure can be reproduced.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> ratio(0.3, 5.0);
  std::uniform_real_distribution<double> distance(0.5, 50.0);
  std::uniform_real_distribution<double> shift(-1.0, 1.0);
  std::uniform_real_distribution<double> angle(-60.0, 60.0);
  for (int i = 0; i < 2000; ++i) {
    const double r = ratio(rng);
    const double d = distance(rng);
    const double sh = shift(rng);
    const double sv = shift(rng);
    // Straight down: the image is d / r wide, aspect high, shifted by whole image sizes.
    const PlacementResult p =
        SolvePlacement(kFullHd, {}, {}, 2.0, kApex, 0, 0, sh, sv, {d, true}, {r, true});
    // With both overrides present and the projector unrotated, no fallback applies, so a message
    // would mean a wrong branch was taken.
    ASSERT_TRUE(p.messages.empty());
    const double w = d / r;
    const double h = w * kAspect;
    // The tolerance grows with the distance, as rounding error in the landing points does. A
    // positive vertical shift lowers y, hence -sv.
    ExpectNear(p.centre, kApex + Vector3D{sh * w, -sv * h, -d}, 1e-9 * d);
    ExpectNear(p.corners[0], p.centre + Vector3D{-w / 2, h / 2, 0}, 1e-9 * d);
    ExpectNear(p.corners[2], p.centre + Vector3D{w / 2, -h / 2, 0}, 1e-9 * d);

    // Tilted: every corner that hits the plane lies on it and on its own ray.
    const PlacementResult t =
        SolvePlacement(kFullHd, {}, {}, 2.0, kApex, angle(rng), angle(rng), sh, sv, {d, true}, {r, true});
    ASSERT_TRUE(AllFinite(t));
    for (std::size_t k = 0; k < 4; ++k) {
      const Vector3D ray = t.frustum.corners[k];
      EXPECT_NEAR(ray.Length(), 1.0, 1e-12);
      const Vector3D along = t.corners[k] - kApex;
      // A zero cross product puts the point on the ray's line and a positive dot product puts it
      // ahead of the apex; both hold for fallback points too.
      EXPECT_NEAR(along.Cross(ray).Length(), 0.0, 1e-9 * along.Length());
      EXPECT_GT(along.Dot(ray), 0.0);
      // The same limit as in HitPlane: only a ray that descends by more than this must reach the
      // plane, the others end at the fallback distance.
      if (ray.z < -1e-12) {
        EXPECT_NEAR(t.corners[k].z, t.plane_height, 1e-9 * d);
      }
    }
  }
}

TEST(PlacementSolverTest, RotationKeepsLengthsAndAngles) {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  std::uniform_real_distribution<double> angle(-360.0, 360.0);
  for (int i = 0; i < 5000; ++i) {
    const Vector3D a{u(rng), u(rng), u(rng)};
    const Vector3D b{u(rng), u(rng), u(rng)};
    const double x = angle(rng);
    const double y = angle(rng);
    const Vector3D ra = RotateAboutXThenY(a, x, y);
    const Vector3D rb = RotateAboutXThenY(b, x, y);
    // Equal dot products and lengths together mean that angles are kept as well.
    EXPECT_NEAR(ra.Dot(rb), a.Dot(b), 1e-9);
    EXPECT_NEAR(ra.Length(), a.Length(), 1e-9);
    // The tolerance is looser because components up to 10 give cross products in the hundreds.
    ExpectNear(ra.Cross(rb), RotateAboutXThenY(a.Cross(b), x, y), 1e-8);  // a rotation, not a reflection
  }
}

// Calls the projection directly, so both branches are seen without SolvePlacement's own fallback.
TEST(PlacementSolverTest, ProjectCornersOntoPlaneFallsBackAlongTheRay) {
  // Looking up (X by 180): every ray runs away from a plane below.
  const ProjectorFrustum up = BuildProjectorFrustum(1.0, kAspect, kApex, 180.0, 0, 0, 0);
  const std::array<Vector3D, 4> p = ProjectCornersOntoPlane(kApex, up, kApex.z - 3.0);
  for (std::size_t k = 0; k < 4; ++k) ExpectNear(p[k], kApex + up.corners[k] * 3.0);
  const ProjectorFrustum down = BuildProjectorFrustum(1.0, kAspect, kApex, 0, 0, 0, 0);
  const std::array<Vector3D, 4> q = ProjectCornersOntoPlane(kApex, down, kApex.z - 3.0);
  // Ratio 1 at 3 m makes the image 3 wide, so the top-right corner is 1.5 across and 1.5 * kAspect
  // up.
  ExpectNear(q[1], kApex + Vector3D{1.5, 1.5 * kAspect, -3.0});
}

TEST(PlacementSolverTest, ThrowRangeWireframe) {
  const std::vector<std::pair<int32_t, int32_t>> edges = ThrowConeEdges();
  ASSERT_EQ(edges.size(), 20u);
  // The spot checks sit at the ends of the groups: the first ray, the edge closing the near
  // rectangle, the one closing the far rectangle, and the last link between them.
  EXPECT_EQ(edges.front(), std::make_pair(0, 1));
  EXPECT_EQ(edges[7], std::make_pair(4, 1));
  EXPECT_EQ(edges[15], std::make_pair(8, 5));
  EXPECT_EQ(edges.back(), std::make_pair(4, 8));

  // 2 to 4 m at width 2: both images are 2 wide.
  const ThrowRangeWireframe w = BuildThrowRangeWireframe(
      kFullHd, {{"CommercialRatioMin", 1.0}, {"CommercialRatioMax", 2.0}}, {}, 2.0, kApex, 0, 0, 0, 0);
  ASSERT_EQ(w.points.size(), 9u);
  EXPECT_EQ(w.edges, edges);
  EXPECT_EQ(w.loops, (std::vector<std::vector<int32_t>>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  EXPECT_TRUE(w.messages.empty());
  EXPECT_TRUE(w.distance_range.shortest.present);
  ExpectNear(w.points[0], kApex);
  // Point 1 is the near top-left corner and point 7 the far bottom-right one. Each end uses its
  // own ratio, 2 / 1 and 4 / 2, so both lie 1 from the middle.
  ExpectNear(w.points[1], kApex + Vector3D{-1, kAspect, -2});
  ExpectNear(w.points[7], kApex + Vector3D{1, -kAspect, -4});

  // Nothing known: ratio 1 at 1 m and ratio 1.5 at 2 m.
  const ThrowRangeWireframe d = BuildThrowRangeWireframe(kFullHd, {}, {}, 2.0, kApex, 0, 0, 0, 0);
  ExpectNear(d.points[2], kApex + Vector3D{0.5, 0.5 * kAspect, -1});
  // 2 m at ratio 1.5 is 4/3 wide, so half of that is 2/3.
  ExpectNear(d.points[6], kApex + Vector3D{2.0 / 3.0, 2.0 / 3.0 * kAspect, -2});
  EXPECT_TRUE(d.messages.empty());
}

TEST(PlacementSolverTest, ThrowRangeWireframeWithZeroFormulaRatio) {
  // The near image sits at the apex (distance 0) and takes the default ratio
  // 1.0; the far image is drawn from its own ratio.
  const ThrowRangeWireframe w = BuildThrowRangeWireframe(
      kFullHd, {}, {{"FormulaRatioLW_SW", "0"}, {"FormulaRatioLT_SW", "2"}}, 2.0, kApex, 0, 0, 0, 0);
  ASSERT_EQ(w.points.size(), 9u);
  for (const Vector3D& p : w.points) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z)) << p.ToString();
  // A plane at the apex's height is hit at t = 0, so the four near corners coincide with point 0
  // whatever the ratio.
  for (std::size_t k = 1; k <= 4; ++k) ExpectNear(w.points[k], kApex);
  // Formula ratio 2 at width 2 puts the far image at 4 m, where it is 4 / 2 = 2 wide; the zero
  // near end has no effect on it.
  ExpectNear(w.points[5], kApex + Vector3D{-1, kAspect, -4});
}

}  // namespace
}  // namespace common_drave
