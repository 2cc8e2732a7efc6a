#include "report/selftest/report_test_mode.h"

#include <filesystem>
#include <system_error>

#include "cinema/console.h"
#include "cinema/files.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/document/report_frame_store.h"
#include "report/scene/report_sample_data.h"
#include "report/selftest/report_scene_checks.h"
#include "report/selftest/report_snapshot.h"
#include "report/selftest/report_test_log.h"
#include "report/selftest/report_unit_checks.h"

namespace talvo {
namespace {

// Process-wide, on the main thread only.
ReportTestOptions g_options;

constexpr int32_t kCanvasWidth = 1332;
constexpr int32_t kCanvasHeight = 1212;

}  // namespace

void ParseReportTestArgs(int argc, char** argv) {
  ScanReportTestArgs(argc, argv, g_options);
  if (g_options.started) RunReportSelfTest();
}

void MarkReportTestArgs(int argc, char** argv, bool* taken) {
  ReportTestOptions scratch;
  ScanReportTestArgs(argc, argv, scratch, taken);
}

bool RunReportSelfTest() {
  g_options.started = true;
  if (g_options.folder.empty()) return false;
  const std::filesystem::path folder(g_options.folder);
  const std::filesystem::path scene_file(g_options.scene);
  const bool render = g_options.render;
  g_options.folder.clear();

  // A folder that cannot be made shows as failed writes below.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  TestLog log;
  cinema::RbSceneData scene = BuildSampleSceneData();
  ReportUnitChecks(log, scene);

  {
    RbCanvas scratch;
    if (scratch.Begin(4, 4)) scratch.End();
    log.text += scratch.FontReport();
    // The font report's last line has no line feed of its own; without one the next check
    // line would be glued to it and no longer begin a line.
    if (!log.text.empty() && log.text.back() != '\n') log.text += '\n';
  }

  RbFrameStore frames;  // never rendered into: every frame shows its placeholder
  RbReport demo = MakeDemoReport(scene);
  demo.version = "v1.2 \u2014 13 Sept 2026";
  RbReport all_vps = demo;
  if (!all_vps.sections.empty())
    all_vps.sections.front().blocks.push_back(MakeStandardBlock(all_vps, RbBlockKind::AllVpsView));

  WriteReportSnapshot(folder, "default", NewReport(), scene, frames, kCanvasWidth, kCanvasHeight, 0, 0, log);
  WriteReportSnapshot(folder, "demo", demo, scene, frames, kCanvasWidth, kCanvasHeight, 0, 0, log);
  WriteReportSnapshot(folder, "demo_scrolled", demo, scene, frames, kCanvasWidth, kCanvasHeight, 700, 860, log);
  WriteReportSnapshot(folder, "demo_allvps", all_vps, scene, frames, kCanvasWidth, kCanvasHeight, 520, 0, log);

  if (!scene_file.empty()) RunSceneChecks(folder, scene_file, render, log);

  log.AppendVerdict();
  const std::filesystem::path report_file = folder / "report_test.txt";
  if (!cinema::ReplaceHostFile(cinema::Filename(report_file), log.text))
    cinema::ApplicationOutput("[Projector] report self test: cannot write @", report_file.string());
  return true;
}

ReportTestOptions PendingReportTestOptions() { return g_options; }

void ResetReportTestOptions() { g_options = {}; }

}  // namespace talvo
