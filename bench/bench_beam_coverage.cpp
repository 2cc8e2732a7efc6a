// The lit area of a room: four beams over a floor and three walls of many triangles, with and
// without an occlusion test that shadows part of every beam.
#include <benchmark/benchmark.h>

#include <vector>

#include "optics/light/beam_coverage.h"

namespace {

using common_drave::Vector3D;

// A grid of n x n quads (two triangles each) spanning the corners' parallelogram.
common_drave::ReceiverMesh Grid(const Vector3D& origin, const Vector3D& u, const Vector3D& v, int n) {
  common_drave::ReceiverMesh mesh;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) mesh.points.push_back(origin + u * (double(i) / n) + v * (double(j) / n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      mesh.triangles.push_back({a, b, c});
      mesh.triangles.push_back({a, c, d});
    }
  return mesh;
}

std::vector<common_drave::ReceiverMesh> Room(int n) {
  return {Grid({-5, -5, 0}, {10, 0, 0}, {0, 10, 0}, n), Grid({-5, 5, 0}, {10, 0, 0}, {0, 0, 4}, n),
          Grid({-5, -5, 0}, {0, 10, 0}, {0, 0, 4}, n), Grid({5, -5, 0}, {0, 10, 0}, {0, 0, 4}, n)};
}

std::vector<common_drave::ProjectorLightSource> Beams() {
  std::vector<common_drave::ProjectorLightSource> sources;
  for (int k = 0; k < 4; ++k)
    sources.push_back(common_drave::ProjectorLightSourceFromCone(
        "beam", {-3.0 + 2.0 * k, -2.0, 3.5}, {-1, 0, 0}, {0, 0.6, 0.8}, {0, 0.8, -0.6}, 3.0, 0.5625, 1.2, 3.6,
        {0.05 * k, 0.0}, 5000, 0.1));
  return sources;
}

void BM_ComputeBeamCoverage(benchmark::State& state) {
  const std::vector<common_drave::ReceiverMesh> room = Room(int(state.range(0)));
  const std::vector<common_drave::ProjectorLightSource> beams = Beams();
  common_drave::IlluminanceOcclusionTest test;
  if (state.range(1))
    test = [](std::size_t, const common_drave::ProjectorLightSource&, const Vector3D& p) { return p.x < 0 && p.z < 1; };
  for (auto _ : state) benchmark::DoNotOptimize(common_drave::ComputeBeamCoverage(beams, room, test, 6000, 400, 30000));
  state.SetItemsProcessed(state.iterations() * int64_t(room.size()) * 2 * state.range(0) * state.range(0));
}
BENCHMARK(BM_ComputeBeamCoverage)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
