#include "optics/light/luma_beam_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "optics/light/luma_beam.h"

namespace common_drave {
namespace {

using luma_lanes::CellLanes;

// The lane forms this processor runs; each is held to the one-cell loop's bits.
std::vector<CellLanes> LaneForms() {
  std::vector<CellLanes> forms;
  for (CellLanes f : {CellLanes::kSse2, CellLanes::kAvx2})
    if (luma_lanes::Available(f)) forms.push_back(f);
  return forms;
}

const char* Name(CellLanes f) { return f == CellLanes::kAvx2 ? "AVX2" : f == CellLanes::kSse2 ? "SSE2" : "one cell"; }

// The first cell whose bits differ, or -1.
long FirstDifference(const BeamDepthMap& a, const BeamDepthMap& b) {
  if (a.depths.size() != b.depths.size()) return 0;
  for (std::size_t i = 0; i < a.depths.size(); ++i)
    if (std::memcmp(&a.depths[i], &b.depths[i], sizeof(float)) != 0) return long(i);
  return -1;
}

// A triangle in map terms: grid x, y and inverse depth per corner.
struct MapTriangle {
  const char* name;
  double a[3], b[3], c[3];
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Corners at odd places: long rows whose stepped edges gather rounding, slivers, edges on cell
// centres (edge functions exactly 0 there), rows of one to five cells (the lanes' last group),
// degenerate and non-finite corners, off the grid, enormous positions, and depths that the
// clamp, the s > 0 test or float's range decide.
const MapTriangle kTriangles[] = {
    {"across the grid", {-3.17, 1.73, 0.31}, {519.91, 12.29, 0.0731}, {20.13, 506.6, 0.517}},
    {"sliver along a row", {0.3, 10.5, 0.2}, {511.7, 10.53, 0.21}, {0.1, 10.47, 0.33}},
    {"sliver along a column", {40.5, 0.2, 0.2}, {40.51, 511.9, 0.41}, {40.49, 3.1, 0.25}},
    {"edges on cell centres", {2.5, 2.5, 0.25}, {300.5, 2.5, 0.125}, {2.5, 300.5, 0.5}},
    {"diagonal on cell centres", {0.5, 0.5, 0.1}, {480.5, 480.5, 0.1}, {0.5, 480.5, 0.3}},
    {"clockwise", {10.2, 10.7, 0.4}, {20.9, 200.1, 0.2}, {250.3, 30.6, 0.3}},
    {"collinear", {1, 1, 0.5}, {100, 100, 0.5}, {200, 200, 0.5}},
    {"a point", {7.5, 7.5, 0.5}, {7.5, 7.5, 0.5}, {7.5, 7.5, 0.5}},
    {"inside one cell, off its centre", {3.1, 3.1, 0.5}, {3.4, 3.1, 0.5}, {3.1, 3.4, 0.5}},
    {"around one centre", {3.4, 3.4, 0.5}, {3.7, 3.4, 0.5}, {3.5, 3.7, 0.5}},
    {"rows of one to five cells", {100.5, 100.5, 0.7}, {105.2, 100.5, 0.6}, {100.5, 106.5, 0.65}},
    {"rows of two, three, six, seven", {200.1, 50.0, 0.2}, {207.3, 57.0, 0.25}, {200.2, 58.0, 0.3}},
    {"off the grid", {-40, -40, 0.5}, {-10, -35, 0.5}, {-20, -5, 0.5}},
    {"across the grid's corner", {500, 500, 0.2}, {530, 505, 0.2}, {505, 530, 0.3}},
    {"enormous positions", {-1e200, 5, 0.1}, {1e200, 5.5, 0.2}, {3, 1e200, 0.3}},
    {"positions losing their precision", {-1e15, -3e14, 0.1}, {2e15, 256.5, 0.12}, {256.5, 1e15, 0.5}},
    {"depth crossing zero", {0, 0, -1.0}, {512, 0, 1.0}, {0, 512, 0.5}},
    {"behind the apex", {0, 0, -1.0}, {512, 0, -2.0}, {0, 512, -0.5}},
    {"at infinite depth", {0, 0, 0.0}, {512, 0, 0.0}, {0, 512, 0.0}},
    {"beyond float's range", {0, 0, 1e-300}, {512, 0, 1e-300}, {0, 512, 2e-300}},
    // An edge through a line of cell centres (x - y = -147 and x - 3 y = -556), its corners
    // off the line by their rounding only: there the edge functions' last bits, as the steps
    // along the row leave them, decide the cells (found by a search; another order of the
    // same additions differs in a few of them).
    {"an edge on centres, off by rounding", {96.9046652482489, 243.9046652482489, 0.2},
     {198.3972772607034, 345.3972772607034, 0.3}, {-38.62129015687661, 419.52293294306514, 0.4}},
    {"another edge on centres", {173.22139079682765, 243.07379693227588, 0.2},
     {476.74262063778235, 344.2475402125941, 0.3}, {162.47941918672225, 394.37881870939475, 0.4}},
    {"a NaN inverse depth", {10, 10, kNaN}, {300, 20, 0.2}, {30, 300, 0.3}},
    {"an infinite inverse depth", {10, 10, kInf}, {300, 20, 0.2}, {30, 300, 0.3}},
    {"a NaN position", {10, kNaN, 0.2}, {300, 20, 0.2}, {30, 300, 0.3}},
    {"an infinite position", {10, 10, 0.2}, {kInf, 20, 0.2}, {30, 300, 0.3}},
};

constexpr int32_t kResolution = 512;

// The map each form draws the triangles into, starting from the given cells.
BeamDepthMap Drawn(CellLanes form, const std::vector<float>& start, const MapTriangle* triangles, std::size_t count,
                   int repeats) {
  BeamDepthMap map;
  EXPECT_TRUE(map.Reset(kResolution));
  map.depths = start;
  for (int r = 0; r < repeats; ++r)
    for (std::size_t i = 0; i < count; ++i)
      luma_lanes::DrawMapTriangleIn(form, map, triangles[i].a, triangles[i].b, triangles[i].c);
  return map;
}

TEST(DepthMapCellLanesTest, EveryFormTheProcessorRunsDrawsTheOneCellLoopsBits) {
  ASSERT_TRUE(luma_lanes::Available(CellLanes::kScalar));
#if TALVO_LUMA_CELL_LANES
  ASSERT_TRUE(luma_lanes::Available(CellLanes::kSse2));  // every x86-64 processor
#endif
  // Starting cells: empty, and a pattern of depths among the triangles' own (1 / 0.07 to
  // 1 / 0.7 and beyond), so that both the product test and the comparison decide cells.
  const std::vector<float> empty(std::size_t(kResolution) * kResolution, BeamDepthMap::kEmptyDepth);
  std::vector<float> pattern = empty;
  std::mt19937 rng(4242);
  std::uniform_real_distribution<float> depth(1.0f, 16.0f);
  for (float& d : pattern)
    if (rng() % 4 != 0) d = depth(rng);
  for (CellLanes form : LaneForms()) {
    SCOPED_TRACE(Name(form));
    for (const MapTriangle& t : kTriangles) {
      SCOPED_TRACE(t.name);
      // Once into each start, and twice over the empty one: the second time every cell holds
      // what the triangle draws there, the boundary of both tests.
      for (const auto& [start, repeats] : {std::pair{&empty, 1}, std::pair{static_cast<const std::vector<float>*>(&pattern), 1}, std::pair{&empty, 2}}) {
        const BeamDepthMap want = Drawn(CellLanes::kScalar, *start, &t, 1, repeats);
        const BeamDepthMap got = Drawn(form, *start, &t, 1, repeats);
        EXPECT_EQ(FirstDifference(got, want), -1) << repeats << " time(s)";
      }
    }
    // All of them over one another.
    const std::size_t all = sizeof kTriangles / sizeof kTriangles[0];
    EXPECT_EQ(FirstDifference(Drawn(form, pattern, kTriangles, all, 1), Drawn(CellLanes::kScalar, pattern, kTriangles, all, 1)),
              -1);
  }
}

// The table draws cells at all: a test of the bits that compares empty maps would pass anything.
TEST(DepthMapCellLanesTest, TheTableDrawsCellsWhereExpected) {
  const std::vector<float> empty(std::size_t(kResolution) * kResolution, BeamDepthMap::kEmptyDepth);
  for (CellLanes form : {CellLanes::kScalar, LaneForms().empty() ? CellLanes::kScalar : LaneForms().back()}) {
    SCOPED_TRACE(Name(form));
    // "edges on cell centres": the legs lie on x = 2.5 and y = 2.5, so the cells of column 2
    // and row 2 have their centres on an edge and are drawn; the hypotenuse x + y = 303 holds
    // the centre of (150, 152) (150.5 + 152.5 = 303), drawn, and (151, 152) lies outside.
    const MapTriangle& t = kTriangles[3];
    const BeamDepthMap m = Drawn(form, empty, &t, 1, 1);
    const auto at = [&](int x, int y) { return m.DepthAt(x, y); };
    // At the corner a (2.5, 2.5) the depth is 1 / 0.25 = 4.
    EXPECT_EQ(at(2, 2), 4.0);
    EXPECT_LT(at(2, 200), BeamDepthMap::kEmptyDepth);
    EXPECT_LT(at(200, 2), BeamDepthMap::kEmptyDepth);
    EXPECT_LT(at(150, 152), BeamDepthMap::kEmptyDepth);
    EXPECT_EQ(at(151, 152), BeamDepthMap::kEmptyDepth);
    EXPECT_EQ(at(1, 100), BeamDepthMap::kEmptyDepth);
    EXPECT_EQ(at(100, 1), BeamDepthMap::kEmptyDepth);
    // "depth crossing zero": the inverse depth runs -1 + 2 x / 512 + 1.5 y / 512 over the grid.
    // At the centre of (400, 20), -1 + (801 + 30.75) / 512 = 319.75 / 512 > 0: depth 512 / 319.75;
    // at that of (1, 1), -1 + 5.25 / 512 < 0: not drawn.
    const BeamDepthMap z = Drawn(form, empty, &kTriangles[16], 1, 1);
    EXPECT_NEAR(z.DepthAt(400, 20), 512 / 319.75, 1e-6);
    EXPECT_EQ(z.DepthAt(1, 1), BeamDepthMap::kEmptyDepth);
  }
}

// Bodies at random through a beam, clipped at its near plane and at the grid's edges: every
// form gives the one-cell loop's map.
TEST(DepthMapCellLanesTest, RandomBodiesThroughABeamDrawTheSameBitsInEveryForm) {
  ProjectorLightSource s;
  s.screen_width = 2.0;
  s.aspect = 0.5625;
  s.nominal_distance = 3.0;
  s.screen_distance = 3.0;
  s.lens_shift_h = 0.1;
  s.lumens = 5000.0;
  const LumaBeam beam = MakeLumaBeam(s);
  ASSERT_TRUE(beam.valid);
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<ReceiverTriangle> triangles;
  for (int i = 0; i < 3000; ++i) {
    // Centres from just before the lens (some corners nearer than 2 cm) to 8 m, spread wider
    // than the beam; sizes from slivers to a metre.
    const double depth = 0.01 + 8.0 * std::abs(u(rng)), size = (i % 7 == 0 ? 0.002 : 0.4) * std::abs(u(rng)) + 1e-4;
    const Vector3D centre{u(rng) * depth * 0.5, u(rng) * depth * 0.3, -depth};
    ReceiverTriangle t;
    for (Vector3D& c : t.corners) c = centre + Vector3D{u(rng), u(rng), u(rng) * 0.5} * size;
    t.owner = i % 5 == 0 ? 3 : -1;
    triangles.push_back(t);
  }
  for (int32_t resolution : {64, 512}) {
    BeamDepthMap want;
    ASSERT_TRUE(want.Reset(resolution));
    luma_lanes::RasteriseTrianglesIn(CellLanes::kScalar, want, beam, triangles.data(), triangles.size(), 3);
    std::size_t drawn = 0;
    for (float d : want.depths) drawn += d < BeamDepthMap::kEmptyDepth;
    EXPECT_GT(drawn, want.depths.size() / 2) << resolution;
    for (CellLanes form : LaneForms()) {
      BeamDepthMap got;
      ASSERT_TRUE(got.Reset(resolution));
      luma_lanes::RasteriseTrianglesIn(form, got, beam, triangles.data(), triangles.size(), 3);
      EXPECT_EQ(FirstDifference(got, want), -1) << Name(form) << " at " << resolution;
    }
  }
}

}  // namespace
}  // namespace common_drave
