// The projector configuration window over the benchmark database (5,000 projectors, about
// 1,700 a brand): opening it on a database projector with its brand's lists filled and
// painted (goal under 50 ms), and changing what the model list shows: another brand, or
// another series (goal under 4 ms each).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bench_database.h"
#include "cinema/document.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projectordatabase/database_registry.h"
#include "ui/vt_drawn_area.h"

namespace {

using namespace cinema;

// A document with one selected database projector of brand 2; false when the module or the
// database cannot be set up.
bool SetUpScene(benchmark::State& state) {
  static const bench_database::ScratchDatabase files("talvo_bench_config");
  testing::ResetHost();
  common_drave::GetProjectorDatabaseRegistry().SetLocations({files.file});
  if (!talvo::RegisterAmGadgets() || !talvo::RegisterProjectorGenerator() || !talvo::RegisterProjectorConfigCommand()) {
    state.SkipWithError("cannot register the projector");
    return false;
  }
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  BaseObject* op = BaseObject::Alloc(talvo::kProjectorGeneratorId);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(talvo::kProjSource, 0);
  bc->SetInt32(talvo::kProjBrandFilter, 2);
  bc->SetInt32(talvo::kProjModel, 4);  // a projector of brand 2
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op);
  return true;
}

bool OpenWindow(ProjectorQuickConfigDialog& dialog) {
  dialog.ResolveTarget();
  return dialog.Open(kDialogAsync, talvo::kConfigCommandId, kDialogDefaultPosition, kDialogDefaultPosition, 380, 360);
}

void BM_OpenConfigWindow5000Projectors(benchmark::State& state) {
  if (!SetUpScene(state)) return;
  std::size_t models = 0;
  for (auto _ : state) {
    ProjectorQuickConfigDialog dialog;
    if (!OpenWindow(dialog)) {
      state.SkipWithError("the window did not open");
      break;
    }
    models = dialog.catalogue.items.size();
    benchmark::DoNotOptimize(dialog.modelList.GetDrawList().ops.size());
    dialog.Close();
  }
  state.counters["models of the brand"] = double(models);
}
BENCHMARK(BM_OpenConfigWindow5000Projectors)->Unit(benchmark::kMillisecond);

void BM_ModelListForAnotherBrand(benchmark::State& state) {
  if (!SetUpScene(state)) return;
  ProjectorQuickConfigDialog dialog;
  if (!OpenWindow(dialog)) {
    state.SkipWithError("the window did not open");
    return;
  }
  Int32 brand = 1;
  for (auto _ : state) {
    brand = brand % 3 + 1;
    dialog.SetInt32(talvo::kQcBrand, brand);
    dialog.Command(talvo::kQcBrand, BaseContainer());
    dialog.modelList.Paint();
    benchmark::DoNotOptimize(dialog.modelList.GetDrawList().ops.size());
  }
  dialog.Close();
}
BENCHMARK(BM_ModelListForAnotherBrand)->Unit(benchmark::kMillisecond);

void BM_ModelListForAnotherSeries(benchmark::State& state) {
  if (!SetUpScene(state)) return;
  ProjectorQuickConfigDialog dialog;
  if (!OpenWindow(dialog)) {
    state.SkipWithError("the window did not open");
    return;
  }
  Int32 group = 0;
  for (auto _ : state) {
    group = 1 - group;
    dialog.Command(talvo::kQcSeriesList, AreaClickMessage(talvo::kQcSeriesList, 1, group, 0, 0, false, false));
    dialog.modelList.Paint();
    benchmark::DoNotOptimize(dialog.modelList.GetDrawList().ops.size());
  }
  dialog.Close();
}
BENCHMARK(BM_ModelListForAnotherSeries)->Unit(benchmark::kMillisecond);

}  // namespace
