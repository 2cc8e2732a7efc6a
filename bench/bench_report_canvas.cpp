// The editor canvas's caches: text measured at a cached size against a size seen the first
// time, and a picture drawn from its cached scaled copy against one scaled anew.
#include <benchmark/benchmark.h>

#include <string>

#include "cinema/bitmap.h"
#include "report/pages/report_canvas.h"

namespace {

using namespace talvo;

constexpr const char* kLabel = "Projector 01 - Lobby west wall";

void BM_MeasureTextCachedSize(benchmark::State& state) {
  RbCanvas canvas;
  canvas.Begin(800, 600);
  canvas.MeasureText(kLabel, Ui, 12);
  for (auto _ : state) benchmark::DoNotOptimize(canvas.MeasureText(kLabel, Ui, 12 + (state.iterations() & 1) * 0.5));
  canvas.End();
}
BENCHMARK(BM_MeasureTextCachedSize);

void BM_MeasureTextNewSize(benchmark::State& state) {
  RbCanvas canvas;
  canvas.Begin(800, 600);
  double size = 5;
  for (auto _ : state) {
    size += 0.01;  // a new key every time
    benchmark::DoNotOptimize(canvas.MeasureText(kLabel, Ui, size));
  }
  canvas.End();
}
BENCHMARK(BM_MeasureTextNewSize);

void DrawPicture(benchmark::State& state, bool clear_cache) {
  cinema::BaseBitmap* picture = cinema::BaseBitmap::Alloc();
  picture->Init(1920, 1080);
  RbCanvas canvas;
  canvas.Begin(800, 600);
  for (auto _ : state) {
    if (clear_cache) canvas.ClearPictureCache();
    canvas.DrawPicture(picture, 10, 10, 320, 180);
  }
  canvas.End();
  canvas.ClearPictureCache();
  cinema::BaseBitmap::Free(picture);
}
void BM_DrawPictureCached(benchmark::State& state) { DrawPicture(state, false); }
void BM_DrawPictureScaledEachTime(benchmark::State& state) { DrawPicture(state, true); }
BENCHMARK(BM_DrawPictureCached);
BENCHMARK(BM_DrawPictureScaledEachTime);

}  // namespace
