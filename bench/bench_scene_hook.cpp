// The scene hook's execution on the main thread for a document of 200 projectors among 10,000
// objects: unchanged (goal under 200 us) and with one projector changed before each execution
// (goal under 1 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "cinema/document.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "projector/projector_generator.h"
#include "scenehook/projector_scenehook.h"

namespace {

using namespace cinema;
using namespace talvo;

constexpr int kObjects = 10000;
constexpr int kProjectors = 200;

struct Scene {
  BaseDocument* doc = nullptr;
  BaseSceneHook* node = nullptr;
  ProjectorSceneHook* hook = nullptr;
  std::vector<BaseObject*> projectors;
};

// Groups of 50 objects under a null each, one in 50 a projector; evaluated once so the
// projectors have their caches and links.
Scene MakeScene() {
  cinema::testing::ResetHost();
  RegisterAmGadgets();
  RegisterProjectorGenerator();
  RegisterProjectorSceneHook();
  Scene s;
  s.doc = BaseDocument::Alloc();
  InsertBaseDocument(s.doc);
  SetActiveDocument(s.doc);
  BaseObject* group = nullptr;
  for (int i = 0; i < kObjects; ++i) {
    if (i % 50 == 0) {
      group = BaseObject::Alloc(kObjectNull);
      s.doc->InsertObject(group, nullptr, nullptr);
      continue;
    }
    const bool projector = i % (kObjects / kProjectors) == 1;
    BaseObject* op = BaseObject::Alloc(projector ? kProjectorGeneratorId : kObjectNull);
    op->SetName(projector ? "Projector" : "Null");
    s.doc->InsertObject(op, group, nullptr);
    if (projector) s.projectors.push_back(op);
  }
  s.doc->ExecutePasses(false, true, true);
  s.node = s.doc->FindSceneHook(kSceneHookId);
  s.hook = s.node->GetNodeData<ProjectorSceneHook>();
  s.hook->Execute(s.node, s.doc, 3000, 0);
  return s;
}

void BM_SceneHookExecuteUnchanged(benchmark::State& state) {
  Scene s = MakeScene();
  for (auto _ : state) s.hook->Execute(s.node, s.doc, 3000, 0);
  state.counters["projectors"] = double(s.projectors.size());
  cinema::testing::ResetHost();
}
BENCHMARK(BM_SceneHookExecuteUnchanged)->Unit(benchmark::kMicrosecond);

void BM_SceneHookExecuteOneProjectorChanged(benchmark::State& state) {
  Scene s = MakeScene();
  size_t i = 0;
  for (auto _ : state) {
    s.projectors[i++ % s.projectors.size()]->SetDirty(kDirtyData);
    s.hook->Execute(s.node, s.doc, 3000, 0);
  }
  cinema::testing::ResetHost();
}
BENCHMARK(BM_SceneHookExecuteOneProjectorChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
