// One full redraw of the report editor at 1600 x 1000 for a report of about 20 pages: the
// canvas commands of the Edit mode (the sheet is laid out twice and every section and block
// measures itself once more; also with an unbroken title of 100,000 characters), of the Pages mode with its page pictures cached, and the
// rasterisation of the drawn frame into the canvas's bitmap on its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor_input.h"
#include "report/flow/report_pages.h"
#include "report/scene/report_sample_data.h"

namespace {

using namespace talvo;

constexpr int kWidth = 1600, kHeight = 1000;

// The demo report grown with sections of text, frames and tables to about 20 pages.
struct LongReport {
  LongReport() : scene(BuildSampleSceneData()), report(MakeDemoReport(scene)) {
    for (int i = 0; i < 20; ++i) {
      RbSection& section = AppendSection(report, "Zone " + std::to_string(i + 1));
      AppendTextBlock(report, section,
                      "Two projectors stacked on the balcony rail cover the facade; the third fills the clock tower "
                      "from the roof of the opposite building. Cables run along the gutter.");
      RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
      frames.caption = "Views of the zone";
      frames.layout = RbFrameLayout::OneLargeTwoSmall;
      section.blocks.push_back(frames);
      AppendTableBlock(report, section, i % 2 ? RbTableKind::Placement : RbTableKind::Inventory);
    }
    pages = PaginateReport(report, scene, {});
    hit_map = BuildHitMap(report, scene, {});
    editor.report = &report;
    editor.scene = &scene;
    editor.pages = &pages;
    editor.hit_map = &hit_map;
  }
  void Redraw() {
    canvas.Begin(kWidth, kHeight);
    DrawEditor(editor, canvas, kWidth, kHeight, 1.0);
    canvas.End();
  }

  cinema::RbSceneData scene;
  RbReport report;
  std::vector<RbPage> pages;
  RbHitMap hit_map;
  RbCanvas canvas;
  RbEditor editor;
};

void BM_EditorRedrawEditMode(benchmark::State& state) {
  LongReport r;
  r.editor.selected_block_id = r.report.sections[0].blocks[1].id;
  r.editor.edit_scroll = double(state.range(0));
  r.Redraw();
  for (auto _ : state) r.Redraw();
  state.counters["pages"] = double(r.pages.size());
  state.counters["regions"] = double(r.editor.regions.size());
}
BENCHMARK(BM_EditorRedrawEditMode)->Arg(0)->Arg(6000)->Unit(benchmark::kMillisecond);

// The Edit mode with a title of one unbroken word of 100,000 characters (a paste), which its
// field wraps between characters over some thousands of lines.
void BM_EditorRedrawEditModeUnbrokenTitle(benchmark::State& state) {
  LongReport r;
  r.report.title = std::string(100000, 'W');
  r.pages = PaginateReport(r.report, r.scene, {});
  r.hit_map = BuildHitMap(r.report, r.scene, {});
  r.Redraw();
  for (auto _ : state) r.Redraw();
}
BENCHMARK(BM_EditorRedrawEditModeUnbrokenTitle)->Unit(benchmark::kMillisecond);

void BM_EditorRedrawPagesMode(benchmark::State& state) {
  LongReport r;
  r.editor.mode = Pages;
  r.editor.pages_scroll = 3000;
  r.Redraw();  // makes the visible page pictures
  for (auto _ : state) r.Redraw();
  state.counters["pages"] = double(r.pages.size());
}
BENCHMARK(BM_EditorRedrawPagesMode)->Unit(benchmark::kMillisecond);

void BM_EditorPagePicturesAfterLayout(benchmark::State& state) {
  LongReport r;
  r.editor.mode = Pages;
  for (auto _ : state) {
    r.editor.DropPagePictures();  // as after every new layout
    r.Redraw();
  }
}
BENCHMARK(BM_EditorPagePicturesAfterLayout)->Unit(benchmark::kMillisecond);

void BM_EditorRasteriseFrame(benchmark::State& state) {
  LongReport r;
  r.editor.selected_block_id = r.report.sections[0].blocks[1].id;
  for (auto _ : state) {
    state.PauseTiming();
    r.Redraw();
    state.ResumeTiming();
    benchmark::DoNotOptimize(r.canvas.GetBitmap());
  }
}
BENCHMARK(BM_EditorRasteriseFrame)->Unit(benchmark::kMillisecond);

}  // namespace
