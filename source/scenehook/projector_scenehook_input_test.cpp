// The scene hook's viewport input and cursors, played through the view as a user would: Ctrl
// drags of the projector overlay panel, the lens-shift pad drag and its double-click reset, the
// handle drag of tool 200000088, and the cursors over panels, grips and pads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "cinema/document.h"
#include "cinema/threads.h"
#include "cinema/tools.h"
#include "cinema/view_input.h"
#include "lighting/luma_map_overlay.h"
#include "projector/projector_interaction.h"
#include "projector/viewport/hud_layout.h"
#include "projector/viewport/projector_handles_fixture.h"
#include "scenehook/projector_overlay_hit.h"
#include "scenehook/projector_scenehook.h"

using namespace cinema;
using namespace talvo;

namespace {

using T = InputEventType;

constexpr Int32 kHandleTool = 200000088;

class SceneHookInputTest : public ProjectorHandlesTest {
 protected:
  void SetUp() override {
    ProjectorHandlesTest::SetUp();
    ASSERT_TRUE(RegisterProjectorSceneHook());
    hook_ = GetProjectorSceneHook(doc_);
    ASSERT_NE(hook_, nullptr);
    SetProjectorPrefs1060To1062(0, 1, 1);
    SetProjectorPrefs1070To1072(0, 1, 1);
  }

  ViewInput Play(const InputTimeline& timeline) { return PlayViewInput(doc_, bd_, timeline); }
  // A press and its release at the same millisecond: a click that does not move.
  static void AddClick(InputTimeline& t, UInt32 at, Vector where, Int32 qualifiers = 0) {
    t.events.push_back(Event(at, T::MouseDown, where, qualifiers));
    t.events.push_back(Event(at, T::MouseUp, where, qualifiers));
  }
  // The scene hooks' answer to a left press at the point, as the host asks them first.
  bool HooksConsume(Vector at, Int32 qualifiers) {
    InputTimeline none;
    InputPlayer player(none);
    EditorWindow win(&player);
    return doc_->SceneHookMouseInput(bd_, &win, MakeInputMessage(Event(0, T::MouseDown, at, qualifiers)));
  }

  Vector Pad() const { return {std::round(kPadX), std::round(kPadY), 0}; }
  std::pair<double, double> Shift() const { return {Param(kProjShiftH), Param(kProjShiftV)}; }
  static OverlayPanelPlacement PanelPrefs() {
    OverlayPanelPlacement p;
    GetProjectorPrefs1060To1062(&p.x, &p.y, &p.size);
    return p;
  }
  static OverlayPanelPlacement LegendPrefs() {
    OverlayPanelPlacement p;
    GetProjectorPrefs1070To1072(&p.x, &p.y, &p.size);
    return p;
  }
  OverlayPanelLayout PanelLayout(const OverlayPanelPlacement& p) const {
    OverlayPanelLayout l;
    LayoutProjectorOverlayPanel(&l, bd_, p.x, p.y, p.size);
    return l;
  }
  // A point on a cell's header band, away from the pad.
  Vector PanelHeader() const {
    const HudPanelPlace place = HudPanelPlacement(Gen(), op_, bd_);
    return {std::round(place.centre_x), std::round(place.centre_y - place.size * 1.7 / 2 - 5), 0};
  }
  // The lower-right corner of the first panel's square: the resize grip.
  Vector Grip() const {
    const ShiftZoneMapping zone = ShiftZoneLayout(Gen(), op_, bd_);
    return {std::round(zone.centre_x + zone.mean_radius), std::round(zone.centre_y + zone.mean_radius), 0};
  }
  // A point on the projector's body, off its pad and panel.
  Vector Body() const {
    const Vector lens = Screen(kHandleLens);
    return {std::round(lens.x) - 30, std::round(lens.y), 0};
  }
  static bool OnThousandths(double v) { return std::fabs(v * 1000 - std::round(v * 1000)) < 1e-9; }
  int Projectors() const {
    int n = 0;
    for (BaseObject* o = doc_->GetFirstObject(); o; o = o->GetNext()) n += o->GetType() == kProjectorGeneratorId;
    return n;
  }

  ProjectorSceneHook* hook_ = nullptr;
};

TEST_F(SceneHookInputTest, CtrlDragMovesTheProjectorPanelInThousandths) {
  const OverlayPanelPlacement before = PanelPrefs();
  const OverlayPanelLayout start = PanelLayout(before);
  ASSERT_TRUE(start.valid);
  const Vector at = PanelHeader();
  ASSERT_EQ(HitTestProjectorOverlay(doc_, bd_, Int32(at.x), Int32(at.y)), kOverlayHitCell);
  const Int32 undo = doc_->GetUndoCount();
  const ViewInput input = Play(Drag(1000, at, {{20, -10}, {41, -33}}, kQualifierCtrl));

  const OverlayPanelPlacement after = PanelPrefs();
  EXPECT_EQ(after.size, before.size);
  EXPECT_TRUE(OnThousandths(after.x) && OnThousandths(after.y)) << after.x << " " << after.y;
  // The panel's corner followed the mouse, to the rounding of its placement.
  const OverlayPanelLayout moved = PanelLayout(after);
  EXPECT_NEAR(moved.x, start.x + 41, 0.0005 * (start.maxX - start.minX) + 1e-9);
  EXPECT_NEAR(moved.y, start.y - 33, 0.0005 * (start.maxY - start.minY) + 1e-9);
  // The hook took the click: no handle drag of the host, no scene change, the legend stays.
  EXPECT_TRUE(input.HandleDrags().empty());
  EXPECT_EQ(doc_->GetUndoCount(), undo);
  EXPECT_EQ(Shift(), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(LegendPrefs(), (OverlayPanelPlacement{0, 1, 1}));
}

TEST_F(SceneHookInputTest, CtrlDragOnTheGripResizesTheProjectorPanelFromItsCorner) {
  SetProjectorPrefs1060To1062(0.5, 0.5, 1);
  const OverlayPanelLayout start = PanelLayout(PanelPrefs());
  const Vector at = Grip();
  ASSERT_EQ(HitTestProjectorOverlay(doc_, bd_, Int32(at.x), Int32(at.y)), kOverlayHitGrip);
  Play(Drag(1000, at, {{30, 30}}, kQualifierCtrl));

  const OverlayPanelPlacement after = PanelPrefs();
  EXPECT_GT(after.size, 1);
  EXPECT_TRUE(OnThousandths(after.size)) << after.size;
  const OverlayPanelLayout grown = PanelLayout(after);
  EXPECT_NEAR(grown.x, start.x, 0.0005 * (grown.maxX - grown.minX) + 1e-9);
  EXPECT_NEAR(grown.y, start.y, 0.0005 * (grown.maxY - grown.minY) + 1e-9);
}

// The legend is tested before the projector panel, for the drag and for the cursor.
TEST_F(SceneHookInputTest, WhereLegendAndPanelOverlapTheLegendIsDragged) {
  hook_->LumaOverlay().legendShown = true;
  const OverlayPanelLayout legend = LayoutLumaLegend(bd_, LegendPrefs());
  ASSERT_TRUE(legend.valid);
  // Both panels sit in the lower-left corner: a point inside the legend box that is also on a
  // cell of the projector panel.
  Vector at;
  bool found = false;
  for (double y = legend.y + 2; y < legend.y + legend.height - 12 && !found; y += 2)
    for (double x = legend.x + 2; x < legend.x + legend.width - 12 && !found; x += 2)
      if (HitTestProjectorOverlay(doc_, bd_, Int32(x), Int32(y)) == kOverlayHitCell) at = {x, y, 0}, found = true;
  ASSERT_TRUE(found);
  ASSERT_EQ(HitTestLumaLegend(hook_->LumaOverlay(), bd_, Int32(at.x), Int32(at.y)), 1);

  EXPECT_EQ(Play({{Event(500, T::MouseMove, at, kQualifierCtrl)}}).GetCursor(), 13);
  const Vector grip{std::round(legend.x + legend.width), std::round(legend.y + legend.height), 0};
  EXPECT_EQ(Play({{Event(600, T::MouseMove, grip, kQualifierCtrl)}}).GetCursor(), 18);

  Play(Drag(1000, at, {{40, -30}}, kQualifierCtrl));
  const OverlayPanelPlacement after = LegendPrefs();
  EXPECT_GT(after.x, 0);
  EXPECT_LT(after.y, 1);
  EXPECT_EQ(after.size, 1);
  EXPECT_TRUE(OnThousandths(after.x) && OnThousandths(after.y));
  EXPECT_EQ(PanelPrefs(), (OverlayPanelPlacement{0, 1, 1}));
}

TEST_F(SceneHookInputTest, APadDragMovesTheLensShiftInOneUndoStep) {
  const Int32 undo = doc_->GetUndoCount();
  const ViewInput input = Play(Drag(1000, Pad(), {{6, -4}, {14, -8}}));
  EXPECT_GT(Shift().first, 0);
  EXPECT_GT(Shift().second, 0);
  EXPECT_TRUE(input.HandleDrags().empty());  // the hook's drag, not the host's handle drag
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(Shift(), (std::pair<double, double>{0, 0}));
}

// Two unmoved clicks on the pad are a double click when the second comes less than 400 ms
// after the first; the reset is one undo step.
TEST_F(SceneHookInputTest, TwoQuickUnmovedClicksResetTheLensShift) {
  struct Case {
    UInt32 gap;
    bool reset;
  } cases[] = {{399, true}, {400, false}, {1, true}, {5000, false}};
  UInt32 t = 1000;
  for (const Case& c : cases) {
    bc_->SetFloat(kProjShiftH, 0.02);
    bc_->SetFloat(kProjShiftV, -0.01);
    const auto before = Shift();
    const Int32 undo = doc_->GetUndoCount();
    InputTimeline timeline;
    AddClick(timeline, t, Pad());
    AddClick(timeline, t + c.gap, Pad());
    Play(timeline);
    t += c.gap + 10000;  // the next case starts well apart
    if (c.reset) {
      EXPECT_EQ(Shift(), (std::pair<double, double>{0, 0})) << c.gap;
      EXPECT_EQ(doc_->GetUndoCount(), undo + 1) << c.gap;
      ASSERT_TRUE(doc_->DoUndo());
      EXPECT_EQ(Shift(), before) << c.gap;
    } else {
      EXPECT_EQ(Shift(), before) << c.gap;
      EXPECT_EQ(doc_->GetUndoCount(), undo) << c.gap;
    }
  }
}

// Three quick clicks: the first two reset, and the third is a single click again because the
// reset cleared the click memory.
TEST_F(SceneHookInputTest, ADoubleClickUsesUpTheClickMemory) {
  bc_->SetFloat(kProjShiftH, 0.02);
  InputTimeline timeline;
  AddClick(timeline, 1000, Pad());
  AddClick(timeline, 1100, Pad());
  Play(timeline);
  ASSERT_EQ(Shift().first, 0);
  bc_->SetFloat(kProjShiftH, 0.02);
  const Int32 undo = doc_->GetUndoCount();
  InputTimeline third;
  AddClick(third, 1200, Pad());
  Play(third);
  EXPECT_EQ(Shift().first, 0.02);
  EXPECT_EQ(doc_->GetUndoCount(), undo);
}

// The host marks a double click by its double-click entry or by the qualifier bit 0x8000;
// either resets at once, without an earlier click.
TEST_F(SceneHookInputTest, AClickTheHostMarksAsDoubleResets) {
  bc_->SetFloat(kProjShiftH, 0.02);
  InputTimeline timeline{{Event(5000, T::DoubleClick, Pad())}};
  const Int32 undo = doc_->GetUndoCount();
  Play(timeline);
  EXPECT_EQ(Shift().first, 0);
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);

  struct Case {
    std::string what;
    bool entry;
    Int32 qualifier;
  } cases[] = {{"entry only", true, 0}, {"qualifier only", false, kQualifierDoubleClick}};
  for (const Case& c : cases) {
    bc_->SetFloat(kProjShiftH, 0.02);
    BaseContainer msg = MakeInputMessage(Event(0, T::MouseDown, Pad()));
    msg.SetBool(kInputDoubleClick, c.entry);
    msg.SetInt32(kInputQualifier, c.qualifier);
    InputTimeline none;
    InputPlayer player(none);
    EditorWindow win(&player);
    EXPECT_TRUE(doc_->SceneHookMouseInput(bd_, &win, msg)) << c.what;
    EXPECT_EQ(Shift().first, 0) << c.what;
  }
}

// A click that drags the shift leaves no click memory: a quick unmoved click after it is a
// single click and keeps the dragged shift.
TEST_F(SceneHookInputTest, AMovingClickLeavesNoClickMemory) {
  InputTimeline timeline = Drag(1000, Pad(), {{10, 0}});
  const UInt32 end = timeline.events.back().time;
  timeline.events.push_back(Event(end + 50, T::MouseDown, Pad()));
  timeline.events.push_back(Event(end + 50, T::MouseUp, Pad()));
  Play(timeline);
  EXPECT_GT(Shift().first, 0);
}

TEST_F(SceneHookInputTest, ShiftOrCtrlClicksOnAProjectorDragItsHandlesOnlyUnderTool200000088) {
  ASSERT_EQ(PickProjectorAtCursor(doc_, bd_, Int32(Body().x), Int32(Body().y)), op_);
  // A consumed click ran the handle drag: motionless, it is undone, and with Ctrl it
  // deselects the projector (an undo step of its own).
  struct Case {
    Int32 tool;
    Int32 qualifiers;
    bool consumed;
    bool selected;
  } cases[] = {{0, kQualifierShift, false, true},          {0, kQualifierCtrl, false, true},
               {kHandleTool + 1, kQualifierShift, false, true}, {kHandleTool, 0, false, true},
               {kHandleTool, kQualifierShift, true, true},  {kHandleTool, kQualifierCtrl, true, false}};
  for (const Case& c : cases) {
    SetActiveToolId(doc_, c.tool);
    doc_->SetActiveObject(op_);
    const Int32 undo = doc_->GetUndoCount();
    EXPECT_EQ(HooksConsume(Body(), c.qualifiers), c.consumed) << c.tool << " " << c.qualifiers;
    EXPECT_EQ(op_->GetBit(kBitActive), c.selected) << c.tool << " " << c.qualifiers;
    EXPECT_EQ(doc_->GetUndoCount(), undo + (c.selected ? 0 : 1));
    EXPECT_NEAR(Length(op_->GetMg().off), 0, 1e-9);
    EXPECT_EQ(Projectors(), 1);
  }

  // Under the tool a Shift drag moves the projector, a Ctrl drag moves a copy.
  SetActiveToolId(doc_, kHandleTool);
  doc_->SetActiveObject(op_);
  Play(Drag(1000, Body(), {{0, -10}, {0, -40}}, kQualifierShift));
  EXPECT_EQ(Projectors(), 1);
  EXPECT_NEAR(Length(op_->GetMg().off - Vector{0, 40, 0}), 0, 1e-9);
  ASSERT_TRUE(doc_->DoUndo());
  Play(Drag(2000, Body(), {{0, -10}, {0, -40}}, kQualifierCtrl));
  EXPECT_EQ(Projectors(), 2);
}

TEST_F(SceneHookInputTest, CursorsOverPadsPanelsAndGrips) {
  struct Case {
    std::string what;
    Vector at;
    Int32 qualifiers;
    Int32 cursor;
  } cases[] = {
      {"pad", Pad(), 0, 13},
      {"pad with Ctrl", Pad(), kQualifierCtrl, 13},
      {"panel header with Ctrl", PanelHeader(), kQualifierCtrl, 13},
      {"panel header", PanelHeader(), 0, 0},
      {"grip with Ctrl", Grip(), kQualifierCtrl, 18},
      {"far corner with Ctrl", {790, 5, 0}, kQualifierCtrl, 0},
  };
  for (const Case& c : cases) {
    const ViewInput input = Play({{Event(1000, T::MouseMove, c.at, c.qualifiers)}});
    EXPECT_EQ(input.GetCursor(), c.cursor) << c.what;
  }
}

TEST_F(SceneHookInputTest, WithoutDocumentViewOrWindowNothingIsAnswered) {
  InputTimeline none;
  InputPlayer player(none);
  EditorWindow win(&player);
  const BaseContainer msg = MakeInputMessage(Event(0, T::DoubleClick, Pad()));
  bc_->SetFloat(kProjShiftH, 0.02);
  EXPECT_FALSE(hook_->MouseInput(nullptr, nullptr, bd_, &win, msg));
  EXPECT_FALSE(hook_->MouseInput(nullptr, doc_, nullptr, &win, msg));
  EXPECT_FALSE(hook_->MouseInput(nullptr, doc_, bd_, nullptr, msg));
  EXPECT_EQ(Shift().first, 0.02);
  BaseContainer bc;
  EXPECT_FALSE(hook_->GetCursorInfo(nullptr, nullptr, bd_, Pad().x, Pad().y, bc));
  EXPECT_FALSE(hook_->GetCursorInfo(nullptr, doc_, nullptr, Pad().x, Pad().y, bc));
  EXPECT_FALSE(bc.GetData(kResultCursor));
  // Released buttons and the right button are not the hook's.
  BaseContainer release = MakeInputMessage(Event(0, T::MouseUp, Pad()));
  BaseContainer right = MakeInputMessage(Event(0, T::MouseDown, Pad()));
  right.SetInt32(kInputChannel, kInputChannelRight);
  EXPECT_FALSE(hook_->MouseInput(nullptr, doc_, bd_, &win, release));
  EXPECT_FALSE(hook_->MouseInput(nullptr, doc_, bd_, &win, right));
}

}  // namespace
