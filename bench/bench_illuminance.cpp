// Point-beam illuminance queries of one core: single sources with and without a
// caller-inverted frame, and gathering over several sources.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "optics/light/projector_light_source.h"

namespace {

using common_drave::ProjectorLightSource;
using common_drave::Vector3D;

ProjectorLightSource MakeSource(int i, double screen_distance = 7.2) {
  // Sources around the origin, all aimed at the point (0, -8, 1).
  const Vector3D position{-3.0 + 0.4 * i, 0.0, 2.0 + 0.05 * i};
  const Vector3D look = (Vector3D{0, -8, 1} - position).Normalized();
  const Vector3D right = look.Cross({0, 0, 1}).Normalized();
  const Vector3D up = right.Cross(look);
  return common_drave::ProjectorLightSourceFromCone("P" + std::to_string(i), position, -right, up, look, 4.0,
                                                    0.5625, 1.8, screen_distance, {0.05, 0.1}, 12000.0, 0.12);
}

// Points spread over the beam and around it, so both in-beam and rejected paths run.
std::vector<Vector3D> SamplePoints(const ProjectorLightSource& s, std::size_t n) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Vector3D> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back(s.cone_world.TransformPoint({u(rng) * 3.0, u(rng) * 2.0, -8.0 - u(rng) * 6.0}));
  }
  return points;
}

void BM_IlluminanceAt(benchmark::State& state) {
  const ProjectorLightSource s = MakeSource(0);
  const common_drave::Matrix4x4 inverse = s.cone_world.Inverse().value();
  const std::vector<Vector3D> points = SamplePoints(s, 4096);
  std::size_t i = 0;
  for (auto _ : state) {
    double lux = 0.0;
    benchmark::DoNotOptimize(s.IlluminanceAt(inverse, points[i++ & 4095], lux));
    benchmark::DoNotOptimize(lux);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IlluminanceAt);

// The same with the screen away from the nominal distance (one more division).
void BM_IlluminanceAtScreenAwayFromNominal(benchmark::State& state) {
  const ProjectorLightSource s = MakeSource(0, 5.0);
  const common_drave::Matrix4x4 inverse = s.cone_world.Inverse().value();
  const std::vector<Vector3D> points = SamplePoints(s, 4096);
  std::size_t i = 0;
  for (auto _ : state) {
    double lux = 0.0;
    benchmark::DoNotOptimize(s.IlluminanceAt(inverse, points[i++ & 4095], lux));
    benchmark::DoNotOptimize(lux);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IlluminanceAtScreenAwayFromNominal);

// The same points in one batch call over the 4096 (items are points), in the vector form
// chosen for the processor (lanes:0), two lanes (1) or four (2).
void BM_IlluminanceAtPoints(benchmark::State& state) {
  const auto lanes = static_cast<common_drave::IlluminanceLanes>(state.range(1));
  if (!common_drave::IlluminanceLanesAvailable(lanes)) {
    state.SkipWithError("the processor lacks the form");
    return;
  }
  const ProjectorLightSource s = MakeSource(0, state.range(0) ? 7.2 : 5.0);
  const common_drave::Matrix4x4 inverse = s.cone_world.Inverse().value();
  const std::vector<Vector3D> points = SamplePoints(s, 4096);
  std::vector<double> lux(points.size());
  std::vector<char> lit(points.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.IlluminanceAtPointsIn(lanes, inverse, points.data(), points.size(), lux.data(),
                                                     reinterpret_cast<bool*>(lit.data())));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_IlluminanceAtPoints)->ArgNames({"nominal", "lanes"})->ArgsProduct({{1, 0}, {0, 1, 2}});

void BM_IlluminanceAndDistanceAt(benchmark::State& state) {
  const ProjectorLightSource s = MakeSource(0);
  const std::vector<Vector3D> points = SamplePoints(s, 4096);
  std::size_t i = 0;
  for (auto _ : state) {
    double lux = 0.0;
    double distance = 0.0;
    benchmark::DoNotOptimize(s.IlluminanceAndDistanceAt(points[i++ & 4095], lux, distance));
    benchmark::DoNotOptimize(lux);
    benchmark::DoNotOptimize(distance);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IlluminanceAndDistanceAt);

// Items are gathers (one point against every source).
void BM_GatherIlluminanceAtPoint(benchmark::State& state) {
  std::vector<ProjectorLightSource> sources;
  for (int i = 0; i < state.range(0); ++i) sources.push_back(MakeSource(i));
  const Vector3D point{0.0, -8.0, 1.0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(common_drave::GatherIlluminanceAtPoint(sources, point, {}));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["sources_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GatherIlluminanceAtPoint)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
