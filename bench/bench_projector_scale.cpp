// A show of 10 to 3,000 projectors (bench_projector_scene.h) in the host with the module started:
// the scene loaded from its text and evaluated as headless-host does (goals: 1,000 under 0.2 s,
// 3,000 under 0.6 s), and the shared attribute page of 1,000 projectors selected together, built
// and drawn as headless-host's --attributes-png does (goal under 0.5 s). The same load, and the
// evaluation of one event of a width drag (goal under 50 ms at 1,000), on the grid of
// make_projector_grid_scene.py and on the random shows of make_projector_show_scene.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "attribute_view.h"
#include "bench_generated_scene.h"
#include "bench_projector_scene.h"
#include "cinema/document.h"
#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema/scene_file.h"
#include "bench_module.h"
#include "cinema_testing.h"
#include "cinema/object.h"

namespace {

using namespace cinema;

using bench_module::StartModule;
using bench_module::StopModule;

using bench_module::LoadAndEvaluate;

// Each iteration loads and evaluates the scene text; freeing the document is not timed.
void TimeLoads(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::string error;
    BaseDocument* doc = LoadAndEvaluate(text, &error);
    if (!doc) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    KillDocument(doc);
    host::RunMainThreadJobs();
    state.ResumeTiming();
  }
}

void BM_LoadAndEvaluate(benchmark::State& state) {
  if (!StartModule(state)) return;
  const std::string text = bench_projectors::ProjectorSceneText(int(state.range(0)));
  TimeLoads(state, text);
  state.counters["projectors"] = double(state.range(0));
  StopModule();
}
BENCHMARK(BM_LoadAndEvaluate)->ArgName("projectors")->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SharedAttributePage(benchmark::State& state) {
  if (!StartModule(state)) return;
  const int count = int(state.range(0));
  std::string error;
  BaseDocument* doc = LoadAndEvaluate(bench_projectors::ProjectorSceneText(count), &error);
  if (!doc) {
    state.SkipWithError(error.c_str());
    StopModule();
    return;
  }
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(bench_projectors::ProjectorName(i));
  const std::string out = (std::filesystem::temp_directory_path() / "bench_projector_scale_page.png").string();
  for (auto _ : state)
    if (!DrawAttributePage(doc, names, {}, out, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  state.counters["selected"] = double(count);
  std::error_code ec;
  std::filesystem::remove(out, ec);
  KillDocument(doc);
  StopModule();
}
BENCHMARK(BM_SharedAttributePage)->ArgName("selected")->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene text of one of the bench's generator scripts (0 the grid, 1 the random show, seed 1)
// for n projectors, empty when python3 or the script failed.
std::string GeneratedSceneText(int kind, int n) {
  return kind == 0 ? bench_projectors::GeneratedSceneText("make_projector_grid_scene.py", n)
                   : bench_projectors::GeneratedSceneText("make_projector_show_scene.py", n, "--seed 1");
}

const char* SceneLabel(int kind) { return kind == 0 ? "grid" : "show"; }

void BM_LoadAndEvaluateGenerated(benchmark::State& state) {
  if (!StartModule(state)) return;
  const std::string text = GeneratedSceneText(int(state.range(0)), int(state.range(1)));
  if (text.empty()) {
    state.SkipWithError("the scene generator failed");
    StopModule();
    return;
  }
  TimeLoads(state, text);
  state.SetLabel(SceneLabel(int(state.range(0))));
  StopModule();
}
BENCHMARK(BM_LoadAndEvaluateGenerated)->ArgNames({"scene", "projectors"})
    ->ArgsProduct({{0, 1}, {10, 100, 1000, 3000}})->Unit(benchmark::kMillisecond)->UseRealTime();

// One event of a width drag as the view's handle drag makes it: the middle projector's width
// written and its data marked, then the document evaluated (every projector's execution pass,
// the changed one rebuilt) and the main-thread jobs run. The drawing is not timed. The loaded
// scene is first evaluated until it settles, as the application has done (and drawn) before a
// handle can be taken: the evaluation just after loading, which rebuilds the projectors whose
// first pass wrote their camera clearance, belongs to the load.
void BM_DragEventEvaluation(benchmark::State& state) {
  if (!StartModule(state)) return;
  const int count = int(state.range(1));
  const std::string text = GeneratedSceneText(int(state.range(0)), count);
  std::string error;
  BaseDocument* doc = text.empty() ? nullptr : LoadAndEvaluate(text, &error);
  char name[32];
  std::snprintf(name, sizeof name, "Projector %04d", count / 2 + 1);
  BaseObject* op = doc ? doc->SearchObject(String(name)) : nullptr;
  if (!op) {
    state.SkipWithError(doc ? "no projector to drag" : error.empty() ? "the scene generator failed" : error.c_str());
    if (doc) KillDocument(doc);
    StopModule();
    return;
  }
  constexpr Int32 kWidth = 2002;
  const Float start = op->GetDataInstance()->GetFloat(kWidth, 400);
  host::EvaluateUntilSettled(doc);
  Int64 event = 0;
  for (auto _ : state) {
    op->GetDataInstance()->SetFloat(kWidth, start * (1 + 0.001 * Float(++event % 50)));
    op->SetDirty(kDirtyData);
    doc->ExecutePasses(true, true, true);
    host::RunMainThreadJobs();
  }
  state.SetLabel(SceneLabel(int(state.range(0))));
  KillDocument(doc);
  StopModule();
}
BENCHMARK(BM_DragEventEvaluation)->ArgNames({"scene", "projectors"})
    ->ArgsProduct({{0, 1}, {10, 100, 1000, 3000}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
