// The projector's interaction functions for the scene hook and the dialogs: the lens-shift pad
// drag (Escape, undo, the update throttle), the handle drag with its copy and deselection, the
// axis pick, and the accessors.
#include <gtest/gtest.h>

#include <limits>

#include "cinema/document.h"
#include "cinema/threads.h"
#include "cinema/view_input.h"
#include "projector/projector_interaction.h"
#include "projector/viewport/projector_handles_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

using T = InputEventType;

// Runs the function on the timeline's first event with the window of the rest, as the scene
// hook's mouse input does.
template <typename F>
void RunDrag(const InputTimeline& timeline, F&& drag) {
  InputPlayer player(timeline);
  EditorWindow window(&player);
  const InputEvent* press = player.Next();
  ASSERT_NE(press, nullptr);
  drag(&window, MakeInputMessage(*press));
}

class ProjectorInteractionTest : public ProjectorHandlesTest {
 protected:
  // The pad's screen point of a shift.
  Vector PadPoint(double h, double v) const { return {kPadX + h * kPadScale, kPadY - v * kPadScale, 0}; }
  std::pair<double, double> Shift() const { return {Param(kProjShiftH), Param(kProjShiftV)}; }
  int Projectors() const {
    int n = 0;
    for (BaseObject* o = doc_->GetFirstObject(); o; o = o->GetNext()) n += o->GetType() == kProjectorGeneratorId;
    return n;
  }
};

TEST(FullUpdateThrottle, FullUpdatesWaitFourTimesTheirDurationAndAtLeast400Ms) {
  struct Case {
    UInt32 duration, since;
    bool due;
  } cases[] = {{0, 0, true},     {100, 1, true},  {101, 403, false}, {101, 404, true}, {90, 0, true},
               {150, 599, false}, {150, 600, true}, {500, 1999, false}, {500, 2000, true}};
  for (const Case& c : cases) {
    FullUpdateThrottle t;
    t.Done(1000, 1000 + c.duration);
    EXPECT_EQ(t.Due(1000 + c.since), c.due) << c.duration << " " << c.since;
  }
}

// Escape ends the pad drag with the shift exactly as before and nothing to undo; a finished drag
// is one undo step whose undo restores the shift.
TEST_F(ProjectorInteractionTest, ThePadDragIsOneUndoStepAndEscapeRestoresTheShift) {
  bc_->SetFloat(kProjShiftH, 0.02);
  bc_->SetFloat(kProjShiftV, -0.01);
  const auto before = Shift();
  for (bool escape : {true, false}) {
    const Vector at = PadPoint(before.first, before.second);
    InputTimeline timeline = Drag(1000, at, {{5, -3}, {12, -6}});
    if (escape) timeline.events.insert(timeline.events.end() - 1, Event(1040, T::KeyDown, at, 0, kKeyEscape));
    const Int32 undo = doc_->GetUndoCount();
    bool moved = true, ran = false;
    RunDrag(timeline, [&](EditorWindow* win, const BaseContainer& msg) {
      ran = DragLensShiftHandle(doc_, bd_, win, msg, op_, &moved);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(moved, !escape);
    EXPECT_FALSE(Gen()->Drag().lens_shift_drag);
    if (escape) {
      EXPECT_EQ(Shift(), before);
      EXPECT_EQ(doc_->GetUndoCount(), undo);
    } else {
      EXPECT_GT(Shift().first, before.first);
      EXPECT_GT(Shift().second, before.second);
      EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
      ASSERT_TRUE(doc_->DoUndo());
      EXPECT_EQ(Shift(), before);
    }
  }
}

// While a full update (update and redraw) takes 150 ms, the drag marks the object changed only
// every 600 ms; fast updates mark every step. The last shift is applied once more at the end.
TEST_F(ProjectorInteractionTest, ThePadDragThrottlesSlowFullUpdates) {
  struct Case {
    UInt32 redraw;
    UInt32 changes;
  } cases[] = {{0, 12 + 1}, {150, 3 + 1}};
  for (const Case& c : cases) {
    bc_->SetFloat(kProjShiftH, 0);
    bc_->SetFloat(kProjShiftV, 0);
    cinema::testing::SetRedrawDuration(c.redraw);
    std::vector<Vector> steps;
    for (int i = 1; i <= 12; ++i) steps.push_back({double(i), 0, 0});
    const UInt32 changes = op_->GetDirty(kDirtyData);
    const std::vector<Int32> redraws = cinema::testing::DrawViewsCalls();
    RunDrag(Drag(GeGetTimer() + 1000, PadPoint(0, 0), steps), [&](EditorWindow* win, const BaseContainer& msg) {
      bool moved = false;
      EXPECT_TRUE(DragLensShiftHandle(doc_, bd_, win, msg, op_, &moved));
      EXPECT_TRUE(moved);
    });
    EXPECT_EQ(op_->GetDirty(kDirtyData) - changes, c.changes) << c.redraw;
    EXPECT_EQ(cinema::testing::DrawViewsCalls().size() - redraws.size(), 12u);  // every step redraws
    EXPECT_GT(Param(kProjShiftH), 0);
  }
}

TEST_F(ProjectorInteractionTest, ThePadIsFoundUnderItsImageOnly) {
  EXPECT_EQ(FindProjectorAtShiftPad(doc_, bd_, Int32(kPadX), Int32(kPadY)), op_);
  EXPECT_EQ(FindProjectorAtShiftPad(doc_, bd_, Int32(kPadX + 60), Int32(kPadY)), nullptr);
  double x = 0, y = 0;
  ASSERT_TRUE(MapScreenToProjectorImage(op_, bd_, kPadX + 25, kPadY - 10, &x, &y));
  EXPECT_DOUBLE_EQ(x, 25 / kPadScale);
  EXPECT_DOUBLE_EQ(y, 10 / kPadScale);
  bc_->SetBool(kProjDrawHud, false);
  EXPECT_EQ(FindProjectorAtShiftPad(doc_, bd_, Int32(kPadX), Int32(kPadY)), nullptr);
  bc_->SetBool(kProjDrawHud, true);
  // Without a shift zone the display has no pad.
  Gen()->StateCache().SetShiftZone({});
  EXPECT_EQ(FindProjectorAtShiftPad(doc_, bd_, Int32(kPadX), Int32(kPadY)), nullptr);
  EXPECT_FALSE(MapScreenToProjectorImage(op_, bd_, kPadX, kPadY, &x, &y));
  EXPECT_DOUBLE_EQ(GetProjectorDragScale(op_, bd_), 1);
}

// Ctrl+drag leaves the projector where it was and moves a copy; undo takes the copy away. A
// Ctrl click without motion copies nothing and deselects; a Shift click keeps the selection.
TEST_F(ProjectorInteractionTest, TheHandleDragCopiesWithCtrlAndDeselectsOnACtrlClick) {
  const Vector lens = Screen(kHandleLens);
  RunDrag(Drag(1000, lens, {{0, -10}, {0, -40}}, kQualifierCtrl), [&](EditorWindow* win, const BaseContainer& msg) {
    EXPECT_TRUE(RunProjectorHandleDrag(doc_, bd_, win, msg, op_, true));
  });
  ASSERT_EQ(Projectors(), 2);
  BaseObject* copy = op_->GetNext();
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(Length(copy->GetMg().off), 0, 1e-9);
  EXPECT_NEAR(Length(op_->GetMg().off - Vector{0, 40, 0}), 0, 1e-9);
  EXPECT_FALSE(copy->GetBit(kBitActive));
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(Projectors(), 1);
  EXPECT_NEAR(Length(op_->GetMg().off), 0, 1e-9);

  struct Case {
    bool ctrl;
    bool selected;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    doc_->SetActiveObject(op_);
    const Int32 q = c.ctrl ? kQualifierCtrl : kQualifierShift;
    RunDrag(Drag(2000, lens, {}, q), [&](EditorWindow* win, const BaseContainer& msg) {
      EXPECT_TRUE(RunProjectorHandleDrag(doc_, bd_, win, msg, op_, c.ctrl));
    });
    EXPECT_EQ(Projectors(), 1);
    EXPECT_EQ(op_->GetBit(kBitActive), c.selected) << c.ctrl;
    EXPECT_NEAR(Length(op_->GetMg().off), 0, 1e-9);
  }
}

TEST_F(ProjectorInteractionTest, EscapeUndoesTheHandleDrag) {
  const Vector lens = Screen(kHandleLens);
  InputTimeline timeline = Drag(1000, lens, {{0, -10}, {0, -40}});
  timeline.events.insert(timeline.events.end() - 1, Event(1040, T::KeyDown, lens, 0, kKeyEscape));
  const Int32 undo = doc_->GetUndoCount();
  RunDrag(timeline, [&](EditorWindow* win, const BaseContainer& msg) {
    EXPECT_TRUE(RunProjectorHandleDrag(doc_, bd_, win, msg, op_, false));
  });
  EXPECT_NEAR(Length(op_->GetMg().off), 0, 1e-9);
  EXPECT_EQ(doc_->GetUndoCount(), undo);
}

// An axis arrow is picked from 22 to 150 pixels along it and up to 9 pixels off it; the drag
// then follows only that axis.
TEST_F(ProjectorInteractionTest, TheDragAxisIsPickedAlongItsArrow) {
  // The right view: world Z runs right on the screen and Y up, from the origin at the lens.
  const Vector o = Screen(kHandleLens);
  struct Case {
    double along, off;
    bool picked;
    Vector axis;
  } cases[] = {{21, 0, false, {}},     {22, 0, true, {0, 0, 1}}, {150, 9, true, {0, 0, 1}},
               {151, 0, false, {}},    {80, 10, false, {}},      {-80, 0, false, {}}};
  for (const Case& c : cases) {
    Vector axis;
    EXPECT_EQ(PickDragAxis(op_, bd_, o.x + c.along, o.y - c.off, &axis), c.picked) << c.along << " " << c.off;
    if (c.picked) {
      EXPECT_NEAR(Length(axis - c.axis), 0, 1e-9);
    }
  }
  Vector up;
  EXPECT_TRUE(PickDragAxis(op_, bd_, o.x, o.y - 60, &up));
  EXPECT_NEAR(Length(up - Vector{0, 1, 0}), 0, 1e-9);
  // The arrow picked, a drag up and right moves the projector along Z only.
  RunDrag(Drag(1000, {o.x + 60, o.y, 0}, {{30, -40}}), [&](EditorWindow* win, const BaseContainer& msg) {
    EXPECT_TRUE(RunProjectorHandleDrag(doc_, bd_, win, msg, op_, false));
  });
  EXPECT_NEAR(Length(op_->GetMg().off - Vector{0, 0, 30}), 0, 1e-9);
}

TEST_F(ProjectorInteractionTest, TheAccessorsAnswerForProjectorsOnly) {
  Vector point;
  ASSERT_TRUE(GetProjectorScreenPoint(op_, &point));
  EXPECT_NEAR(Length(point - Vector{0, 0, 100}), 0, 1e-9);
  EXPECT_TRUE(SetProjectorScreenWidth(op_, 150));
  EXPECT_NEAR(Param(kProjImageWidth), 150, 1e-6);
  EXPECT_FALSE(SetProjectorScreenWidth(op_, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_NEAR(Param(kProjImageWidth), 150, 1e-6);
  bc_->SetFloat(kProjShiftH, 0.1);
  EXPECT_TRUE(ResetProjectorLensShift(op_));
  EXPECT_EQ(Shift(), (std::pair<double, double>{0, 0}));
  SetLensShiftFromImagePoint(op_, std::numeric_limits<double>::quiet_NaN(), 0, true);
  EXPECT_EQ(Shift(), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(MaxonStringToStdString(String("Projecteur \u2013 1")), "Projecteur \u2013 1");

  BaseObject* null = BaseObject::Alloc(kObjectNull);
  doc_->InsertObject(null, nullptr, nullptr);
  double h = 7, v = 7;
  EXPECT_FALSE(GetProjectorLensShift(null, &h, &v));
  EXPECT_FALSE(GetProjectorLensShift(nullptr, &h, &v));
  EXPECT_EQ(h, 7);
  EXPECT_FALSE(ResetProjectorLensShift(null));
  EXPECT_FALSE(SetProjectorScreenWidth(null, 100));
  EXPECT_FALSE(GetProjectorScreenPoint(null, &point));
  EXPECT_FALSE(BeginProjectorHandleDrag(null, false, bd_, 0, 0));
  EXPECT_DOUBLE_EQ(GetProjectorDragScale(null, bd_), 1);
  EXPECT_EQ(PickProjectorAtCursor(doc_, bd_, 600, 20), nullptr);
  AddProjectorProtectionTag(null);
  EXPECT_EQ(null->GetTag(kTagProtection), nullptr);
}

TEST_F(ProjectorInteractionTest, ANewProjectorGetsAProtectionTagWithItsRotationFree) {
  AddProjectorProtectionTag(op_);
  BaseTag* tag = op_->GetTag(kTagProtection);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1000), 0);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1001), 1);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1002), 0);
  EXPECT_TRUE(tag->GetNBit(63));
  // A second call only releases the rotation lock.
  tag->GetDataInstance()->SetInt32(1002, 1);
  AddProjectorProtectionTag(op_);
  EXPECT_EQ(op_->GetTag(kTagProtection, 1), nullptr);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1002), 0);
}

TEST_F(ProjectorInteractionTest, TheProjectorIsPickedUnderItsBody) {
  const Vector lens = Screen(kHandleLens);
  EXPECT_EQ(PickProjectorAtCursor(doc_, bd_, Int32(lens.x) - 30, Int32(lens.y)), op_);
  EXPECT_EQ(PickProjectorAtCursor(doc_, bd_, 600, 20), nullptr);
}

}  // namespace
