/*
 * Checks the optics updates in two groups: one on bare containers and a custom projector, which
 * needs no database, and one built only with TALVO_SAMPLE_DATABASE, which resolves real projector
 * states. The usual pattern is to set parameters, call one routine and read the same container
 * back. The tests on op_ rely on the fixture's object being custom, and the one that wants a
 * database projector switches the source itself.
 */
#include "projector/projector_optics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "database/shared_database.h"
#include "projector_state_fixture.h"

using namespace talvo;
using namespace cinema;

namespace {

TEST(ProjectorOpticsMode, StoredModesAndTheAttributeScale) {
  using common_drave::OpticsMode;
  struct Case {
    int32_t stored;
    OpticsMode mode;
    bool editable;
  };
  // The stored values 0 and 7 lie outside 1 to 4 and have to read as SW, just like 1.
  const Case cases[] = {{1, OpticsMode::SW, false}, {2, OpticsMode::L, true},     {3, OpticsMode::Pixel, false},
                        {4, OpticsMode::Lux, false}, {0, OpticsMode::SW, false}, {7, OpticsMode::SW, false}};
  for (const Case& c : cases) {
    BaseContainer bc;
    bc.SetInt32(kProjOpticsMode, c.stored);
    EXPECT_EQ(ProjectorOpticsMode(bc), c.mode) << c.stored;
    EXPECT_EQ(TrEditableOnAttributeScale(ProjectorOpticsMode(bc)), c.editable) << c.stored;
  }
}

// The pair 2 and 1 goes through both functions to pin down where they differ.
TEST(CustomThrowRange, NormalizedAndTypedRanges) {
  struct Case {
    double lo, hi, ratio;
    bool typed;
    double want_lo, want_hi, want_ratio;
  };
  // In the first two rows the range becomes 0.01 to 1.5, so a ratio of 3 drops to 1.5 and a ratio
  // of 0 rises to 0.01. In the last row only the minimum moves, as 0.5 already lies inside.
  const Case cases[] = {
      {0, -2, 3, false, 0.01, 1.5, 1.5},  // defaults for non-positive ends
      {0, -2, 0, false, 0.01, 1.5, 0.01},
      {2, 1, 1.2, false, 1, 2, 1.2},      // swapped
      {2, 1, 1.2, true, 2, 2, 2},         // typed: never swapped, maximum raised
      {0.001, 3, 0.5, true, 0.01, 3, 0.5},
  };
  for (const Case& c : cases) {
    BaseContainer bc;
    bc.SetFloat(kProjCustomRatioMin, c.lo);
    bc.SetFloat(kProjCustomRatioMax, c.hi);
    bc.SetFloat(kProjThrowRatio, c.ratio);
    if (c.typed) {
      ClampTypedCustomThrowRange(&bc);
    } else {
      NormalizeCustomThrowRange(&bc);
    }
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjCustomRatioMin), c.want_lo) << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjCustomRatioMax), c.want_hi) << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjThrowRatio), c.want_ratio) << c.lo << " " << c.hi;
  }
}

// Adds nothing to the fixture that supplies op_ and bc_; it gives these tests a suite name of
// their own.
class ProjectorOpticsTest : public ProjectorObjectTest {
 protected:
};

// The 50 cm lens shrinks to the body's shorter side, 20 cm. That leaves no vertical play and (30 -
// 20) / 2 = 5 cm to either side, so the offsets of 12 and 8 cannot stay.
TEST_F(ProjectorOpticsTest, ACustomLensIsFittedToItsBody) {
  bc_->SetFloat(kProjBodyWidth, 30);
  bc_->SetFloat(kProjBodyHeight, 20);
  bc_->SetFloat(kProjLensDiameter, 50);
  bc_->SetFloat(kProjLensMountX, 12);
  bc_->SetFloat(kProjLensMountY, 8);
  RefreshProjectorOptics(op_);
  EXPECT_NEAR(bc_->GetFloat(kProjLensDiameter), 20, 1e-9);
  EXPECT_NEAR(bc_->GetFloat(kProjLensMountY), 0, 1e-9);
  EXPECT_LE(std::abs(bc_->GetFloat(kProjLensMountX)), 5 + 1e-9);
}

TEST_F(ProjectorOpticsTest, ACustomShiftIsHeldInsideItsTravel) {
  bc_->SetFloat(kProjShiftH, 5);
  bc_->SetFloat(kProjShiftV, -5);
  RefreshProjectorOptics(op_);
  // The expected values come from the same helper that the refresh uses, so this checks that it is
  // applied and stored, not its geometry.
  const common_drave::ShiftTravel travel = ReadCustomMatrixRecord(bc_);
  double h = 5, v = -5;
  common_drave::HoldCustomShiftInZone(travel, h, v);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjShiftH), h);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjShiftV), v);
  // Makes sure that the starting shift really lay outside the travel; otherwise the comparisons
  // above would pass without any clamping.
  EXPECT_LT(std::abs(h), 5);
}

TEST_F(ProjectorOpticsTest, ACustomProjectorNeverReselectsAndKeepsItsCoverCount) {
  // A marker text: it survives only if neither call writes the count. The null generator does not
  // matter, since a custom projector is turned away before it is used.
  bc_->SetString(kProjLensCover, "7");
  EXPECT_FALSE(ReselectProjectorLens(nullptr, op_));
  LockedLensCoverCount(op_, nullptr);
  EXPECT_EQ(bc_->GetString(kProjLensCover).GetUtf8(), "7");
}

TEST_F(ProjectorOpticsTest, ASingleUnitNeverChangesTheGapAndClearsTheHold) {
  bc_->SetBool(kProjStacking, true);
  bc_->SetInt32(kProjStackRows, 2);
  // The gap lies between columns, so with one column there is nothing to narrow, however many rows
  // there are.
  bc_->SetInt32(kProjStackColumns, 1);
  bc_->SetFloat(kProjStackGap, 12.5);
  bc_->SetBool(kProjGapHeld, true);
  const ProjectorFrameConfig config = ReadProjectorFrameConfig(bc_, nullptr);
  EXPECT_FALSE(ClampStackGap(op_, nullptr, config, 400));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjStackGap), 12.5);
  // The flag is cleared although the call returned false, because the result reports only a
  // changed gap.
  EXPECT_FALSE(bc_->GetBool(kProjGapHeld));
}

// Passing here means returning without a crash; the calls that report a result must also return
// false.
TEST_F(ProjectorOpticsTest, MissingObjectsAreIgnored) {
  RefreshProjectorOptics(nullptr);
  EXPECT_FALSE(ReselectProjectorLens(nullptr, nullptr));
  EXPECT_FALSE(ListProjectorLenses(nullptr, 100, 1920, 1080, nullptr));
  EXPECT_FALSE(GetProjectorLensRange(nullptr, nullptr, 100, nullptr, nullptr));
  ApplyGaugeThrowRatio(nullptr, nullptr, 1.0);
  ResyncOpticsToTarget(nullptr, nullptr, 100);
  LockedLensCoverCount(nullptr, nullptr);
}

TEST_F(ProjectorOpticsTest, AGaugeRatioInTheWidthModeKeepsTheDistance) {
  bc_->SetInt32(kProjOpticsMode, 1);
  // The range has to contain 2.0, because the refresh that follows would otherwise clamp the new
  // ratio.
  bc_->SetFloat(kProjCustomRatioMin, 0.5);
  bc_->SetFloat(kProjCustomRatioMax, 3);
  bc_->SetFloat(kProjThrowRatio, 1.0);
  bc_->SetFloat(kProjImageWidth, 400);
  bc_->SetFloat(kProjDistance, 400);
  // With the aim locked the distance comes from width times old ratio, 400 x 1.0 = 400 cm, so at
  // ratio 2.0 the width becomes 400 / 2 = 200 cm.
  bc_->SetBool(kProjAimLock, true);
  ApplyGaugeThrowRatio(nullptr, op_, 2.0);
  EXPECT_NEAR(bc_->GetFloat(kProjThrowRatio), 2.0, 1e-9);
  EXPECT_NEAR(bc_->GetFloat(kProjImageWidth), 200, 1e-6);
  EXPECT_NEAR(bc_->GetFloat(kProjDistance), 400, 1e-6);
  // Pixel-size mode does not take a gauge ratio.
  bc_->SetInt32(kProjOpticsMode, 3);
  ApplyGaugeThrowRatio(nullptr, op_, 1.0);
  EXPECT_NEAR(bc_->GetFloat(kProjThrowRatio), 2.0, 1e-9);
}

// Three rows 40 cm apart put the centre (3 - 1) / 2 x 40 = 40 cm above the anchored unit. With
// stacking off the offset is 0, although the row count is still 3.
TEST_F(ProjectorOpticsTest, TheStackCentreSitsHalfTheRowsUp) {
  bc_->SetBool(kProjStacking, true);
  bc_->SetInt32(kProjStackRows, 3);
  bc_->SetFloat(kProjStackPitch, 40);
  const common_drave::Point2D up = StackOriginFromAnchor(ReadProjectorFrameConfig(bc_, nullptr));
  EXPECT_DOUBLE_EQ(up.x, 0);
  EXPECT_NEAR(up.y, 40, 1e-9);
  bc_->SetBool(kProjStacking, false);
  const common_drave::Point2D none = StackOriginFromAnchor(ReadProjectorFrameConfig(bc_, nullptr));
  EXPECT_DOUBLE_EQ(none.y, 0);
}

TEST_F(ProjectorOpticsTest, WithoutAShiftZoneTheDragGainIsOne) {
  // A new generator has no shift zone yet, so the pixel scale of 50 plays no part in the result.
  auto gen = NewProjectorGenerator();
  EXPECT_DOUBLE_EQ(ShiftDragGain(*gen, 50), 1.0);
}

TEST_F(ProjectorOpticsTest, TheImageFollowsTheStoredTargetOutsideTheThrowRatioMode) {
  auto* gen = op_->GetNodeData<ProjectorGenerator>();
  bc_->SetInt32(kProjOpticsMode, 1);
  bc_->SetFloat(kProjCustomRatioMin, 0.5);
  bc_->SetFloat(kProjCustomRatioMax, 3);
  gen->Aim().has_target = true;
  gen->Aim().target = Vector(0, 0, -800);
  bc_->SetBool(kProjAimLock, true);
  // Serves both blocked cases below, since neither may write the distance.
  const double before = bc_->GetFloat(kProjDistance);
  ResyncOpticsToStoredTarget(gen, op_, nullptr);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjDistance), before);  // locked aim
  bc_->SetBool(kProjAimLock, false);
  bc_->SetInt32(kProjOpticsMode, 2);
  ResyncOpticsToStoredTarget(gen, op_, nullptr);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjDistance), before);  // the throw-ratio mode never follows
  bc_->SetInt32(kProjOpticsMode, 1);
  ResyncOpticsToStoredTarget(gen, op_, nullptr);
  EXPECT_NEAR(bc_->GetFloat(kProjDistance), 800, 1e-6);
  // Compares the three values with each other and not with fixed numbers: whatever width the solve
  // gives, it has to fit the new distance and the ratio.
  EXPECT_NEAR(bc_->GetFloat(kProjDistance) / bc_->GetFloat(kProjImageWidth), bc_->GetFloat(kProjThrowRatio), 1e-9);
}

TEST_F(ProjectorOpticsTest, WithoutADatabaseNoLensList) {
  // A precondition: with a database, a model without relations would return true.
  ASSERT_EQ(GetSharedProjectorDatabase(), nullptr);
  bc_->SetInt32(kProjSource, 0);
  bc_->SetInt32(kProjModel, 3);
  // Starts with two entries to show that a failed call empties the list.
  std::vector<common_drave::LensThrowWindow> windows(2);
  EXPECT_FALSE(ListProjectorLenses(bc_, 400, 1920, 1080, &windows));
  EXPECT_TRUE(windows.empty());
}

}  // namespace

#if defined(TALVO_SAMPLE_DATABASE)

TEST_F(ProjectorStateTest, ALockedLensPullsTheRatioIntoItsWindowAnUnlockedOneIsReselected) {
  BaseObject* op = NewProjector(3, 3);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetFloat(kProjImageWidth, 400);
  double lo = 0, hi = 0;
  bc->SetBool(kProjLensLock, true);
  ASSERT_TRUE(GetProjectorLensRange(bc, Resolve(op).get(), 400, &lo, &hi));
  ASSERT_LT(lo, hi);
  bc->SetFloat(kProjThrowRatio, hi + 1);
  // The temporary shared_ptr lives until the call ends, so the raw pointer must not be kept beyond
  // it.
  RefreshProjectorOptics(op, Resolve(op).get());
  EXPECT_DOUBLE_EQ(bc->GetFloat(kProjThrowRatio), hi);
  EXPECT_FALSE(ReselectProjectorLens(Gen(op), op));  // locked
  EXPECT_EQ(bc->GetInt32(kProjLens), 3);

  bc->SetBool(kProjLensLock, false);
  bc->SetFloat(kProjThrowRatio, hi + 1);
  RefreshProjectorOptics(op, Resolve(op).get());
  // Unlocked, the refresh leaves the ratio outside the window, which gives the reselection below a
  // reason to change the lens.
  EXPECT_DOUBLE_EQ(bc->GetFloat(kProjThrowRatio), hi + 1);
  std::vector<common_drave::LensThrowWindow> windows;
  // The matrix size feeds the windows, so it has to match the one in the generator's state for
  // both choices to agree.
  ASSERT_TRUE(ListProjectorLenses(bc, 400, 3840, 2160, &windows));
  const common_drave::LensChoice choice = common_drave::ChooseLensForThrowRatio(windows, hi + 1, 3);
  // Without a second lens that suits hi + 1 better, the checks below would show nothing.
  ASSERT_TRUE(choice.switched);
  EXPECT_TRUE(ReselectProjectorLens(Gen(op), op));
  EXPECT_EQ(bc->GetInt32(kProjLens), choice.lens_id);
  EXPECT_EQ(bc->GetString(kProjLensCover).GetUtf8(), std::to_string(choice.match_count));
}

TEST_F(ProjectorStateTest, NoReselectionForATinyRatioOrNoModel) {
  // The first pair fails on the ratio, 0.0005 being under the 0.001 limit, the second on the
  // model. Both stop before the count is written, so the 5 stays.
  for (const auto& [model, ratio] : {std::pair{3, 0.0005}, std::pair{0, 1.5}}) {
    BaseObject* op = NewProjector(model, 3);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetFloat(kProjThrowRatio, ratio);
    bc->SetString(kProjLensCover, "5");
    EXPECT_FALSE(ReselectProjectorLens(Gen(op), op));
    EXPECT_EQ(bc->GetInt32(kProjLens), 3);
    EXPECT_EQ(bc->GetString(kProjLensCover).GetUtf8(), "5");
  }
}

TEST_F(ProjectorStateTest, ADatabaseShiftIsClampedToTheLensLimits) {
  BaseObject* op = NewProjector(3, 3);
  BaseContainer* bc = op->GetDataInstance();
  const std::shared_ptr<const ProjectorState> state = Resolve(op);
  // Without a relation the refresh returns before it clamps the shift.
  ASSERT_TRUE(state && state->relation_found);
  // Goes 3 past the upper end on one axis and 3 past the lower end on the other, so both
  // directions of the clamp are used.
  bc->SetFloat(kProjShiftH, state->shift_h_max + 3);
  bc->SetFloat(kProjShiftV, state->shift_v_min - 3);
  RefreshProjectorOptics(op, state.get());
  EXPECT_DOUBLE_EQ(bc->GetFloat(kProjShiftH), state->shift_h_max);
  EXPECT_DOUBLE_EQ(bc->GetFloat(kProjShiftV), state->shift_v_min);
}

#endif
