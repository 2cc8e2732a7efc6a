/*
 * Drives the report window through a complete render inside its own timer loop and leaves the
 * outcome as files in a folder. StartWindowTest swaps in the demo report, queues its frames and
 * returns; the frames are rendered later, and AdvanceWindowTest notices them by comparing the
 * queue with the count it last saw. What has to survive between ticks is kept in the dialog's test
 * fields, so StartWindowTest must run before the first AdvanceWindowTest. Once the queue is empty
 * and no layout is pending, the checks run, the files are written and the dialog closes.
 */
#include "report/selftest/report_window_check.h"

#include <fstream>
#include <optional>
#include <string>

#include "cinema/bitmap.h"
#include "report/report_builder_dialog.h"
#include "report/editor/report_editor_input.h"
#include "report/flow/report_pages.h"
#include "report/selftest/report_test_log.h"
#include "report/pages/report_text.h"

namespace talvo {

namespace {

constexpr int32_t kPictureWidth = 1332, kPictureHeight = 1212;

bool IsFrameBlock(const RbBlock& block) {
  return block.kind == RbBlockKind::RenderFrames || block.kind == RbBlockKind::AllVpsView;
}

// Frames still waiting in the queue, over every block of the report.
int32_t QueuedFrames(const cinema::ReportBuilderDialog& dialog) {
  // Summed in 64 bits and narrowed on return, so the additions themselves cannot overflow 32 bits.
  int64_t n = 0;
  for (const RbSection& section : dialog.report.sections)
    for (const RbBlock& block : section.blocks) n += dialog.frames.QueuedCount(block.id);
  return int32_t(n);
}

// Frames of the report's blocks that have a picture.
int32_t PicturedFrames(const cinema::ReportBuilderDialog& dialog) {
  int32_t n = 0;
  for (const RbSection& section : dialog.report.sections)
    for (const RbBlock& block : section.blocks) {
      const int32_t count = BlockFrameCount(block, dialog.scene);
      // A failed frame leaves the queue but has no picture, so it lowers this count while
      // QueuedFrames still reaches zero.
      for (int32_t f = 0; f < count; ++f)
        if (dialog.frames.GetPicture(block.id, f)) ++n;
    }
  return n;
}

// Counts placements, not distinct pictures: a picture placed on two pages counts twice.
int32_t ImageItems(const std::vector<RbPage>& pages) {
  int32_t n = 0;
  for (const RbPage& page : pages)
    for (const RbPageItem& item : page.items)
      if (item.kind == RbItemKind::Image) ++n;
  return n;
}

// Paints the editor at zoom 1 into dialog.png; none when the canvas cannot begin.
std::optional<bool> PaintWindow(cinema::ReportBuilderDialog& dialog, const std::filesystem::path& file) {
  RbCanvas& canvas = dialog.area.canvas;
  if (!canvas.Begin(kPictureWidth, kPictureHeight)) return std::nullopt;
  DrawEditor(dialog.area.editor, canvas, kPictureWidth, kPictureHeight, 1.0);
  canvas.End();
  const cinema::BaseBitmap* bitmap = canvas.GetBitmap();
  // A missing bitmap gives false just like a failed save, and the caller logs a failure; only the
  // empty optional above leaves the check out of the log.
  return bitmap && bitmap->Save(cinema::Filename(file), cinema::kFilterPng, nullptr, 0) == cinema::kImageOk;
}

}  // namespace

void StartWindowTest(cinema::ReportBuilderDialog& dialog, const std::filesystem::path& folder) {
  // Folder and start time are set first because WriteWindowProgress reads both from the dialog.
  dialog.testFolder = folder;
  dialog.testing = true;
  dialog.testStartMs = dialog.testStepMs = TestClockMs();
  WriteWindowProgress(dialog, "window open on " + dialog.scene.documentName + ", " +
                                  std::to_string(dialog.scene.projectors.size()) + " projector(s)");

  dialog.report = MakeDemoReport(dialog.scene);
  if (!dialog.report.sections.empty()) {
    RbBlock all = MakeStandardBlock(dialog.report, RbBlockKind::AllVpsView);
    dialog.report.sections.front().blocks.push_back(std::move(all));
  }
  AttachEditor(dialog.area.editor, &dialog.report, &dialog.scene, &dialog.frames, &dialog);
  // A picture left from earlier would count as a result in PicturedFrames, so the frames are
  // cleared before the loop below queues new ones.
  dialog.frames.ClearAll();
  dialog.area.canvas.ClearPictureCache();

  dialog.testQueued = 0;
  for (RbSection& section : dialog.report.sections)
    for (RbBlock& block : section.blocks) {
      if (!IsFrameBlock(block)) continue;
      block.quality = RbRenderQuality::Viewport;  // the viewport preset and its time limit
      dialog.frames.QueueBlock(block, dialog.scene);
      // The total is taken from the block's frame count and not from the queue, which gives the
      // later picture check a target of its own.
      dialog.testQueued += BlockFrameCount(block, dialog.scene);
    }
  // Starting at the full total makes the first finished frame show up as a drop, for example from
  // 6 to 5.
  dialog.testRemaining = dialog.testQueued;
  WriteWindowProgress(dialog, std::to_string(dialog.testQueued) + " frame(s) queued");
  dialog.Relayout();
  dialog.area.Redraw();
}

void AdvanceWindowTest(cinema::ReportBuilderDialog& dialog) {
  const int32_t waiting = QueuedFrames(dialog);
  // Only a drop since the last call writes a line. If two of six frames finish between calls, 4
  // are waiting and the single line reads frame 2/6.
  if (waiting < dialog.testRemaining) {
    const double now = TestClockMs();
    std::string line = "frame " + std::to_string(dialog.testQueued - waiting) + "/" +
                       std::to_string(dialog.testQueued) + " in " + RbFixed((now - dialog.testStepMs) / 1000.0, 2) +
                       " s";
    if (!dialog.renderFailures.empty()) line += " -- last error: " + dialog.renderFailures.back();
    WriteWindowProgress(dialog, line);
    dialog.testStepMs = now;
    dialog.testRemaining = waiting;
  }
  // With nothing queued and no layout pending, the first call already passes here, and the check
  // on the queued count then fails.
  if (waiting > 0 || dialog.relayoutPending) return;

  dialog.testing = false;
  TestLog log;
  std::string& text = log.text;
  const int32_t pictures = PicturedFrames(dialog);
  const std::string queued = std::to_string(dialog.testQueued);
  log.Check(dialog.testQueued > 0, "window: frames were queued (" + queued + ")");
  log.Check(pictures == dialog.testQueued,
            "window: every frame produced a picture (" + std::to_string(pictures) + "/" + queued + ")");
  for (const std::string& failure : dialog.renderFailures) text += "      render error: " + failure + "\n";
  dialog.Relayout();

  if (const std::optional<bool> painted = PaintWindow(dialog, dialog.testFolder / "dialog.png"))
    log.Check(*painted, "window: painted to dialog.png");

  const std::vector<RbPage> pages = PaginateReport(dialog.report, dialog.scene, dialog.ExportFrameState());
  const int32_t images = ImageItems(pages);
  // Tested for equality, so both too few and too many image items on the pages fail.
  log.Check(pictures == images, "window: every picture is placed on a page (" + std::to_string(images) + ")");
  std::string error;
  const bool written = WriteReportPdf(cinema::Filename(dialog.testFolder / "dialog.pdf"), pages, dialog.report.title,
                                      dialog.Pictures(), &error);
  // The error text is empty on success, which leaves the line ending in a space.
  log.Check(written, "window: dialog.pdf written with its pictures " + error);

  text += "      elapsed " + RbFixed((TestClockMs() - dialog.testStartMs) / 1000.0, 1) + " s\n";
  log.AppendVerdict();
  WriteWindowProgress(dialog, "done");
  std::ofstream(dialog.testFolder / "dialog_test.txt", std::ios::binary | std::ios::trunc) << text;
  // Closing comes last because the steps above still use the dialog's report, pictures and folder.
  dialog.Close();
}

void WriteWindowProgress(cinema::ReportBuilderDialog& dialog, std::string_view text) {
  ProgressLog{dialog.testFolder / "dialog_progress.txt", dialog.testStartMs}.Write(text);
}

}  // namespace talvo
