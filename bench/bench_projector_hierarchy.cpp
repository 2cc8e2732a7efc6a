// The generated hierarchy of a database projector whose body is a 500,000-polygon model, over
// 100 successive moves (each rebuilds), for a single machine and a 3x3 rig; against one plain
// copy of the body's point and polygon arrays measured in the same run. Counters per rebuild:
// time, bytes allocated, and both as multiples of the copy (goal: at most 2).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "cinema/document.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "projector/projector_generator.h"
#include "projector/projector_state.h"
#include "projectordatabase/database_registry.h"

namespace {
std::atomic<std::size_t> g_allocated{0};
}  // namespace

// Out of line, new and delete both: inlined, GCC pairs malloc and free with the operators and
// reports a mismatch.
[[gnu::noinline]] void* operator new(std::size_t n) {
  g_allocated.fetch_add(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace cinema;
using namespace talvo;
using Clock = std::chrono::steady_clock;

constexpr int kMoves = 100;

// columns x rows quads with one uv per point, centimetres.
HostMesh MakeGrid(int columns, int rows) {
  HostMesh m;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      m.points.push_back({c * 0.08, r * 0.08, (c % 7) * 0.01});
      m.uvs.push_back({c / double(columns), r / double(rows), 0});
    }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int32_t a = r * (columns + 1) + c;
      m.polygons.insert(m.polygons.end(), {a, a + 1, a + columns + 2, a + columns + 1});
    }
  return m;
}

void BM_MovedDatabaseProjectorRebuilds(benchmark::State& state) {
  const int side = int(state.range(0));
  cinema::testing::ResetHost();
  common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
  if (!RegisterAmGadgets() || !RegisterProjectorGenerator() || !RegisterFrameObject() ||
      !RegisterLensGeneratorObject() || !RegisterOpenBoxObject()) {
    state.SkipWithError("cannot register the objects");
    return;
  }
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjSource, 0);
  bc->SetInt32(kProjModel, 1);
  bc->SetInt32(kProjLens, 1);
  bc->SetBool(kProjLensLock, true);
  bc->SetBool(kProjStacking, side > 1);
  bc->SetInt32(kProjStackRows, side);
  bc->SetInt32(kProjStackColumns, side);
  doc->InsertObject(op, nullptr, nullptr);
  auto* gen = op->GetNodeData<ProjectorGenerator>();
  std::shared_ptr<const ProjectorState> loaded = gen->ResolveState(bc);
  if (!loaded) {
    state.SkipWithError("no database state");
    return;
  }
  // The model's body becomes a 500,000-polygon mesh; the state stays current for the builds.
  auto heavy = std::make_shared<ProjectorState>(*loaded);
  heavy->has_body_mesh = true;
  heavy->body_mesh = MakeGrid(1000, 500);
  gen->StateCache().Install(heavy);
  doc->ExecutePasses(false, true, true);

  double copy_s = 0, build_s = 0;
  std::size_t copy_bytes = 0, build_bytes = 0;
  int64_t rebuilds = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) {
      const std::size_t a0 = g_allocated.load();
      const auto t0 = Clock::now();
      {
        std::vector<Vector> points(heavy->body_mesh.points);
        std::vector<int32_t> polygons(heavy->body_mesh.polygons);
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(polygons.data());
      }
      const auto t1 = Clock::now();
      const std::size_t a1 = g_allocated.load();
      const BaseObject* before = op->GetCache();
      op->SetRelPos({double(i % 2 ? 10 : -10), 0, double(i)});
      doc->ExecutePasses(false, true, true);
      const auto t2 = Clock::now();
      const std::size_t a2 = g_allocated.load();
      if (op->GetCache() == before) state.SkipWithError("a move did not rebuild");
      copy_s += std::chrono::duration<double>(t1 - t0).count();
      build_s += std::chrono::duration<double>(t2 - t1).count();
      copy_bytes += a1 - a0;
      build_bytes += a2 - a1;
      ++rebuilds;
    }
  }
  const double n = double(rebuilds);
  state.counters["rebuild_ms"] = build_s / n * 1e3;
  state.counters["copy_ms"] = copy_s / n * 1e3;
  state.counters["time_ratio"] = copy_s > 0 ? build_s / copy_s : 0;
  state.counters["rebuild_MB"] = double(build_bytes) / n / 1e6;
  state.counters["copy_MB"] = double(copy_bytes) / n / 1e6;
  state.counters["bytes_ratio"] = copy_bytes ? double(build_bytes) / double(copy_bytes) : 0;
  BaseDocument::Free(doc);
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
  cinema::testing::ResetHost();
}
BENCHMARK(BM_MovedDatabaseProjectorRebuilds)->ArgName("rig")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
