// The luma map's light model on one core: a depth-map rebuild of one beam over a million
// triangles, the rasteriser's cell loop in each of its forms, and the summed illuminance at a
// point with and without depth maps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "optics/light/luma_beam.h"
#include "optics/light/luma_beam_lanes.h"

namespace {

using common_drave::BeamDepthMap;
using common_drave::LumaBeam;
using common_drave::ReceiverTriangle;
using common_drave::Vector3D;

common_drave::ProjectorLightSource Source(double x) {
  return common_drave::ProjectorLightSourceFromCone("", {x, 0, 1.5}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 4.0, 0.5625,
                                                    1.5, 6.0, {0.1, 0.05}, 8000, 0.1);
}

// A rippled wall across the beam 6 m away, cells x cells quads as 2 cells^2 triangles, a
// little wider than the depth map.
std::vector<ReceiverTriangle> Wall(int cells) {
  std::vector<Vector3D> p;
  p.reserve(std::size_t(cells + 1) * (cells + 1));
  for (int r = 0; r <= cells; ++r)
    for (int c = 0; c <= cells; ++c) {
      const double x = -3.5 + 7.0 * c / cells, z = 1.5 - 2.2 + 4.4 * r / cells;
      p.push_back({x, 6.0 + 0.1 * std::sin(9 * x) * std::cos(7 * z), z});
    }
  std::vector<ReceiverTriangle> t;
  t.reserve(std::size_t(2) * cells * cells);
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) {
      const std::size_t a = std::size_t(r) * (cells + 1) + c, b = a + 1, d = a + cells + 1, e = d + 1;
      t.push_back({{p[a], p[b], p[e]}, -1});
      t.push_back({{p[a], p[e], p[d]}, -1});
    }
  return t;
}

void BM_DepthMapRebuildMillionTriangles(benchmark::State& state) {
  const LumaBeam beam = common_drave::MakeLumaBeam(Source(0));
  const std::vector<ReceiverTriangle> wall = Wall(707);  // 999,698 triangles
  BeamDepthMap map;
  for (auto _ : state) {
    common_drave::BuildBeamDepthMap(map, beam, wall, int32_t(state.range(0)), -1);
    benchmark::DoNotOptimize(map.depths.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(wall.size()));
  state.counters["triangles"] = double(wall.size());
}
BENCHMARK(BM_DepthMapRebuildMillionTriangles)->Arg(512)->Unit(benchmark::kMillisecond);

// 20,000 triangles in map terms over a 512 x 512 map, each about 24 x 12 cells at random
// places and depths (the show's bodies draw spans of 23 cells on average), nearest not first,
// so that about half the cells they cover take a new depth. Argument: the cell loop's form
// (0 one cell at a time, 1 SSE2, 2 AVX2); items are triangles.
void BM_DepthMapCellLoop(benchmark::State& state) {
  const auto lanes = common_drave::luma_lanes::CellLanes(state.range(0));
  if (!common_drave::luma_lanes::Available(lanes)) {
    state.SkipWithError("the processor does not run this form");
    return;
  }
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  struct Corners {
    double a[3], b[3], c[3];
  };
  const double w = double(state.range(1));
  std::vector<Corners> triangles(std::size_t(20000 * 24 / state.range(1)));
  for (Corners& t : triangles) {
    const double x = -12 + 536 * u(rng), y = -6 + 524 * u(rng), depth = 2 + 20 * u(rng);
    t = {{x, y, 1 / depth},
         {x + w + 4 * u(rng), y + 12 * u(rng), 1 / (depth + u(rng))},
         {x + w * u(rng), y + 12 + 2 * u(rng), 1 / (depth + u(rng))}};
  }
  BeamDepthMap map;
  for (auto _ : state) {
    map.Reset(512);
    for (const Corners& t : triangles) common_drave::luma_lanes::DrawMapTriangleIn(lanes, map, t.a, t.b, t.c);
    benchmark::DoNotOptimize(map.depths.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(triangles.size()));
}
BENCHMARK(BM_DepthMapCellLoop)->ArgsProduct({{0, 1, 2}, {24, 192}})->Unit(benchmark::kMillisecond);

// Items are points; each is summed over the beams.
void BM_SumBeamLux(benchmark::State& state) {
  common_drave::LumaBeamSet set;
  std::vector<BeamDepthMap> maps(std::size_t(state.range(0)));
  const std::vector<ReceiverTriangle> wall = Wall(100);
  for (int i = 0; i < state.range(0); ++i) {
    set.beams.push_back(common_drave::MakeLumaBeam(Source(0.2 * i)));
    if (state.range(1)) common_drave::BuildBeamDepthMap(maps[std::size_t(i)], set.beams.back(), wall, 512, -1);
  }
  for (const BeamDepthMap& m : maps) set.depthMaps.push_back(state.range(1) ? &m : nullptr);
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Vector3D> points;
  for (int i = 0; i < 4096; ++i) points.push_back({u(rng) * 3, 6.2 + u(rng) * 0.1, 1.5 + u(rng) * 1.8});
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(common_drave::SumBeamLux(set, points[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SumBeamLux)->ArgsProduct({{1, 8}, {0, 1}});

}  // namespace
