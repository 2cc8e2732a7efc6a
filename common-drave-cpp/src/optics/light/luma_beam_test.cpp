#include "optics/light/luma_beam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "mathematics/test_printers.h"

namespace common_drave {
namespace {

// A source at the position looking along look (Z up), with lens shift and an aperture.
ProjectorLightSource Source(const Vector3D& position, const Vector3D& look, double width = 2.0,
                            double aspect = 0.5625, double ratio = 1.5, double screen = 3.0,
                            std::pair<double, double> shifts = {0.0, 0.0}, double lumens = 6000.0,
                            double aperture = 0.1) {
  const Vector3D f = look.Normalized();
  const Vector3D right = f.Cross({0, 0, 1}).Normalized();
  return ProjectorLightSourceFromCone("", position, -right, right.Cross(f), f, width, aspect, ratio, screen, shifts,
                                      lumens, aperture);
}

// The identity frame: the beam leaves the origin along -Z.
ProjectorLightSource AxisSource(std::pair<double, double> shifts = {0.0, 0.0}, double aperture = 0.1,
                                double lumens = 6000.0) {
  ProjectorLightSource s;
  s.screen_width = 2.0;
  s.aspect = 0.5;
  s.nominal_distance = 3.0;
  s.screen_distance = 3.0;
  s.lens_shift_h = shifts.first;
  s.lens_shift_v = shifts.second;
  s.lumens = lumens;
  s.aperture_width = aperture;
  return s;
}

// A square facing the beam (source frame z = -depth), centred on (cx, cy), as two triangles.
std::vector<ReceiverTriangle> Square(double cx, double cy, double depth, double half, int32_t owner = -1) {
  const Vector3D a{cx - half, cy - half, -depth}, b{cx + half, cy - half, -depth}, c{cx + half, cy + half, -depth},
      d{cx - half, cy + half, -depth};
  return {{{a, b, c}, owner}, {{a, c, d}, owner}};
}

// The square placed in the world through the source's frame.
std::vector<ReceiverTriangle> ToWorld(const ProjectorLightSource& s, std::vector<ReceiverTriangle> tris) {
  for (ReceiverTriangle& t : tris)
    for (Vector3D& c : t.corners) c = s.cone_world.TransformPoint(c);
  return tris;
}

TEST(LumaBeamTest, AgreesWithTheLibraryIlluminanceOverRandomSources) {
  std::mt19937_64 rng(7102);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int inside = 0, outside = 0;
  for (int source = 0; source < 2000; ++source) {
    const Vector3D look{u(rng), u(rng), u(rng) * 0.4};
    if (std::hypot(look.x, look.y) < 0.2) continue;
    ProjectorLightSource s =
        Source({u(rng) * 5, u(rng) * 5, 1 + u(rng)}, look, 1 + 4 * std::abs(u(rng)),
               0.4 + std::abs(u(rng)), 0.5 + 2 * std::abs(u(rng)), 1 + 8 * std::abs(u(rng)),
               {u(rng) * 0.6, u(rng) * 0.6}, 500 + 1e4 * std::abs(u(rng)), 0.3 * std::abs(u(rng)));
    s.shift_base_is_height = rng() % 2 == 0;
    const LumaBeam beam = MakeLumaBeam(s);
    ASSERT_TRUE(beam.valid);
    EXPECT_NEAR((beam.apex - s.cone_world.Position()).Length(), 0.0, 1e-15);
    const Matrix4x4 inverse = s.cone_world.Inverse().value();
    for (int i = 0; i < 100; ++i) {
      const Vector3D local{u(rng) * 4, u(rng) * 3, -12 * std::abs(u(rng))};
      const Vector3D point = s.cone_world.TransformPoint(local);
      double want = -1, lux = -1;
      const bool in = s.IlluminanceAt(inverse, point, want);
      const bool beam_in = beam.LuxAtWorldPoint(point, lux);
      // Rounding may differ on the window's very edge only.
      const Vector3D p = beam.ToSource(point);
      const double t = -p.z;
      const double gap = std::min(t * beam.spreadW / 2 - std::abs(p.x - t * beam.shiftX),
                                  t * beam.spreadH / 2 - std::abs(p.y - t * beam.shiftY));
      if (std::abs(gap) < 1e-9) continue;
      ASSERT_EQ(beam_in, in) << source << "/" << i;
      ASSERT_NEAR(lux, want, 1e-12 * std::max(1.0, want));
      (in ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 20000);
  EXPECT_GT(outside, 20000);
}

// The lit cross-section grows from the aperture at the apex to the image at the screen.
TEST(LumaBeamTest, CrossSectionGrowsFromTheApertureToTheImage) {
  struct Case {
    double aperture, depth, width, height;
  };
  const Case cases[] = {
      {0.1, 3.0, 2.0, 1.0},                             // at the screen: the full image
      {0.1, 1e-3, 0.1 + 1e-3 * 1.9 / 3, 0.1 + 1e-3 * 0.9 / 3},  // near the apex: about the aperture
      {0.1, 6.0, 0.1 + 6 * 1.9 / 3, 0.1 + 6 * 0.9 / 3},  // past the screen the growth goes on
      {0.0, 1.5, 1.0, 0.5},                             // no aperture: the image scaled by depth
      {-0.2, 1.5, 1.0, 0.5},                            // a negative aperture counts as none
  };
  for (const Case& c : cases) {
    const LumaBeam beam = MakeLumaBeam(AxisSource({0, 0}, c.aperture));
    double lux = 0;
    ASSERT_TRUE(beam.LuxAtSourcePoint({0, 0, -c.depth}, lux)) << c.depth;
    EXPECT_NEAR(lux, 6000.0 / (c.width * c.height), 1e-9 * lux) << c.aperture << " at " << c.depth;
  }
}

TEST(LumaBeamTest, EdgesOfTheBeam) {
  const LumaBeam beam = MakeLumaBeam(AxisSource({0.1, -0.2}));
  // At depth t the window is centred on t (shiftX, shiftY) and spans t spreadW by t spreadH.
  ASSERT_NEAR(beam.shiftX, -0.1 * 2.0 / 3.0, 1e-15);
  ASSERT_NEAR(beam.shiftY, -0.2 * 2.0 / 3.0, 1e-15);
  const double t = 2.0;
  const double right = t * beam.shiftX + t * beam.spreadW / 2;
  struct Case {
    Vector3D point;
    bool inside;
  };
  const Case cases[] = {
      {{0, 0, -1e-6}, false},
      {{1.0001e-6 * beam.shiftX, 1.0001e-6 * beam.shiftY, -1.0001e-6}, true},
      {{0, 0, 1.0}, false},                                            // behind the lens
      {{t * beam.shiftX, t * beam.shiftY, -t}, true},                  // the image centre
      {{right, t * beam.shiftY, -t}, true},                            // on the window's edge
      {{right + 1e-9, t * beam.shiftY, -t}, false},                    // 1e-9 beyond it
      {{0, 0, -t}, true},                                              // the axis, still lit
      {{t * beam.shiftX, t * beam.shiftY + t * beam.spreadH / 2 + 1e-9, -t}, false},
  };
  for (const Case& c : cases) {
    double lux = -1;
    EXPECT_EQ(beam.LuxAtSourcePoint(c.point, lux), c.inside) << c.point.ToString();
    if (!c.inside) { EXPECT_EQ(lux, 0.0); }
  }
}

TEST(LumaBeamTest, SourcesThatGiveOddBeams) {
  // Without flux the points are still inside, at 0 lux.
  double lux = -1;
  EXPECT_TRUE(MakeLumaBeam(AxisSource({0, 0}, 0.1, 0.0)).LuxAtSourcePoint({0, 0, -2}, lux));
  EXPECT_EQ(lux, 0.0);
  // An aperture wider than the image: the cross-section shrinks to nothing far away.
  const LumaBeam wide = MakeLumaBeam(AxisSource({0, 0}, 3.0));
  EXPECT_LT(wide.growthW, 0.0);
  EXPECT_TRUE(wide.LuxAtSourcePoint({0, 0, -4}, lux));
  EXPECT_FALSE(wide.LuxAtSourcePoint({0, 0, -10}, lux));
  // The nominal distance at 1e-6 or less: no shift, whatever the lens shifts say.
  ProjectorLightSource near = AxisSource({0.3, 0.3});
  near.nominal_distance = 1e-6;
  EXPECT_EQ(MakeLumaBeam(near).shiftX, 0.0);
  EXPECT_EQ(MakeLumaBeam(near).shiftY, 0.0);
  // A shift divisor of 0 (or not a number) counts as 1 instead of giving infinite shifts.
  for (double divisor : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    ProjectorLightSource s = AxisSource({0.3, 0.3});
    s.matrix_width = divisor;
    EXPECT_EQ(MakeLumaBeam(s).shiftX, MakeLumaBeam(AxisSource({0.3, 0.3})).shiftX) << divisor;
  }
  // The vertical shift in image heights when the base is the height.
  ProjectorLightSource by_height = AxisSource({0, 0.3});
  by_height.shift_base_is_height = true;
  EXPECT_NEAR(MakeLumaBeam(by_height).shiftY, 0.3 * 1.0 / 3.0, 1e-15);
}

TEST(LumaBeamTest, InvalidBeamsLightAndTouchNothing) {
  ProjectorLightSource no_width = AxisSource();
  no_width.screen_width = 0;
  ProjectorLightSource singular = AxisSource();
  singular.cone_world.m = {};  // all zero: cannot be inverted
  for (const ProjectorLightSource& s : {no_width, singular}) {
    const LumaBeam beam = MakeLumaBeam(s);
    EXPECT_FALSE(beam.valid);
    double lux = -1;
    EXPECT_FALSE(beam.LuxAtSourcePoint({0, 0, -2}, lux));
    EXPECT_FALSE(beam.MayTouchBox({-10, -10, -10}, {10, 10, 10}));
    const Vector3D points[] = {{0, 0, -2}};
    EXPECT_FALSE(beam.MayTouchPolygon(points, 1));
    BeamDepthMap map;
    ASSERT_TRUE(map.Reset(8));
    const std::vector<ReceiverTriangle> wall = Square(0, 0, 1, 5);
    map.RasteriseTriangles(beam, wall.data(), wall.size(), -1);
    EXPECT_EQ(*std::min_element(map.depths.begin(), map.depths.end()), BeamDepthMap::kEmptyDepth);
    EXPECT_EQ(SumBeamLux({{beam}, {}}, {0, 0, -2}), 0.0);
  }
}

// Multiplication by the odd prime can be undone, so the last word folded is recoverable.
uint64_t UndoLastWord(uint64_t hash) {
  uint64_t inverse = 1;  // Newton's iteration for the inverse modulo 2^64
  for (int i = 0; i < 6; ++i) inverse *= 2 - kLumaHashPrime * inverse;
  return hash * inverse;
}

TEST(LumaBeamTest, HashFollowsEveryNumberAndEndsWithTheValidity) {
  const LumaBeam base = MakeLumaBeam(Source({1, 2, 3}, {0, 1, 0}, 2, 0.5, 1.5, 3, {0.1, 0.2}, 5000, 0.1));
  ASSERT_TRUE(base.valid);
  LumaBeam invalid = base;
  invalid.valid = false;
  // Same words but the last: 1.0's bit pattern for a valid beam, 0 for an invalid one.
  EXPECT_EQ(UndoLastWord(base.Hash()) ^ UndoLastWord(invalid.Hash()), std::bit_cast<uint64_t>(1.0));
  double LumaBeam::*fields[] = {&LumaBeam::shiftX, &LumaBeam::shiftY,  &LumaBeam::apertureW,
                                &LumaBeam::growthW, &LumaBeam::apertureH, &LumaBeam::growthH,
                                &LumaBeam::spreadW, &LumaBeam::spreadH,   &LumaBeam::lumens};
  for (double LumaBeam::*f : fields) {
    LumaBeam changed = base;
    changed.*f = std::nextafter(changed.*f, 1e9);
    EXPECT_NE(changed.Hash(), base.Hash());
  }
  LumaBeam moved = base;
  moved.worldToSource.m[3] += 1e-12;
  EXPECT_NE(moved.Hash(), base.Hash());
  LumaBeam apex_only = base;
  apex_only.apex = {9, 9, 9};
  EXPECT_EQ(apex_only.Hash(), base.Hash());
}

TEST(LumaBeamTest, FloatRecordOrder) {
  const LumaBeam beam = MakeLumaBeam(Source({1, 2, 3}, {0, 1, 0}, 2, 0.5, 1.5, 3, {0.1, 0.2}, 5000, 0.1));
  const LumaBeamFloat r = beam.ToFloatRecord();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(r[i], float(beam.worldToSource.m[i]));
  const float rest[] = {float(beam.shiftX), float(beam.shiftY), float(beam.apertureW), float(beam.growthW),
                        float(beam.apertureH), float(beam.growthH), 5000.0f, 1.0f, 1.0f, 2.0f, 3.0f, 1.25f,
                        float(beam.spreadW), float(beam.spreadH)};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(r[12 + i], rest[i]) << i;
}

// Boxes and polygons: never false while some point of them lies in the beam.
TEST(LumaBeamTest, TouchTestsAreConservative) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const LumaBeam beam = MakeLumaBeam(Source({0, 0, 1}, {0.2, 1, -0.1}, 2, 0.5, 1.5, 3, {0.2, -0.1}));
  int touching = 0, apart = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vector3D centre{u(rng) * 6, u(rng) * 6, 1 + u(rng) * 4};
    const Vector3D half{0.5 * std::abs(u(rng)), 0.5 * std::abs(u(rng)), 0.5 * std::abs(u(rng))};
    const bool may = beam.MayTouchBox(centre - half, centre + half);
    bool lit = false;
    for (int k = 0; k < 27 && !lit; ++k) {
      const Vector3D p = centre + Vector3D{half.x * (k % 3 - 1), half.y * (k / 3 % 3 - 1), half.z * (k / 9 - 1)};
      double lux;
      lit = beam.LuxAtWorldPoint(p, lux);
    }
    if (lit) { ASSERT_TRUE(may) << centre.ToString(); }
    (may ? touching : apart) += 1;
    const Vector3D polygon[] = {centre - half, centre + half, centre + Vector3D{half.x, -half.y, 0}};
    if (beam.MayTouchPolygon(polygon, 3) == false) {
      double lux;
      for (const Vector3D& p : polygon) ASSERT_FALSE(beam.LuxAtWorldPoint(p, lux));
    }
  }
  EXPECT_GT(touching, 300);
  EXPECT_GT(apart, 1000);
  const Vector3D none[] = {{0, 0, 0}};
  EXPECT_FALSE(beam.MayTouchPolygon(nullptr, 1));
  EXPECT_FALSE(beam.MayTouchPolygon(none, 0));
}

TEST(LumaBeamTest, CollectBeamsTouchingBox) {
  const std::vector<LumaBeam> beams = {MakeLumaBeam(Source({0, 0, 1}, {0, 1, 0})),
                                       MakeLumaBeam(Source({5, 0, 1}, {0, 1, 0})),
                                       MakeLumaBeam(Source({0, 0, 1}, {0, -1, 0}))};
  std::vector<int32_t> out = {42};
  CollectBeamsTouchingBox(beams, {-0.5, 2.5, 0.5}, {0.5, 3.5, 1.5}, out);
  EXPECT_EQ(out, std::vector<int32_t>({0}));
  // Wholly behind every apex (the third looks the other way: a box on its own side).
  CollectBeamsTouchingBox(beams, {-10, -20, 0}, {10, -19, 2}, out);
  EXPECT_EQ(out, std::vector<int32_t>({2}));
  CollectBeamsTouchingBox({beams[0], beams[1]}, {-10, -20, 0}, {10, -19, 2}, out);
  EXPECT_TRUE(out.empty());
}

TEST(BeamDepthMapTest, ResetSizes) {
  BeamDepthMap map;
  for (int32_t n : {0, 1, -5}) {
    ASSERT_TRUE(map.Reset(n));
    EXPECT_EQ(map.resolution, 1);
    EXPECT_EQ(map.depths, std::vector<float>({1e9f}));
  }
  ASSERT_TRUE(map.Reset(512));
  EXPECT_EQ(map.depths.size(), 512u * 512u);
  EXPECT_EQ(map.DepthAt(511, 511), 1e9);
  EXPECT_EQ(map.DepthAt(512, 0), 1e9);
  EXPECT_EQ(map.DepthAt(0, -1), 1e9);
}

// A resolution whose cells cannot be had leaves a map that shadows nothing, not a crash.
TEST(BeamDepthMapTest, UnallocatableResolutionLeavesAnEmptyMap) {
  BeamDepthMap map;
  ASSERT_TRUE(map.Reset(4));
  EXPECT_FALSE(map.Reset(std::numeric_limits<int32_t>::max()));
  EXPECT_EQ(map.resolution, 0);
  EXPECT_TRUE(map.depths.empty());
  const LumaBeam beam = MakeLumaBeam(AxisSource());
  const std::vector<ReceiverTriangle> wall = Square(0, 0, 1, 5);
  map.RasteriseTriangles(beam, wall.data(), wall.size(), -1);
  EXPECT_FALSE(map.IsOccluded(beam, {0, 0, -2}));
  EXPECT_FALSE(BuildBeamDepthMap(map, beam, wall, std::numeric_limits<int32_t>::max(), -1));
}

// The cells a lit point reads, and of them those holding a surface, kept: the same shadows at
// every lit point, the cells left out read as empty.
TEST(BeamDepthMapTest, KeptLitCellsShadowAsTheWholeMap) {
  // The axis beam: spreadW = 2 / 3, spreadH = 1 / 3, no shift. At 64 cells a lit point's cell
  // lies within 0.5 / 1.25 = 0.4 of the centre, columns 64 x 0.1 = 6.4 to 64 x 0.9 = 57.6; two
  // cells more keep columns and rows 4 to 60, 57 of each.
  const LumaBeam beam = MakeLumaBeam(AxisSource());
  // A wall at 3 m filling the grid, and a body at 2 m in the margin right of the window: its
  // x from 0.7 to 0.8 m takes the columns (0.7 / (2 x 0.8333) + 0.5) x 64 = 58.9 to
  // (0.8 / 1.6667 + 0.5) x 64 = 62.7, its y of +-0.05 m the rows (+-0.05 / 0.8333 + 0.5) x 64
  // = 28.2 to 35.8.
  std::vector<ReceiverTriangle> scene = Square(0, 0, 3, 10);
  const std::vector<ReceiverTriangle> margin = Square(0.75, 0, 2, 0.05);
  scene.insert(scene.end(), margin.begin(), margin.end());
  BeamDepthMap whole, kept;
  ASSERT_TRUE(BuildBeamDepthMap(whole, beam, scene, 64, -1));
  ASSERT_EQ(whole.DepthAt(62, 32), 2.0);  // the margin body, held by the whole map
  ASSERT_TRUE(kept.KeepLitCells(whole, beam));
  EXPECT_EQ(kept.resolution, 64);
  EXPECT_EQ(kept.firstColumn, 4);
  EXPECT_EQ(kept.firstRow, 4);
  EXPECT_EQ(kept.columns, 57);
  EXPECT_EQ(kept.rows, 57);
  EXPECT_EQ(kept.depths.size(), 57u * 57u);
  EXPECT_FALSE(kept.HoldsEveryCell());
  EXPECT_EQ(kept.DepthAt(32, 32), 3.0);
  EXPECT_EQ(kept.DepthAt(60, 32), 2.0);  // the body's cells within the kept ones
  EXPECT_EQ(kept.DepthAt(62, 32), 1e9);  // left out
  EXPECT_EQ(kept.DepthAt(3, 32), 1e9);
  EXPECT_EQ(kept.DepthAt(32, 61), 1e9);

  // Every lit point, the window's edges and corners among them, shadowed as by the whole map:
  // behind the wall (at 4 m) yes, before it (2.5 m) no.
  std::mt19937_64 rng(64);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int lit = 0;
  for (int i = 0; i < 3000; ++i) {
    const double t = i % 2 ? 4.0 : 2.5;
    double fx = u(rng), fy = u(rng);
    if (i % 3 == 0) fx = fx < 0 ? -1 : 1;
    if (i % 5 == 0) fy = fy < 0 ? -1 : 1;
    const Vector3D p{fx * t * beam.spreadW / 2, fy * t * beam.spreadH / 2, -t};
    double lux = 0;
    if (!beam.LuxAtSourcePoint(p, lux)) continue;
    ++lit;
    EXPECT_EQ(kept.IsOccluded(beam, p), whole.IsOccluded(beam, p)) << i;
    EXPECT_EQ(kept.IsOccluded(beam, p), t == 4.0) << i;
  }
  EXPECT_GT(lit, 2900);
  const LumaBeamSet wholeSet{{beam}, {&whole}}, keptSet{{beam}, {&kept}};
  for (const Vector3D& p : {Vector3D{0, 0, -4}, Vector3D{0.3, 0.1, -2.5}, Vector3D{1.3, 0.6, -4}})
    EXPECT_EQ(SumBeamLux(keptSet, p), SumBeamLux(wholeSet, p)) << p.x;

  // A kept map is not drawn into until it is reset, and keeps no cells of another kept map.
  kept.RasteriseTriangles(beam, margin.data(), margin.size(), -1);
  EXPECT_EQ(kept.depths.size(), 57u * 57u);
  EXPECT_EQ(kept.DepthAt(32, 32), 3.0);
  BeamDepthMap again;
  EXPECT_FALSE(again.KeepLitCells(kept, beam));
  ASSERT_TRUE(kept.Reset(64));
  EXPECT_TRUE(kept.HoldsEveryCell());
  EXPECT_EQ(kept.depths.size(), 64u * 64u);

  // Only the margin body: the kept cells are its columns 59 and 60 of the rows 28 to 35; no
  // surface at all keeps none, and nothing is shadowed.
  BeamDepthMap body, empty;
  ASSERT_TRUE(BuildBeamDepthMap(body, beam, margin, 64, -1));
  ASSERT_TRUE(kept.KeepLitCells(body, beam));
  EXPECT_EQ(kept.firstColumn, 59);
  EXPECT_EQ(kept.columns, 2);
  EXPECT_EQ(kept.firstRow, 28);
  EXPECT_EQ(kept.rows, 8);
  ASSERT_TRUE(empty.Reset(64));
  ASSERT_TRUE(kept.KeepLitCells(empty, beam));
  EXPECT_EQ(kept.columns, 0);
  EXPECT_EQ(kept.rows, 0);
  EXPECT_TRUE(kept.depths.empty());
  EXPECT_FALSE(kept.IsOccluded(beam, {0, 0, -1e8}));
  EXPECT_EQ(kept.DepthAt(32, 32), 1e9);
}

// A square occluder halfway to a screen, for beams with lens shift in an arbitrary frame: the
// points whose rays from the apex meet the square are dark, the others get the library's lux.
TEST(BeamDepthMapTest, KnownOccluderShadowsExactlyItsShadow) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const auto& shifts : {std::pair{0.0, 0.0}, std::pair{0.3, -0.2}, std::pair{-0.5, 0.6}}) {
    const ProjectorLightSource s = Source({1, -2, 1.5}, {0.3, 1, 0.1}, 2, 0.5, 1.5, 4, shifts, 8000, 0.1);
    const LumaBeam beam = MakeLumaBeam(s);
    // The occluder at depth 2 in the source frame, a quarter of the window wide, off centre.
    const double depth = 2, half = 0.25 * 2 * beam.spreadW / 2;
    const double ox = depth * beam.shiftX + 0.2, oy = depth * beam.shiftY - 0.05;
    const std::vector<ReceiverTriangle> occluder = ToWorld(s, Square(ox, oy, depth, half));
    BeamDepthMap map;
    ASSERT_TRUE(BuildBeamDepthMap(map, beam, occluder, 256, -1));
    const LumaBeamSet set{{beam}, {&map}};
    const Matrix4x4 inverse = s.cone_world.Inverse().value();
    int dark = 0, lit = 0;
    for (int i = 0; i < 4000; ++i) {
      const double t = 4;
      const Vector3D local{t * beam.shiftX + u(rng) * t * beam.spreadW / 2,
                           t * beam.shiftY + u(rng) * t * beam.spreadH / 2, -t};
      // Where the ray to the point crosses the occluder's plane, in units of its half size.
      const double ex = std::abs(local.x * depth / t - ox) / half, ey = std::abs(local.y * depth / t - oy) / half;
      if (std::abs(std::max(ex, ey) - 1) < 0.1) continue;  // within two cells of the shadow's edge
      const Vector3D world = s.cone_world.TransformPoint(local);
      double want = 0;
      ASSERT_TRUE(s.IlluminanceAt(inverse, world, want));
      const bool shadowed = std::max(ex, ey) < 1;
      EXPECT_EQ(map.IsOccluded(beam, beam.ToSource(world)), shadowed) << i;
      const double got = SumBeamLux(set, world);
      if (shadowed) {
        EXPECT_EQ(got, 0.0);
        ++dark;
      } else {
        EXPECT_NEAR(got, want, 1e-12 * want);
        ++lit;
      }
      // The occluder itself (and anything in front of it) is never shadowed by it.
      const Vector3D on = s.cone_world.TransformPoint(local * (depth / t));
      EXPECT_FALSE(map.IsOccluded(beam, beam.ToSource(on)));
    }
    EXPECT_GT(dark, 100);
    EXPECT_GT(lit, 1000);
  }
}

// Slivers and triangles of every slant, one at a time at a fixed depth: a cell takes the depth
// exactly when its centre lies inside the triangle, tested here cell by cell from the map
// positions the corners are given (cells within 1e-6 of an edge are left out).
TEST(BeamDepthMapTest, DrawsExactlyTheCellsWhoseCentresAreInside) {
  const ProjectorLightSource s = AxisSource();
  const LumaBeam beam = MakeLumaBeam(s);
  const int32_t n = 64;
  const double depth = 2.0;
  // A map position back in the source frame at that depth (no shift).
  const auto source = [&](double px, double py) {
    return Vector3D{(px / n - 0.5) * depth * beam.spreadW * 1.25, (py / n - 0.5) * depth * beam.spreadH * 1.25,
                    -depth};
  };
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-8.0, n + 8.0), near(-1.5, 1.5);
  int drawn = 0;
  for (int trial = 0; trial < 400; ++trial) {
    double p[3][2];
    for (auto& c : p) c[0] = u(rng), c[1] = u(rng);
    if (trial % 2) {  // a sliver: the third corner near the first edge's middle
      p[2][0] = (p[0][0] + p[1][0]) / 2 + near(rng);
      p[2][1] = (p[0][1] + p[1][1]) / 2 + near(rng);
    }
    const std::vector<ReceiverTriangle> tri = {
        {{source(p[0][0], p[0][1]), source(p[1][0], p[1][1]), source(p[2][0], p[2][1])}, -1}};
    BeamDepthMap map;
    ASSERT_TRUE(BuildBeamDepthMap(map, beam, tri, n, -1));
    const auto edge = [&](int i, int j, double x, double y) {
      return (y - p[i][1]) * (p[j][0] - p[i][0]) - (p[j][1] - p[i][1]) * (x - p[i][0]);
    };
    const double sign = edge(0, 1, p[2][0], p[2][1]) < 0 ? -1.0 : 1.0;
    for (int32_t y = 0; y < n; ++y) {
      for (int32_t x = 0; x < n; ++x) {
        const double e[3] = {sign * edge(1, 2, x + 0.5, y + 0.5), sign * edge(2, 0, x + 0.5, y + 0.5),
                             sign * edge(0, 1, x + 0.5, y + 0.5)};
        if (std::abs(e[0]) < 1e-6 || std::abs(e[1]) < 1e-6 || std::abs(e[2]) < 1e-6) continue;
        const bool inside = e[0] > 0 && e[1] > 0 && e[2] > 0;
        if (inside) {
          EXPECT_NEAR(map.DepthAt(x, y), depth, 1e-9) << trial << ": " << x << ", " << y;
          ++drawn;
        } else {
          EXPECT_EQ(map.DepthAt(x, y), 1e9) << trial << ": " << x << ", " << y;
        }
      }
    }
  }
  EXPECT_GT(drawn, 10000);
}

TEST(BeamDepthMapTest, ShadowMargin) {
  const LumaBeam beam = MakeLumaBeam(AxisSource());
  struct Case {
    double depth, in_front;
    bool shadowed;
  };
  const Case cases[] = {
      {0.5, 0.015, true}, {0.5, 0.005, false},  // at 0.5 m the margin is 1 cm
      {3.0, 0.07, true},  {3.0, 0.05, false},   // at 3 m it is 6 cm
      {3.0, -0.5, false},                       // a surface behind the point
  };
  for (const Case& c : cases) {
    BeamDepthMap map;
    ASSERT_TRUE(BuildBeamDepthMap(map, beam, Square(0, 0, c.depth - c.in_front, 10), 64, -1));
    EXPECT_EQ(map.IsOccluded(beam, {0, 0, -c.depth}), c.shadowed) << c.depth << " " << c.in_front;
  }
  // An empty cell never shadows.
  BeamDepthMap empty;
  ASSERT_TRUE(empty.Reset(64));
  EXPECT_FALSE(empty.IsOccluded(beam, {0, 0, -1e8}));
}

TEST(BeamDepthMapTest, NearPlaneCutsGeometryAtTwoCentimetres) {
  const LumaBeam beam = MakeLumaBeam(AxisSource());
  BeamDepthMap map;
  // Every corner between 0 and 2 cm from the apex: nothing drawn.
  const std::vector<ReceiverTriangle> close = {{{Vector3D{-0.01, -0.01, -0.005}, {0.01, -0.01, -0.019},
                                                 {0, 0.01, -0.01}}}};
  ASSERT_TRUE(BuildBeamDepthMap(map, beam, close, 64, -1));
  EXPECT_EQ(*std::min_element(map.depths.begin(), map.depths.end()), BeamDepthMap::kEmptyDepth);
  // One corner at 1 cm on the axis, two at 1 m: cut at 2 cm, where the depth is 0.02.
  const std::vector<ReceiverTriangle> crossing = {{{Vector3D{0, 0, -0.01}, {-0.3, -0.2, -1}, {0.3, -0.2, -1}}}};
  ASSERT_TRUE(BuildBeamDepthMap(map, beam, crossing, 256, -1));
  const float nearest = *std::min_element(map.depths.begin(), map.depths.end());
  EXPECT_GE(nearest, 0.02f);
  EXPECT_LT(nearest, 0.0205f);
}

// Perspective-correct depths: a plane tilted through the beam stores its true distance along
// the beam in every cell it covers.
TEST(BeamDepthMapTest, TiltedPlaneDepthsArePerspectiveCorrect) {
  const LumaBeam beam = MakeLumaBeam(AxisSource({0.2, 0.1}));
  // The plane z = -2 - 0.5 x, wide enough to fill the map.
  const auto z = [](double x) { return -2 - 0.5 * x; };
  const std::vector<ReceiverTriangle> plane = {
      {{Vector3D{-3, -3, z(-3)}, {3, -3, z(3)}, {3, 3, z(3)}}}, {{Vector3D{-3, -3, z(-3)}, {3, 3, z(3)}, {-3, 3, z(-3)}}}};
  BeamDepthMap map;
  const int32_t n = 128;
  ASSERT_TRUE(BuildBeamDepthMap(map, beam, plane, n, -1));
  for (int32_t y = 0; y < n; y += 9) {
    for (int32_t x = 0; x < n; x += 7) {
      // The ray through the cell centre: x = t (shiftX + spreadW 1.25 ((x + 0.5) / n - 0.5)).
      const double sx = beam.shiftX + beam.spreadW * 1.25 * ((x + 0.5) / n - 0.5);
      const double t = 2 / (1 - 0.5 * sx);  // where -t = z(t sx)
      EXPECT_NEAR(map.DepthAt(x, y), t, 1e-5 * t) << x << "," << y;
    }
  }
}

// Corners at astronomical distances put the map positions beyond double's precision; the
// drawn depths still never come nearer than the nearest corner (here: never at the apex).
TEST(BeamDepthMapTest, FarCornersDrawNoSurfaceAtTheApex) {
  ProjectorLightSource s = AxisSource();
  s.screen_width = 2.0;
  s.aspect = 0.5625;
  s.nominal_distance = 3.0;
  s.cone_world = Matrix4x4::FromAxes({0, 0, 1.5}, {1, 0, 0}, {0, 0, 1}, {0, 3.051760540984105e-05, 0});
  const LumaBeam beam = MakeLumaBeam(s);
  ASSERT_TRUE(beam.valid);
  const std::vector<ReceiverTriangle> far = {
      {{Vector3D{3.063678741455078e-05, 1.53e-322, -4.413197968756032e-287},
        {-1.0565890622713453e+270, -8.209519522191105e+92, -3.1050361846015496e+231},
        {-4.2229782162027034e+254, -6.257774519299555e+92, -3.105036184602873e+231}}}};
  for (int32_t n : {1, 2, 64}) {
    BeamDepthMap map;
    ASSERT_TRUE(BuildBeamDepthMap(map, beam, far, n, -1));
    for (float d : map.depths) EXPECT_GE(d, 0.02f) << n;
  }
}

TEST(BeamDepthMapTest, SkippedOwnerAndNearestSurfaceWins) {
  const LumaBeam beam = MakeLumaBeam(AxisSource());
  std::vector<ReceiverTriangle> tris = Square(0, 0, 1.0, 5, 3);  // owned by 3: skipped
  const std::vector<ReceiverTriangle> far = Square(0, 0, 2.0, 5, 4);
  const std::vector<ReceiverTriangle> farther = Square(0, 0, 2.5, 5, -1);
  tris.insert(tris.end(), farther.begin(), farther.end());
  tris.insert(tris.end(), far.begin(), far.end());
  BeamDepthMap map;
  ASSERT_TRUE(BuildBeamDepthMap(map, beam, tris, 16, 3));
  EXPECT_FLOAT_EQ(float(map.DepthAt(8, 8)), 2.0f);
  ASSERT_TRUE(BuildBeamDepthMap(map, beam, tris, 16, -1));  // -1 skips nothing
  EXPECT_FLOAT_EQ(float(map.DepthAt(8, 8)), 1.0f);
  map.RasteriseTriangles(beam, nullptr, 5, -1);  // no array: nothing happens
  EXPECT_FLOAT_EQ(float(map.DepthAt(8, 8)), 1.0f);
}

TEST(SumBeamLuxTest, IndexListsAndMaps) {
  const LumaBeam a = MakeLumaBeam(AxisSource({0, 0}, 0.1, 1000));
  const LumaBeam b = MakeLumaBeam(AxisSource({0, 0}, 0.1, 3000));
  const Vector3D p{0, 0, -3};
  double la = 0, lb = 0;
  ASSERT_TRUE(a.LuxAtWorldPoint(p, la));
  ASSERT_TRUE(b.LuxAtWorldPoint(p, lb));
  BeamDepthMap wall;
  ASSERT_TRUE(BuildBeamDepthMap(wall, b, Square(0, 0, 1, 5), 32, -1));
  struct Case {
    std::vector<int32_t> indices;
    bool all;
    const BeamDepthMap* map_of_b;
    double want;
  };
  const Case cases[] = {
      {{}, true, nullptr, la + lb},
      {{1}, false, nullptr, lb},
      {{-1, 1, 2, 0, 99}, false, nullptr, la + lb},  // -1 and the indices past the end skipped
      {{1, 1}, false, nullptr, 2 * lb},              // listed twice counts twice
      {{}, true, &wall, la},                         // b's wall shadows b only
      {{}, false, &wall, 0.0},                       // an empty list adds nothing
  };
  for (const Case& c : cases) {
    const LumaBeamSet set{{a, b}, {nullptr, c.map_of_b}};
    const int32_t none = 0;
    const int32_t* list = c.indices.empty() ? &none : c.indices.data();
    const double got = c.all ? SumBeamLux(set, p) : SumBeamLux(set, p, list, c.indices.size());
    EXPECT_DOUBLE_EQ(got, c.want);
  }
  EXPECT_EQ(SumBeamLux({}, p), 0.0);
  // A map list shorter than the beams: the first beam is shadowed by the map, the second has none.
  EXPECT_DOUBLE_EQ(SumBeamLux({{a, b}, {&wall}}, p), lb);
}


// Over more beams than are gathered at once (runs of 16), lists with skipped entries and
// shadowed beams among them: the sum in list order of the beams that reach the point. Beam k
// has 100 (k + 1) lumens, so at depth 3 it gives 100 (k + 1) / (w h) lux with w = 0.1 + 3 (2 -
// 0.1) / 3 = 2 and h = 0.1 + 3 (1 - 0.1) / 3 = 1: 50 (k + 1) lux; every third beam has a wall
// at 1 m before the point, every fifth is switched off (width 0).
TEST(SumBeamLuxTest, ManyBeamsInListOrder) {
  LumaBeamSet set;
  BeamDepthMap wall;
  ASSERT_TRUE(BuildBeamDepthMap(wall, MakeLumaBeam(AxisSource()), Square(0, 0, 1, 5), 32, -1));
  for (int k = 0; k < 40; ++k) {
    ProjectorLightSource s = AxisSource({0, 0}, 0.1, 100.0 * (k + 1));
    if (k % 5 == 4) s.screen_width = 0;
    set.beams.push_back(MakeLumaBeam(s));
    set.depthMaps.push_back(k % 3 == 2 ? &wall : nullptr);
  }
  const Vector3D p{0, 0, -3};
  const auto lit = [](int k) { return k % 3 != 2 && k % 5 != 4; };
  double all = 0;
  for (int k = 0; k < 40; ++k)
    if (lit(k)) all += 50.0 * (k + 1);
  EXPECT_NEAR(SumBeamLux(set, p), all, 1e-12 * all);  // w and h round near 2 and 1
  // Backwards, with -1 and 40 and 99 between, and beam 7 twice.
  std::vector<int32_t> list;
  double listed = 0;
  for (int k = 39; k >= 0; --k) {
    list.push_back(k);
    if (lit(k)) listed += 50.0 * (k + 1);
    if (k % 7 == 0) list.insert(list.end(), {-1, 40, 99});
    if (k == 7) {
      list.push_back(7);
      listed += 50.0 * 8;
    }
  }
  ASSERT_GT(list.size(), 48u);
  EXPECT_NEAR(SumBeamLux(set, p, list.data(), list.size()), listed, 1e-12 * listed);
}

// The twelve triangles of an axis-aligned box in the source frame (the axis beam's world).
std::vector<ReceiverTriangle> BoxTriangles(const Vector3D& lo, const Vector3D& hi) {
  const auto corner = [&](int k) {
    return Vector3D{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
  };
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<ReceiverTriangle> out;
  for (const auto& f : faces) {
    out.push_back({{corner(f[0]), corner(f[1]), corner(f[2])}, -1});
    out.push_back({{corner(f[0]), corner(f[2]), corner(f[3])}, -1});
  }
  return out;
}

struct Body {
  Vector3D lo, hi;
  std::vector<ReceiverTriangle> triangles;
};

Body BoxBody(const Vector3D& lo, const Vector3D& hi) { return {lo, hi, BoxTriangles(lo, hi)}; }

// A quad facing the beam at the depth over x0..x1, y0..y1, as a body with a thin box.
Body WallBody(double x0, double x1, double y0, double y1, double depth) {
  const Vector3D a{x0, y0, -depth}, b{x1, y0, -depth}, c{x1, y1, -depth}, d{x0, y1, -depth};
  return {{x0, y0, -depth}, {x1, y1, -depth}, {{{a, b, c}, -1}, {{a, c, d}, -1}}};
}

// The map drawn body by body with RasteriseTriangles, and drawn by a DepthMapBuilder nearest
// first; the number of bodies the builder skipped.
int CompareBuilderWithPlainMap(const LumaBeam& beam, const std::vector<Body>& bodies, int32_t n) {
  BeamDepthMap plain, built;
  EXPECT_TRUE(plain.Reset(n));
  EXPECT_TRUE(built.Reset(n));
  for (const Body& b : bodies) plain.RasteriseTriangles(beam, b.triangles.data(), b.triangles.size(), -1);
  DepthMapBuilder builder(built, beam);
  std::vector<std::pair<double, const Body*>> order;
  for (const Body& b : bodies) order.emplace_back(builder.NearDepth(b.lo, b.hi), &b);
  std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  int skipped = 0;
  for (const auto& [near, b] : order) {
    if (builder.MayShow(b->lo, b->hi))
      builder.Draw(b->triangles.data(), b->triangles.size(), -1);
    else
      ++skipped;
  }
  int differ = 0;
  for (std::size_t i = 0; i < plain.depths.size(); ++i)
    differ += std::bit_cast<uint32_t>(plain.depths[i]) != std::bit_cast<uint32_t>(built.depths[i]);
  EXPECT_EQ(differ, 0);
  return skipped;
}

// The builder draws the same cells as drawing every body, and skips a body only where nearer
// ones hide it. The axis beam at depth t: the map spans x in +-t/2.4 * 1.25... exactly
// +-t * (2/3) * 1.25 / 2 = +-0.41667 t and y in +-0.20833 t; a cell of 64 is 0.01302 t wide.
TEST(DepthMapBuilderTest, DrawsTheSameCellsAndSkipsOnlyHiddenBodies) {
  const LumaBeam beam = MakeLumaBeam(AxisSource());
  const int32_t n = 64;
  const Body wall = WallBody(-3, 3, -3, 3, 2);     // hides everything beyond 2 m
  const Body halfWall = WallBody(-3, 0, -3, 3, 2);  // hides x < 0 beyond it
  Body slant;
  {
    const Vector3D a{-3, -3, -2}, b{3, -3, -2.2}, c{3, 3, -2.2}, d{-3, 3, -2};
    slant = {{-3, -3, -2.2}, {3, 3, -2}, {{{a, b, c}, -1}, {{a, c, d}, -1}}};
  }
  struct Case {
    const char* what;
    std::vector<Body> bodies;
    int skipped;
  };
  const Case cases[] = {
      {"behind a wall that fills the map", {wall, BoxBody({-0.1, -0.1, -3.2}, {0.1, 0.1, -3})}, 1},
      // Column px = 32 + x / (0.01302 t): the wall's edge lies at 32, the box's right side
      // x = 0.027 at 32 + 0.027 / (3 * 0.01302) = 32.69 (32.65 at 3.2 m), so column 32
      // (centre 32.5) shows it. A bound two cells short would end in the wall's block 24..31.
      {"peeks one cell past the wall's edge", {halfWall, BoxBody({-0.3, -0.1, -3.2}, {0.027, 0.1, -3})}, 0},
      // The wall slants from 2 m (x = -3) to 2.2 m (x = 3): t = 2.1 + x / 30, so along the ray
      // x = 0.4 / 2.1 t through the box's near face it lies at 2.1 / (1 - 0.00635) = 2.1134 m,
      // behind the face at 2.1 m. The box's cells run to column 32 + 0.42 / (0.01302 * 2.1)
      // = 47.4, so its blocks end at column 55, where the wall lies at most at
      // 2.1 / (1 - 24 * 0.01302 / 30) = 2.122 m: a bound even 0.1 m too far would hide the box.
      {"in front of a slanting wall drawn first", {slant, BoxBody({0.38, -0.02, -2.18}, {0.42, 0.02, -2.1})}, 0},
      // Its near face at 1.99 m is in front of the wall: a bound from its middle (2.5 m) would
      // hide it.
      {"nearest face just in front of the wall", {wall, BoxBody({-0.1, -0.1, -3}, {0.1, 0.1, -1.99})}, 0},
      // Seen from inside, its sides and far face fill the map before 0.5 m: the wall is hidden.
      {"around the apex, crossing the near plane", {wall, BoxBody({-0.05, -0.05, -0.5}, {0.05, 0.05, 0.1})}, 1},
      {"behind the apex: hides nothing", {wall, BoxBody({-1, -1, 0.5}, {1, 1, 1})}, 0},
      {"beside the map, behind nothing", {BoxBody({3, -0.1, -3.2}, {3.2, 0.1, -3})}, 1},
      {"a small box in front hides a box behind only in part",
       {BoxBody({-0.05, -0.05, -1.05}, {0.05, 0.05, -1}), BoxBody({-0.2, -0.2, -3.2}, {0.2, 0.2, -3})}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CompareBuilderWithPlainMap(beam, c.bodies, n), c.skipped);
  }

  // A crowd of boxes before a far screen, in a beam with shift in an arbitrary frame: the same
  // cells, and the nearest boxes hide some of the others whole.
  const ProjectorLightSource s = Source({1, -2, 1.5}, {0.3, 1, 0.1}, 2, 0.5, 1.5, 4, {0.2, -0.1}, 8000, 0.1);
  const LumaBeam tilted = MakeLumaBeam(s);
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> u(-1.0, 1.0), depth(1.0, 5.0), size(0.02, 0.15);
  std::vector<Body> crowd;
  const auto place = [&](const Vector3D& local, double half) {
    Body b;
    b.lo = {1e300, 1e300, 1e300};
    b.hi = {-1e300, -1e300, -1e300};
    for (ReceiverTriangle t : BoxTriangles(local - Vector3D{half, half, half}, local + Vector3D{half, half, half})) {
      for (Vector3D& c : t.corners) {
        c = s.cone_world.TransformPoint(c);
        b.lo = {std::min(b.lo.x, c.x), std::min(b.lo.y, c.y), std::min(b.lo.z, c.z)};
        b.hi = {std::max(b.hi.x, c.x), std::max(b.hi.y, c.y), std::max(b.hi.z, c.z)};
      }
      b.triangles.push_back(t);
    }
    crowd.push_back(b);
  };
  for (int i = 0; i < 300; ++i) {
    const double t = depth(rng);
    place({t * tilted.shiftX + u(rng) * t * tilted.spreadW * 0.7, t * tilted.shiftY + u(rng) * t * tilted.spreadH * 0.7,
           -t},
          size(rng) / 2);
  }
  place({6 * tilted.shiftX, 6 * tilted.shiftY, -6}, 6);  // the screen: a box's near face 6 m wide at 6 m
  const int skipped = CompareBuilderWithPlainMap(tilted, crowd, 256);
  EXPECT_GT(skipped, 10);
  EXPECT_LT(skipped, 290);
}
}  // namespace
// A row below a level edge whose sliver of a neighbour edge puts its first column ~2e17 cells
// away: the row holds no cell, and the column is never converted to a cell index.
TEST(BeamDepthMapTest, ARowBelowALevelEdgeHoldsNoCellHoweverFarItsSpanStarts) {
  const ProjectorLightSource s = AxisSource();
  const LumaBeam beam = MakeLumaBeam(s);
  const int32_t n = 64;
  const double depth = 2.0;
  const auto source = [&](double px, double py) {
    return Vector3D{(px / n - 0.5) * depth * beam.spreadW * 1.25, (py / n - 0.5) * depth * beam.spreadH * 1.25,
                    -depth};
  };
  // Map corners a (0, 10.7), b (1e4, 10.7), c (-1e6, 10.7 + 1e-12): ab is level; on row 10
  // (centre 10.5) edge ca starts its span at 0.2 * 1e6 / 1e-12 = 2e17 columns, where adding
  // or taking one cell changes nothing in a double.
  const std::vector<ReceiverTriangle> tri = {
      {{source(0, 10.7), source(1e4, 10.7), source(-1e6, 10.7 + 1e-12)}, -1}};
  BeamDepthMap map;
  ASSERT_TRUE(BuildBeamDepthMap(map, beam, tri, n, -1));
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) EXPECT_EQ(map.DepthAt(x, y), 1e9) << x << ", " << y;
}

}  // namespace common_drave
