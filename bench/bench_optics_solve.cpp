// The calculation-block solve of a database projector whose 20 lens relations
// all carry the four throw-ratio formulas, in each optics mode, without and
// with a measured scene distance. One window build of the same relations (two
// formula evaluations per relation) is the reference: a solve reuses its
// window lists, so it costs one build without a scene distance, two with a
// covered one, and one more per pass of the width snap out of a lens gap.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "optics/lens/lens_throw_window.h"
#include "optics/lens/optics_solve.h"

namespace {

using namespace common_drave;

OpticsState TwentyFormulaLenses() {
  OpticsState s;
  s.projector_id = 3;
  s.from_database = true;
  s.has_database_data = true;
  s.units_per_metre = 100;
  s.matrix_columns = 1920;
  s.matrix_rows = 1200;
  s.lumens = 12000;
  s.lens_loss_preference = true;
  s.use_formula_range = true;
  // Lens k reaches about 0.3 + 0.4k to 0.6 + 0.4k, a little wider with the
  // width or distance; the windows leave gaps of about 0.1 between them.
  const auto decimal = [](double v) {
    std::string text = std::to_string(v);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
  };
  for (int k = 0; k < 20; ++k) {
    RelationRow r;
    r.IdProjector = 3;
    r.IdLens = 100 + k;
    r.CommercialRatioMin = 0.3 + 0.4 * k;
    r.CommercialRatioMax = 0.6 + 0.4 * k;
    r.PriorityLensesRange = k % 3;
    r.IsDefault = k == 4;
    const std::string lo = decimal(0.3 + 0.4 * k);
    const std::string hi = decimal(0.6 + 0.4 * k);
    r.FormulaRatioLWSW = "(" + lo + "*SW-0,0001*SW*SW)/SW";
    r.FormulaRatioLTSW = hi + "+0,0001*SW";
    r.FormulaRatioLWL = lo + "-0,00001*L";
    r.FormulaRatioLTL = "RACINE(L*L)/L*" + hi;
    r.LuminosityLossW = 5;
    r.LuminosityLossT = 18;
    s.relations.push_back(r);
  }
  s.built_lens_id = 108;
  s.selected_lens_id = 108;
  return s;
}

void BM_SolveOptics(benchmark::State& st) {
  const OpticsState s = TwentyFormulaLenses();
  OpticsRequest r;
  r.mode = static_cast<OpticsMode>(st.range(0));
  r.width = 400;
  r.width_request = r.mode == OpticsMode::SW ? 420 : 0;
  r.distance_l = 1300;
  r.pixel_size = 2.1;
  r.lux = 450;
  r.throw_ratio = 3.3;
  // Scene distance: none; one whose ratio a lens covers; one whose ratio falls
  // in a gap, which the width snap leaves in a few passes.
  const double scene[] = {0, 1350, 270};
  r.scene_distance = scene[st.range(1)];
  const char* names[] = {"SW", "L", "Pixel", "Lux"};
  const char* scenes[] = {"", ", covered scene distance", ", scene distance in a gap"};
  st.SetLabel(std::string(names[st.range(0)]) + scenes[st.range(1)]);
  for (auto _ : st) benchmark::DoNotOptimize(SolveOptics(s, r));
}
BENCHMARK(BM_SolveOptics)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

void BM_CollectLensThrowWindows(benchmark::State& st) {
  const OpticsState s = TwentyFormulaLenses();
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        CollectLensThrowWindows(s.relations, s.projector_id, OpticsMode::SW, 4.0, 0.0, 1920, 1200));
  }
}
BENCHMARK(BM_CollectLensThrowWindows)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
