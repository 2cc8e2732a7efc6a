// Building the viewport luma map's cells: a screen of 160 polygons of 40 x 25 cells (160000
// cells) under 16 custom projectors, occlusion off and no refinement, every tile measured
// (cache emptied) and every tile reused.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_projector_grid.h"
#include "cinema/document.h"
#include "cinema_testing.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "lighting/luma_cells.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"

namespace {

using namespace cinema;
using namespace talvo;

// Times the cell build alone: the scene, its receivers and its beams are gathered once in the
// constructor, outside the timed loops. One benchmark empties the map before each build, the other
// fills it once and builds again with unchanged input. Host state is global and is reset at both
// ends of a Scene's life, so only one may exist at a time.
struct Scene {
  BaseDocument* doc = nullptr;
  LumaMapSettings settings;
  LumaScene scene;
  common_drave::LumaBeamSet beams;
  std::vector<LumaReceiver> receivers;
  LumaCellMap map;

  Scene() {
    testing::ResetHost();
    RegisterAmGadgets();
    RegisterProjectorGenerator();
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    bench_projectors::AddLumaScreen(doc, bench_projectors::AddProjectorGrid(doc, 40.0, 25.0));
    // Each polygon gives 40 x 25 = 1000 cells at this size, and 160 polygons give the 160000;
    // halving the size would make four times as many.
    settings.cellSize = 0.5;
    settings.edgeRefinement = 0;
    settings.occlusion = false;
    // The call needs this argument, but its value is not used here.
    uint64_t h = 0;
    scene.GatherGeometry(doc, &receivers, h);
    std::vector<BaseObject*> projectors;
    CollectLumaBeams(doc->GetFirstObject(), beams, projectors);
    scene.projectorObjects = projectors;
  }
  ~Scene() { testing::ResetHost(); }
};

// Called after the loop, so it shows the map as the last build left it.
void Report(benchmark::State& state, const LumaCellMap& map) {
  state.counters["cells"] = double(map.cells.size());
  state.counters["measured_tiles"] = double(map.counters.measured);
  state.counters["samples"] = double(map.counters.samples);
}

void BM_LumaCellsMeasured(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    // Runs inside the timed loop, so its cost is part of the result.
    s.map.Reset();
    s.map.BuildLumaMapCells(s.doc, s.settings, s.receivers, s.beams, s.scene);
    benchmark::DoNotOptimize(s.map.cells.data());
  }
  Report(state, s.map);
}
BENCHMARK(BM_LumaCellsMeasured)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LumaCellsReused(benchmark::State& state) {
  Scene s;
  // Fills the tiles before timing starts; without it the first iteration would measure them all.
  s.map.BuildLumaMapCells(s.doc, s.settings, s.receivers, s.beams, s.scene);
  for (auto _ : state) {
    s.map.BuildLumaMapCells(s.doc, s.settings, s.receivers, s.beams, s.scene);
    benchmark::DoNotOptimize(s.map.cells.data());
  }
  Report(state, s.map);
}
BENCHMARK(BM_LumaCellsReused)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
