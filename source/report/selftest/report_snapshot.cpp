/*
 * Draws one report as the editor shows it and as finished pages, saves both as files and logs how
 * each step went. WriteReportSnapshot lays the report out once and hands the same pages and
 * picture source to the editor, the page pictures and the PDF, so they all show one layout. If the
 * editor's canvas cannot begin, the snapshot ends there; later failures are logged and the
 * remaining files are still tried.
 */
#include "report/selftest/report_snapshot.h"

#include <string>
#include <utility>
#include <vector>

#include "cinema/bitmap.h"
#include "report/pages/report_canvas.h"
#include "report/editor/report_editor.h"
#include "report/editor/report_editor_input.h"
#include "report/document/report_frame_store.h"
#include "report/flow/report_pages.h"
#include "report/pages/report_pdf.h"
#include "report/pages/report_pdf_check.h"
#include "report/selftest/report_test_log.h"

namespace talvo {
namespace {

// A page picture is 560 pixels wide at scale 1.
constexpr int32_t kPagePixelsWide = 560;
// Must keep the page's shape, because the painting scale is taken from the width alone.
constexpr int32_t kPagePixelsHigh = 792;

// Page n (from 1) at 1x and 2x; a canvas that cannot begin skips the picture, a failed save
// fails a check of its own (a picture that went missing must not pass the run).
void WritePagePictures(const std::filesystem::path& folder, const std::string& name, const std::vector<RbPage>& pages,
                       const RbPictureSource& pictures, TestLog& log) {
  for (std::size_t n = 1; n <= pages.size(); ++n) {
    for (int32_t s = 1; s <= 2; ++s) {
      RbCanvas canvas;
      if (!canvas.Begin(kPagePixelsWide * s, kPagePixelsHigh * s)) continue;
      // Pixels per page unit: at 2x the width is 1120, so the same content is drawn twice as
      // large.
      canvas.PaintItems(pages[n - 1].items, 0, 0, kPagePixelsWide * s / kPdfPageWidth, pictures);
      canvas.End();
      const std::string file = name + "_page" + std::to_string(n) + (s == 1 ? ".png" : "@2x.png");
      // Only failures are logged, so a good run has no lines for its page pictures.
      if (!SavePng(canvas.GetBitmap(), folder / file)) log.Check(false, file + " written");
    }
  }
}

}  // namespace

bool SavePng(const cinema::BaseBitmap* bitmap, const std::filesystem::path& path) {
  if (!bitmap) return false;
  return bitmap->Save(cinema::Filename(path), cinema::kFilterPng, nullptr, 0) == cinema::kImageOk;
}

void WriteReportSnapshot(const std::filesystem::path& folder, std::string_view name_view, const RbReport& source,
                         cinema::RbSceneData& scene, RbFrameStore& frames, int32_t canvas_width,
                         int32_t canvas_height, double edit_scroll, double pages_scroll, TestLog& log) {
  const std::string name(name_view);
  // The editor gets a pointer it can change the report through, so it works on a copy and the
  // caller's report stays as it was.
  RbReport report = source;
  RbCanvas canvas;
  RbEditor editor;
  TestHost host;
  AttachEditor(editor, &report, &scene, &frames, &host);

  const RbFrameStateSource frame_state = [&frames](int block_id, int frame_index) {
    return frames.EditorFrameState(block_id, frame_index);
  };
  const RbPictureSource pictures = [&frames](int block_id, int frame_index) {
    return frames.GetPicture(block_id, frame_index);
  };
  std::vector<RbPage> pages = PaginateReport(report, scene, frame_state);
  RbHitMap hit_map = BuildHitMap(report, scene, frame_state);
  SetEditorLayout(editor, pages, hit_map);

  // Two full drawings; the second, with the scroll offsets set, is the one saved.
  for (int pass = 1; pass <= 2; ++pass) {
    if (pass == 2) {
      editor.edit_scroll = edit_scroll;
      editor.pages_scroll = pages_scroll;
    }
    if (!canvas.Begin(canvas_width, canvas_height)) {
      log.Check(false, name + ": canvas");
      return;
    }
    DrawEditor(editor, canvas, canvas_width, canvas_height, 1.0);
    canvas.End();
  }
  log.Check(SavePng(canvas.GetBitmap(), folder / (name + ".png")), name + ".png written");

  WritePagePictures(folder, name, pages, pictures, log);

  const std::filesystem::path pdf = folder / (name + ".pdf");
  std::string error;
  const bool written = WriteReportPdf(cinema::Filename(pdf), pages, report.title, pictures, &error);
  log.Check(written, name + ".pdf written " + error);
  std::string message;
  // A PDF that was not written is not read back; it fails this check too, with an empty message.
  const bool well_formed = written && CheckPdfStructure(ReadWholeFile(cinema::Filename(pdf)), message);
  log.Check(well_formed, name + ".pdf well formed " + message);
  log.Detail(name + ": " + std::to_string(pages.size()) + " page(s)");
}

}  // namespace talvo
