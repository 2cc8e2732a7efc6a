// Gradient evaluation, ramp accumulation per rendered pixel, the casing picture and the name band.
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/casing_texture.h"
#include "geometry/colour.h"
#include "geometry/gradient.h"
#include "geometry/name_band.h"

namespace common_drave {
namespace {

// The stops come in descending position: a count of 4 gives 0.75, 0.5, 0.25, 0. The evaluation is
// thus measured on input that is not in ascending order, and the last field cycles through 0 to 3.
std::vector<GradientStop> Stops(int count) {
  std::vector<GradientStop> stops;
  for (int i = count - 1; i >= 0; --i) stops.push_back({i / double(count), (i % 7) / 7.0, 0.4, i % 4});
  return stops;
}

// A name band 480 x 40 for names of range(0) characters; the cost stays
// bounded by what the band can show, not by the name's length.
void BM_RenderNameBand(benchmark::State& state) {
  // Read once for all name lengths, so file access stays out of the timed loop.
  static const std::vector<uint8_t> font = [] {
    std::ifstream in(TALVO_BENCH_FONT_FILE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  std::string name;
  while (name.size() < static_cast<std::size_t>(state.range(0))) name += "Projector " + std::to_string(name.size()) + " ";
  // The loop above appends whole pieces and may overshoot; this cuts the name to the exact length.
  // For 12 the single piece "Projector 0 " already fits.
  name.resize(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RenderNameBand(name, 480, 40, 8, font, 3, 40, 90, 160));
}
BENCHMARK(BM_RenderNameBand)->Arg(12)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_EvaluateGradient(benchmark::State& state) {
  const std::vector<GradientStop> stops = Stops(static_cast<int>(state.range(0)));
  double x = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateGradient(stops, x));
    // Steps through the range and slightly past 1 before restarting, so positions beyond the last
    // stop are evaluated too; with 2 stops that one lies at 0.5.
    x = x > 1.0 ? 0.0 : x + 0.013;
  }
}
BENCHMARK(BM_EvaluateGradient)->Arg(2)->Arg(8)->Arg(32)->Arg(64);

void BM_AccumulateRampColour(benchmark::State& state) {
  std::vector<Colour> ramp;
  // 256 entries with red rising from 0 to 1 while blue falls from 1 to 0.
  for (int i = 0; i < 256; ++i) ramp.push_back({i / 255.0, 0.5, 1.0 - i / 255.0});
  std::vector<RampSample> samples;
  for (int i = 0; i < state.range(0); ++i) samples.push_back({50.0 + 10.0 * i, 64.0f + i});
  std::array<float, 3> colour{0.2f, 0.2f, 0.2f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(AccumulateRampColour(colour, samples, ramp, 0.0, 1000.0, 0.6f, false, true));
  }
  // One item is one call, whatever the number of samples, so the rate falls as the samples per
  // pixel increase.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AccumulateRampColour)->Arg(1)->Arg(4)->Arg(16);

void BM_RenderCasingTexture(benchmark::State& state) {
  const BodyPreset body;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RenderCasingTexture(body, 0.1, static_cast<int32_t>(state.range(0)), true));
  }
}
BENCHMARK(BM_RenderCasingTexture)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace common_drave
