// The report's frame store: picture sizes, the render queue's order, skipped entries, the
// frame states the editor and the export see, finish times, and what a render leaves behind.
#include "report/document/report_frame_store.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "cinema/render.h"
#include "report/document/report_frame_layouts.h"
#include "report/scene/report_frame_renderer.h"
#include "report/scene/report_sample_fixture.h"

using namespace talvo;
using cinema::RbFrameState;

namespace {

TEST(FrameStoreSizeTest, TwoAndAHalfPixelsAPointCappedAndFloored) {
  struct Case {
    double w, h;
    int32_t pw, ph;
  };
  for (const Case c : {Case{400, 300, 1000, 750}, Case{1200, 600, 2400, 1200}, Case{4, 4, 16, 16},
                       Case{1000, 2000, 1200, 2400}, Case{3000, 10, 2400, 16}, Case{501.7, 280.3, 1254, 701}})
    EXPECT_EQ(FramePictureSize(c.w, c.h), std::make_pair(c.pw, c.ph)) << c.w << " x " << c.h;
}

#if defined(TALVO_PLUGIN_DIR) && defined(TALVO_SAMPLE_SCENE)

std::string HourMinute() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

class FrameStoreTest : public ReportSampleTest {
 protected:
  void SetUp() override {
    ReportSampleTest::SetUp();
    scene_ = BuildSceneData(sample_);
    report_ = NewReport();
    RbSection& section = AppendSection(report_, "Views");
    three_ = MakeStandardBlock(report_, RbBlockKind::RenderFrames);
    three_.layout = RbFrameLayout::OneLargeTwoSmall;
    three_.cameras = {CameraKey(), "top", keys_[0]};
    one_ = MakeStandardBlock(report_, RbBlockKind::RenderFrames);
    one_.cameras = {CameraKey()};
    section.blocks = {three_, one_};
  }
  // The next frame "renders" at once into a black picture of its size.
  bool Next() {
    cinema::testing::InjectRenderResult(cinema::kRenderResultOk);
    return store_.RenderNext(sample_, report_, *scene_, failure_);
  }
  RbBlock& Block(int i) { return report_.sections[0].blocks[size_t(i)]; }

  std::unique_ptr<cinema::RbSceneData> scene_;
  RbReport report_;
  RbBlock three_, one_;
  RbFrameStore store_;
  std::string failure_;
};

TEST_F(FrameStoreTest, QueueOrderAndCounts) {
  EXPECT_FALSE(store_.RenderNext(sample_, report_, *scene_, failure_));
  store_.QueueBlock(three_, *scene_);
  store_.QueueBlock(one_, *scene_);
  store_.QueueBlock(three_, *scene_);  // moved to the end, frame 0 first
  EXPECT_EQ(store_.QueuedCount(three_.id), 3);
  EXPECT_EQ(store_.QueuedCount(one_.id), 1);
  ASSERT_TRUE(Next());
  EXPECT_EQ(store_.QueuedCount(one_.id), 0);
  EXPECT_EQ(store_.QueuedCount(three_.id), 3);
  ASSERT_TRUE(Next());
  EXPECT_EQ(store_.QueuedCount(three_.id), 2);
  EXPECT_NE(store_.GetPicture(three_.id, 0), nullptr);
  EXPECT_EQ(store_.GetPicture(three_.id, 1), nullptr);
  // A block without frames only loses its queued entries.
  RbBlock text = three_;
  text.kind = RbBlockKind::Text;
  store_.QueueBlock(text, *scene_);
  EXPECT_EQ(store_.QueuedCount(three_.id), 0);
  EXPECT_FALSE(Next());
  EXPECT_TRUE(failure_.empty());
}

TEST_F(FrameStoreTest, EntriesOfGoneBlocksOtherKindsAndLostFramesAreSkippedInTheSameCall) {
  store_.QueueBlock(three_, *scene_);
  store_.QueueBlock(one_, *scene_);
  Block(0).layout = RbFrameLayout::SideBySide;  // frame 2 is gone
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  EXPECT_EQ(store_.QueuedCount(three_.id), 1);  // frame 2 waits to be skipped
  Block(1).kind = RbBlockKind::Table;
  EXPECT_FALSE(Next());  // frame 2 and the table's entry were skipped; nothing was rendered
  EXPECT_EQ(store_.QueuedCount(three_.id), 0);
  EXPECT_EQ(store_.GetPicture(three_.id, 2), nullptr);
  EXPECT_EQ(store_.GetPicture(one_.id, 0), nullptr);

  store_.QueueBlock(one_, *scene_);
  store_.QueueBlock(three_, *scene_);
  report_.sections[0].blocks.erase(report_.sections[0].blocks.begin() + 1);  // one_ deleted
  ASSERT_TRUE(Next());  // the deleted block's entry is skipped, three_'s first frame rendered
  EXPECT_EQ(store_.QueuedCount(one_.id), 0);
  EXPECT_EQ(store_.QueuedCount(three_.id), 2);
}

TEST_F(FrameStoreTest, FrameStatesFinishTimesAndFailuresKeepTheOlderPicture) {
  store_.QueueBlock(one_, *scene_);
  EXPECT_EQ(store_.EditorFrameState(one_.id, 0), RbFrameState::Queued);
  EXPECT_EQ(store_.ExportFrameState(one_.id, 0), RbFrameState::None);
  EXPECT_EQ(store_.FinishTime(one_.id), "");
  std::string before = HourMinute();
  ASSERT_TRUE(Next());
  std::string after = HourMinute();
  EXPECT_TRUE(store_.FinishTime(one_.id) == before || store_.FinishTime(one_.id) == after) << store_.FinishTime(one_.id);
  EXPECT_EQ(store_.EditorFrameState(one_.id, 0), RbFrameState::Rendered);
  const cinema::BaseBitmap* first = store_.GetPicture(one_.id, 0);
  ASSERT_NE(first, nullptr);
  const auto rects = FrameRectsInPoints(one_, *scene_);
  EXPECT_EQ(std::make_pair(first->GetBw(), first->GetBh()), FramePictureSize(rects[0].w, rects[0].h));

  // Queued again: the editor sees Queued, the export still the stored picture.
  store_.QueueBlock(one_, *scene_);
  EXPECT_EQ(store_.EditorFrameState(one_.id, 0), RbFrameState::Queued);
  EXPECT_EQ(store_.ExportFrameState(one_.id, 0), RbFrameState::Rendered);
  // A failed render keeps the older picture and still finishes the block.
  cinema::testing::InjectRenderResult(5);
  ASSERT_TRUE(store_.RenderNext(sample_, report_, *scene_, failure_));
  EXPECT_EQ(failure_, "The render failed (code 5).");
  EXPECT_EQ(store_.GetPicture(one_.id, 0), first);
  EXPECT_EQ(store_.EditorFrameState(one_.id, 0), RbFrameState::Rendered);
  EXPECT_FALSE(store_.FinishTime(one_.id).empty());

  // While frames of a block are still queued its finish time is not set.
  store_.QueueBlock(three_, *scene_);
  ASSERT_TRUE(Next());
  EXPECT_EQ(store_.FinishTime(three_.id), "");
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  EXPECT_FALSE(store_.FinishTime(three_.id).empty());

  // Dropping one block leaves the other's pictures, queue and finish time.
  store_.QueueBlock(one_, *scene_);
  store_.DropBlock(three_.id);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(store_.ExportFrameState(three_.id, i), RbFrameState::None);
  EXPECT_EQ(store_.FinishTime(three_.id), "");
  EXPECT_EQ(store_.GetPicture(one_.id, 0), first);
  EXPECT_EQ(store_.QueuedCount(one_.id), 1);
  EXPECT_FALSE(store_.FinishTime(one_.id).empty());
  store_.ClearAll();
  EXPECT_EQ(store_.GetPicture(one_.id, 0), nullptr);
  EXPECT_EQ(store_.QueuedCount(one_.id), 0);
  EXPECT_EQ(store_.FinishTime(one_.id), "");
}

uint64_t Digest(const cinema::BaseBitmap& bitmap) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : bitmap.RgbInternal()) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

TEST_F(FrameStoreTest, ASoloViewFrameIsRenderedThroughItsLensWithOnlyItsProjectorOn) {
  RbBlock views = MakeStandardBlock(report_, RbBlockKind::AllVpsView);
  views.vpColumns = 3;
  views.soloAll = true;
  views.testPatternAll = true;
  report_.sections[0].blocks.push_back(views);
  store_.QueueBlock(views, *scene_);
  ASSERT_EQ(store_.QueuedCount(views.id), 2);
  ASSERT_TRUE(store_.RenderNext(sample_, report_, *scene_, failure_));
  const cinema::BaseBitmap* stored = store_.GetPicture(views.id, 0);
  ASSERT_NE(stored, nullptr) << failure_;
  const auto rect = FrameRectsInPoints(views, *scene_)[0];
  const auto [w, h] = FramePictureSize(rect.w, rect.h);
  std::string failure;
  cinema::BaseBitmap* expected =
      RenderReportFrame(sample_, keys_[0], w, h, 0, {keys_[0]}, failure, 120, -1, keys_[0], {});
  ASSERT_NE(expected, nullptr) << failure;
  EXPECT_EQ(Digest(*stored), Digest(*expected));
  // The same lens without the test pattern: the slides go flat white.
  cinema::BaseBitmap* both = RenderReportFrame(sample_, keys_[0], w, h, 0, {}, failure, 120, -1, "", keys_);
  ASSERT_NE(both, nullptr) << failure;
  EXPECT_NE(Digest(*stored), Digest(*both));
  cinema::BaseBitmap::Free(expected);
  cinema::BaseBitmap::Free(both);
}

TEST_F(FrameStoreTest, DroppingOneFrameKeepsTheBlocksOtherFrames) {
  store_.QueueBlock(three_, *scene_);
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  store_.DropFrame(three_.id, 0);  // rendered
  store_.DropFrame(three_.id, 2);  // still queued
  EXPECT_EQ(store_.GetPicture(three_.id, 0), nullptr);
  EXPECT_NE(store_.GetPicture(three_.id, 1), nullptr);
  EXPECT_EQ(store_.QueuedCount(three_.id), 0);
  EXPECT_TRUE(store_.QueueEmpty());
  store_.DropFrame(one_.id, 5);  // nothing of it: no change
  EXPECT_NE(store_.GetPicture(three_.id, 1), nullptr);
}

#endif

}  // namespace
