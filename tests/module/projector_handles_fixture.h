// A custom projector 100 cm wide at throw ratio 1, built, active and seen from the right
// (parallel, 1 cm per pixel, screen x along +Z, y down): its lens at the view centre, its target
// 100 pixels to the right. The overlay answers with a banking ring of radius 50 around the
// target and a lens-shift pad of 100 pixels per picture width centred at (120, 400).
#pragma once

#include <cmath>
#include <vector>

#include "cinema/handle.h"
#include "cinema/input.h"
#include "cinema/view.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_handles.h"

class ProjectorHandlesTest : public ProjectorObjectTest {
 protected:
  static constexpr double kPadScale = 100, kPadX = 120, kPadY = 400, kRingRadius = 50;

  void SetUp() override {
    ProjectorObjectTest::SetUp();
    bc_->SetFloat(talvo::kProjCustomRatioMin, 0.2);
    bc_->SetFloat(talvo::kProjCustomRatioMax, 5);
    bc_->SetFloat(talvo::kProjThrowRatio, 1);
    bc_->SetFloat(talvo::kProjImageWidth, 100);
    bc_->SetFloat(talvo::kProjRequestedWidth, 100);
    bc_->SetFloat(talvo::kProjDistance, 100);
    doc_->SetActiveObject(op_);
    Evaluate();
    bd_ = doc_->GetBaseDraw(static_cast<cinema::Int32>(cinema::StandardView::Right));
    talvo::SetProjectorOverlayQueries({&Ring, &Pad});
  }
  void TearDown() override {
    talvo::SetProjectorOverlayQueries({});
    ProjectorObjectTest::TearDown();
  }

  static bool Ring(cinema::ProjectorGenerator& gen, cinema::BaseObject* op, const cinema::BaseContainer*,
                   talvo::BankingRing* out) {
    out->centre = cinema::Inverse(op->GetMg()) * gen.aim.target;
    out->u = {1, 0, 0};
    out->v = {0, 0, 1};
    out->w = {0, 1, 0};
    out->radius = kRingRadius;
    return true;
  }
  static bool Pad(cinema::ProjectorGenerator&, cinema::BaseObject*, cinema::BaseDraw*, talvo::ShiftPadMapping* out) {
    *out = {kPadScale, kPadX, kPadY};
    return true;
  }

  void Evaluate() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }
  cinema::ProjectorGenerator* Gen() const { return op_->GetNodeData<cinema::ProjectorGenerator>(); }
  double Param(cinema::Int32 id) const { return bc_->GetFloat(id); }

  // Where the handle lies on the screen of the view.
  cinema::Vector Screen(cinema::Int32 id, cinema::BaseDraw* bd = nullptr) const {
    cinema::HandleInfo info;
    Gen()->GetHandle(op_, id, info);
    return (bd ? bd : bd_)->WS(op_->GetMg() * info.position);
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
