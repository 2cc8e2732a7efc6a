// The calculation block of a database projector with 20 lenses, and a drag of the image width
// through 1,000 values with the optics update and the texts after each.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cinema/document.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "projector/projector_generator.h"
#include "projector/projector_optics.h"
#include "projector/projector_state.h"
#include "projector/projector_texts.h"
#include "projectordatabase/database_registry.h"
#include "scenehook/projector_scenehook.h"

namespace {

using namespace cinema;
using namespace talvo;

constexpr int kLenses = 20;
constexpr int kModel = 3;

// Cleans up in its destructor, so the early returns of MakeRig and of the benchmarks also lift the
// lens override and free the document. Only the document is freed here, as the projector is
// inserted into it. The state is released after the destructor's body, thus after the document.
struct Rig {
  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  std::shared_ptr<const ProjectorState> state;
  ~Rig() {
    SetLensRelationsOverride(std::nullopt);
    if (doc) BaseDocument::Free(doc);
  }
};

// A database projector whose model offers 20 lenses: the model's relations repeated under new
// lens ids, their windows spread over the throw ratios.
bool MakeRig(Rig* rig, benchmark::State& state) {
  cinema::testing::ResetHost();
  common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
  if (!RegisterAmGadgets() || !RegisterProjectorGenerator()) {
    state.SkipWithError("cannot register the projector");
    return false;
  }
  const std::shared_ptr<const common_drave::ProjectorDatabase> db = GetSharedProjectorDatabase();
  if (!db) {
    state.SkipWithError("no database");
    return false;
  }
  // Taken before the override is installed, so the copies below start from the model's own
  // relations. The empty check also guards the modulo by base.size().
  std::vector<common_drave::RelationRow> base = LensRelationsOfModel(kModel);
  if (base.empty()) {
    state.SkipWithError("no relations");
    return false;
  }
  std::vector<common_drave::RelationRow> relations;
  for (int i = 0; i < kLenses; ++i) {
    common_drave::RelationRow r = base[i % base.size()];
    r.IdLens = 100 + i;
    // Each window is 0.4 wide and starts 0.25 after the last, so neighbours overlap by 0.15: lens
    // 100 covers 0.3 to 0.7, lens 101 covers 0.55 to 0.95, and lens 119 covers 5.05 to 5.45.
    r.CommercialRatioMin = 0.3 + 0.25 * i;
    r.CommercialRatioMax = r.CommercialRatioMin + 0.4;
    relations.push_back(r);
  }
  rig->doc = BaseDocument::Alloc();
  rig->op = BaseObject::Alloc(kProjectorGeneratorId);
  BaseContainer* bc = rig->op->GetDataInstance();
  bc->SetInt32(kProjSource, 0);
  bc->SetInt32(kProjModel, kModel);
  bc->SetInt32(kProjLens, 3);
  rig->doc->InsertObject(rig->op, nullptr, nullptr);
  // Resolved with lens 3 while the override is not yet set; the benchmarks keep passing this state
  // after the lens parameter moves on to 100.
  rig->state = rig->op->GetNodeData<ProjectorGenerator>()->ResolveState(bc);
  if (!rig->state || !rig->state->loaded) {
    state.SkipWithError("no database state");
    return false;
  }
  SetLensRelationsOverride(relations);
  // Id 100 is the first of the made-up lenses, so it is chosen only once the override offers it.
  bc->SetInt32(kProjLens, 100);
  return true;
}

void BM_FillCalcBlockTwentyLenses(benchmark::State& state) {
  Rig rig;
  if (!MakeRig(&rig, state)) return;
  for (auto _ : state) FillCalcBlock(rig.op, rig.state.get(), false);
}
BENCHMARK(BM_FillCalcBlockTwentyLenses)->Unit(benchmark::kMicrosecond);

void BM_WidthDragThousandValues(benchmark::State& state) {
  Rig rig;
  if (!MakeRig(&rig, state)) return;
  BaseContainer* bc = rig.op->GetDataInstance();
  bc->SetInt32(kProjOpticsMode, 1);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      // Runs from 200 to 699.5 in steps of 0.5. One iteration is the whole drag, so the reported
      // milliseconds are for 1,000 updates, and each new iteration jumps back to 200.
      const double width = 200.0 + 0.5 * i;
      bc->SetFloat(kProjRequestedWidth, width);
      bc->SetFloat(kProjImageWidth, width);
      // The optics are refreshed before the texts, so that the block is filled after the update
      // for the new width.
      RefreshProjectorOptics(rig.op, rig.state.get());
      FillCalcBlock(rig.op, rig.state.get(), true);
    }
  }
}
BENCHMARK(BM_WidthDragThousandValues)->Unit(benchmark::kMillisecond);

}  // namespace
