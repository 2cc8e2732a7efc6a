// A show of 10 to 3,000 projectors (bench_projector_scene.h) in the host with the module started:
// the scene loaded from its text and evaluated as headless-host does (goals: 1,000 under 0.2 s,
// 3,000 under 0.6 s), and the shared attribute page of 1,000 projectors selected together, built
// and drawn as headless-host's --attributes-png does (goal under 0.5 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "attribute_view.h"
#include "bench_projector_scene.h"
#include "cinema/document.h"
#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema/scene_file.h"
#include "bench_module.h"
#include "cinema_testing.h"

namespace {

using namespace cinema;

using bench_module::StartModule;
using bench_module::StopModule;

using bench_module::LoadAndEvaluate;

void BM_LoadAndEvaluate(benchmark::State& state) {
  if (!StartModule(state)) return;
  const std::string text = bench_projectors::ProjectorSceneText(int(state.range(0)));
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

}  // namespace
