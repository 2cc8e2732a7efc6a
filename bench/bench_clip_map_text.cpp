// Measuring and drawing one line of clip map text: plain ASCII, non-ASCII text DejaVu Sans
// covers, and text with characters drawn by a fallback font.
#include <benchmark/benchmark.h>

#include "cinema/clip_map.h"

namespace {

constexpr const char* kTexts[] = {"Projector 01 - Lens shift 0.25", "Projector 01 \u2014 Lens shift 0,25 \u00d7",
                                  "\u2913 Projector 01 \u2014 \u2913 0,25 \u00d7"};
const char* const kLabels[] = {"ascii", "covered", "fallback"};

void BM_ClipMapTextWidth(benchmark::State& state) {
  cinema::GeClipMap* map = cinema::GeClipMap::Alloc();
  map->SetFontSize(12);
  const char* text = kTexts[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(map->GetTextWidth(text));
  state.SetLabel(kLabels[state.range(0)]);
  cinema::GeClipMap::Free(map);
}
BENCHMARK(BM_ClipMapTextWidth)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ClipMapTextAt(benchmark::State& state) {
  cinema::GeClipMap* map = cinema::GeClipMap::Alloc();
  map->Init(300, 20);
  map->SetFontSize(12);
  const char* text = kTexts[state.range(0)];
  map->BeginDraw();
  for (auto _ : state) map->TextAt(2, 2, text);
  map->EndDraw();
  state.SetLabel(kLabels[state.range(0)]);
  cinema::GeClipMap::Free(map);
}
BENCHMARK(BM_ClipMapTextAt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
