/*
 * Plays scripted mouse and key input through DragOverlayPanel and checks where the panel ends up.
 * The placement under test lives in the fixture: the drag reads and writes it through two
 * callbacks, while Layout turns it into pixels in a fixed view. Drag builds the timeline, runs one
 * drag and records the drag starts the window saw. It does not reset the placement, so a test that
 * drags repeatedly from the same start has to set it again.
 */
#include <algorithm>

#include "cinema/document.h"
#include "cinema/view.h"
#include "cinema_testing.h"
#include "lighting/lux_meter_tool.h"
#include "module_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

// A panel of 200 x 100 pixels at scale 1 in a 1000 x 600 view; its left edge ranges over
// 0..(1000 - width), its top over 0..(600 - height).
OverlayPanelLayout Layout(const OverlayPanelPlacement& p) {
  OverlayPanelLayout l;
  l.valid = true;
  l.width = 200 * p.size;
  l.height = 100 * p.size;
  l.minX = 0;
  l.maxX = 1000 - l.width;
  l.minY = 0;
  l.maxY = 600 - l.height;
  // The placement is a fraction of the room left, not of the view: at size 1, 0.25 of 800 gives a
  // left edge of 200. A larger panel has less room, so the same fraction then means another pixel.
  l.x = l.minX + p.x * (l.maxX - l.minX);
  l.y = l.minY + p.y * (l.maxY - l.minY);
  return l;
}

class OverlayPanelDragTest : public ModuleTest {
 protected:
  // Presses at (100, 100), then the moves, then the end event.
  bool Drag(bool resize, const std::vector<Vector>& moves, InputEventType end = InputEventType::MouseUp) {
    InputTimeline t;
    UInt32 time = 0;
    for (const Vector& m : moves) {
      InputEvent e;
      e.time = ++time;
      e.type = InputEventType::MouseMove;
      e.x = m.x;
      e.y = m.y;
      t.events.push_back(e);
    }
    InputEvent last;
    last.time = ++time;
    last.type = end;
    last.key = kKeyEscape;
    t.events.push_back(last);
    InputPlayer player(t);
    EditorWindow win(&player);
    // The press is handed over as the starting message; the timeline holds only what follows it.
    InputEvent press;
    press.type = InputEventType::MouseDown;
    press.x = 100;
    press.y = 100;
    BaseDocument* doc = BaseDocument::Alloc();
    const bool ok = DragOverlayPanel(doc->GetActiveBaseDraw(), &win, MakeInputMessage(press), resize,
                                     [this] { return placement_; },
                                     [this](const OverlayPanelPlacement& p) { placement_ = p, ++sets_; }, Layout);
    // Overwritten by each drag, whereas sets_ keeps counting until a test clears it.
    starts_ = win.DragStarts();
    BaseDocument::Free(doc);
    return ok;
  }
  OverlayPanelPlacement placement_{0.25, 0.5, 1};
  int sets_ = 0;
  std::vector<EditorWindow::DragStart> starts_;
};

TEST_F(OverlayPanelDragTest, MovingFollowsTheMouseAndPinsAtTheEdges) {
  struct Case {
    std::vector<Vector> moves;
    double x, y;
  };
  // Start: left edge 200 of 0..800, top 250 of 0..500.
  for (const Case& c : {Case{{{180, 150}}, 0.35, 0.6}, Case{{{150, 100}, {180, 150}}, 0.35, 0.6},
                        Case{{{-2000, 100}}, 0, 0.5}, Case{{{100, 5000}}, 0.25, 1}}) {
    // A move of (80, 50) gives 280 / 800 = 0.35 and 300 / 500 = 0.6, with or without a stop on the
    // way. Far moves pin at 0 or 1 on their own axis and leave the other unchanged.
    placement_ = {0.25, 0.5, 1};
    ASSERT_TRUE(Drag(false, c.moves));
    EXPECT_NEAR(placement_.x, c.x, 1e-12);
    EXPECT_NEAR(placement_.y, c.y, 1e-12);
    EXPECT_EQ(placement_.size, 1);
  }
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0], (EditorWindow::DragStart{kKeyMouseLeft, 100, 100, kMouseDragFlagsDefault}));
}

TEST_F(OverlayPanelDragTest, ResizingScalesFromTheGripAndKeepsTheTopLeftPixel) {
  struct Case {
    Vector to;
    double size;
  };
  // 100 pixels right and down on 200 x 100: (100 / 100 + 100 / 200) x 0.5 + 1 = 1.75.
  for (const Case c : {Case{{200, 200}, 1.75}, Case{{5000, 5000}, 4}, Case{{-5000, -5000}, 0.25}}) {
    placement_ = {0.25, 0.5, 1};
    ASSERT_TRUE(Drag(true, {c.to}));
    EXPECT_NEAR(placement_.size, c.size, 1e-12);
    const OverlayPanelLayout l = Layout(placement_);
    // At 1.75 the panel is 350 wide and 650 remain, so the corner stays at 200 with a new
    // fraction. At 4 it is 800 x 400 and only 200 remain both ways, so the check is skipped.
    if (l.maxX > 200 && l.maxY > 250) {  // room left to keep the corner where it was
      EXPECT_NEAR(l.x, 200, 1e-9);
      EXPECT_NEAR(l.y, 250, 1e-9);
    }
  }
}

TEST_F(OverlayPanelDragTest, ACancelledDragPutsThePanelBackAndABadStartDoesNotDrag) {
  ASSERT_TRUE(Drag(false, {{300, 300}}, InputEventType::KeyDown));
  EXPECT_EQ(placement_, (OverlayPanelPlacement{0.25, 0.5, 1}));
  EXPECT_EQ(sets_, 2);  // the move, then the start again

  // A still mouse writes nothing.
  sets_ = 0;
  ASSERT_TRUE(Drag(false, {{100, 100}}));
  EXPECT_EQ(sets_, 0);

  InputTimeline none;
  InputPlayer player(none);
  EditorWindow win(&player);
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDraw* bd = doc->GetActiveBaseDraw();
  const auto get = [this] { return placement_; };
  const auto set = [this](const OverlayPanelPlacement& p) { placement_ = p; };
  const auto empty = [](const OverlayPanelPlacement&) { return OverlayPanelLayout{}; };
  // Resizing scales by the mouse's travel over the panel's height, so a height of 0 has to be
  // refused before a drag begins.
  const auto flat = [](const OverlayPanelPlacement& p) {
    OverlayPanelLayout l = Layout(p);
    l.height = 0;
    return l;
  };
  BaseContainer msg;
  EXPECT_FALSE(DragOverlayPanel(nullptr, &win, msg, false, get, set, Layout));
  EXPECT_FALSE(DragOverlayPanel(bd, nullptr, msg, false, get, set, Layout));
  EXPECT_FALSE(DragOverlayPanel(bd, &win, msg, false, nullptr, set, Layout));
  EXPECT_FALSE(DragOverlayPanel(bd, &win, msg, false, get, set, empty));
  EXPECT_FALSE(DragOverlayPanel(bd, &win, msg, true, get, set, flat));
  EXPECT_TRUE(win.DragStarts().empty());
  BaseDocument::Free(doc);
}

}  // namespace
