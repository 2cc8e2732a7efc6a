// The report document: fresh records, standard blocks, identifiers, the demo content and the
// per-frame rules of frame blocks.
#include "report/document/report_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace talvo;
using cinema::RbSceneData;

namespace {

// Scene data with n projectors of the given size and one scene camera when asked.
RbSceneData Scene(int n, int32_t w = 1920, int32_t h = 1200, bool camera = false) {
  // The fixed views and the scene camera are 0 x 0, which BlockAspect passes over, so only
  // projector entries can supply an aspect.
  RbSceneData scene;
  scene.cameras.push_back({"top", "Camera: top view", "Top view", 0, 0});
  scene.cameras.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
  if (camera) scene.cameras.push_back({"cam:00000000000000c5", "Camera: Cam", "Cam", 0, 0});
  for (int i = 0; i < n; ++i) {
    cinema::RbProjectorInfo p;
    p.id = "P" + std::to_string(i + 1);
    // Fifteen zeros and one digit make 16 digits; more than nine projectors would give longer
    // keys.
    p.key = "proj:" + std::string(15, '0') + std::to_string(i + 1);
    p.resolutionWidth = w;
    p.resolutionHeight = h;
    scene.projectors.push_back(p);
    // Each projector is in both lists under one key: the projector list gives a frame its key, and
    // the camera list gives that key its size. The label needs its five-character "From ", which
    // BlockAspect cuts off.
    scene.cameras.push_back({p.key, "Camera: from " + p.id, "From " + p.id, w, h});
  }
  return scene;
}

TEST(ReportDocumentTest, ANewReportAndStandardBlocks) {
  RbReport report = NewReport();
  EXPECT_TRUE(report.sections.empty());
  EXPECT_EQ(report.nextId, 1);
  EXPECT_TRUE(report.showHeader);
  EXPECT_EQ(report.title, "Untitled installation report");
  EXPECT_EQ(report.version, "v0.1");
  // Neither block is placed in a section, yet they get ids 1 and 2, because the counter moves with
  // each request and not with what the report holds.
  const RbBlock a = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  const RbBlock b = MakeStandardBlock(report, RbBlockKind::AllVpsView);
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(b.id, 2);
  EXPECT_EQ(report.nextId, 3);
  EXPECT_EQ(a.cameras, std::vector<std::string>{"top"});
  const RbSceneData scene = Scene(2);
  EXPECT_EQ(BlockFrameCount(a, scene), 1);
  // Both switches are off because the camera is "top". The default testPatternAll of true does not
  // matter here, as only AllVpsView blocks read it.
  EXPECT_FALSE(FrameShowsTestPattern(a, scene, 0));
  EXPECT_FALSE(FrameIsSolo(a, scene, 0));
  EXPECT_EQ(b.caption, "View from each projector");
  EXPECT_EQ(b.vpColumns, 2);
  EXPECT_TRUE(b.testPatternAll);
  EXPECT_FALSE(b.soloAll);
  EXPECT_TRUE(MakeStandardBlock(report, RbBlockKind::Text).cameras.empty());
}

// The name functions take raw integers, so values outside the enums, such as 9 or -1, can reach
// them. QualityName knows only 0 and 1, so 2 already falls back.
TEST(ReportDocumentTest, DisplayNamesFallBackToValueZero) {
  struct Case {
    const char* (*name)(int32_t);
    int32_t value;
    const char* text;
  };
  for (const Case c : {Case{BlockKindName, 3, "All VPs view"}, Case{BlockKindName, 9, "Text"},
                       Case{TableKindName, 4, "Scene: rigs (a line per machine)"},
                       Case{TableKindName, -1, "Database: projector inventory"}, Case{RatioName, 3, "Panoramic"},
                       Case{RatioName, 4, "From projector"}, Case{QualityName, 1, "Realistic"},
                       Case{QualityName, 2, "Viewport"}})
    EXPECT_STREQ(c.name(c.value), c.text) << c.value;
}

TEST(ReportDocumentTest, ProjectorKeys) {
  // "proj" and "projector" guard the colon: a test for the first four letters alone would accept
  // both.
  for (const char* key : {"proj", "projector", "cam:0", "top", ""}) EXPECT_FALSE(IsProjectorKey(key)) << key;
  for (const char* key : {"proj:", "proj:x", "proj:0123456789abcdef"}) EXPECT_TRUE(IsProjectorKey(key)) << key;
}

TEST(ReportDocumentTest, FrameCamerasAndSwitches) {
  const RbSceneData scene = Scene(2);
  RbReport report;
  RbBlock frames = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  frames.layout = RbFrameLayout::OneLargeTwoSmall;
  // Four cameras for a layout of three frames. Index 3 still gives "cam:extra", because
  // FrameCameraKey checks the length of the list and not the layout; index 4 is past the list and
  // gives "top".
  frames.cameras = {"top", "", scene.projectors[1].key, "cam:extra"};
  // Frames 0 and 1 are switched on as well, so the false results below can only come from their
  // camera keys.
  frames.testPattern = {true, true, true};
  frames.solo = {false, false, true, true};
  EXPECT_EQ(BlockFrameCount(frames, scene), 3);
  const char* keys[] = {"top", "top", "proj:0000000000000002", "cam:extra", "top"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(FrameCameraKey(frames, scene, i), keys[i]) << i;
  EXPECT_EQ(FrameCameraKey(frames, scene, -1), "top");
  // Only a projector camera shows the test pattern or goes solo.
  EXPECT_FALSE(FrameShowsTestPattern(frames, scene, 0));
  EXPECT_FALSE(FrameShowsTestPattern(frames, scene, 1));
  EXPECT_TRUE(FrameShowsTestPattern(frames, scene, 2));
  EXPECT_TRUE(FrameIsSolo(frames, scene, 2));
  // 7 is no enumerator, so the frame count takes its default of 1. The enum has a fixed underlying
  // type, which makes the cast well defined.
  frames.layout = static_cast<RbFrameLayout>(7);
  EXPECT_EQ(BlockFrameCount(frames, scene), 1);

  RbBlock all = MakeStandardBlock(report, RbBlockKind::AllVpsView);
  all.soloAll = true;
  EXPECT_EQ(BlockFrameCount(all, scene), 2);
  EXPECT_EQ(FrameCameraKey(all, scene, 1), scene.projectors[1].key);
  EXPECT_EQ(FrameCameraKey(all, scene, 2), "top");
  EXPECT_TRUE(FrameShowsTestPattern(all, scene, 0));
  EXPECT_TRUE(FrameIsSolo(all, scene, 1));
  // Frame 2 lies past the two projectors, so its key is "top" and soloAll does not reach it.
  EXPECT_FALSE(FrameIsSolo(all, scene, 2));
  EXPECT_EQ(BlockFrameCount(MakeStandardBlock(report, RbBlockKind::Table), scene), 0);
}

TEST(ReportDocumentTest, BlockAspect) {
  RbReport report;
  // Starts with old text, so a call that failed to write the string would show up in the checks.
  std::string why = "stale";
  RbBlock side = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  side.layout = RbFrameLayout::SideBySide;
  side.cameras = {"top", "proj:0000000000000001"};
  // Frame 0 is "top" without a size, so the search moves on to frame 1: 1920 / 1200 = 1.6. The
  // fallback is 1.6 too, and only the text below tells the two apart.
  EXPECT_DOUBLE_EQ(BlockAspect(side, Scene(1), &why), 1.6);
  EXPECT_EQ(why, "Aspect from P1 resolution (1920 \u00d7 1200)");
  EXPECT_DOUBLE_EQ(BlockAspect(side, Scene(1, 1920, 1080), &why), 1920.0 / 1080.0);
  side.cameras = {"cam:00000000000000c5", "view"};
  // The scene has a 1920 x 1080 projector, but neither frame names it, so its aspect is not used.
  EXPECT_DOUBLE_EQ(BlockAspect(side, Scene(1, 1920, 1080, true), &why), 1.6);
  EXPECT_EQ(why, "Pick a projector camera to inherit its aspect (16:10 for now)");
  struct Case {
    RbFrameRatio ratio;
    double aspect;
  };
  for (const Case c : {Case{RbFrameRatio::Ratio16x9, 16.0 / 9}, Case{RbFrameRatio::Ratio4x3, 4.0 / 3},
                       Case{RbFrameRatio::Panoramic, 7.0 / 3}}) {
    side.ratio = c.ratio;
    why = "stale";
    EXPECT_DOUBLE_EQ(BlockAspect(side, Scene(1), &why), c.aspect);
    EXPECT_TRUE(why.empty());
  }
  const RbBlock all = MakeStandardBlock(report, RbBlockKind::AllVpsView);
  // Without projectors the block has no frames, the loop does not run, and the fallback applies.
  EXPECT_DOUBLE_EQ(BlockAspect(all, Scene(0), &why), 1.6);
  EXPECT_EQ(why, "Pick a projector camera to inherit its aspect (16:10 for now)");
  // A portrait resolution gives an aspect below 1: 1080 / 1920 = 0.5625. The null pointer shows
  // that the explanation is optional.
  EXPECT_DOUBLE_EQ(BlockAspect(all, Scene(3, 1080, 1920), nullptr), 0.5625);
}

TEST(ReportDocumentTest, TheDemoPicksItsCamerasFromTheScene) {
  struct Case {
    int projectors;
    bool camera;
    const char *x, *y, *v;
  };
  // The cases cover a scene without projectors, one with fewer than three, where y is the last
  // projector, and one with more, where y is the third and not the fifth.
  for (const Case c : {Case{0, false, "top", "top", "view"},
                       Case{2, true, "proj:0000000000000001", "proj:0000000000000002", "cam:00000000000000c5"},
                       Case{5, false, "proj:0000000000000001", "proj:0000000000000003", "view"}}) {
    const RbReport demo = MakeDemoReport(Scene(c.projectors, 1920, 1200, c.camera));
    SCOPED_TRACE(c.projectors);
    // Five sections and nine blocks share the counter and use up ids 1 to 14. Adding or reordering
    // a call in MakeDemoReport changes the numbers checked here.
    EXPECT_EQ(demo.nextId, 15);
    ASSERT_EQ(demo.sections.size(), 5u);
    // The gaps are the blocks in between: section 1 holds blocks 2 and 3, so the next section is
    // 4.
    const int section_ids[] = {1, 4, 6, 9, 13};
    const char* titles[] = {"The scene", "Projection surfaces", "Projector inventory", "Placement", "Power budget"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(demo.sections[i].id, section_ids[i]);
      EXPECT_EQ(demo.sections[i].title, titles[i]);
      EXPECT_FALSE(demo.sections[i].newPage);
    }
    const RbBlock& cones = demo.sections[0].blocks[1];
    EXPECT_EQ(cones.id, 3);
    EXPECT_EQ(cones.cameras, (std::vector<std::string>{"top", c.x, c.y}));
    EXPECT_EQ(cones.testPattern, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(cones.layout, RbFrameLayout::OneLargeTwoSmall);
    const RbBlock& audience = demo.sections[3].blocks[2];
    EXPECT_EQ(audience.id, 12);
    EXPECT_EQ(audience.cameras, std::vector<std::string>{c.v});
    EXPECT_EQ(audience.quality, RbRenderQuality::Realistic);
    EXPECT_EQ(audience.ratio, RbFrameRatio::Panoramic);
    EXPECT_EQ(demo.sections[1].blocks[0].tableKind, RbTableKind::Surfaces);
    EXPECT_EQ(demo.sections[2].blocks[1].tableKind, RbTableKind::Inventory);
    EXPECT_EQ(demo.sections[3].blocks[1].tableKind, RbTableKind::Placement);
    EXPECT_EQ(demo.sections[4].blocks[0].id, 14);
    EXPECT_EQ(demo.sections[4].blocks[0].tableKind, RbTableKind::PowerBudget);
  }
  const RbReport demo = MakeDemoReport(Scene(0));
  EXPECT_EQ(demo.title, "Lights on the Hall \u2014 Sound & Light Show 2026");
  EXPECT_EQ(demo.dates, "12 \u2013 21 December 2026");
  EXPECT_EQ(demo.version, "v1.2 \u2014 " + RbDateToday());
}

TEST(ReportDocumentTest, DateTexts) {
  EXPECT_EQ(RbDateText(12, 11, 2026), "12 December 2026");
  EXPECT_EQ(RbDateText(1, 0, 2027), "1 January 2027");
  // Month indexes 14 and -3 are clamped to 11 and 0; they do not carry over into another year.
  EXPECT_EQ(RbDateText(5, 14, 2027), "5 December 2027");
  EXPECT_EQ(RbDateText(5, -3, 2027), "5 January 2027");
}

}  // namespace
