// The calculation-block solve of a database projector whose 20 lens relations
// all carry the four throw-ratio formulas, in each optics mode, with and
// without a measured scene distance. One window build of the same relations
// is the reference: a solve that reuses its window lists costs about one or
// two builds, each evaluating two formulas per relation.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "optics/lens_throw_window.h"
#include "optics/optics_solve.h"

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
  for (int k = 0; k < 20; ++k) {
    RelationRow r;
    r.IdProjector = 3;
    r.IdLens = 100 + k;
    r.CommercialRatioMin = 0.3 + 0.4 * k;
    r.CommercialRatioMax = 0.6 + 0.4 * k;
    r.PriorityLensesRange = k % 3;
    r.IsDefault = k == 4;
    const std::string lo = std::to_string(k) + ",4";
    r.FormulaRatioLWSW = "(" + lo + "*SW+0,02)/SW*0,1";
    r.FormulaRatioLTSW = "(" + std::to_string(k) + ",7*SW+0,03)/SW*0,1";
    r.FormulaRatioLWL = "(" + lo + "*L-0,05)/L*0,1";
    r.FormulaRatioLTL = "RACINE(L*L)/L*" + std::to_string(k) + ",07";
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
  r.mode = static_cast<int32_t>(st.range(0));
  r.width = 400;
  r.width_request = r.mode == 0 ? 420 : 0;
  r.distance_l = 1300;
  r.pixel_size = 2.1;
  r.lux = 450;
  r.throw_ratio = 3.3;
  r.scene_distance = st.range(1) ? 1350 : 0;
  const char* names[] = {"SW", "L", "Pixel", "Lux"};
  st.SetLabel(std::string(names[r.mode]) + (st.range(1) ? ", scene distance" : ""));
  for (auto _ : st) benchmark::DoNotOptimize(SolveOptics(s, r));
}
BENCHMARK(BM_SolveOptics)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

void BM_CollectLensThrowWindows(benchmark::State& st) {
  const OpticsState s = TwentyFormulaLenses();
  for (auto _ : st) {
    benchmark::DoNotOptimize(CollectLensThrowWindows(s.relations, s.projector_id, 0, 4.0, 0.0, 1920, 1200));
  }
}
BENCHMARK(BM_CollectLensThrowWindows)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
