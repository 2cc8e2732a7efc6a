// The installation report without renders: a 20-page report (long tables and text) laid out
// and written as its PDF file; beside it qpdf rewriting the same file, as a yardstick of what a
// general PDF library takes for the bytes. And one frame rendered at the size a full-width
// report frame asks for, on the sample installation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema/scene_file.h"
#include "cinema_testing.h"
#include "core/plugin_folder.h"
#include "report/document/report_frame_layouts.h"
#include "report/scene/report_frame_renderer.h"
#include "report/document/report_frame_store.h"
#include "report/flow/report_pages.h"
#include "report/pages/report_pdf.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;

// 170 custom projectors, every fifth in a group: tables of about five pages each.
cinema::RbSceneData LargeScene() {
  cinema::RbSceneData scene;
  scene.documentName = "Hall.c4d";
  for (int i = 0; i < 170; ++i) {
    cinema::RbProjectorInfo p;
    p.id = "P" + std::to_string(i + 1);
    p.name = "Projector " + std::to_string(i + 1);
    // Only the index differs, which keeps the keys unique over all projectors.
    p.key = "proj:" + std::to_string(1000000000000000 + i);
    p.custom = true;
    p.model = "Custom projector";
    p.lumens = 5000 + 100 * i;
    p.resolutionWidth = 1920;
    p.resolutionHeight = 1080;
    p.position = {i * 150.0, 250, -600};
    p.distance = 600;
    p.imageWidth = 400;
    p.imageHeight = 225;
    p.lux = 300;
    p.power = 450;
    // Each group number occurs once, so there are 34 groups, "Rig 0" to "Rig 33", of one projector
    // each.
    if (i % 5 == 0) p.group = "Rig " + std::to_string(i / 5);
    scene.projectors.push_back(p);
  }
  return scene;
}

RbReport LargeReport(const cinema::RbSceneData& scene) {
  RbReport report = MakeDemoReport(scene);
  RbSection& notes = AppendSection(report, "Notes");
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "Every projector is checked on site against its calculated throw and brightness before the show. ";
  // Each block is the 96-character sentence 40 times over, 3,840 characters, so wrapping the text
  // is a real part of the layout work.
  for (int i = 0; i < 4; ++i) AppendTextBlock(report, notes, text);
  return report;
}

void BM_Report20PagesLaidOutAndWritten(benchmark::State& state) {
  cinema::testing::ResetHost();
  const cinema::RbSceneData scene = LargeScene();
  const RbReport report = LargeReport(scene);
  // The process id keeps benchmarks running at the same time from writing to each other's file.
  const fs::path path = fs::temp_directory_path() / ("bench_report_" + std::to_string(::getpid()) + ".pdf");
  size_t pages = 0, bytes = 0;
  for (auto _ : state) {
    const std::vector<RbPage> laid_out = PaginateReport(report, scene, nullptr);
    std::string error;
    // Every iteration writes to the same path, so one file is left to measure and remove after the
    // loop.
    if (!WriteReportPdf(cinema::Filename(path), laid_out, report.title, nullptr, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    pages = laid_out.size();
  }
  std::error_code ec;
  // The error_code overloads keep a missing file, as after a failed write, from throwing here.
  bytes = size_t(fs::file_size(path, ec));
  fs::remove(path, ec);
  state.counters["pages"] = double(pages);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Report20PagesLaidOutAndWritten)->Unit(benchmark::kMillisecond);

void BM_QpdfRewritesThe20PageReport(benchmark::State& state) {
  // The shell's exit status tells whether qpdf can be found; without it the benchmark is reported
  // as skipped with a message.
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) {
    state.SkipWithError("qpdf is not installed");
    return;
  }
  cinema::testing::ResetHost();
  const cinema::RbSceneData scene = LargeScene();
  const RbReport report = LargeReport(scene);
  const fs::path dir = fs::temp_directory_path();
  const std::string tag = std::to_string(::getpid());
  const fs::path in = dir / ("bench_qpdf_in_" + tag + ".pdf"), out = dir / ("bench_qpdf_out_" + tag + ".pdf");
  std::string error;
  // The input is written once, outside the loop, so that only qpdf is timed, the start of its
  // shell and process included.
  if (!WriteReportPdf(cinema::Filename(in), PaginateReport(report, scene, nullptr), report.title, nullptr, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string command = "qpdf " + in.string() + " " + out.string();
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("qpdf failed");
  std::error_code ec;
  fs::remove(in, ec);
  fs::remove(out, ec);
}
// The work happens in a child process, whose CPU time the benchmark's own does not include; only
// wall time shows it.
BENCHMARK(BM_QpdfRewritesThe20PageReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderOneFullWidthFrame(benchmark::State& state) {
  cinema::testing::ResetHost();
  // The folder is set before PluginStart so that the module finds it in place when it starts.
  cinema::host::SetPluginFolder(cinema::Filename(TALVO_PLUGIN_DIR));
  if (!PluginStart()) {
    state.SkipWithError("the module did not start");
    return;
  }
  std::string error;
  cinema::BaseDocument* doc = cinema::LoadDocument(cinema::Filename(TALVO_SAMPLE_SCENE), &error);
  if (doc == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  cinema::InsertBaseDocument(doc);
  cinema::SetActiveDocument(doc);
  // The document is evaluated and the pending jobs are run before the snapshot, so that
  // BuildSceneData and the renders see the finished scene, and none of this is timed.
  doc->ExecutePasses(true, true, true);
  cinema::testing::PumpJobs();
  const std::unique_ptr<cinema::RbSceneData> scene = BuildSceneData(doc);
  RbReport report = NewReport();
  const RbBlock block = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  // The picture is sized from the first frame of a standard block, in points, which
  // FramePictureSize turns into the w and h rendered below. The block must yield at least one
  // rectangle.
  const RbRect rect = FrameRectsInPoints(block, *scene).front();
  const auto [w, h] = FramePictureSize(rect.w, rect.h);
  // Argument 0 renders the "top" view, 1 the scene's own camera, named by its GUID. The search
  // result is used unchecked, so the sample scene must contain an object called "Camera".
  const std::string key = state.range(0) == 0 ? "top" : "cam:" + Hex16(doc->SearchObject(cinema::String("Camera"))->GetGUID());
  for (auto _ : state) {
    std::string failure;
    cinema::BaseBitmap* bitmap = RenderReportFrame(doc, key, w, h, 0, {}, failure, 120, -1, "", {});
    if (bitmap == nullptr) {
      state.SkipWithError(failure.c_str());
      break;
    }
    // Each call hands over a bitmap that belongs to the caller; freeing it here keeps memory level
    // over the iterations and is part of the time.
    cinema::BaseBitmap::Free(bitmap);
  }
  state.counters["width"] = w;
  state.counters["height"] = h;
  // The module is ended before the host it runs in is reset.
  c4d_main(cinema::kEntryEnd, nullptr, nullptr, nullptr);
  cinema::testing::ResetHost();
}
BENCHMARK(BM_RenderOneFullWidthFrame)->ArgName("camera")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
