// The viewport light budget run by the scene hook's map-camera pass.
#include "scenehook/viewport_light_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinema/host_app.h"
#include "cinema/view.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {
namespace {

using namespace cinema;

// Fixture for the budget as the hook runs it: the tests set selection bits and preferences,
// evaluate, and read back the order numbers and keep flags from the projectors' containers.
class LightBudgetTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorSceneHook());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    SetProjectorPref(1050, 1);
  }
  // A projector of rows x columns stack units, inserted last.
  BaseObject* AddProjector(Int32 units = 1) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    if (units > 1) {
      op->GetDataInstance()->SetBool(kProjStacking, true);
      op->GetDataInstance()->SetInt32(kProjStackRows, units);
      op->GetDataInstance()->SetInt32(kProjStackColumns, 1);
    }
    // Stays null in an empty document; otherwise it walks to the end, so the projectors stand in
    // the order in which they were added.
    BaseObject* last = doc_->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc_->InsertObject(op, nullptr, last);
    return op;
  }
  void Evaluate() {
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    cinema::host::RunMainThreadJobs();
  }
  // Selects each projector alone, one pass at a time, in the order given.
  void SelectInTurn(const std::vector<BaseObject*>& order) {
    for (BaseObject* op : order) {
      // Clears the bit on the top-level objects, which is where AddProjector puts every projector.
      for (BaseObject* o = doc_->GetFirstObject(); o; o = o->GetNext()) o->DelBit(kBitActive);
      op->SetBit(kBitActive);
      Evaluate();
    }
    // Ends with nothing selected, so the result rests on the stored order numbers and not on the
    // current selection. The list must not be empty, since its last element is read.
    order.back()->DelBit(kBitActive);
    Evaluate();
  }
  // One character per projector in the order passed in, so a whole distribution compares as one
  // string.
  static std::string Kept(const std::vector<BaseObject*>& projectors) {
    std::string out;
    for (BaseObject* op : projectors) out += op->GetDataInstance()->GetBool(kProjKeepsViewportLight) ? "L" : "-";
    return out;
  }
  BaseDocument* doc_ = nullptr;
};

// Whether the tree holds an object of the name.
bool HoldsNamed(const BaseObject* op, const char* name) {
  // The loop covers the siblings and the recursion the children; a null start gives false, which
  // also ends the recursion at a leaf.
  for (; op; op = op->GetNext())
    if (op->GetName() == String(name) || HoldsNamed(op->GetDown(), name)) return true;
  return false;
}

TEST_F(LightBudgetTest, ALightTheBudgetTakesAwayLeavesTheCacheInTheSamePass) {
  SetProjectorPref(1051, 3);
  BaseObject* op = AddProjector();
  op->GetDataInstance()->SetBool(kProjKeepsViewportLight, true);  // stored kept, never selected
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));  // the build that the budget follows
  cinema::host::EvaluateUntilSettled(doc_);
  // The budget of 3 has room, but a projector whose order number is still 0 is no candidate, so
  // the stored flag is taken back.
  EXPECT_FALSE(op->GetDataInstance()->GetBool(kProjKeepsViewportLight));
  ASSERT_NE(op->GetCache(), nullptr);
  // The flag alone is not enough: the cache has to be rebuilt without the light before the
  // evaluation settles.
  EXPECT_FALSE(HoldsNamed(op->GetCache(), "ProjectionLight"));
  // Selected, it keeps its light, and its cache has it after the same evaluation.
  op->SetBit(kBitActive);
  cinema::host::EvaluateUntilSettled(doc_);
  EXPECT_TRUE(op->GetDataInstance()->GetBool(kProjKeepsViewportLight));
  EXPECT_TRUE(HoldsNamed(op->GetCache(), "ProjectionLight"));
}

TEST_F(LightBudgetTest, TheMostRecentlySelectedProjectorsKeepTheirLightsWithinTheBudget) {
  struct Case {
    int budget;
    // With a budget of 3 the walk takes D, C and B at one unit each and stops before A, hence
    // "-LLL". A budget of 0 keeps nothing, and 100 has room for all four.
    std::string kept;  // A, B, C, D after selecting A, B, C, D in turn
  } cases[] = {{0, "----"}, {1, "---L"}, {3, "-LLL"}, {100, "LLLL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    SetProjectorPref(1051, c.budget);
    std::vector<BaseObject*> p{AddProjector(), AddProjector(), AddProjector(), AddProjector()};
    SelectInTurn(p);
    EXPECT_EQ(Kept(p), c.kept);
    // The query must agree with the flag in both directions, for kept lights as well as for those
    // cut.
    for (BaseObject* op : p) EXPECT_EQ(ProjectorLightCutByBudget(op), !op->GetDataInstance()->GetBool(kProjKeepsViewportLight));
    for (BaseObject* op : p) {
      // Each case starts with four new projectors; those of the last case would otherwise compete
      // for the budget with their order numbers.
      op->Remove();
      BaseObject::Free(op);
    }
  }
}

TEST_F(LightBudgetTest, StackedRigsCountEveryUnitAndALargerRigIsPassedOver) {
  SetProjectorPref(1051, 3);
  BaseObject* single = AddProjector(1);
  BaseObject* pair = AddProjector(2);
  BaseObject* newest = AddProjector(2);
  // Asked before any evaluation, when the projector has no stacked cache yet: it already counts as
  // one unit.
  ASSERT_EQ(CountStackUnitsInCache(single), 1);
  SelectInTurn({single, pair, newest});
  ASSERT_EQ(CountStackUnitsInCache(pair), 2);
  // Walked from the newest: 2 units are kept, the next 2 would make 4 and are passed over, and the
  // single one brings the sum to exactly 3.
  EXPECT_EQ(Kept({single, pair, newest}), "L-L") << "2 + 1 units: the second rig does not fit";
}

TEST_F(LightBudgetTest, OrderNumbersChangeOnlyWhenSelectedAnew) {
  SetProjectorPref(1051, 3);
  BaseObject* a = AddProjector();
  BaseObject* b = AddProjector();
  BaseObject* never = AddProjector();
  SelectInTurn({a, b});
  const Int32 order_a = a->GetDataInstance()->GetInt32(kProjViewportLightOrder);
  const Int32 order_b = b->GetDataInstance()->GetInt32(kProjViewportLightOrder);
  EXPECT_GT(order_b, order_a);
  a->SetBit(kBitActive);
  // Several passes with the selection unchanged: the first gives the new number and the others
  // must leave it. The numbers run a 1, b 2, then a 3.
  for (int i = 0; i < 3; ++i) Evaluate();
  const Int32 reselected = a->GetDataInstance()->GetInt32(kProjViewportLightOrder);
  EXPECT_GT(reselected, order_b);
  for (int i = 0; i < 3; ++i) Evaluate();
  EXPECT_EQ(a->GetDataInstance()->GetInt32(kProjViewportLightOrder), reselected) << "kept selected: unchanged";
  // Zero stands for never selected and keeps a projector out of the budget even though there is
  // room.
  EXPECT_EQ(never->GetDataInstance()->GetInt32(kProjViewportLightOrder), 0);
  EXPECT_FALSE(never->GetDataInstance()->GetBool(kProjKeepsViewportLight));
}

TEST_F(LightBudgetTest, AKeptLightTurnsHighQualityTransparencyOffInEveryViewWithOneNotice) {
  SetProjectorPref(1051, 3);
  doc_->GetBaseDraw(0)->GetDataInstance()->SetInt32(1070, 1);
  doc_->GetBaseDraw(2)->GetDataInstance()->SetInt32(1070, 1);
  // Set up before the first evaluation that can turn a view's setting off, so that the notice is
  // captured.
  cinema::testing::ConsoleCapture console;
  BaseObject* a = AddProjector();
  SelectInTurn({a});
  EXPECT_EQ(doc_->GetBaseDraw(0)->GetDataInstance()->GetInt32(1070), 0);
  EXPECT_EQ(doc_->GetBaseDraw(2)->GetDataInstance()->GetInt32(1070), 0);
  // The third view is switched on after the lights were settled. No keep flag changes in the next
  // pass, yet the views are still checked.
  doc_->GetBaseDraw(1)->GetDataInstance()->SetInt32(1070, 1);
  Evaluate();
  EXPECT_EQ(doc_->GetBaseDraw(1)->GetDataInstance()->GetInt32(1070), 0);
  int notices = 0;
  for (const std::string& line : console.Texts()) notices += line.find("\"High Quality Transparency\" turned off") != std::string::npos;
  // Three views were turned off in two separate passes, and the console still shows one notice.
  EXPECT_EQ(notices, 1);
}

TEST_F(LightBudgetTest, BudgetZeroLeavesTheViewsAlone) {
  SetProjectorPref(1051, 0);
  doc_->GetBaseDraw(0)->GetDataInstance()->SetInt32(1070, 1);
  BaseObject* a = AddProjector();
  SelectInTurn({a});
  // With nothing kept the budget code returns before it reaches the views, although the projector
  // was selected and numbered.
  EXPECT_EQ(doc_->GetBaseDraw(0)->GetDataInstance()->GetInt32(1070), 1);
  EXPECT_FALSE(a->GetDataInstance()->GetBool(kProjKeepsViewportLight));
}

TEST_F(LightBudgetTest, AnOrderNumberAtTheLimitIsRenumberedInsteadOfOverflowing) {
  SetProjectorPref(1051, 1);
  BaseObject* old = AddProjector();
  BaseObject* fresh = AddProjector();
  old->GetDataInstance()->SetInt32(kProjViewportLightOrder, INT32_MAX);
  SelectInTurn({fresh});
  // Selecting the new projector finds the highest number at the limit: the old one is renumbered
  // to 1 and the new one gets 2, so the budget of one unit goes to the new one.
  EXPECT_GT(fresh->GetDataInstance()->GetInt32(kProjViewportLightOrder),
            old->GetDataInstance()->GetInt32(kProjViewportLightOrder));
  EXPECT_EQ(Kept({old, fresh}), "-L");
}

}  // namespace
}  // namespace talvo
