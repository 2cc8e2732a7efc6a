// The host's renderer on the module's scenes, the module started: the sample installation
// through its camera at 1280 x 720 (two projectors, their test cards drawn while the first
// render samples them: cache 0 clears the card cache before each render, 1 keeps it), and a
// show of 10, 100 or 1,000 projectors (bench_projector_scene.h) through its camera at
// 1920 x 1080, on the cores the process may use (run under taskset to choose them). Counters:
// the preparation (scene collection and Embree build) and the tracing (cards drawn included),
// rays per second per rendering thread.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench_projector_scene.h"
#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema/render.h"
#include "cinema/scene_file.h"
#include "bench_module.h"
#include "cinema_testing.h"
#include "shader/card_cache.h"

namespace {

using namespace cinema;

using bench_module::StartModule;
using bench_module::StopModule;

// Loaded, made the active document and evaluated as headless-host opens a scene; its render
// camera the one named "Camera".
BaseDocument* Open(const std::string& text, benchmark::State& state) {
  std::string error;
  BaseDocument* doc = bench_module::LoadAndEvaluate(text, &error);
  if (!doc) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  SetRenderCamera(doc, SearchObjectDeep(doc, String("Camera")));
  return doc;
}

void Render(benchmark::State& state, BaseDocument* doc, Int32 width, Int32 height, bool keep_cards) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, width);
  settings.SetInt32(kRenderSettingsYResolution, height);
  std::uint64_t rays = 0;
  double prepare = 0, trace = 0;
  Int32 threads = 1;
  for (auto _ : state) {
    if (!keep_cards) {
      state.PauseTiming();
      talvo::ClearCardCache();
      state.ResumeTiming();
    }
    if (RenderDocument(doc, settings, nullptr, nullptr, bmp, 3, nullptr) != kRenderResultOk) {
      state.SkipWithError("render failed");
      break;
    }
    const RenderStatistics s = GetLastRenderStatistics();
    rays += s.rays;
    prepare += s.prepare_ms;
    trace += s.trace_ms;
    threads = s.threads;
    state.counters["triangles"] = double(s.triangles);
  }
  const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["prepare_ms"] = prepare / n;
  state.counters["trace_ms"] = trace / n;
  state.counters["threads"] = threads;
  state.counters["rays_per_s_per_core"] = benchmark::Counter(double(rays) / threads, benchmark::Counter::kIsRate);
  BaseBitmap::Free(bmp);
}

void BM_RenderSampleScene(benchmark::State& state) {
  if (!StartModule(state)) return;
  std::ifstream in(TALVO_SAMPLE_SCENE);
  std::stringstream text;
  text << in.rdbuf();
  if (BaseDocument* doc = Open(text.str(), state)) {
    Render(state, doc, 1280, 720, state.range(0) != 0);
    KillDocument(doc);
  }
  StopModule();
}
BENCHMARK(BM_RenderSampleScene)->ArgName("cache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderShow(benchmark::State& state) {
  if (!StartModule(state)) return;
  if (BaseDocument* doc = Open(bench_projectors::ProjectorSceneText(int(state.range(0))), state)) {
    Render(state, doc, 1920, 1080, false);
    KillDocument(doc);
  }
  state.counters["projectors"] = double(state.range(0));
  StopModule();
}
BENCHMARK(BM_RenderShow)->ArgName("projectors")->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
