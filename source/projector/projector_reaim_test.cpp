// The body of a projector whose build changed is moved so that the picture stays in place.
#include <gtest/gtest.h>

#include <functional>

#include "projector/projector_hierarchy.h"
#include "projector/viewport/projector_handles.h"
#include "projector/viewport/projector_handles_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

class ReaimTest : public ProjectorHandlesTest {
 protected:
  void SetUp() override {
    ProjectorHandlesTest::SetUp();
    state_.loaded = true;
    bc_->SetInt32(kProjSource, 0);
    bc_->SetInt32(kProjStoreTarget, 1);
  }
  // The build held before had its lens exit 10 cm further along the projection direction: the
  // lens slides back along the beam by as much.
  void HoldEarlierBuild() {
    ProjectorGenerator* gen = Gen();
    gen->BuildMemory().axis_hold_point = DatabaseLensExitPoint(state_) + DatabaseProjectionDirection(state_) * 10.0;
    gen->BuildMemory().axis_hold_direction = DatabaseProjectionDirection(state_);
    gen->BuildMemory().has_axis_hold = true;
    const BaseObject* root = op_->GetCache();
    ASSERT_NE(root, nullptr);
    gen->BuildMemory().held_point = op_->GetMg() * (root->GetMl() * gen->BuildMemory().axis_hold_point);
    gen->BuildMemory().has_held_point = true;
    gen->BuildMemory().skip_next_move = false;
  }
  ProjectorState state_;
};

TEST_F(ReaimTest, TheBodyMovesWithTheLensExitOfTheNewBuild) {
  HoldEarlierBuild();
  const Vector before = op_->GetMg().off;
  ReaimAfterBuildChange(Gen(), op_, &state_);
  EXPECT_NEAR(Length(op_->GetMg().off - before), 10.0, 1e-6);
  EXPECT_TRUE(Gen()->BuildMemory().skip_next_move);
  EXPECT_EQ(Gen()->BuildMemory().last_position, op_->GetMg().off);
  // The new build is the one held now; a second call finds nothing to move.
  EXPECT_EQ(Gen()->BuildMemory().axis_hold_point, DatabaseLensExitPoint(state_));
  const Vector after = op_->GetMg().off;
  ReaimAfterBuildChange(Gen(), op_, &state_);
  EXPECT_LT(Length(op_->GetMg().off - after), 1e-6);
}

TEST_F(ReaimTest, NothingMovesUnlessTheAxisHoldAsksToMoveTheBody) {
  // What each case changes: the container, the generator, the object and the state.
  using Change = std::function<void(BaseContainer*, ProjectorGenerator*, BaseObject*, ProjectorState*)>;
  struct Case {
    const char* what;
    Change change;
    bool with_state = true;
  };
  const Case cases[] = {
      {"target storing off", [](BaseContainer* bc, auto...) { bc->SetInt32(kProjStoreTarget, 0); }},
      {"a custom projector", [](BaseContainer* bc, auto...) { bc->SetInt32(kProjSource, 1); }},
      {"following the target",
       [](BaseContainer*, ProjectorGenerator* gen, BaseObject* op, ProjectorState*) {
         gen->Aim().mode = kHandleTarget;
         gen->Aim().has_follow = true;
         gen->Aim().follow = op->GetMg().off;
       }},
      {"no earlier build",
       [](BaseContainer*, ProjectorGenerator* gen, auto...) { gen->BuildMemory().has_axis_hold = false; }},
      {"no held point",
       [](BaseContainer*, ProjectorGenerator* gen, auto...) { gen->BuildMemory().has_held_point = false; }},
      {"a state without a model",
       [](BaseContainer*, ProjectorGenerator*, BaseObject*, ProjectorState* state) { state->loaded = false; }},
      {"no state", nullptr, false},
  };
  ProjectorGenerator* gen = Gen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bc_->SetInt32(kProjSource, 0);
    bc_->SetInt32(kProjStoreTarget, 1);
    gen->Aim().mode = 0;
    gen->Aim().has_follow = false;
    state_.loaded = true;
    HoldEarlierBuild();
    if (c.change) c.change(bc_, gen, op_, &state_);
    const Vector before = op_->GetMg().off, held = gen->BuildMemory().axis_hold_point;
    ReaimAfterBuildChange(gen, op_, c.with_state ? &state_ : nullptr);
    EXPECT_EQ(op_->GetMg().off, before);
    EXPECT_EQ(gen->BuildMemory().axis_hold_point, held);
    EXPECT_FALSE(gen->BuildMemory().skip_next_move);
  }
}

}  // namespace
