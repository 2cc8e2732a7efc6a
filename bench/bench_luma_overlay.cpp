// The viewport luma map overlay on the luma cells benchmark's scene (16 custom projectors, a
// screen of 160 polygons giving 160000 cells at a cell size of 0.5 cm, occlusion off, no
// refinement): a rebuild measuring every tile, the first drawing (every cache dropped), a
// rebuild whose tiles are all reused (a setting changed), and a drawing of an unchanged map.
#include <benchmark/benchmark.h>

#include "bench_projector_grid.h"
#include "cinema/document.h"
#include "cinema/view.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "lighting/luma_map_overlay.h"
#include "lighting/luma_map_videopost.h"
#include "projector/projector_generator.h"
#include "scenehook/projector_scenehook.h"

namespace {

using namespace cinema;
using namespace talvo;

struct Scene {
  BaseDocument* doc = nullptr;
  BaseList2D* vp = nullptr;
  BaseDraw* bd = nullptr;
  LumaOverlayState state;

  Scene() {
    testing::ResetHost();
    RegisterAmGadgets();
    RegisterProjectorGenerator();
    RegisterProjectorSceneHook();  // the projectors link themselves with it
    RegisterLumaMapVideoPost();
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    bench_projectors::AddLumaScreen(doc, bench_projectors::AddProjectorGrid(doc, 40.0, 25.0));
    vp = BaseList2D::Alloc(kLumaMapVideoPostId);
    doc->InsertVideoPostLast(vp);
    BaseContainer* bc = vp->GetDataInstance();
    bc->SetFloat(kLumaCellSize, 0.5);
    bc->SetInt32(kLumaEdgeRefinement, 0);
    bc->SetBool(kLumaOcclusion, false);
    bd = doc->GetActiveBaseDraw();
    bd->SetFrame(1280, 720);
    bd->SetParameter(DescID(1072), GeData(true));
  }
  ~Scene() { testing::ResetHost(); }

  // One drawing of the view with the overlay.
  void Draw() {
    bd->BeginDrawingInternal();
    UpdateLumaMapOverlay(state, doc, bd);
    bd->EndDrawingInternal();
  }
};

void Report(benchmark::State& bench, const LumaOverlayState& s) {
  bench.counters["cells"] = s.cellCount;
  bench.counters["beams"] = s.beamCount;
  bench.counters["measured_tiles"] = s.measuredCount;
  bench.counters["gather_ms"] = s.gatherMs;
  bench.counters["sample_ms"] = s.sampleMs;
  bench.counters["draw_ms"] = s.drawMs;
}

// Every tile measured again (the cell size moves by a hair), the caches kept.
void BM_LumaOverlayRebuild(benchmark::State& bench) {
  Scene s;
  s.Draw();
  BaseContainer* bc = s.vp->GetDataInstance();
  bool nudged = false;
  for (auto _ : bench) {
    nudged = !nudged;
    bc->SetFloat(kLumaCellSize, nudged ? 0.5 + 1e-9 : 0.5);
    s.vp->SetDirty(kDirtyData);
    s.Draw();
    benchmark::DoNotOptimize(s.state.cells.cells.data());
  }
  Report(bench, s.state);
}
BENCHMARK(BM_LumaOverlayRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first drawing after the overlay was switched on: every cache dropped.
void BM_LumaOverlayFirstDrawing(benchmark::State& bench) {
  Scene s;
  for (auto _ : bench) {
    ResetLumaOverlay(s.state);
    s.Draw();
    benchmark::DoNotOptimize(s.state.cells.cells.data());
  }
  Report(bench, s.state);
}
BENCHMARK(BM_LumaOverlayFirstDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LumaOverlayRebuildReusingTiles(benchmark::State& bench) {
  Scene s;
  s.Draw();
  for (auto _ : bench) {
    s.vp->SetDirty(kDirtyData);
    s.Draw();
    benchmark::DoNotOptimize(s.state.cells.cells.data());
  }
  Report(bench, s.state);
}
BENCHMARK(BM_LumaOverlayRebuildReusingTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LumaOverlayRedraw(benchmark::State& bench) {
  Scene s;
  s.Draw();
  for (auto _ : bench) {
    s.Draw();
    benchmark::DoNotOptimize(s.state.cells.cells.data());
  }
  Report(bench, s.state);
}
BENCHMARK(BM_LumaOverlayRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
