// Throw-ratio formula evaluation of sample formulas, and the sweep that holds
// the evaluator to the reference (the substituted text) over random formulas.

#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <random>

#include "optics/lens/lens_formula.h"
#include "optics/lens/lens_formula_testing.h"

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

// One random formula and input set per iteration, evaluated both ways; any
// difference in success or in the value's bits stops the run with an error.
void BM_EvaluateLensFormulaAgainstReference(benchmark::State& state) {
  std::mt19937_64 rng(static_cast<uint64_t>(state.range(0)));
  int64_t ok = 0;
  for (auto _ : state) {
    const common_drave::test_formulas::FormulaCase c = common_drave::test_formulas::RandomFormulaCase(rng);
    const auto got = common_drave::EvaluateLensFormula(c.formula, c.sw_m, c.l_m, c.matrix_h, c.matrix_v);
    const auto want = common_drave::EvaluateLensFormulaReference(c.formula, c.sw_m, c.l_m, c.matrix_h, c.matrix_v);
    if (got.has_value() != want.has_value() || (want && std::memcmp(&*got, &*want, sizeof *got) != 0)) {
      state.SkipWithError(("differs from the reference: \"" + c.formula + "\"").c_str());
      break;
    }
    ok += want ? 1 : 0;
  }
  state.counters["ok"] = static_cast<double>(ok);
}
BENCHMARK(BM_EvaluateLensFormulaAgainstReference)->Arg(1)->Iterations(10'000'000)->Unit(benchmark::kMillisecond);

// The same with each formula text kept and read again at the inputs of three
// other cases, as a window list reads its relations' formulas at each width:
// the kept programs and read-back lengths against the substituted text.
void BM_EvaluateKeptLensFormulaAgainstReference(benchmark::State& state) {
  std::mt19937_64 rng(static_cast<uint64_t>(state.range(0)));
  int64_t ok = 0;
  for (auto _ : state) {
    const common_drave::test_formulas::FormulaCase c = common_drave::test_formulas::RandomFormulaCase(rng);
    for (int k = 0; k < 4; ++k) {
      const common_drave::test_formulas::FormulaCase in =
          k == 0 ? c : common_drave::test_formulas::RandomFormulaCase(rng);
      const auto got = common_drave::EvaluateLensFormula(c.formula, in.sw_m, in.l_m, in.matrix_h, in.matrix_v);
      const auto want =
          common_drave::EvaluateLensFormulaReference(c.formula, in.sw_m, in.l_m, in.matrix_h, in.matrix_v);
      if (got.has_value() != want.has_value() || (want && std::memcmp(&*got, &*want, sizeof *got) != 0)) {
        state.SkipWithError(("differs from the reference: \"" + c.formula + "\"").c_str());
        return;
      }
      ok += want ? 1 : 0;
    }
  }
  state.counters["ok"] = static_cast<double>(ok);
}
BENCHMARK(BM_EvaluateKeptLensFormulaAgainstReference)->Arg(2)->Iterations(2'500'000)->Unit(benchmark::kMillisecond);

}  // namespace
