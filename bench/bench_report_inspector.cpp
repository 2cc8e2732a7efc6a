// The block inspector's two passes of one drawing (measured, then drawn): a Table block, which
// builds its whole table each pass to decide whether "Expand stacks" is offered, against a
// Render frames block, over scenes of growing projector counts.
#include <benchmark/benchmark.h>

#include "report/editor/report_block_inspector.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/document/report_frame_store.h"
#include "report/scene/report_sample_data.h"

namespace {

using namespace talvo;

// The sample snapshot with its projectors repeated to at least the count.
cinema::RbSceneData SceneOf(int64_t projectors) {
  cinema::RbSceneData scene = BuildSampleSceneData();
  const std::vector<cinema::RbProjectorInfo> sample = scene.projectors;
  while (int64_t(scene.projectors.size()) < projectors) {
    cinema::RbProjectorInfo p = sample[scene.projectors.size() % sample.size()];
    p.id = "P" + std::to_string(scene.projectors.size() + 1);
    scene.projectors.push_back(p);
  }
  return scene;
}

void DrawTwice(benchmark::State& state, RbBlockKind kind, RbTableKind table) {
  cinema::RbSceneData scene = SceneOf(state.range(0));
  RbReport report = NewReport();
  RbSection& section = AppendSection(report, "Bench");
  RbBlock block = MakeStandardBlock(report, kind);
  block.tableKind = table;
  RbFrameStore frames;
  RbCanvas canvas;
  canvas.Begin(220, 700);
  RbEditor editor;
  editor.report = &report;
  editor.scene = &scene;
  editor.frames = &frames;
  editor.canvas = &canvas;
  for (auto _ : state) {
    editor.regions.clear();
    editor.measuring = true;
    benchmark::DoNotOptimize(DrawInspector(editor, 10, 8, 180, section, block));
    editor.measuring = false;
    benchmark::DoNotOptimize(DrawInspector(editor, 10, 8, 180, section, block));
  }
  canvas.End();
}

void BM_InspectorPlacementTable(benchmark::State& state) { DrawTwice(state, RbBlockKind::Table, RbTableKind::Placement); }
void BM_InspectorRigsTable(benchmark::State& state) { DrawTwice(state, RbBlockKind::Table, RbTableKind::Rigs); }
void BM_InspectorRenderFrames(benchmark::State& state) {
  DrawTwice(state, RbBlockKind::RenderFrames, RbTableKind::Inventory);
}
BENCHMARK(BM_InspectorPlacementTable)->Arg(4)->Arg(40)->Arg(200);
BENCHMARK(BM_InspectorRigsTable)->Arg(4)->Arg(40)->Arg(200);
BENCHMARK(BM_InspectorRenderFrames)->Arg(4)->Arg(200);

}  // namespace
