// The display panels as the scene hook's panel drag sees them: the grip at the first panel's
// lower-right corner, the cells with their header bands, and the grid of one panel at a place.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "projector/viewport/hud_layout.h"
#include "projector/viewport/projector_handles_fixture.h"
#include "scenehook/projector_overlay_hit.h"

using namespace cinema;
using namespace talvo;

namespace {

using ProjectorOverlayHitTest = ProjectorHandlesTest;

TEST_F(ProjectorOverlayHitTest, TheGripTheCellAndNothingElse) {
  // The zone has to be valid here: otherwise the hit test takes its grip corner from the
  // placeholder square, and the corner computed below would be the wrong one.
  const ShiftZoneMapping zone = ShiftZoneLayout(Gen(), op_, bd_);
  ASSERT_TRUE(zone.valid);
  const double right = zone.centre_x + zone.mean_radius, bottom = zone.centre_y + zone.mean_radius;
  const HudPanelPlace place = HudPanelPlacement(Gen(), op_, bd_);
  // Half a cell's width worked out from the panel's size: a size of 100 gives 85. The points
  // outside and in the header band are measured from it.
  const double r = place.size * 1.7 / 2;
  struct Case {
    const char* what;
    double x, y;
    int32_t hit;
  } cases[] = {
      {"grip corner", right, bottom, kOverlayHitGrip},
      {"grip edge", right - 6, bottom + 6, kOverlayHitGrip},
      {"cell centre", place.centre_x, place.centre_y, kOverlayHitCell},
      {"header band", place.centre_x, place.centre_y - r - 5, kOverlayHitCell},
      {"left of the cell", place.centre_x - r - 3, place.centre_y, kOverlayHitNone},
      {"far corner", 790, 5, kOverlayHitNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTestProjectorOverlay(doc_, bd_, Int32(std::lround(c.x)), Int32(std::lround(c.y))), c.hit) << c.what;
  // With the display switched off, the same point that hit the cell above has to hit nothing.
  bc_->SetBool(kProjDrawHud, false);
  EXPECT_EQ(HitTestProjectorOverlay(doc_, bd_, Int32(place.centre_x), Int32(place.centre_y)), kOverlayHitNone);
}

TEST_F(ProjectorOverlayHitTest, ThePlaceMovesTheGridBetweenItsBounds) {
  // An anchor of 0 puts the origin on its lower bound and an anchor of 1 on its upper bound, on
  // both axes.
  const ProjectorOverlayLayout top_left = ProjectorOverlayLayoutAt(bd_, {0, 0, 1});
  const ProjectorOverlayLayout bottom_right = ProjectorOverlayLayoutAt(bd_, {1, 1, 1});
  ASSERT_TRUE(top_left.valid);
  EXPECT_EQ(top_left.x, top_left.min_x);
  EXPECT_EQ(top_left.y, top_left.min_y);
  EXPECT_EQ(bottom_right.x, bottom_right.max_x);
  EXPECT_EQ(bottom_right.y, bottom_right.max_y);
  EXPECT_LT(top_left.min_x, top_left.max_x);
  EXPECT_GT(ProjectorOverlayLayoutAt(bd_, {0, 0, 2}).cell_size, top_left.cell_size);
  // Without a view the layout has to report itself as not valid.
  EXPECT_FALSE(ProjectorOverlayLayoutAt(nullptr, {0, 0, 1}).valid);
}

// The drag's view of one panel: the same bounds and corner, its size growing with the scale.
TEST_F(ProjectorOverlayHitTest, ThePanelAsTheDragLaysItOut) {
  const ProjectorOverlayLayout grid = ProjectorOverlayLayoutAt(bd_, {0.3, 0.6, 1});
  OverlayPanelLayout panel, twice, none;
  LayoutProjectorOverlayPanel(&panel, bd_, 0.3, 0.6, 1);
  LayoutProjectorOverlayPanel(&twice, bd_, 0.3, 0.6, 2);
  ASSERT_TRUE(panel.valid);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // Comparing arrays checks all six values at once.
  EXPECT_EQ((std::array{panel.minX, panel.maxX, panel.minY, panel.maxY, panel.x, panel.y}),
            (std::array{grid.min_x, grid.max_x, grid.min_y, grid.max_y, grid.x, grid.y}));
  EXPECT_GT(panel.width, 0);
  EXPECT_GT(panel.height, panel.width * 0.5);
  EXPECT_DOUBLE_EQ(twice.width, 2 * panel.width);
  // Set to true beforehand, so that false afterwards proves that the call reset the struct and did
  // not merely leave it alone.
  none.valid = true;
  LayoutProjectorOverlayPanel(&none, nullptr, 0.3, 0.6, 1);
  EXPECT_FALSE(none.valid);
}

}  // namespace
