// The report window's own test on the sample installation: every frame rendered through the
// window's timer, then its picture, PDF, log and progress lines written and the window closed.
#include "report/selftest/report_window_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/plugins.h"
#include "cinema/render.h"
#include "cinema/threads.h"
#include "picture_files.h"
#include "report/pages/qpdf_check.h"
#include "report/report_builder_dialog.h"
#include "report/report_command.h"
#include "report/scene/report_frame_renderer.h"
#include "report/scene/report_sample_fixture.h"

#if defined(TALVO_PLUGIN_DIR) && defined(TALVO_SAMPLE_SCENE)

namespace talvo {
namespace {

using namespace cinema;
namespace fs = std::filesystem;
namespace ht = cinema::testing;

// A final line feed adds no empty entry, and a file that cannot be opened gives an empty list,
// which then fails the caller's size check.
std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text after the "<seconds> s  " stamp of a progress line.
std::string Unstamped(const std::string& line) {
  // The separator is four characters long: "0.2 s  done" has it at index 3, so the text from index
  // 7, "done", is returned. A line without a stamp comes back unchanged.
  const std::size_t at = line.find(" s  ");
  return at == std::string::npos ? line : line.substr(at + 4);
}

// Opens the report dialog on the sample document through its command, with a fake clock and a
// folder of its own, so that the tests decide when time passes and when a frame renders.
class WindowTestTest : public ReportSampleTest {
 protected:
  void SetUp() override {
    ReportSampleTest::SetUp();
    // The clock is replaced before the dialog opens, so the window's timing runs on fake time from
    // the start.
    ht::UseFakeClock(50000);
    // The process id keeps test programs running side by side apart. Removing the folder first
    // makes sure that the files found later were written by this test.
    dir_ = fs::temp_directory_path() / ("report_window_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(FindCommandPlugin(kReportCommandId)->Execute(sample_));
    dialog_ = FindReportBuilderDialog();
    ASSERT_TRUE(dialog_ && dialog_->IsOpen());
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ReportSampleTest::TearDown();
  }
  // Timer ticks until the window closes (at most the limit); the number of ticks.
  int RunUntilClosed(bool instant_renders, int limit = 100) {
    // The limit stops a window that does not close from hanging the test. A dialog that is already
    // closed gives 0 ticks.
    int ticks = 0;
    while (dialog_->IsOpen() && ticks < limit) {
      // The result has to be in place before the clock moves, because the timer tick is what
      // starts the render.
      if (instant_renders) ht::InjectRenderResult(kRenderResultOk);
      ht::AdvanceClock(kReportTimerMs);
      ht::PumpJobs();
      ++ticks;
    }
    return ticks;
  }

  fs::path dir_;
  // Looked up after the command has opened the window; the fixture does not free it.
  ReportBuilderDialog* dialog_ = nullptr;
};

TEST_F(WindowTestTest, RendersEveryFrameThroughTheTimerAndWritesItsFourFiles) {
  StartWindowTest(*dialog_, dir_);
  EXPECT_TRUE(dialog_->testing);
  // The demo content and one All VPs view block: 3 + 1 frames and one per projector.
  EXPECT_EQ(dialog_->testQueued, 6);
  for (const RbSection& section : dialog_->report.sections)
    for (const RbBlock& block : section.blocks)
      if (block.kind == RbBlockKind::RenderFrames || block.kind == RbBlockKind::AllVpsView) {
        EXPECT_EQ(block.quality, RbRenderQuality::Viewport) << block.id;
      }

  const int ticks = RunUntilClosed(false);
  EXPECT_FALSE(dialog_->IsOpen());
  EXPECT_FALSE(dialog_->testing);
  EXPECT_EQ(ticks, 6) << "one frame a tick; the test ends on the tick of the last frame";

  const std::vector<std::string> log = Lines(dir_ / "dialog_test.txt");
  // Five checks, the elapsed line, an empty line and the verdict make eight; a render error would
  // add a line.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0], "PASS  window: frames were queued (6)");
  EXPECT_EQ(log[1], "PASS  window: every frame produced a picture (6/6)");
  EXPECT_EQ(log[2], "PASS  window: painted to dialog.png");
  EXPECT_EQ(log[3], "PASS  window: every picture is placed on a page (6)");
  EXPECT_EQ(log[4], "PASS  window: dialog.pdf written with its pictures ");
  EXPECT_EQ(log[5].rfind("      elapsed ", 0), 0u);
  EXPECT_EQ(log[6], "");
  EXPECT_EQ(log[7], "ALL PASSED");

  std::vector<std::string> progress;
  for (const std::string& line : Lines(dir_ / "dialog_progress.txt")) progress.push_back(Unstamped(line));
  // Two opening lines, six frames and the closing line: 2 + 6 + 1 = 9. Frame k therefore stands at
  // index k + 1.
  ASSERT_EQ(progress.size(), 9u);
  EXPECT_EQ(progress[0], "window open on Sample installation, 2 projector(s)");
  EXPECT_EQ(progress[1], "6 frame(s) queued");
  for (int k = 1; k <= 6; ++k) {
    const std::string& line = progress[std::size_t(k + 1)];
    EXPECT_EQ(line.rfind("frame " + std::to_string(k) + "/6 in 0.04 s", 0), 0u) << line;
    EXPECT_EQ(line.find("last error"), std::string::npos) << line;
  }
  EXPECT_EQ(progress[8], "done");
  // Steps shown as 0.04 s are about 40 ms each, so six of them come to about 240 ms, which the
  // stamp shows with one decimal as 0.2.
  EXPECT_EQ(Lines(dir_ / "dialog_progress.txt")[8], "0.2 s  done");

  BaseBitmap* picture = LoadPicture(dir_ / "dialog.png");
  ASSERT_NE(picture, nullptr);
  // The size is the fixed canvas size that PaintWindow uses, independent of the window's own size.
  EXPECT_EQ(picture->GetBw(), 1332);
  EXPECT_EQ(picture->GetBh(), 1212);
  BaseBitmap::Free(picture);
  EXPECT_TRUE(QpdfAccepts(dir_ / "dialog.pdf"));
  EXPECT_EQ(ht::EscapedExceptionCount(), 0);
}

TEST_F(WindowTestTest, AFrameWhoseCameraIsGoneFailsThePictureCheckAndIsListed) {
  StartWindowTest(*dialog_, dir_);
  // The demo's view from the audience looks through the scene's camera.
  const RbBlock& view = dialog_->report.sections.at(3).blocks.at(2);
  ASSERT_EQ(view.cameras.size(), 1u);
  // A camera entry carries four characters in front of the id text; they are cut off for the
  // lookup.
  BaseObject* camera = FindObjectByGuidText(sample_->GetFirstObject(), view.cameras[0].substr(4));
  ASSERT_NE(camera, nullptr);
  // The camera goes after its frame was queued and before the first tick, so the frame is still in
  // the queue and fails when its turn comes. It is detached from the scene before it is freed.
  camera->Remove();
  BaseObject::Free(camera);
  RunUntilClosed(true);
  ASSERT_FALSE(dialog_->IsOpen());
  const std::string error = "The camera of this frame is no longer in the scene.";

  const std::vector<std::string> log = Lines(dir_ / "dialog_test.txt");
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "PASS  window: frames were queued (6)");
  // The failed frame leaves the queue like a rendered one, so the run still ends, with five
  // pictures for six queued frames.
  EXPECT_EQ(log[1], "FAIL  window: every frame produced a picture (5/6)");
  EXPECT_EQ(log[2], "      render error: " + error);
  // The placement check compares the image items with the pictures that exist, 5 with 5, so one
  // lost frame causes one failure and not two.
  EXPECT_EQ(log.back(), "1 FAILURE(S)");

  // The message may stand on more than one progress line, so it is enough that one of them ends
  // with it.
  bool listed = false;
  for (const std::string& line : Lines(dir_ / "dialog_progress.txt"))
    listed |= line.ends_with(" -- last error: " + error);
  EXPECT_TRUE(listed);
  EXPECT_TRUE(fs::exists(dir_ / "dialog.pdf"));
}

TEST_F(WindowTestTest, TwoFramesDoneWithinOneTickGiveOneProgressLine) {
  StartWindowTest(*dialog_, dir_);
  // Two frames rendered between two of the test's steps.
  std::string failure;
  ht::InjectRenderResult(kRenderResultOk);
  // Called directly, without a tick, so the queue falls to 5 unseen. The first tick renders
  // another frame, and AdvanceWindowTest finds 4 waiting: the first line is frame 2/6 and there is
  // no frame 1/6.
  dialog_->frames.RenderNext(sample_, dialog_->report, dialog_->scene, failure);
  RunUntilClosed(true);
  std::vector<std::string> frames;
  for (const std::string& line : Lines(dir_ / "dialog_progress.txt"))
    if (Unstamped(line).rfind("frame ", 0) == 0) frames.push_back(Unstamped(line).substr(0, 9));
  EXPECT_EQ(frames, (std::vector<std::string>{"frame 2/6", "frame 3/6", "frame 4/6", "frame 5/6", "frame 6/6"}));
}

TEST_F(WindowTestTest, AfterTheLastFrameItWaitsForAPendingLayoutAndIgnoresDocumentSwitches) {
  StartWindowTest(*dialog_, dir_);
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  SetActiveDocument(other);
  // Announces the switch, so that the dialog has the occasion to follow the new document.
  EventAdd();
  EXPECT_EQ(dialog_->ReportDocument(), sample_) << "the test keeps its document";

  std::string failure;
  // Rendering all six by hand empties the queue before the first tick, which leaves the pending
  // layout as the only thing that can hold the test open.
  for (int k = 0; k < 6; ++k) {
    ht::InjectRenderResult(kRenderResultOk);
    ASSERT_TRUE(dialog_->frames.RenderNext(sample_, dialog_->report, dialog_->scene, failure));
  }
  dialog_->Changed(-1);  // laid out 80 ms from now
  // A limit of 1 runs a single tick. It is shorter than the 80 ms delay, so the window stays open
  // and no log exists; the second tick reaches the delay and ends the test.
  EXPECT_EQ(RunUntilClosed(true, 1), 1);
  EXPECT_TRUE(dialog_->IsOpen());
  EXPECT_FALSE(fs::exists(dir_ / "dialog_test.txt"));
  EXPECT_EQ(RunUntilClosed(true, 1), 1);
  EXPECT_FALSE(dialog_->IsOpen());
  EXPECT_EQ(Lines(dir_ / "dialog_test.txt").back(), "ALL PASSED");
}

}  // namespace
}  // namespace talvo

#endif
