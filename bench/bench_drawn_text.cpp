// Shortening a row's text to the room of a 200-pixel column: a halving search over the text's
// characters, each step measuring one cut of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "cinema/dialog.h"
#include "ui/drawn_text.h"

namespace {

class OneArea : public cinema::GeDialog {
 public:
  bool CreateLayout() override {
    AddUserArea(1, 0, 200, 20);
    return AttachUserArea(area, 1);
  }
  cinema::GeUserArea area;
};

void BM_ElideTextToWidth(benchmark::State& state) {
  OneArea dialog;
  dialog.Open(cinema::kDialogAsync, 1);
  const std::string text(std::size_t(state.range(0)), 'n');
  for (auto _ : state) benchmark::DoNotOptimize(cinema::ElideTextToWidth(&dialog.area, text, 200));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ElideTextToWidth)->Arg(30)->Arg(300)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
