// Throw-ratio formula evaluation (substitution and parse) of sample formulas.

#include <benchmark/benchmark.h>

#include <iterator>

#include "optics/lens_formula.h"

namespace {

constexpr const char* kFormulas[] = {
    "0,9*SW+0,02",
    "(1,2*L-0,05)/SW",
    "RACINE(SW*SW+L)/2",
    "RMH/RMV*1,78",
    "MH/MV*(L/SW)",
    "((0,000123*L+0,0456)*L+1,234)/(1+0,001*L)",
};

void BM_EvaluateLensFormula(benchmark::State& state) {
  const char* formula = kFormulas[state.range(0)];
  state.SetLabel(formula);
  for (auto _ : state) {
    benchmark::DoNotOptimize(common_drave::EvaluateLensFormula(formula, 3.2, 5.8, 1920, 1200));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateLensFormula)->DenseRange(0, static_cast<int>(std::size(kFormulas)) - 1);

}  // namespace
