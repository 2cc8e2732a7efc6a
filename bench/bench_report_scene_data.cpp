// The report's snapshot of a scene of 500 database projectors (every tenth a 2 x 3 rig), as the
// dialog builds it on opening and on "Reload from scene", and the five tables built from it.
#include <benchmark/benchmark.h>

#include "cinema/document.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projectordatabase/database_registry.h"
#include "report/scene/report_scene_data.h"
#include "report/tables/report_tables.h"

namespace {

using namespace cinema;
using namespace talvo;

void BM_SceneDataOf500Projectors(benchmark::State& state) {
  cinema::testing::ResetHost();
  // The registry is shared by the whole process, so the locations are set before the projectors
  // are evaluated and emptied again at the end.
  common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
  if (!RegisterAmGadgets() || !RegisterProjectorGenerator()) {
    state.SkipWithError("cannot register the projector");
    return;
  }
  BaseDocument* doc = BaseDocument::Alloc();
  for (int i = 0; i < 500; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(kProjSource, 0);
    bc->SetInt32(kProjModel, 1 + i % 12);
    bc->SetInt32(kProjLens, 3);
    // Widths run from 300 to 799 and models cycle through 1 to 12, so no two projectors are
    // configured alike.
    bc->SetFloat(kProjImageWidth, 300 + i);
    // 50 rigs of six and 450 single projectors, 750 devices in all.
    if (i % 10 == 0) {
      bc->SetBool(kProjStacking, true);
      bc->SetInt32(kProjStackRows, 2);
      bc->SetInt32(kProjStackColumns, 3);
    }
    op->SetRelPos({i * 50.0, 300, -800});
    doc->InsertObject(op, nullptr, nullptr);
  }
  // Evaluated once, before the loop: the time covers the snapshot and not the generators.
  if (!doc->ExecutePasses(false, true, true)) state.SkipWithError("evaluation failed");
  // The difference between the two arguments is the cost of the tables.
  const bool with_tables = state.range(0) != 0;
  for (auto _ : state) {
    const std::unique_ptr<RbSceneData> data = BuildSceneData(doc);
    // The loop relies on the table kinds having the values 0 to 4; a new kind needs a higher
    // bound.
    if (with_tables)
      for (int kind = 0; kind < 5; ++kind)
        benchmark::DoNotOptimize(BuildReportTable(static_cast<RbTableKind>(kind), *data));
    benchmark::DoNotOptimize(data.get());
  }
  BaseDocument::Free(doc);
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
}
BENCHMARK(BM_SceneDataOf500Projectors)->ArgName("tables")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
