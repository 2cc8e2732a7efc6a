// Placing the caret by a click in a single-line field whose text is one long line (a pasted
// text), by the line's length.
#include <benchmark/benchmark.h>

#include <string>

#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor.h"
#include "report/editor/report_editor_controls.h"
#include "report/editor/report_editor_input.h"

namespace {

using namespace talvo;

void BM_ClickIntoALongSingleLineField(benchmark::State& state) {
  RbReport report;
  while (report.title.size() < std::size_t(state.range(0))) report.title += "lorem ipsum ";
  cinema::RbSceneData scene;
  RbCanvas canvas;
  canvas.Begin(800, 200);
  RbEditor editor;
  AttachEditor(editor, &report, &scene, nullptr, nullptr);
  editor.canvas = &canvas;
  editor.next_field_look = {true, 12, Ui, 1.55, kRbSheetInk, false};
  DrawLineField(editor, 10, 10, 600, {1, 0, 0}, "");
  const RbHitRegion region = editor.regions.back();
  for (auto _ : state) {
    EndFieldEditing(editor);
    benchmark::DoNotOptimize(EditorClick(editor, region.x + 300, region.y + region.h / 2, false));
  }
  canvas.End();
}
BENCHMARK(BM_ClickIntoALongSingleLineField)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace
