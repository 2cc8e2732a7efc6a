// The test card: drawing its picture, baking it at 4096 x 4096 through the Test Pattern
// shader's render calls (on all cores), and sampling it at a million points.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <random>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/host_app.h"
#include "cinema/object.h"
#include "cinema_testing.h"
#include "core/plugin_ids.h"
#include "mire/card_picture.h"
#include "shader/card_cache.h"
#include "shader/test_pattern_shader.h"
#include "shader/texture_shaders.h"

namespace talvo {
namespace {

using namespace cinema;

// A default Test Pattern shader, its card drawn with the plug-in's font.
BaseShader* Shader() {
  static BaseShader* shader = [] {
    host::SetPluginFolder(Filename(TALVO_PLUGIN_DIR));
    RegisterTestPatternShader();
    return BaseShader::Alloc(kTestPatternShaderId);
  }();
  return shader;
}

void BM_DrawCardPicture(benchmark::State& state) {
  BaseShader* shader = Shader();
  common_drave::mire::CardSettings settings;
  ReadTestPatternSettings(shader, settings);
  for (auto _ : state) {
    ClearCardCache();
    benchmark::DoNotOptimize(PrepareCard(settings));
  }
}
BENCHMARK(BM_DrawCardPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processor time of the whole process so far, all threads, in milliseconds.
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

// The card's whole UV square into a 4096 x 4096 bitmap (the card itself drawn before). The
// counter cpu_ms is the processor time of all threads per bake: over 8 cores the bake takes
// at least an eighth of it.
void BM_BakeCard4096(benchmark::State& state) {
  BaseShader* shader = Shader();
  BaseBitmap* bmp = BaseBitmap::Alloc();
  bmp->Init(4096, 4096, 24);
  TestPatternBakeRegion(shader, bmp, 0, 0, 1, 1);
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) benchmark::DoNotOptimize(TestPatternBakeRegion(shader, bmp, 0, 0, 1, 1));
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * 4096 * 4096);
  BaseBitmap::Free(bmp);
}
BENCHMARK(BM_BakeCard4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million points over the card with footprints of 0.5 to 8 pixels, on one thread: from the
// card (first argument 0) and through the render calls (1); at random places (second argument
// 0) or row by row as a renderer asks for them (1: a 1250 x 800 grid over the card).
void BM_CardSamples(benchmark::State& state) {
  BaseShader* shader = Shader();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(0, 1920), y(0, 1080), f(0.5, 8);
  std::vector<CardPoint> points(1'000'000);
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = state.range(1) ? CardPoint{(i % 1250 + 0.5) * 1920 / 1250, (i / 1250 + 0.5) * 1080 / 800, f(rng)}
                               : CardPoint{x(rng), y(rng), f(rng)};
  std::vector<std::array<double, 3>> colours;
  CardSamples(shader, points, state.range(0) != 0, colours);
  for (auto _ : state) benchmark::DoNotOptimize(CardSamples(shader, points, state.range(0) != 0, colours));
  state.SetItemsProcessed(state.iterations() * std::int64_t(points.size()));
}
BENCHMARK(BM_CardSamples)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvo
