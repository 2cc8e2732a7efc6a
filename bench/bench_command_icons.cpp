// The drawn command icons, made afresh at each registration.
#include <benchmark/benchmark.h>

#include "core/command_icons.h"

namespace {

void BM_DrawFallbackIcon(benchmark::State& state) {
  for (auto _ : state) {
    talvo::IconBitmap icon = talvo::DrawFallbackIcon(talvo::kIconGenerator);
    benchmark::DoNotOptimize(icon.get());
  }
}
BENCHMARK(BM_DrawFallbackIcon)->Unit(benchmark::kMicrosecond);

}  // namespace
