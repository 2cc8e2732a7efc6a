// Frame rectangles of Render frames and All VPs view blocks.
#include "report/document/report_frame_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace talvo;
using cinema::RbSceneData;

namespace {

// Gives every size one projector and one camera under the same key, which is how a block's camera
// entry leads to a resolution. The first nine keys have sixteen digits, the form the tests below
// spell out.
RbSceneData Scene(std::vector<std::pair<int, int>> sizes) {
  RbSceneData scene;
  for (size_t i = 0; i < sizes.size(); ++i) {
    cinema::RbProjectorInfo p;
    p.id = "P" + std::to_string(i + 1);
    p.key = "proj:" + std::string(15, '0') + std::to_string(i + 1);
    p.resolutionWidth = sizes[i].first;
    p.resolutionHeight = sizes[i].second;
    scene.projectors.push_back(p);
    scene.cameras.push_back({p.key, "", "From " + p.id, p.resolutionWidth, p.resolutionHeight});
  }
  return scene;
}

RbBlock Frames(RbFrameLayout layout, RbFrameRatio ratio, std::vector<std::string> cameras) {
  RbReport report;
  RbBlock b = MakeStandardBlock(report, RbBlockKind::RenderFrames);
  b.layout = layout;
  b.ratio = ratio;
  b.cameras = std::move(cameras);
  return b;
}

// Ties the table's order to the enum's numbers 0 to 3. Saved reports hold the layout as that
// number, so reordering would change how stored blocks look.
TEST(ReportFrameLayoutsTest, TheLayoutTable) {
  const std::vector<RbFrameLayoutEntry>& layouts = FrameLayouts();
  ASSERT_EQ(layouts.size(), 4u);
  const char* names[] = {"1 frame", "2 side by side", "1 large + 2 small", "2 small + 1 large"};
  const size_t counts[] = {1, 2, 3, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<int>(layouts[i].value), i);
    EXPECT_STREQ(layouts[i].name, names[i]);
    EXPECT_EQ(layouts[i].cells.size(), counts[i]);
    EXPECT_EQ(layouts[i].icons.size(), counts[i]);
  }
  // Addresses are compared, so the lookup has to return the table's own entry, not an equal copy.
  EXPECT_EQ(&FindFrameLayout(9), &layouts[0]);
  EXPECT_EQ(&FindFrameLayout(-1), &layouts[0]);
  EXPECT_EQ(&FindFrameLayout(2), &layouts[2]);
}

TEST(ReportFrameLayoutsTest, TheLargestFrameTakesTheBlocksAspect) {
  const RbSceneData scene = Scene({{3840, 2400}});
  double height = 0;
  const std::vector<RbRect> large =
      FrameRects(Frames(RbFrameLayout::OneLargeTwoSmall, RbFrameRatio::FromProjector, {"proj:0000000000000001"}),
                 scene, &height);
  ASSERT_EQ(large.size(), 3u);
  // Six columns with gaps of 6 repeat every (472 + 6) / 6 = 79.6667 units. The large frame spans
  // four, 4 * 79.6667 - 6 = 312.6667, and a small one two, 153.3333.
  EXPECT_NEAR(large[0].w, 312.6667, 1e-3);
  EXPECT_NEAR(large[0].w / large[0].h, 1.6, 1e-12);
  EXPECT_NEAR(large[1].w, 153.3333, 1e-3);
  // The large frame is 312.6667 / 1.6 = 195.4167 high and covers both rows and their gap, so one
  // row is (195.4167 - 6) / 2 = 94.7083.
  EXPECT_NEAR(large[1].h, 94.7083, 1e-3);
  EXPECT_NEAR(large[2].y, 94.7083 + 6, 1e-3);
  EXPECT_NEAR(large[1].x, 4 * 79.6667, 1e-3);
  EXPECT_NEAR(height, 2 * 94.7083 + 6, 1e-3);

  const std::vector<RbRect> one =
      FrameRects(Frames(RbFrameLayout::OneFrame, RbFrameRatio::Ratio16x9, {"top"}), scene, &height);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].w, 472, 1e-9);
  EXPECT_NEAR(one[0].h, 265.5, 1e-9);
  EXPECT_NEAR(height, 265.5, 1e-9);
  const std::vector<RbRect> own =
      FrameRects(Frames(static_cast<RbFrameLayout>(5), RbFrameRatio::FromProjector, {"proj:0000000000000001"}),
                 scene, &height);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NEAR(own[0].w / own[0].h, 1.6, 1e-12);

  // A very wide aspect stops at a row height of 10.
  cinema::RbSceneData wide = Scene({{4000, 100}});
  const std::vector<RbRect> strip =
      FrameRects(Frames(RbFrameLayout::SideBySide, RbFrameRatio::FromProjector, {"proj:0000000000000001"}), wide,
                 &height);
  // At 233 wide, an aspect of 40 would give a height of only 5.825, so the two minimum rows and
  // their gap decide instead.
  EXPECT_EQ(strip[0].h, 2 * 10 + 6);
  EXPECT_EQ(height, 26);

  const std::vector<RbRect> points =
      FrameRectsInPoints(Frames(RbFrameLayout::OneFrame, RbFrameRatio::Ratio16x9, {"top"}), scene);
  EXPECT_NEAR(points[0].w, 472 * 595.276 / 560, 1e-9);
}

TEST(ReportFrameLayoutsTest, AllViewsGrid) {
  RbReport report;
  // Starts at -1 so that the 0 below proves the height is written even without frames.
  RbBlock all = MakeStandardBlock(report, RbBlockKind::AllVpsView);
  double height = -1;
  EXPECT_TRUE(FrameRects(all, Scene({}), &height).empty());
  EXPECT_EQ(height, 0);

  const RbSceneData scene = Scene({{1920, 1080}, {1920, 0}, {1080, 1920}});
  const std::vector<RbRect> two = FrameRects(all, scene, &height);
  ASSERT_EQ(two.size(), 3u);
  const double w = (472 - 6) / 2.0;
  EXPECT_EQ(two[0], (RbRect{0, 0, w, w * 1080 / 1920}));
  // A projector without a height falls back to the aspect 1.6. This frame, 145.625 high against
  // 131.0625 for its neighbour, sets the height of the first row.
  EXPECT_EQ(two[1], (RbRect{w + 6, 0, w, w / 1.6}));
  EXPECT_EQ(two[2], (RbRect{0, w / 1.6 + 6, w, w * 1920 / 1080}));
  EXPECT_DOUBLE_EQ(height, w / 1.6 + 6 + w * 1920 / 1080);

  struct Case {
    int32_t columns;
    double width;
  };
  // Column counts are held within 1 to 3: 0 and -3 give one full-width column, 7 gives three.
  for (const Case c : {Case{0, 472}, Case{-3, 472}, Case{7, (472 - 12) / 3.0}}) {
    all.vpColumns = c.columns;
    EXPECT_DOUBLE_EQ(FrameRects(all, scene, nullptr)[0].w, c.width) << c.columns;
  }
}

}  // namespace
