// The throw-ratio scale in the active view, played through the host's input: a click on
// another lens's bar takes that lens with a ratio inside its window, a drag along the scale
// moves the ratio; each is undone by one undo step. A scale that is not drawn takes no drag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cinema/document.h"
#include "cinema/input.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
#include "cinema/view_input.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector_state_fixture.h"
#include "projector/viewport/projector_handles.h"

using namespace cinema;
using namespace talvo;

namespace {

#if defined(TALVO_SAMPLE_DATABASE)

class ProjectorGaugeHandlesTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    // Model 1: lens 3 covers 1.2 to 1.5, lens 4 1.5 to 2.
    op_ = NewProjector(1, 4);
    bc_ = op_->GetDataInstance();
    bc_->SetBool(kProjLensLock, false);
    doc_->SetActiveObject(op_);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    bc_->SetFloat(kProjThrowRatio, 1.7);
    bd_ = doc_->GetActiveBaseDraw();
    bd_->SetFrame(800, 450);
    DrawView(doc_, bd_);  // lays the scale out
    layout_ = CurrentGaugeLayout(*Gen(op_));
    ASSERT_TRUE(layout_.valid);
  }
  const GaugeBand* Band(Int32 lens) const {
    for (const GaugeBand& b : layout_.bands)
      if (b.lens_id == lens) return &b;
    return nullptr;
  }
  // A point on the bar at the ratio's marker, and a step of the given length along the scale
  // towards higher ratios.
  struct MarkerDrag {
    double x, y, dx, dy;
  };
  MarkerDrag FromTheMarker(const GaugeBand& bar, double step) const {
    if (layout_.along_x) return {layout_.marker_position, (bar.y1 + bar.y2) / 2, step, 0};
    return {(bar.x1 + bar.x2) / 2, layout_.marker_position, 0, -step};
  }
  static InputEvent Event(UInt32 t, InputEventType type, double x, double y) {
    InputEvent e;
    e.time = t, e.type = type, e.x = std::round(x), e.y = std::round(y);
    return e;
  }
  BaseObject* op_ = nullptr;
  BaseContainer* bc_ = nullptr;
  BaseDraw* bd_ = nullptr;
  GaugeLayout layout_;
};

TEST_F(ProjectorGaugeHandlesTest, AClickOnAnotherLensBarTakesThatLensAndUndoesAsOneStep) {
  const GaugeBand* bar = Band(3);
  ASSERT_NE(bar, nullptr);
  const double x = (bar->x1 + bar->x2) / 2, y = (bar->y1 + bar->y2) / 2;
  EXPECT_EQ(Gen(op_)->DetectHandle(op_, bd_, Int32(std::round(x)), Int32(std::round(y)), 0), kHandleGauge);
  const Int32 undo = doc_->GetUndoCount();
  const ViewInput input = PlayViewInput(
      doc_, bd_, {{Event(1000, InputEventType::MouseDown, x, y), Event(1016, InputEventType::MouseUp, x, y)}});
  ASSERT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{kHandleGauge, false}}));
  EXPECT_EQ(bc_->GetInt32(kProjLens), 3);
  const double ratio = bc_->GetFloat(kProjThrowRatio);
  EXPECT_GE(ratio, 1.2);
  EXPECT_LE(ratio, 1.5);
  EXPECT_EQ(Resolve(op_)->lens_id, 3);
  // The pick and the click's drag are one step.
  ASSERT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(bc_->GetInt32(kProjLens), 4);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjThrowRatio), 1.7);
}

TEST_F(ProjectorGaugeHandlesTest, ADragAlongTheScaleMovesTheRatioAsOneUndoStep) {
  const GaugeBand* bar = Band(4);
  ASSERT_NE(bar, nullptr);
  // On the current lens's bar at the ratio's marker: no pick, only the drag.
  const auto [x, y, dx, dy] = FromTheMarker(*bar, 30);
  const Int32 undo = doc_->GetUndoCount();
  const ViewInput input = PlayViewInput(doc_, bd_,
                                        {{Event(1000, InputEventType::MouseDown, x, y),
                                          Event(1016, InputEventType::MouseMove, x + dx / 2, y + dy / 2),
                                          Event(1032, InputEventType::MouseMove, x + dx, y + dy),
                                          Event(1048, InputEventType::MouseUp, x + dx, y + dy)}});
  ASSERT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{kHandleGauge, false}}));
  const double moved = bc_->GetFloat(kProjThrowRatio);
  EXPECT_GT(moved, 1.7);
  // The drag counts from its first move: 15 pixels of the logarithmic axis.
  double start = layout_.along_x ? layout_.bar_box.left : layout_.bar_box.bottom;
  double end = layout_.along_x ? layout_.bar_box.right : layout_.bar_box.top;
  const double expected = 1.7 * std::pow(layout_.range_max / layout_.range_min, 15 / std::abs(end - start));
  EXPECT_NEAR(moved, expected, expected * 0.02);
  EXPECT_EQ(bc_->GetInt32(kProjLens), 4);
  ASSERT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjThrowRatio), 1.7);
}

// A scale that is not drawn takes no drag: a locked lens, a custom projector, the lens windows
// switched off, a projector switched off or another active object leave no layout behind, and a
// drag where the scale was keeps the ratio. Shown again, the scale answers again.
TEST_F(ProjectorGaugeHandlesTest, AScaleThatIsNotDrawnTakesNoDrag) {
  const GaugeBand* bar = Band(4);
  ASSERT_NE(bar, nullptr);
  const auto [x, y, dx, dy] = FromTheMarker(*bar, 30);
  const InputTimeline drag{{Event(1000, InputEventType::MouseDown, x, y),
                            Event(1016, InputEventType::MouseMove, x + dx / 2, y + dy / 2),
                            Event(1032, InputEventType::MouseMove, x + dx, y + dy),
                            Event(1048, InputEventType::MouseUp, x + dx, y + dy)}};
  BaseObject* other = BaseObject::Alloc(kObjectNull);
  doc_->InsertObject(other, nullptr, nullptr);
  struct Case {
    const char* what;
    std::function<void(bool hidden)> set;
  };
  const Case cases[] = {
      {"lens locked", [&](bool hidden) { bc_->SetBool(kProjLensLock, hidden); }},
      {"custom projector", [&](bool hidden) { bc_->SetInt32(kProjSource, hidden ? 1 : 0); }},
      {"lens windows off", [&](bool hidden) { bc_->SetBool(kProjDrawLensWindow, !hidden); }},
      {"projector off", [&](bool hidden) { bc_->SetBool(kManagerActive, !hidden); }},
      {"another object active", [&](bool hidden) { doc_->SetActiveObject(hidden ? other : op_); }},
  };
  for (const Case& c : cases) {
    c.set(true);
    ASSERT_TRUE(doc_->ExecutePasses(true, true, true));
    DrawView(doc_, bd_);
    EXPECT_FALSE(CurrentGaugeLayout(*Gen(op_)).valid) << c.what;
    EXPECT_NE(Gen(op_)->DetectHandle(op_, bd_, Int32(std::round(x)), Int32(std::round(y)), 0), kHandleGauge) << c.what;
    // A hover first lets the switch settle (a custom projector clamps its ratio on a later build).
    PlayViewInput(doc_, bd_, {{Event(900, InputEventType::MouseMove, x, y)}});
    const double ratio = bc_->GetFloat(kProjThrowRatio);
    const ViewInput input = PlayViewInput(doc_, bd_, drag);
    for (const ViewInput::HandleDrag& d : input.HandleDrags()) EXPECT_NE(d.handle, kHandleGauge) << c.what;
    EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjThrowRatio), ratio) << c.what;
    c.set(false);
    bc_->SetFloat(kProjThrowRatio, 1.7);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    DrawView(doc_, bd_);
    EXPECT_TRUE(CurrentGaugeLayout(*Gen(op_)).valid) << c.what;
    EXPECT_EQ(Gen(op_)->DetectHandle(op_, bd_, Int32(std::round(x)), Int32(std::round(y)), 0), kHandleGauge) << c.what;
  }
}

// Scripted input reaches the scale where the view shows it now: the view, grown since its last
// drawing, is drawn before the press, so a drag at the grown view's marker moves the ratio.
TEST_F(ProjectorGaugeHandlesTest, ADragReachesTheScaleWhereTheViewNowShowsIt) {
  bd_->SetFrame(1200, 700);
  DrawView(doc_, bd_);
  const GaugeLayout grown = CurrentGaugeLayout(*Gen(op_));
  ASSERT_TRUE(grown.valid);
  bd_->SetFrame(800, 450);
  DrawView(doc_, bd_);
  bd_->SetFrame(1200, 700);  // grown, not drawn yet
  const GaugeBand* bar = nullptr;
  for (const GaugeBand& b : grown.bands)
    if (b.lens_id == 4) bar = &b;
  ASSERT_NE(bar, nullptr);
  const double x = grown.along_x ? grown.marker_position : (bar->x1 + bar->x2) / 2;
  const double y = grown.along_x ? (bar->y1 + bar->y2) / 2 : grown.marker_position;
  ASSERT_FALSE(x >= layout_.panel_box.left && x <= layout_.panel_box.right && y >= layout_.panel_box.top &&
               y <= layout_.panel_box.bottom);  // outside the scale of the last drawing
  const double dx = grown.along_x ? 30 : 0, dy = grown.along_x ? 0 : -30;
  const ViewInput input = PlayViewInput(doc_, bd_,
                                        {{Event(1000, InputEventType::MouseDown, x, y),
                                          Event(1016, InputEventType::MouseMove, x + dx / 2, y + dy / 2),
                                          Event(1032, InputEventType::MouseMove, x + dx, y + dy),
                                          Event(1048, InputEventType::MouseUp, x + dx, y + dy)}});
  ASSERT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{kHandleGauge, false}}));
  EXPECT_GT(bc_->GetFloat(kProjThrowRatio), 1.7);
}

// Views drawn on worker threads during a scale drag read the drag's frozen range through the
// state lock: the drag's result is the same as on one thread (clean under ThreadSanitizer).
TEST_F(ProjectorGaugeHandlesTest, ADragWhileViewsDrawOnWorkerThreadsMovesTheRatio) {
  const GaugeBand* bar = Band(4);
  ASSERT_NE(bar, nullptr);
  const auto [x, y, dx, dy] = FromTheMarker(*bar, 3);
  InputTimeline timeline;
  timeline.events.push_back(Event(1000, InputEventType::MouseDown, x, y));
  for (int k = 1; k <= 10; ++k)
    timeline.events.push_back(Event(1000 + 16 * k, InputEventType::MouseMove, x + dx * k, y + dy * k));
  timeline.events.push_back(Event(1200, InputEventType::MouseUp, x + dx * 10, y + dy * 10));
  cinema::testing::SetWorkerThreads(true);
  const ViewInput input = PlayViewInput(doc_, bd_, timeline);
  DrawView(doc_, bd_);
  cinema::testing::SetWorkerThreads(false);
  ASSERT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{kHandleGauge, false}}));
  const double start = layout_.along_x ? layout_.bar_box.left : layout_.bar_box.bottom;
  const double end = layout_.along_x ? layout_.bar_box.right : layout_.bar_box.top;
  const double expected = 1.7 * std::pow(layout_.range_max / layout_.range_min, 27 / std::abs(end - start));
  EXPECT_NEAR(bc_->GetFloat(kProjThrowRatio), expected, expected * 0.02);
}

// With Ctrl the panel moves (its place in 1023 and 1024, fractions of the view) and its grip
// resizes the bars (thickness 1021 in [2, 24], length factor 1022 in [0.1, 1]).
TEST_F(ProjectorGaugeHandlesTest, WithCtrlThePanelMovesAndItsGripResizesTheBars) {
  const GaugeBox panel = layout_.panel_box, grip = layout_.grip_box;
  const double px = (panel.left + panel.right) / 2, py = panel.top + 5;
  const double gx = (grip.left + grip.right) / 2, gy = (grip.top + grip.bottom) / 2;
  EXPECT_EQ(Gen(op_)->DetectHandle(op_, bd_, Int32(px), Int32(py), kQualifierCtrl), kHandleGaugePanel);
  EXPECT_EQ(Gen(op_)->DetectHandle(op_, bd_, Int32(gx), Int32(gy), kQualifierCtrl), kHandleGaugeResize);
  const auto drag = [&](double x, double y, double dx, double dy) {
    InputEvent down = Event(1000, InputEventType::MouseDown, x, y), first = Event(1016, InputEventType::MouseMove, x, y),
               move = Event(1032, InputEventType::MouseMove, x + dx, y + dy), up = Event(1048, InputEventType::MouseUp, x + dx, y + dy);
    for (InputEvent* e : {&down, &first, &move, &up}) e->qualifiers = kQualifierCtrl;
    first.x += 1;  // the first move records the start
    return PlayViewInput(doc_, bd_, {{down, first, move, up}}).HandleDrags();
  };
  EXPECT_EQ(drag(px, py, -1e4, -1e4), (std::vector<ViewInput::HandleDrag>{{kHandleGaugePanel, false}}));
  EXPECT_EQ(GetProjectorPref(1023), 0);
  EXPECT_EQ(GetProjectorPref(1024), 0);
  DrawView(doc_, bd_);
  layout_ = CurrentGaugeLayout(*Gen(op_));
  const GaugeBox g = layout_.grip_box;
  EXPECT_EQ(drag((g.left + g.right) / 2, (g.top + g.bottom) / 2, 1e4, 1e4),
            (std::vector<ViewInput::HandleDrag>{{kHandleGaugeResize, false}}));
  EXPECT_EQ(GetProjectorPref(1021), 24);
  EXPECT_EQ(GetProjectorPref(1022), 1);
  // The grown panel's grip, where the view now draws it.
  DrawView(doc_, bd_);
  const GaugeBox grown = CurrentGaugeLayout(*Gen(op_)).grip_box;
  drag((grown.left + grown.right) / 2, (grown.top + grown.bottom) / 2, -1e4, -1e4);
  EXPECT_EQ(GetProjectorPref(1021), 2);
  EXPECT_NEAR(GetProjectorPref(1022), 0.1, 1e-12);
  for (const auto& [id, value] : {std::pair{1021, 4.0}, {1022, 0.9}, {1023, -1.0}, {1024, -1.0}})
    SetProjectorPref(id, value);
}

#endif

}  // namespace
