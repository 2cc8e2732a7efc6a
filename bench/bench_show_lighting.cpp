// The lighting analysis over shows that no layout flatters: N projectors of
// bench/make_projector_show_scene.py (seeded random placement and aim, projections overlapping
// many times on the screen, rigs and stacks, database and custom models), with the module started
// as headless-host starts it. One Lux Meter reading at the screen point most projectors light,
// after the first; the Lux Meter's hover there (the pick and the reading); and the scene's beam
// coverage. Each also on the grid of bench_grid_scene.h, the same sizes; the coverage also on
// the show with a screen of 20,000 quads.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_generated_scene.h"
#include "bench_grid_scene.h"
#include "bench_module.h"
#include "cinema/plugins.h"
#include "cinema/tools.h"
#include "cinema/view.h"
#include "core/plugin_ids.h"
#include "lighting/lux_meter_tool.h"
#include "lighting/lux_probe.h"
#include "lighting/scene_beam_coverage.h"

namespace {

using namespace cinema;
using namespace talvo;

// The scene of the show generator (seed 1) for n projectors; kind 1 is the grid instead, kind 2
// the show on a screen of 20,000 quads.
std::string ShowSceneText(int n, int kind) {
  if (kind == 1) return bench_projectors::GridSceneText(n);
  return bench_projectors::GeneratedSceneText("make_projector_show_scene.py", n,
                                              kind == 2 ? "--seed 1 --screen-quads 20000" : "--seed 1");
}

struct Show {
  BaseDocument* doc = nullptr;
  bool ok = false;

  Show(benchmark::State& state) {
    if (!bench_module::StartModule(state)) return;
    std::string error;
    doc = bench_module::LoadAndEvaluate(ShowSceneText(int(state.range(0)), int(state.range(1))), &error);
    if (!doc) {
      state.SkipWithError(("the show scene did not load: " + error).c_str());
      return;
    }
    ok = true;
  }
  ~Show() { bench_module::StopModule(); }
};

// The screen point where the readings are taken: the middle of the region every screen
// projector of the show aims into; on the grid, a point of the screen before its middle column.
constexpr Vector kScreenPoint{0, 500, 0};

void Sizes(benchmark::internal::Benchmark* b) {
  for (int kind : {0, 1})
    for (int n : {10, 100, 1000, 3000}) b->Args({n, kind});
  b->ArgNames({"projectors", "grid"});
}

void BM_ShowLuxReading(benchmark::State& state) {
  Show show(state);
  if (!show.ok) return;
  LuxProbeState probe;
  ProbeLuxAtPoint(probe, show.doc, kScreenPoint, true, nullptr);
  for (auto _ : state) {
    ProbeLuxAtPoint(probe, show.doc, kScreenPoint, true, nullptr);
    benchmark::DoNotOptimize(probe.GetTotal());
  }
  state.counters["projectors_lighting"] = double(probe.GetReadings().size());
}
BENCHMARK(BM_ShowLuxReading)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_ShowLuxMeterHover(benchmark::State& state) {
  Show show(state);
  if (!show.ok) return;
  BaseDraw* bd = show.doc->GetActiveBaseDraw();
  bd->SetFrame(1920, 1080);
  Matrix cam;
  cam.off = {0, 450, -3600};
  bd->GetEditorCamera()->SetMg(cam);
  SetActiveToolId(show.doc, kLuxMeterToolId);
  auto* tool = static_cast<LuxMeterTool*>(FindToolPlugin(kLuxMeterToolId));
  BaseContainer* settings = GetToolData(show.doc, kLuxMeterToolId);
  const Vector pixel = bd->WS(kScreenPoint);
  BaseContainer bc;
  tool->GetCursorInfo(show.doc, *settings, bd, pixel.x, pixel.y, bc);
  if (!tool->IsHovering()) state.SkipWithError("the cursor should be over the screen");
  Float dx = 0;
  for (auto _ : state) {
    dx = dx > 20 ? 0 : dx + 1;  // a cursor moving over the lit screen
    tool->GetCursorInfo(show.doc, *settings, bd, pixel.x + dx, pixel.y, bc);
    benchmark::DoNotOptimize(tool->GetProbe().GetTotal());
  }
  state.counters["projectors_lighting"] = double(tool->GetProbe().GetReadings().size());
}
BENCHMARK(BM_ShowLuxMeterHover)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_ShowBeamCoverage(benchmark::State& state) {
  Show show(state);
  if (!show.ok) return;
  LuxProbeState probe;
  double area = 0;
  for (auto _ : state) {
    area = ComputeSceneBeamCoverage(probe, show.doc).area;
    benchmark::DoNotOptimize(area);
  }
  state.counters["lit_m2"] = area;
}
// The coverage also on the dense screen, where every screen triangle is a piece of its own.
void CoverageSizes(benchmark::internal::Benchmark* b) {
  Sizes(b);
  for (int n : {10, 100, 1000, 3000}) b->Args({n, 2});
}
BENCHMARK(BM_ShowBeamCoverage)->Apply(CoverageSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
