// The editor checks' rig: each refresh lays the report out afresh and draws the editor at the
// rig's size; a region is looked for down the Edit view to the scroll offset 3600, what is not
// found is not clicked, and clicks and typing reach the report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cinema/host_app.h"
#include "cinema_testing.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor.h"
#include "report/editor/report_editor_input.h"
#include "report/document/report_frame_store.h"
#include "report/pages/report_hit_map.h"
#include "report/flow/report_pages.h"
#include "report/scene/report_sample_data.h"
#include "report/selftest/report_test_log.h"

namespace talvo {
namespace {

class EditorTestRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema::testing::ResetHost();
#ifdef TALVO_PLUGIN_DIR
    cinema::host::SetPluginFolder(cinema::Filename(TALVO_PLUGIN_DIR));
#endif
    AttachEditor(editor_, &report_, &scene_, &frames_, &host_);
    rig_ = {&pages_, &report_, &scene_, &hit_map_, &editor_, &canvas_, 1332, 1212};
  }
  void TearDown() override { cinema::testing::ResetHost(); }

  cinema::RbSceneData scene_ = BuildSampleSceneData();
  RbReport report_ = MakeDemoReport(scene_);
  RbFrameStore frames_;
  TestHost host_;
  RbCanvas canvas_;
  RbEditor editor_;
  std::vector<RbPage> pages_;
  RbHitMap hit_map_;
  EditorTestRig rig_;
};

TEST_F(EditorTestRigTest, ARefreshLaysOutTheReportAsItIsNowAndDrawsAtTheRigsSize) {
  rig_.RefreshRig();
  EXPECT_EQ(editor_.pages, &pages_);
  EXPECT_EQ(editor_.hit_map, &hit_map_);
  EXPECT_EQ(pages_.size(), PaginateReport(report_, scene_, {}).size());
  EXPECT_EQ(hit_map_.entries.size(), BuildHitMap(report_, scene_, {}).entries.size());
  EXPECT_EQ(canvas_.Width(), 1332);
  EXPECT_EQ(canvas_.Height(), 1212);

  // The report grows by a few pages of text: the next refresh shows them.
  const std::size_t before = pages_.size();
  RbSection& more = AppendSection(report_, "More");
  for (int i = 0; i < 40; ++i) AppendTextBlock(report_, more, std::string(400, 'x') + " words of a long paragraph");
  rig_.RefreshRig();
  EXPECT_GT(pages_.size(), before);
  EXPECT_EQ(pages_.size(), PaginateReport(report_, scene_, {}).size());
}

TEST_F(EditorTestRigTest, ARegionThatIsNotThereIsLookedForDownTheViewAndNotClicked) {
  const RbReport before = report_;
  editor_.pages_scroll = 50;
  EXPECT_FALSE(rig_.FindRegion("no_such_region", 0).has_value());
  EXPECT_EQ(editor_.pages_scroll, 0);
  EXPECT_FALSE(rig_.ClickRegion("no_such_region", 0));
  EXPECT_EQ(report_, before);
  EXPECT_EQ(editor_.focused.field_id, 0);
}

TEST_F(EditorTestRigTest, ARigWithoutItsPartsDoesNothing) {
  EditorTestRig empty;
  empty.RefreshRig();
  EXPECT_FALSE(empty.FindRegion("demo", 0).has_value());
  EXPECT_FALSE(empty.ClickRegion("demo", 0));
  empty.TypeText("abc");
}

TEST_F(EditorTestRigTest, RegionsAreFoundInTheFirstViewOrFurtherDown) {
  const std::optional<RbAreaPoint> title = rig_.FindRegion("field_title", 0);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(editor_.edit_scroll, 0);
  // The last section's "+ Section" lies below the first view of the demo content.
  ASSERT_TRUE(rig_.FindRegion("add_section_end", 0).has_value());
  EXPECT_GT(editor_.edit_scroll, 0);
}

TEST_F(EditorTestRigTest, ARegionBelowTheLastScrollOffsetIsNotFound) {
  // Sections of long texts push the last section bar far below 3600 units.
  for (int s = 0; s < 6; ++s) {
    RbSection& section = AppendSection(report_, "Long " + std::to_string(s));
    for (int i = 0; i < 8; ++i) AppendTextBlock(report_, section, std::string(1200, 'x'));
  }
  rig_.RefreshRig();
  ASSERT_GT(editor_.edit_content_height, 3600 + editor_.view_height + 400);
  EXPECT_FALSE(rig_.FindRegion("add_section_end", 0).has_value());
  EXPECT_TRUE(rig_.FindRegion("add_section_top", 0).has_value());
}

TEST_F(EditorTestRigTest, AClickActsOnTheReportAndTypingGoesIntoTheFieldBeingEdited) {
  const std::size_t sections = report_.sections.size();
  ASSERT_TRUE(rig_.ClickRegion("add_section_end", 0));
  ASSERT_EQ(report_.sections.size(), sections + 1);
  EXPECT_EQ(report_.sections.back().title, "New section");

  const std::string title = report_.title;
  ASSERT_TRUE(rig_.ClickRegion("field_title", 0));
  ASSERT_NE(editor_.focused.field_id, 0);
  EditorKey(editor_, kRbKeyEnd, 0, "");
  rig_.TypeText("!?");
  EXPECT_EQ(report_.title, title + "!?");
}

}  // namespace
}  // namespace talvo
