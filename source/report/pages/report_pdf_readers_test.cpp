// The report's PDF files as real readers take them: qpdf checks their structure, poppler gives
// back their texts in reading order, their title and A4 pages, and draws the rendered frames.
// Each test skips, saying why, when the readers are not installed (./dev.sh installs them).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "projector_copies.h"
#include "cinema/bitmap.h"
#include "cinema/render.h"
#include "report/document/report_frame_store.h"
#include "report/flow/report_pages.h"
#include "report/pages/report_pdf.h"
#include "report/scene/report_sample_fixture.h"
#include "report/pages/report_text.h"

using namespace talvo;
namespace fs = std::filesystem;

namespace {

// Drives external PDF tools through the shell and compares their reports with the pages the layout
// produced. The fixture builds scene data, queues and renders the frames, paginates with the state
// of each frame, writes the file to a temporary directory and reads it back. Queueing, rendering
// and pagination dereference scene_, so it has to be built first, and the readers work on whatever
// path_ names. Tests either take the whole route through Export, or set up the store themselves
// and enter at WriteAndCheck.
struct CommandRun {
  // Stays -1 when the command could not be started or ended by a signal. An exit status is 0 to
  // 255, so the two cannot be confused.
  int status = -1;
  std::string out;
};

// The command's standard output and exit status (its errors go with the output).
CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  // The redirection is added at the end, so in a pipeline such as "a | b" it covers only b.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads to the end before pclose, so the command never writes into a closed pipe. Appending by
  // length keeps zero bytes in the output.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The shell's "command -v" exits non-zero for a name it cannot find, and the first such tool ends
// the search.
bool HaveReaders() {
  for (const char* tool : {"qpdf", "pdftotext", "pdfinfo", "pdftoppm"})
    if (RunCommand(std::string("command -v ") + tool).status != 0) return false;
  return true;
}

// Folded to the file's own bytes and without white space (readers break and join lines).
std::string Squeezed(const std::string& utf8) {
  std::string out;
  for (char c : Utf8ToWinAnsi(utf8)) {
    // Compared as unsigned: where char is signed, the no-break space 0xA0 would be negative and
    // never match. "a b\n" becomes "ab".
    const unsigned char b = static_cast<unsigned char>(c);
    if (b != ' ' && b != '\n' && b != '\r' && b != '\t' && b != '\f' && b != 0xA0) out += c;
  }
  return out;
}

#if defined(TALVO_PLUGIN_DIR) && defined(TALVO_SAMPLE_SCENE)

class PdfReadersTest : public ReportSampleTest {
 protected:
  void SetUp() override {
    // Skipping returns before the base fixture is set up, but the framework still calls TearDown,
    // which therefore asks HaveReaders again.
    if (!HaveReaders()) GTEST_SKIP() << "qpdf or poppler-utils is not installed (./dev.sh installs both)";
    ReportSampleTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "report_readers_XXXXXX").string();
    // mkdtemp writes the unique name into the string itself. dir_ is set only after it succeeds,
    // so TearDown never removes a directory that was not made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    store_.ClearAll();
    std::error_code ec;
    // With an error code the removal does not throw, and files left behind do not fail the test.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
    if (HaveReaders()) ReportSampleTest::TearDown();
  }
  // Lays the report out with every frame rendered, writes it and checks it with the readers.
  std::vector<RbPage> Export(const RbReport& report, const std::string& name) {
    // RenderAll gives one entry per frame, empty for a frame that rendered, so only a real message
    // fails here.
    for (const std::string& failure : RenderAll(report)) EXPECT_EQ(failure, "");
    return WriteAndCheck(report, name);
  }
  // Every frame of the report rendered through the frame store; the failure text of each.
  std::vector<std::string> RenderAll(const RbReport& report) {
    scene_ = BuildSceneData(sample_);
    for (const RbSection& section : report.sections)
      for (const RbBlock& block : section.blocks) store_.QueueBlock(block, *scene_);
    std::vector<std::string> failures;
    // A frame that fails still returns true, so the loop goes on to the next one and ends when the
    // queue is empty. Clearing the text keeps one frame's message from being counted for the next.
    for (std::string failure; store_.RenderNext(sample_, report, *scene_, failure); failure.clear())
      failures.push_back(failure);
    return failures;
  }
  std::vector<RbPage> WriteAndCheck(const RbReport& report, const std::string& name) {
    // Pagination asks the store for frame states, so frames have to be rendered, or have failed,
    // by now.
    const std::vector<RbPage> pages =
        PaginateReport(report, *scene_, [this](int b, int f) { return store_.ExportFrameState(b, f); });
    path_ = dir_ / name;
    std::string error;
    EXPECT_TRUE(WriteReportPdf(cinema::Filename(path_), pages, report.title,
                               [this](int b, int f) { return store_.GetPicture(b, f); }, &error))
        << error;
    CheckWithReaders(pages, report.title);
    return pages;
  }

  // The ASSERTs leave only this function. The caller still returns its pages and the test goes on,
  // marked as failed.
  void CheckWithReaders(const std::vector<RbPage>& pages, const std::string& title) {
    // The path enters the shell commands unquoted, so file names given by the tests must hold no
    // spaces or shell characters.
    const std::string file = path_.string();
    const CommandRun check = RunCommand("qpdf --check " + file);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;

    // Given a page range, pdfinfo prints a size line for each page instead of a single one for the
    // document.
    const CommandRun info = RunCommand("pdfinfo -f 1 -l " + std::to_string(pages.size()) + " " + file);
    ASSERT_EQ(info.status, 0) << info.out;
    const size_t count = info.out.find("Pages:");
    ASSERT_NE(count, std::string::npos) << info.out;
    EXPECT_EQ(std::stoul(info.out.substr(count + 6)), pages.size()) << info.out;
    const size_t at = info.out.find("Title:");
    ASSERT_NE(at, std::string::npos) << info.out;
    // The value is padded with spaces after its label. For an empty title, start lands on the line
    // break and the length is 0. Both sides are folded, because the file holds question marks
    // where the title has characters outside Windows-1252.
    const size_t start = info.out.find_first_not_of(' ', at + 6);
    EXPECT_EQ(Utf8ToWinAnsi(info.out.substr(start, info.out.find('\n', start) - start)), Utf8ToWinAnsi(title));
    for (size_t p = 1; p <= pages.size(); ++p) {
      char line[64];
      // pdfinfo pads the page number to four columns, so page 1 reads "Page    1 size:".
      std::snprintf(line, sizeof line, "Page %4zu size:  595.28 x 841.89 pts (A4)", p);
      EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    }

    // Every text of every page, in the order the pages hold them.
    const CommandRun text = RunCommand("pdftotext -raw -enc UTF-8 " + file + " -");
    ASSERT_EQ(text.status, 0) << text.out;
    const std::string read = Squeezed(text.out);
    // Each search starts behind the previous match, so order and repeats both count: for two items
    // "AB" in "ABAB" the first is found at 0 and the second must be found from 2 on.
    size_t from = 0;
    for (size_t p = 0; p < pages.size(); ++p)
      for (const RbPageItem& item : pages[p].items) {
        // A text that squeezes to nothing would match anywhere and prove nothing.
        if (item.kind != RbItemKind::TextRun || Squeezed(item.text).empty()) continue;
        const size_t found = read.find(Squeezed(item.text), from);
        ASSERT_NE(found, std::string::npos) << "page " << p + 1 << ": \"" << item.text << "\" after " << from;
        from = found + Squeezed(item.text).size();
      }
  }

  // The page drawn by poppler at 72 dots an inch (one pixel a point).
  cinema::BaseBitmap* DrawPage(size_t page) {
    // With -singlefile, pdftoppm adds no page number to the name, so the picture is exactly stem
    // plus ".png". Pages count from 1 here.
    const fs::path stem = dir_ / ("page" + std::to_string(page));
    const CommandRun run = RunCommand("pdftoppm -png -r 72 -singlefile -f " + std::to_string(page) + " -l " +
                               std::to_string(page) + " " + path_.string() + " " + stem.string());
    EXPECT_EQ(run.status, 0) << run.out;
    // The caller owns the bitmap and gives it back with BaseBitmap::Free.
    cinema::BaseBitmap* bitmap = cinema::BaseBitmap::Alloc();
    EXPECT_EQ(bitmap->Init(cinema::Filename(fs::path(stem.string() + ".png"))), cinema::kImageOk);
    return bitmap;
  }

  std::unique_ptr<cinema::RbSceneData> scene_;
  RbFrameStore store_;
  fs::path dir_, path_;
};

// Both corners are included, so cx - 2 to cx + 2 is five pixels wide. The box must hold at least
// one pixel, as the sums are divided by the count.
void MeanOf(const cinema::BaseBitmap& b, int x0, int y0, int x1, int y1, double rgb[3]) {
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      cinema::Int32 r, g, bl;
      b.GetPixel(x, y, &r, &g, &bl);
      sum[0] += r, sum[1] += g, sum[2] += bl;
      ++n;
    }
  for (int i = 0; i < 3; ++i) rgb[i] = sum[i] / n;
}

TEST_F(PdfReadersTest, TheSampleInstallationsReportWithItsRenderedFrames) {
  // This scene data lasts only for the statement; Export builds the set that scene_ keeps.
  const RbReport report = MakeDemoReport(*BuildSceneData(sample_));
  const std::vector<RbPage> pages = Export(report, "sample.pdf");
  ASSERT_GE(pages.size(), 2u);
  // Each rendered frame shows its picture: the middle of its box on the drawn page has the
  // colour of the middle of the picture (the picture covers its box, centred).
  int frames = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    // Drawn at the first image of a page and shared by the others on it; pages without images are
    // never drawn. The deleter frees it before the next page.
    std::unique_ptr<cinema::BaseBitmap, void (*)(cinema::BaseBitmap*)> drawn(
        nullptr, [](cinema::BaseBitmap* b) { cinema::BaseBitmap::Free(b); });
    for (const RbPageItem& item : pages[p].items) {
      if (item.kind != RbItemKind::Image) continue;
      const cinema::BaseBitmap* picture = store_.GetPicture(item.block_id, item.frame_index);
      ASSERT_NE(picture, nullptr);
      if (!drawn) drawn.reset(DrawPage(p + 1));
      // Items are placed in points from the top left, and the page is drawn at one pixel a point,
      // so no scaling or flipping is needed.
      const int cx = int(item.x + item.w / 2), cy = int(item.y + item.h / 2);
      const int px = picture->GetBw() / 2, py = picture->GetBh() / 2;
      // Gives 5, so 11 by 11 picture pixels are averaged against 5 by 5 page pixels.
      const int k = int(2.5 * 2);  // 2 points of the page around the middle, in picture pixels
      double page_rgb[3], picture_rgb[3];
      MeanOf(*drawn, cx - 2, cy - 2, cx + 2, cy + 2, page_rgb);
      MeanOf(*picture, px - k, py - k, px + k, py + k, picture_rgb);
      // The tolerance, on a scale of 0 to 255, leaves room for JPEG loss and resampling.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(page_rgb[i], picture_rgb[i], 24) << "frame of block " << item.block_id;
      ++frames;
    }
  }
  // Without this count the test would pass if the pages held no image at all.
  EXPECT_EQ(frames, 4);  // the top view, two lenses and the audience's view
}

TEST_F(PdfReadersTest, ATableOfManyProjectorsRunsOverPagesRepeatingItsHeader) {
  AddProjectorCopies(sample_, 40);
  ASSERT_TRUE(sample_->ExecutePasses(true, true, true));
  RbReport report = NewReport();
  AppendTableBlock(report, AppendSection(report, "Projector inventory"), RbTableKind::Inventory);
  const std::vector<RbPage> pages = Export(report, "inventory.pdf");
  ASSERT_GE(pages.size(), 2u);
  for (size_t p = 1; p <= pages.size(); ++p) {
    // Reads one page at a time; over the whole file, the header of the first page would satisfy
    // every search.
    const CommandRun text = RunCommand("pdftotext -raw -f " + std::to_string(p) + " -l " + std::to_string(p) + " " +
                                path_.string() + " -");
    EXPECT_NE(text.out.find("BRIGHTNESS"), std::string::npos) << "page " << p << " lacks the header";
  }
}

TEST_F(PdfReadersTest, BadInputStillGivesAFileEveryReaderTakes) {
  struct Case {
    const char* name;
    std::string title;
    std::vector<std::string> texts;
    bool header;
  };
  const Case cases[] = {
      {"no_blocks.pdf", "Nothing yet", {}, false},
      {"no_blocks_cover.pdf", "", {}, true},
      {"outside_win_ansi.pdf", "\xE6\x98\xA0\xE5\x83\x8F \xE2\x88\x9A \xF0\x9F\x8E\xA5",
       {"Greek \xCE\xB1\xCE\xB2, arrows \xE2\x86\x92, maths \xE2\x88\x9E \xE2\x89\xA4 1, (brackets) \\ and caf\xC3\xA9"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RbReport report = NewReport();
    report.title = c.title;
    report.showHeader = c.header;
    // A case without texts gets no section at all, not an empty one.
    if (!c.texts.empty()) {
      RbSection& section = AppendSection(report, c.title);
      for (const std::string& t : c.texts) AppendTextBlock(report, section, t);
    }
    const std::vector<RbPage> pages = Export(report, c.name);
    // A report without blocks still lays out to one page, which matters because WriteReportPdf
    // refuses an empty page list.
    EXPECT_EQ(pages.size(), 1u);
  }
}

TEST_F(PdfReadersTest, FramesThatFailedKeepTheirPlaceholdersAndTheReportStillExports) {
  RbReport report = NewReport();
  RbSection& section = AppendSection(report, "Views");
  RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  frames.layout = RbFrameLayout::OneLargeTwoSmall;
  // The first key names no camera in the scene, so this frame fails before any render; the other
  // two can be rendered.
  frames.cameras = {"cam:0000000000000000", CameraKey(), CameraKey()};
  section.blocks.push_back(frames);
  RbBlock stopped = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  stopped.cameras = {CameraKey()};
  section.blocks.push_back(stopped);

  // The second frame runs past the 120 s of Viewport quality, the third is stopped by the user,
  // the last renders.
  cinema::testing::UseFakeClock(1000);
  scene_ = BuildSceneData(sample_);
  store_.QueueBlock(frames, *scene_);
  store_.QueueBlock(stopped, *scene_);
  std::vector<std::string> failures;
  // Result and elapsed milliseconds for each frame in queue order; -1 injects nothing and lets the
  // render run. The same result 6 is reported as a timeout after 120001 ms, just past 120 s, and
  // as a cancel after 1000 ms.
  const std::pair<cinema::Int32, cinema::UInt32> injected[] = {{0, 0}, {6, 120001}, {6, 1000}, {-1, 0}};
  for (const auto& [result, ms] : injected) {
    if (result >= 0) cinema::testing::InjectRenderResult(result, ms);
    std::string failure;
    ASSERT_TRUE(store_.RenderNext(sample_, report, *scene_, failure));
    failures.push_back(failure);
  }
  cinema::testing::UseRealClock();
  EXPECT_EQ(failures, (std::vector<std::string>{"The camera of this frame is no longer in the scene.",
                                                "The render took longer than 120 s and was stopped.",
                                                "Render cancelled.", ""}));
  // Export would queue and render everything again and expect no failure, so the test enters after
  // that step.
  const std::vector<RbPage> pages = WriteAndCheck(report, "failed_frames.pdf");
  const CommandRun text = RunCommand("pdftotext -raw " + path_.string() + " -");
  EXPECT_NE(text.out.find("Missing camera"), std::string::npos) << text.out;
  // pdfimages lists one image a line, so the count shows that only the frame that rendered was
  // embedded.
  EXPECT_EQ(RunCommand("pdfimages -list " + path_.string() + " | grep -c jpeg").out, "1\n");
}

#endif

}  // namespace
