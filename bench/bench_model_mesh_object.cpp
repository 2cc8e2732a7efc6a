// Turning a database body mesh of 500,000 polygons (a grid of quads with one uv per point) into
// a host polygon object, against a plain copy of the same arrays measured in the same run. The
// iteration time is the object's; the counters give both and their ratio (goal: at most 2).
// The object holds its uvs per polygon corner (the UVW tag), four times the per-point array:
// "sized_copy_ms" is a plain copy of arrays of the object's own sizes, the floor of any build.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "cinema/object.h"
#include "core/polygon_meshes.h"
#include "projector/builders/projector_builders.h"

namespace {

using cinema::Vector;

struct GridMesh {
  std::vector<Vector> points;
  std::vector<int32_t> polygons;
  std::vector<Vector> uvs;
};

// columns x rows quads over (columns + 1) x (rows + 1) points.
GridMesh MakeGrid(int columns, int rows) {
  GridMesh m;
  m.points.reserve(std::size_t(columns + 1) * std::size_t(rows + 1));
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      m.points.push_back({c * 0.1, r * 0.1, (c % 7) * 0.01});
      m.uvs.push_back({c / double(columns), r / double(rows), 0});
    }
  }
  m.polygons.reserve(std::size_t(columns) * std::size_t(rows) * 4);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int32_t a = r * (columns + 1) + c;
      m.polygons.insert(m.polygons.end(), {a, a + 1, a + columns + 2, a + columns + 1});
    }
  }
  return m;
}

const GridMesh& Body() {
  static const GridMesh mesh = MakeGrid(1000, 500);
  return mesh;
}

using Clock = std::chrono::steady_clock;

void BM_BodyMeshToPolygonObject(benchmark::State& state) {
  const bool with_uvs = state.range(0) != 0;
  const GridMesh& m = Body();
  const std::vector<Vector> no_uvs;
  const std::vector<Vector>& uvs = with_uvs ? m.uvs : no_uvs;
  // The uvs as the UVW tag holds them: four per polygon.
  std::vector<Vector> corner_uvs;
  if (with_uvs)
    for (int32_t index : m.polygons) corner_uvs.push_back(uvs[std::size_t(index)]);
  double copy_seconds = 0, object_seconds = 0, sized_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      std::vector<Vector> points(m.points);
      std::vector<int32_t> polygons(m.polygons);
      std::vector<Vector> uv_copy(uvs);
      benchmark::DoNotOptimize(points.data());
      benchmark::DoNotOptimize(polygons.data());
      benchmark::DoNotOptimize(uv_copy.data());
    }
    const auto t1 = Clock::now();
    cinema::BaseObject* op = talvo::BuildModelMeshObject(m.points, m.polygons, uvs);
    benchmark::DoNotOptimize(op);
    if (!op) state.SkipWithError("no object");
    cinema::BaseObject::Free(op);
    const auto t2 = Clock::now();
    {
      std::vector<Vector> points(m.points);
      std::vector<int32_t> polygons(m.polygons);
      std::vector<Vector> uv_copy(corner_uvs);
      benchmark::DoNotOptimize(points.data());
      benchmark::DoNotOptimize(polygons.data());
      benchmark::DoNotOptimize(uv_copy.data());
    }
    sized_seconds += std::chrono::duration<double>(Clock::now() - t2).count();
    copy_seconds += std::chrono::duration<double>(t1 - t0).count();
    object_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = double(state.iterations());
  state.counters["polygons"] = double(m.polygons.size() / 4);
  state.counters["copy_ms"] = copy_seconds / n * 1e3;
  state.counters["object_ms"] = object_seconds / n * 1e3;
  state.counters["sized_copy_ms"] = sized_seconds / n * 1e3;
  state.counters["ratio"] = copy_seconds > 0 ? object_seconds / copy_seconds : 0;
}
BENCHMARK(BM_BodyMeshToPolygonObject)->ArgName("uvs")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
