// A custom projector 100 cm wide at throw ratio 1, built, active and seen from the right
// (parallel, 1 cm per pixel, screen x along +Z, y down): its lens at the view centre, its target
// 100 pixels to the right, with icons of the smallest size. The display's banking ring and lens-shift pad are read from its
// layout for that view.
#pragma once

#include <cmath>
#include <vector>

#include "cinema/handle.h"
#include "cinema/input.h"
#include "cinema/view.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_prefs.h"
#include "projector/viewport/hud_handles.h"
#include "projector/viewport/projector_handles.h"

class ProjectorHandlesTest : public ProjectorObjectTest {
 protected:
  double kPadScale = 0, kPadX = 0, kPadY = 0, kRingRadius = 0;

  void SetUp() override {
    ProjectorObjectTest::SetUp();
    bc_->SetFloat(talvo::kProjCustomRatioMin, 0.2);
    bc_->SetFloat(talvo::kProjCustomRatioMax, 5);
    bc_->SetFloat(talvo::kProjThrowRatio, 1);
    bc_->SetFloat(talvo::kProjImageWidth, 100);
    bc_->SetFloat(talvo::kProjRequestedWidth, 100);
    bc_->SetFloat(talvo::kProjDistance, 100);
    doc_->SetActiveObject(op_);
    // Icons of the smallest size: they keep apart and sit where their handles project.
    talvo::SetProjectorPref(1010, 12);
    Evaluate();
    bd_ = doc_->GetBaseDraw(static_cast<cinema::Int32>(cinema::StandardView::Right));
    talvo::ShiftPadMapping pad;
    ASSERT_TRUE(talvo::ProjectorShiftPad(*Gen(), op_, bd_, &pad));
    kPadScale = pad.scale, kPadX = pad.offset_x, kPadY = pad.offset_y;
    talvo::BankingRing ring;
    ASSERT_TRUE(talvo::ProjectorBankingRing(*Gen(), op_, bc_, &ring));
    kRingRadius = ring.radius;
  }
  void TearDown() override {
    talvo::SetProjectorPref(1010, 28);
    ProjectorObjectTest::TearDown();
  }

  void Evaluate() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }
  cinema::ProjectorGenerator* Gen() const { return op_->GetNodeData<cinema::ProjectorGenerator>(); }
  double Param(cinema::Int32 id) const { return bc_->GetFloat(id); }

  // Where the handle is shown on the screen of the view: its icon when the display lays one
  // out, else where it projects.
  cinema::Vector Screen(cinema::Int32 id, cinema::BaseDraw* bd = nullptr) const {
    bd = bd ? bd : bd_;
    const talvo::HudHandleLayout icons =
        talvo::LayoutHudHandles(Gen(), op_, bd, bc_, false, talvo::ProjectorHudProjectionFrame(*Gen()));
    for (int k = 0; k < talvo::kHudHandleCount; ++k)
      if (talvo::kHudHandles[k] == id && icons.present[k]) return icons.position[k];
    cinema::HandleInfo info;
    Gen()->GetHandle(op_, id, info);
    return bd->WS(op_->GetMg() * info.position);
  }

  static cinema::InputEvent Event(cinema::UInt32 t, cinema::InputEventType type, cinema::Vector at,
                                  cinema::Int32 qualifiers = 0, cinema::Int32 key = 0) {
    cinema::InputEvent e;
    e.time = t;
    e.type = type;
    e.x = at.x;
    e.y = at.y;
    e.qualifiers = qualifiers;
    e.key = key;
    return e;
  }
  // A press at the pixel of the point, moves by the offsets 16 ms apart and the release at the
  // last one.
  static cinema::InputTimeline Drag(cinema::UInt32 t, cinema::Vector from, const std::vector<cinema::Vector>& offsets,
                                    cinema::Int32 qualifiers = 0) {
    using T = cinema::InputEventType;
    from = {std::round(from.x), std::round(from.y), 0};
    cinema::InputTimeline timeline{{Event(t, T::MouseDown, from, qualifiers)}};
    cinema::Vector at = from;
    for (const cinema::Vector& o : offsets) {
      t += 16;
      at = from + o;
      timeline.events.push_back(Event(t, T::MouseMove, at, qualifiers));
    }
    timeline.events.push_back(Event(t + 16, T::MouseUp, at, qualifiers));
    return timeline;
  }

  cinema::BaseDraw* bd_ = nullptr;
};
