// A redraw of 50 database projectors, each a 3x3 rig drawn unit by unit with its screen, cone
// fill and lens windows, in the four views of the document: the draw lists only (goal: under
// 4 ms for the four views), and the draw lists turned into pixels by the software (OSMesa)
// backend at 640 x 360.
#include <benchmark/benchmark.h>

#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "openbox/openbox.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projectordatabase/database_registry.h"

namespace {

using namespace cinema;
using namespace talvo;

constexpr int kProjectors = 50;

// The scene, built and evaluated once; null when the objects cannot be registered.
BaseDocument* MakeScene() {
  cinema::testing::ResetHost();
  common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
  if (!RegisterAmGadgets() || !RegisterProjectorGenerator() || !RegisterFrameObject() ||
      !RegisterLensGeneratorObject() || !RegisterOpenBoxObject())
    return nullptr;
  BaseDocument* doc = BaseDocument::Alloc();
  for (int i = 0; i < kProjectors; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(kProjSource, 0);
    bc->SetInt32(kProjModel, 1);
    bc->SetInt32(kProjLens, 4);
    bc->SetFloat(kProjThrowRatio, 1.7);
    bc->SetBool(kProjStacking, true);
    bc->SetInt32(kProjStackRows, 3);
    bc->SetInt32(kProjStackColumns, 3);
    bc->SetBool(kProjStackCones, true);
    bc->SetBool(kProjDrawScreen, true);
    bc->SetBool(kProjDrawUnselected, true);
    Matrix m;
    m.off = {(i % 10) * 300.0, 0, (i / 10) * 400.0};
    op->SetMl(m);
    doc->InsertObject(op, nullptr, nullptr);
  }
  doc->ExecutePasses(false, true, true);
  for (Int32 v = 0; v < doc->GetBaseDrawCount(); ++v) {
    BaseDraw* bd = doc->GetBaseDraw(v);
    bd->SetFrame(640, 360);
    bd->SetStandardView(StandardView(v));
    Vector min, max;
    if (GetSceneBounds(doc, &min, &max)) bd->FrameBox(min, max);
  }
  return doc;
}

void BM_RedrawFiftyRigsInFourViews_DrawLists(benchmark::State& state) {
  BaseDocument* doc = MakeScene();
  if (!doc) {
    state.SkipWithError("cannot register the objects");
    return;
  }
  std::size_t ops = 0;
  for (auto _ : state) {
    ops = 0;
    for (Int32 v = 0; v < doc->GetBaseDrawCount(); ++v) ops += DrawView(doc, doc->GetBaseDraw(v)).ops.size();
    benchmark::DoNotOptimize(ops);
  }
  state.counters["ops"] = double(ops);
  BaseDocument::Free(doc);
}
BENCHMARK(BM_RedrawFiftyRigsInFourViews_DrawLists)->Unit(benchmark::kMillisecond);

void BM_RedrawFiftyRigsInFourViews_SoftwareBackend(benchmark::State& state) {
  BaseDocument* doc = MakeScene();
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!doc || !bmp) {
    state.SkipWithError("cannot make the scene");
    return;
  }
  for (auto _ : state) {
    for (Int32 v = 0; v < doc->GetBaseDrawCount(); ++v)
      if (!RenderView(doc, doc->GetBaseDraw(v), bmp)) state.SkipWithError("the backend failed");
  }
  BaseBitmap::Free(bmp);
  BaseDocument::Free(doc);
}
BENCHMARK(BM_RedrawFiftyRigsInFourViews_SoftwareBackend)->Unit(benchmark::kMillisecond);

}  // namespace
