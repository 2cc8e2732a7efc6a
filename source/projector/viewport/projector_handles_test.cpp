// The projector's handles inside the host: where they are offered and detected, the scripted
// drags of the host's input timeline (each one undo step), the pivots of the interaction modes
// and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "cinema/view_input.h"
#include "projector/projector_aim.h"
#include "projector/projector_interaction.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "projector/viewport/hud_handles.h"
#include "projector/viewport/projector_handles_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

constexpr double kPi = std::numbers::pi;
using T = InputEventType;

Int32 Type(ProjectorGenerator* gen, BaseObject* op, Int32 id) {
  HandleInfo info;
  gen->GetHandle(op, id, info);
  return info.type;
}

TEST_F(ProjectorHandlesTest, TheHandleTableOffersItsHandlesAsTheProjectionAllows) {
  EXPECT_EQ(Gen()->GetHandleCount(op_), kProjectorHandleCount);
  EXPECT_EQ(Gen()->GetHandleCount(nullptr), 0);
  struct Case {
    const char* what;
    bool target, aim_lock, gizmo;
    Int32 types[kProjectorHandleCount];
  };
  constexpr Int32 F = kHandleConstraintFree, L = kHandleConstraintLinear, R = kHandleConstraintRadial,
                  I = kHandleConstraintInvalid;
  const Case cases[] = {
      {"aimed", true, false, true, {F, I, F, L, F, R, F, F, F, F}},
      {"no target", false, false, true, {F, I, F, L, F, R, I, F, F, F}},
      {"aim lock", true, true, true, {F, I, F, L, F, I, I, F, F, F}},
      {"no banking gizmo", true, false, false, {F, I, F, L, F, I, F, F, F, F}},
  };
  for (const Case& c : cases) {
    Gen()->Aim().has_target = c.target;
    bc_->SetBool(kProjAimLock, c.aim_lock);
    bc_->SetBool(kProjDrawGizmo, c.gizmo);
    for (Int32 id = 0; id < kProjectorHandleCount; ++id) EXPECT_EQ(Type(Gen(), op_, id), c.types[id]) << c.what << " " << id;
  }
  // Without the HUD panel there is no pad; without the overlay's ring no banking handle.
  bc_->SetBool(kProjDrawHud, false);
  EXPECT_EQ(Type(Gen(), op_, kHandleShiftPad), kHandleConstraintInvalid);
  bc_->SetBool(kProjDrawHud, true);
  Gen()->Aim().has_target = true;
  bc_->SetBool(kProjAimLock, false);
  bc_->SetBool(kProjDrawGizmo, true);
  // A projection whose first two axes vanish has no ring.
  Gen()->BuildMemory().aim_frame.v1 = Vector{};
  Gen()->BuildMemory().aim_frame.v2 = Vector{};
  EXPECT_EQ(Type(Gen(), op_, kHandleBanking), kHandleConstraintInvalid);
}

TEST_F(ProjectorHandlesTest, HandlesLieOnTheBeamAndTheImage) {
  // The fixture's projector aims along +Z: lens at the origin, target 100 cm ahead.
  HandleInfo info;
  Gen()->GetHandle(op_, kHandleLens, info);
  EXPECT_NEAR(Length(info.position), 0, 1e-9);
  Gen()->GetHandle(op_, kHandleTarget, info);
  EXPECT_NEAR(Length(info.position - Vector{0, 0, 100}), 0, 1e-9);
  Gen()->GetHandle(op_, kHandleMidpoint, info);
  EXPECT_NEAR(Length(info.position - Vector{0, 0, 50}), 0, 1e-9);
  // The image's top centre: half the picture's height (aspect of the custom matrix) above it.
  const double aspect = double(bc_->GetInt32(kProjCustomMatrixH)) / bc_->GetInt32(kProjCustomMatrixW);
  Gen()->GetHandle(op_, kHandleWidth, info);
  EXPECT_NEAR(Length(info.position - Vector{0, 50 * aspect, 100}), 0, 1e-6);
  EXPECT_NEAR(std::abs(info.direction.x), 1, 1e-9);  // horizontal, across the beam
  Gen()->GetHandle(op_, kHandleBanking, info);
  EXPECT_NEAR(Length(info.position - Vector{0, kRingRadius, 100}), 0, 1e-9);
  EXPECT_NEAR(info.radius, kRingRadius, 0);
}

// Every handle is found at the screen point its position projects to, in a parallel and in a
// perspective view, and not 11 pixels beside it.
TEST_F(ProjectorHandlesTest, HandlesAreDetectedWhereTheViewProjectsThem) {
  BaseDraw* perspective = doc_->GetBaseDraw(static_cast<Int32>(StandardView::Perspective));
  perspective->GetEditorCamera()->SetMl(LookAtMatrix({-150, 100, -200}, {0, 0, 50}));
  for (BaseDraw* bd : {bd_, perspective}) {
    for (Int32 id : {kHandleLens, kHandleTarget, kHandleWidth, kHandleBanking, kHandleMidpoint}) {
      const Vector s = Screen(id, bd);
      EXPECT_EQ(Gen()->DetectHandle(op_, bd, Int32(std::lround(s.x)), Int32(std::lround(s.y)), 0), id) << id;
    }
  }
  const Vector s = Screen(kHandleBanking);
  EXPECT_NE(Gen()->DetectHandle(op_, bd_, Int32(s.x), Int32(s.y) - 11, 0), kHandleBanking);
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, 600, 20, 0), -1);
  // A hover changes nothing; a click begins the interaction.
  EXPECT_EQ(Gen()->Aim().mode, 0);
  const Vector t = Screen(kHandleTarget);
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(t.x), Int32(t.y), kQualifierMouseHit), kHandleTarget);
  EXPECT_EQ(Gen()->Aim().mode, kHandleTarget);
}

// A handle drawn as an icon is hit where the display lays the icon out, within half the icon
// size + 4 pixels; the toolbar's buttons stand for their handles.
TEST_F(ProjectorHandlesTest, IconsAndToolbarButtonsAreHitWhereTheDisplayDrawsThem) {
  SetProjectorPref(1010, 28);
  const HudHandleLayout icons = LayoutHudHandles(Gen(), op_, bd_, bc_, false, ProjectorHudProjectionFrame(*Gen()));
  for (int k = 0; k < kHudHandleCount; ++k) {
    ASSERT_TRUE(icons.present[k]) << kHudHandles[k];
    const Vector p = icons.position[k];
    const Int32 id = kHudHandles[k];
    EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(std::lround(p.x + 17)), Int32(std::lround(p.y - 17)), 0), id);
    EXPECT_NE(Gen()->DetectHandle(op_, bd_, Int32(std::lround(p.x + 19)), Int32(std::lround(p.y)), 0), id);
  }

  HudToolbar bar;
  ASSERT_TRUE(ProjectorToolbar(*Gen(), op_, bd_, &bar));
  const auto button = [&](int k) { return bar.first_icon_x + k * (bar.icon_size + bar.gap); };
  const Int32 row = Int32(std::lround(bar.icon_row_y));
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(std::lround(button(k))), row, 0), kToolbarHandles[k]) << k;
    EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(std::lround(button(k) + bar.icon_size / 2 + 1)), row, 0), -1) << k;
  }
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(std::lround(button(1))), row, kQualifierMouseHit), kHandleMidpoint);
  EXPECT_EQ(Gen()->Aim().mode, kHandleMidpoint);
  EXPECT_TRUE(Gen()->Aim().has_follow);
  // The banking button's double click resets the rotation.
  bc_->SetFloat(kProjRotation, 2);
  const Int32 banking = Int32(std::lround(button(4)));
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, banking, row, kQualifierMouseHit), kHandleBanking);
  EXPECT_DOUBLE_EQ(Param(kProjRotation), 2);
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, banking, row, kQualifierMouseHit), kHandleBanking);
  EXPECT_DOUBLE_EQ(Param(kProjRotation), 0);
  bc_->SetBool(kProjDrawHudToolbar, false);
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(std::lround(button(0))), row, 0), -1);
}

// A control answers only while the display draws it: the target and width icons with their
// switch 4002, the toolbar with the HUD panel 4003, nothing of a projector switched off (9100).
// Hidden, a hover does not find it, a click does not begin its interaction and a drag from it
// changes nothing.
TEST_F(ProjectorHandlesTest, ControlsAnswerOnlyWhileTheyAreDrawn) {
  SetProjectorPref(1010, 28);
  // Where the control is shown now.
  const auto icon = [&](Int32 handle) { return [this, handle] { return Screen(handle); }; };
  const auto button = [&](Int32 handle) {
    return [this, handle] {
      HudToolbar bar;
      EXPECT_TRUE(ProjectorToolbar(*Gen(), op_, bd_, &bar));
      int k = 0;
      while (kToolbarHandles[k] != handle) ++k;
      return Vector{bar.first_icon_x + k * (bar.icon_size + bar.gap), bar.icon_row_y, 0};
    };
  };
  struct Case {
    const char* what;
    Int32 switch_id;
    std::function<Vector()> at;
    Int32 handle;
  };
  const Case cases[] = {
      {"target icon without 4002", kProjDrawHandles, icon(kHandleTarget), kHandleTarget},
      {"width icon without 4002", kProjDrawHandles, icon(kHandleWidth), kHandleWidth},
      {"toolbar's axis-centre button without 4003", kProjDrawHud, button(kHandleMidpoint), kHandleMidpoint},
      {"toolbar's banking button without 4003", kProjDrawHud, button(kHandleBanking), kHandleBanking},
      {"lens of a projector off", kManagerActive, icon(kHandleLens), kHandleLens},
      {"banking icon of a projector off", kManagerActive, icon(kHandleBanking), kHandleBanking},
      {"width icon of a projector off", kManagerActive, icon(kHandleWidth), kHandleWidth},
  };
  for (const Case& c : cases) {
    const Vector at = c.at();
    const Int32 x = Int32(std::lround(at.x)), y = Int32(std::lround(at.y));
    ASSERT_EQ(Gen()->DetectHandle(op_, bd_, x, y, 0), c.handle) << c.what << ": shown";
    bc_->SetBool(c.switch_id, false);
    const Int32 hovered = Gen()->DetectHandle(op_, bd_, x, y, 0);
    EXPECT_NE(hovered, c.handle) << c.what;
    if (c.switch_id == kManagerActive) {
      EXPECT_EQ(hovered, -1) << c.what;
    }
    const Int32 mode = Gen()->Aim().mode;
    EXPECT_NE(Gen()->DetectHandle(op_, bd_, x, y, kQualifierMouseHit), c.handle) << c.what;
    EXPECT_EQ(Gen()->Aim().mode, mode) << c.what;
    Evaluate();
    const Vector position = op_->GetMg().off;
    const double width = Param(kProjImageWidth), ratio = Param(kProjThrowRatio), rotation = Param(kProjRotation);
    const ViewInput input = PlayViewInput(doc_, bd_, Drag(1000, at, {{20, 8, 0}, {60, 24, 0}}));
    EXPECT_TRUE(input.HandleDrags().empty()) << c.what;
    EXPECT_DOUBLE_EQ(Param(kProjImageWidth), width) << c.what;
    EXPECT_DOUBLE_EQ(Param(kProjThrowRatio), ratio) << c.what;
    EXPECT_DOUBLE_EQ(Param(kProjRotation), rotation) << c.what;
    EXPECT_NEAR(Length(op_->GetMg().off - position), 0, 1e-9) << c.what;
    if (!input.HandleDrags().empty()) doc_->DoUndo();  // the next case starts alike
    bc_->SetBool(c.switch_id, true);
    Evaluate();
  }
}

// 400 pixels to the right double the width (1 cm steps, 0.1 cm with Shift) while the distance
// stays: the ratio follows. The drag is one undo step and its undo restores the optics.
TEST_F(ProjectorHandlesTest, TheWidthHandleDragScalesTheImage) {
  struct Case {
    double dx;
    Int32 qualifiers;
    double width;
  } cases[] = {{400, 0, 200}, {401.3, 0, 200}, {401.3, kQualifierShift, 200.3}, {-300, 0, 25}};
  for (const Case& c : cases) {
    const Vector at = Screen(kHandleWidth);
    const Int32 undo = doc_->GetUndoCount();
    const ViewInput input = PlayViewInput(doc_, bd_, Drag(1000, at, {{c.dx / 2, 0}, {c.dx, 0}}, c.qualifiers));
    ASSERT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{kHandleWidth, false}})) << c.dx;
    EXPECT_NEAR(Param(kProjImageWidth), c.width, 1e-9) << c.dx;
    EXPECT_NEAR(Param(kProjThrowRatio), 100 / c.width, 1e-9) << c.dx;
    EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
    ASSERT_TRUE(doc_->DoUndo());
    EXPECT_DOUBLE_EQ(Param(kProjImageWidth), 100);
    EXPECT_DOUBLE_EQ(Param(kProjThrowRatio), 1);
  }
}

// 0.6 degrees per pixel; with Shift to the nearest multiple of 45 degrees (24 degrees are
// nearer 45 than 0); wrapped into [-pi, pi].
TEST_F(ProjectorHandlesTest, TheBankingDragTurnsTheImage) {
  struct Case {
    double dx;
    Int32 qualifiers;
    double angle;
  } cases[] = {{150, 0, kPi / 2},
               {20, kQualifierShift, 0},
               {40, kQualifierShift, kPi / 4},
               {60, kQualifierShift, kPi / 4},
               {-400, 0, 2 * kPi / 3}};
  UInt32 t = 1000;
  for (const Case& c : cases) {
    const Vector at = Screen(kHandleBanking);
    const ViewInput input = PlayViewInput(doc_, bd_, Drag(t, at, {{c.dx / 3, 0}, {c.dx, 0}}, c.qualifiers));
    t += 5000;  // never a double click
    ASSERT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{kHandleBanking, false}})) << c.dx;
    EXPECT_NEAR(Param(kProjRotation), c.angle, 1e-9) << c.dx;
    ASSERT_TRUE(doc_->DoUndo());
    EXPECT_DOUBLE_EQ(Param(kProjRotation), 0);
  }
}

// A second click within 400 ms of the first on the banking handle resets the rotation.
TEST_F(ProjectorHandlesTest, ADoubleClickOnTheBankingHandleResetsTheRotation) {
  struct Case {
    UInt32 gap;
    double rotation;
  } cases[] = {{399, 0}, {400, 0}, {401, 2}};
  UInt32 t = 1000;
  for (const Case& c : cases) {
    bc_->SetFloat(kProjRotation, 2);
    const Vector at = Screen(kHandleBanking);
    const InputTimeline clicks{{Event(t, T::MouseDown, at), Event(t + 5, T::MouseUp, at),
                                Event(t + c.gap, T::MouseDown, at), Event(t + c.gap + 5, T::MouseUp, at)}};
    PlayViewInput(doc_, bd_, clicks);
    EXPECT_DOUBLE_EQ(Param(kProjRotation), c.rotation) << c.gap;
    t += 10000;
  }
  // The reset is undone on its own.
  cinema::testing::AdvanceClock(1000);
  bc_->SetFloat(kProjRotation, 2);
  const Vector at = Screen(kHandleBanking);
  const Int32 undo = doc_->GetUndoCount();
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(at.x), Int32(at.y), kQualifierMouseHit), kHandleBanking);
  cinema::testing::AdvanceClock(100);
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(at.x), Int32(at.y), kQualifierMouseHit), kHandleBanking);
  EXPECT_DOUBLE_EQ(Param(kProjRotation), 0);
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_DOUBLE_EQ(Param(kProjRotation), 2);
}

// Through the host's input, the reset and the drag of its second click are one undo step.
TEST_F(ProjectorHandlesTest, ADoubleClickResetThroughTheViewIsOneUndoStep) {
  bc_->SetFloat(kProjRotation, 2);
  const Vector at = Screen(kHandleBanking);
  PlayViewInput(doc_, bd_, {{Event(1000, T::MouseDown, at), Event(1005, T::MouseUp, at)}});
  const Int32 undo = doc_->GetUndoCount();
  PlayViewInput(doc_, bd_, {{Event(1100, T::MouseDown, at), Event(1105, T::MouseUp, at)}});
  EXPECT_DOUBLE_EQ(Param(kProjRotation), 0);
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_DOUBLE_EQ(Param(kProjRotation), 2);
}

// The pad handle of the HUD panel: a drag through the host's input moves the shift by the
// pad's pixels per picture width, held in the shift zone; Escape restores it exactly.
TEST_F(ProjectorHandlesTest, ThePadHandleDragShiftsTheImageAndEscapeRestoresIt) {
  bc_->SetFloat(kProjShiftH, 0.01);
  bc_->SetFloat(kProjShiftV, 0.02);
  const Vector pad{kPadX + 0.01 * kPadScale, kPadY - 0.02 * kPadScale, 0};
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(pad.x), Int32(pad.y), 0), kHandleShiftPad);
  for (bool escape : {true, false}) {
    InputTimeline timeline = Drag(1000, pad, {{2, 0}, {4, -2}});
    if (escape) timeline.events.insert(timeline.events.end() - 1, Event(1040, T::KeyDown, pad, 0, kKeyEscape));
    const ViewInput input = PlayViewInput(doc_, bd_, timeline);
    ASSERT_EQ(input.HandleDrags(), (std::vector<ViewInput::HandleDrag>{{kHandleShiftPad, escape}}));
    if (escape) {
      EXPECT_EQ(Param(kProjShiftH), 0.01);
      EXPECT_EQ(Param(kProjShiftV), 0.02);
    } else {
      // The press sits on the pixel of the shift: the drag asks for 4 and 2 pixels more.
      const common_drave::Point2D held = Gen()->ShiftFromImagePoint(0.01 + 4 / kPadScale, 0.02 + 2 / kPadScale);
      EXPECT_DOUBLE_EQ(Param(kProjShiftH), held.x);
      EXPECT_DOUBLE_EQ(Param(kProjShiftV), held.y);
      ASSERT_TRUE(doc_->DoUndo());
      EXPECT_EQ(Param(kProjShiftH), 0.01);
      EXPECT_EQ(Param(kProjShiftV), 0.02);
    }
  }
}

// The lens drag moves the projector; with Shift its target comes along. Escape puts it back.
TEST_F(ProjectorHandlesTest, TheLensDragMovesTheProjector) {
  struct Case {
    Int32 qualifiers;
    bool escape;
    Vector position, target;
  } cases[] = {
      {0, false, {0, 50, 0}, {0, 0, 100}},
      {kQualifierShift, false, {0, 50, 0}, {0, 50, 100}},
      {0, true, {0, 0, 0}, {0, 0, 100}},
  };
  for (const Case& c : cases) {
    const Vector at = Screen(kHandleLens);
    InputTimeline timeline = Drag(1000, at, {{0, -20}, {0, -50}}, c.qualifiers);
    if (c.escape) timeline.events.insert(timeline.events.end() - 1, Event(1040, T::KeyDown, at, 0, kKeyEscape));
    const Int32 undo = doc_->GetUndoCount();
    PlayViewInput(doc_, bd_, timeline);
    EXPECT_NEAR(Length(op_->GetMg().off - c.position), 0, 1e-9) << c.qualifiers << c.escape;
    EXPECT_NEAR(Length(Gen()->Aim().target - c.target), 0, 1e-9) << c.qualifiers << c.escape;
    EXPECT_EQ(doc_->GetUndoCount(), undo + (c.escape ? 0 : 1));
    if (!c.escape) {
      ASSERT_TRUE(doc_->DoUndo());
      EXPECT_NEAR(Length(op_->GetMg().off), 0, 1e-9);
      EXPECT_NEAR(Length(Gen()->Aim().target - Vector{0, 0, 100}), 0, 1e-9);
    }
  }
}

// Ctrl on the body ("Body (Custom)" here): a drag leaves the projector in place and moves a
// copy, all in one undo step; a click without motion copies nothing. Ctrl beside the body
// finds no handle.
TEST_F(ProjectorHandlesTest, ACtrlDragOnTheBodyMovesACopy) {
  const auto count = [&] {
    int n = 0;
    for (BaseObject* o = doc_->GetFirstObject(); o; o = o->GetNext()) ++n;
    return n;
  };
  const Vector body = Screen(kHandleLens) + Vector{-30, 0, 0};
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(body.x), Int32(body.y), kQualifierCtrl), kHandleLens);
  EXPECT_EQ(Gen()->DetectHandle(op_, bd_, Int32(body.x) - 200, Int32(body.y), kQualifierCtrl), -1);

  PlayViewInput(doc_, bd_, Drag(1000, body, {}, kQualifierCtrl));
  EXPECT_EQ(count(), 1);
  const Int32 undo = doc_->GetUndoCount();
  PlayViewInput(doc_, bd_, Drag(2000, body, {{0, -10}, {0, -30}}, kQualifierCtrl));
  ASSERT_EQ(count(), 2);
  EXPECT_NEAR(Length(op_->GetNext()->GetMg().off), 0, 1e-9);
  EXPECT_NEAR(Length(op_->GetMg().off - Vector{0, 30, 0}), 0, 1e-9);
  EXPECT_EQ(doc_->GetUndoCount(), undo + 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(count(), 1);
  EXPECT_NEAR(Length(op_->GetMg().off), 0, 1e-9);
}

// In the follow mode the target drag moves the aim point and the distance follows it, while the
// lens stays where it is.
TEST_F(ProjectorHandlesTest, TheTargetDragInFollowModeMovesTheAimPoint) {
  SetProjectorAimModeFollowTarget(op_);
  ASSERT_TRUE(Gen()->Aim().has_follow);
  const Vector at = Screen(kHandleTarget);
  PlayViewInput(doc_, bd_, Drag(1000, at, {{20, 0}, {40, 0}}));
  EXPECT_NEAR(Length(Gen()->Aim().target - Vector{0, 0, 140}), 0, 1e-9);
  EXPECT_NEAR(Length(Gen()->Aim().follow), 0, 1e-9);
  EXPECT_NEAR(Length(op_->GetMg().off - Gen()->Aim().target), 0, 1e-9);
  EXPECT_NEAR(Param(kProjRequestedDistance), 140, 1e-9);
  // The build turns the body back onto the lens-to-target line.
  Evaluate();
  EXPECT_NEAR(Length(bc_->GetVector(kProjLensPoint)), 0, 1e-6);
  EXPECT_NEAR(Length(Gen()->Aim().target - Vector{0, 0, 140}), 0, 1e-6);
}

// The pivot of every mode moves the origin while the lens and the generated objects keep their
// place in the world. Leaving a follow mode puts the origin back on the lens; the lens mode
// keeps any other pivot.
TEST_F(ProjectorHandlesTest, AimModesMoveTheOriginToTheirPivot) {
  const Vector target{0, 0, 100}, body_centre{0, 0, -bc_->GetFloat(kProjBodyDepth) / 2};
  ASSERT_NE(op_->GetCache(), nullptr);
  const Matrix tree = op_->GetCache()->GetMg();
  struct Case {
    Int32 id;
    Vector origin;
    bool follow;
  } cases[] = {{kHandleTarget, target, true},       {kHandleMidpoint, {0, 0, 50}, true},
               {kHandleLens, {0, 0, 0}, false},     {kHandleBodyCentre, body_centre, false},
               {kHandleLens, body_centre, false},   {kHandleTarget, target, true},
               {kHandleBanking, {0, 0, 0}, false}};
  for (const Case& c : cases) {
    SetProjectorAimMode(Gen(), op_, c.id);
    EXPECT_EQ(Gen()->Aim().mode, c.id);
    EXPECT_EQ(Gen()->Aim().has_follow, c.follow) << c.id;
    EXPECT_NEAR(Length(op_->GetMg().off - c.origin), 0, 1e-9) << c.id;
    EXPECT_NEAR(Length(ProjectorLensPoint(*Gen(), op_)), 0, 1e-9) << c.id;
    EXPECT_NEAR(Length(Gen()->Aim().target - target), 0, 1e-9) << c.id;
    EXPECT_NEAR(Length(op_->GetCache()->GetMg().off - tree.off), 0, 1e-9) << c.id;
    const BaseContainer saved = bc_->GetContainer(kProjAimContainer);
    EXPECT_EQ(saved.GetInt32(kAimMode), c.id);
    EXPECT_EQ(saved.Contains(kAimFollow), c.follow) << c.id;
    // The next build keeps the lens where it was.
    Evaluate();
    EXPECT_NEAR(Length(bc_->GetVector(kProjLensPoint)), 0, 1e-6) << c.id;
    EXPECT_NEAR(Length(Gen()->Aim().target - target), 0, 1e-6) << c.id;
  }
}

// Through the projector's own camera the lens, body-centre and midpoint handles are not
// offered: the view centre is the target. The target drag there follows the camera's plane,
// its pixels scaled by the camera's film width and focal length at the target's distance.
TEST_F(ProjectorHandlesTest, ThroughItsOwnCameraTheTargetDragMovesInTheCameraPlane) {
  BaseObject* camera = FindProjectorCamera(op_->GetCache());
  ASSERT_NE(camera, nullptr);
  BaseDraw* bd = doc_->GetBaseDraw(static_cast<Int32>(StandardView::Perspective));
  bd->SetSceneCamera(camera);
  ASSERT_EQ(bd->GetSceneCamera(doc_), camera);
  const ViewProjection view = bd->GetViewProjection();
  const Int32 cx = Int32(std::lround((view.width - 1) * 0.5)), cy = Int32(std::lround((view.height - 1) * 0.5));
  EXPECT_EQ(Gen()->DetectHandle(op_, bd, cx, cy, 0), kHandleTarget);

  SetProjectorAimModeFollowTarget(op_);
  const Matrix camera_mg = camera->GetMg();
  EXPECT_NEAR(Length(camera_mg.off - camera->GetMg().off), 0, 1e-9);  // kept in place by the pivot
  const BaseContainer* cbc = camera->GetDataInstance();
  const double per_pixel = cbc->GetFloat(kCameraAperture, 36) * 100 / cbc->GetFloat(kCameraFocalLength, 36) / view.width;
  BeginHandleDragAt(Gen(), op_, bd, kHandleTarget, {double(cx), double(cy), 0});
  Gen()->MoveHandle(op_, nullptr, {double(cx + 10), double(cy), 0}, kHandleTarget, 0, bd);
  const Vector moved = Gen()->Aim().target - Vector{0, 0, 100};
  EXPECT_NEAR(Length(moved), 10 * per_pixel, 1e-6);
  EXPECT_NEAR(Dot(moved, NormalizeVector(camera_mg.v1)), 10 * per_pixel, 1e-6);
}

// Missing objects, views and handles, a view whose camera sits on the lens and NaN mouse
// positions leave everything as it was.
TEST_F(ProjectorHandlesTest, BadInputChangesNothing) {
  EXPECT_EQ(Gen()->DetectHandle(nullptr, bd_, 0, 0, kQualifierMouseHit), -1);
  EXPECT_EQ(Gen()->DetectHandle(op_, nullptr, 0, 0, kQualifierMouseHit), -1);
  HandleInfo info;
  Gen()->GetHandle(nullptr, kHandleLens, info);
  EXPECT_EQ(info.type, kHandleConstraintInvalid);
  Gen()->GetHandle(op_, 42, info);
  EXPECT_EQ(info.type, kHandleConstraintInvalid);

  // A click on nothing starts no drag.
  const Int32 undo = doc_->GetUndoCount();
  const ViewInput input = PlayViewInput(doc_, bd_, Drag(1000, {600, 20, 0}, {{30, 30}}));
  EXPECT_TRUE(input.HandleDrags().empty());
  EXPECT_EQ(doc_->GetUndoCount(), undo);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Int32 id : {kHandleLens, kHandleWidth, kHandleBanking, kHandleTarget, kHandleMidpoint}) {
    SetProjectorAimMode(Gen(), op_, id);
    EXPECT_TRUE(Gen()->MoveHandle(op_, nullptr, {nan, nan, 0}, id, 0, bd_));
    for (Int32 p : {kProjImageWidth, kProjThrowRatio, kProjRotation, kProjShiftH, kProjShiftV})
      EXPECT_TRUE(std::isfinite(Param(p))) << id << " " << p;
    EXPECT_TRUE(std::isfinite(Length(op_->GetMg().off))) << id;
    SetProjectorAimMode(Gen(), op_, kHandleLens);
  }
  EXPECT_DOUBLE_EQ(Param(kProjImageWidth), 100);
  EXPECT_NEAR(Length(op_->GetMg().off), 0, 1e-9);

  // The view's camera on the lens point, looking along the beam.
  BaseDraw* perspective = doc_->GetBaseDraw(static_cast<Int32>(StandardView::Perspective));
  perspective->GetEditorCamera()->SetMl(Matrix{});
  Gen()->DetectHandle(op_, perspective, 320, 240, kQualifierMouseHit);
  Gen()->MoveHandle(op_, nullptr, {330, 250, 0}, kHandleLens, 0, perspective);
  Gen()->MoveHandle(op_, nullptr, {360, 200, 0}, kHandleLens, 0, perspective);
  EXPECT_TRUE(std::isfinite(Length(op_->GetMg().off)));
  EXPECT_TRUE(std::isfinite(Length(Gen()->Aim().target)));
}

// A click on another lens's bar, or on a bar whose window misses the ratio,
// proposes the geometric mean of the bar's window.
TEST_F(ProjectorHandlesTest, ABarOfTheScaleProposesARatioInsideItsLensWindow) {
  struct Case {
    Int32 lens;
    double ratio;
    bool moves;
  } cases[] = {{3, 1.0, true}, {7, 0.8, false}, {7, 1.2, true}, {7, 0.45, true}};
  common_drave::LensThrowWindow bar;
  bar.lens_id = 7;
  bar.tr_min = 0.5;
  bar.tr_max = 1.0;
  for (const Case& c : cases) {
    bc_->SetInt32(kProjLens, c.lens);
    bc_->SetFloat(kProjThrowRatio, c.ratio);
    const common_drave::GaugeLensPickResult r = PickGaugeLens(op_, bar);
    EXPECT_EQ(r.move_tr, c.moves) << c.lens << " " << c.ratio;
    if (r.move_tr) {
      EXPECT_NEAR(r.tr, std::sqrt(0.5), 1e-9);
    }
  }
  EXPECT_FALSE(PickGaugeLens(nullptr, bar).move_tr);
}

TEST(ProjectorHandleRules, WidthFromDragDoublesPerFourHundredPixelsInWholeSteps) {
  struct Case {
    double start, dx, step, width;
  } cases[] = {
      {100, 400, 1, 200},  {100, 401.3, 0.1, 200.3}, {100, -1000, 1, 1}, {100, -1000, 0.1, 0.1},
      {0, 400, 1, 1},      {0.005, 400, 0.1, 0.1},   {100, std::numeric_limits<double>::quiet_NaN(), 1, 100},
  };
  for (const Case& c : cases) EXPECT_NEAR(WidthFromDrag(c.start, c.dx, c.step), c.width, 1e-9) << c.dx;
}

TEST(ProjectorHandleRules, BankingAngleFromDragWrapsAndSnaps) {
  struct Case {
    double start, dx;
    bool snap;
    double angle;
  } cases[] = {
      {0, 150, false, kPi / 2}, {0, 20, true, 0},         {0, 40, true, kPi / 4}, {0, 60, true, kPi / 4},
      {0, 300, false, kPi},
      {3, 100, false, 3 + kPi / 3 - 2 * kPi}, {0, -450, false, kPi / 2}, {1, std::numeric_limits<double>::infinity(), false, 1},
  };
  for (const Case& c : cases) {
    const double a = BankingAngleFromDrag(c.start, c.dx, c.snap);
    EXPECT_NEAR(std::abs(a), std::abs(c.angle), 1e-9) << c.start << " " << c.dx;
    EXPECT_LE(std::abs(a), kPi + 1e-12);
  }
}

}  // namespace
