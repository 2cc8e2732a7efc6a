/*
 * Checks the projector's attribute page through the same entry points its node uses: building the
 * description, asking whether an entry is enabled, and reading and writing parameters. The tests
 * put a state straight into the object's container, which skips the edit logic, and then either
 * rebuild the description or send an edit through the generator. A built description is a
 * snapshot, so it has to be built again after a change. Where a test needs the figures derived
 * from the mode, it runs FillCalcBlock first, because edits of the block and of the scale are
 * judged against what that evaluation stored.
 */
#include "projector/projector_description.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cinema/description.h"
#include "cinema/resource.h"
#include "core/tr_scale_data.h"
#include "projector/projector_generator.h"
#include "projector_state_fixture.h"
#include "projector/projector_texts.h"
#include "shader/card_parameters.h"
#include "shader/texture_shaders.h"

using namespace talvo;
using namespace cinema;

namespace {

// An entry missing from the description counts as hidden. So expecting false also proves that the
// entry exists, while expecting true cannot tell a hidden entry from an absent one.
bool Hidden(const Description& d, Int32 id) {
  const BaseContainer* s = d.GetSettings(DescID(id));
  return !s || s->GetBool(kDescHide);
}

// An entry that is missing gives an empty string instead of a null access, so a name comparison
// fails normally and the test does not crash.
std::string Name(const Description& d, Int32 id) {
  const BaseContainer* s = d.GetSettings(DescID(id));
  return s ? s->GetString(kDescName).GetUtf8() : std::string();
}

// Adds the description helpers to the object fixture, whose op_, bc_ and doc_ the tests share.
// Writes to bc_ are plain container writes; only Set runs the generator's edit rules.
class ProjectorDescriptionTest : public ProjectorObjectTest {
 protected:
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    // The descriptions are built from the plugin's resources, so these must be loaded before the
    // first Build. A fatal failure here makes GoogleTest skip the test body.
    ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));
  }
  Description Build() const {
    Description d;
    // EXPECT and not ASSERT: GoogleTest's fatal assertions return without a value and so cannot
    // stand in a function that returns one. After a failure the test goes on with whatever was
    // built.
    EXPECT_TRUE(BuildNodeDescription(op_, &d));
    return d;
  }
  ProjectorGenerator* Gen() const { return op_->GetNodeData<ProjectorGenerator>(); }
  // True only when the call succeeds and also raises the set flag. This means the edit was
  // handled, not that a value changed: several tests below get true for an edit that leaves the
  // container as it was.
  bool Set(Int32 id, const GeData& value) {
    Int32 flags = 0;
    return Gen()->SetDParameter(op_, DescID(id), value, flags) && (flags & kDescFlagsSetParamSet);
  }

};

TEST_F(ProjectorDescriptionTest, WhatANewCustomProjectorShowsAndTheMaskShowsMore) {
  Description d = Build();
  struct Row {
    Int32 id;
    bool hidden;
  };
  // The two stack shift rows pin a boundary: with the new projector's stacking the first shift
  // shows and the one after it does not.
  const Row rows[] = {
      {kProjSource, true},       {kProjLens, true},          {kProjLensCover, true},   {kProjLensNote, true},
      {kProjLensLock, true},     {kProjModelGroup, true},    {kProjSpecGroup, true},   {kProjCustomNote, false},
      {kProjOpticsGroup, false}, {kProjImageGroup, false},   {kProjDisplayGroup, false}, {kProjBodyGroup, true},
      {kProjPictureGroup, true}, {kProjBodyWidth, true},     {kProjCustomRatioMax, true}, {kProjLensL2, true},
      {kProjLensL3, true},       {kProjLensRotation, true},  {kProjQuadPixel, true},   {kProjStackPitch, false},
      {kProjStackShiftFirst, false}, {kProjStackShiftFirst + 1, true}, {kProjTrScale, false},
  };
  for (const Row& r : rows) EXPECT_EQ(Hidden(d, r.id), r.hidden) << r.id;
  EXPECT_EQ(Name(d, kProjLensL1), "Protrusion");

  // Sets bits 4 to 20 and leaves bits 0 to 3 clear. Body group, picture group, body width and the
  // largest custom ratio were hidden in the rows above, so the mask alone brings them out.
  bc_->SetInt32(kProjVisibilityMask, 0x1ffff0);
  d = Build();
  for (Int32 id : {kProjBodyGroup, kProjPictureGroup, kProjBodyWidth, kProjCustomMatrixW, kProjLensType,
                   kProjLensDiameter, kProjShiftUp, kProjCustomRatioMin, kProjCustomRatioMax, kProjLensGroup})
    EXPECT_FALSE(Hidden(d, id)) << id;
  // The lens type changes the name of the same entry from Protrusion to L1. L2 appears with its
  // switch on, but that switch does not bring L3 along.
  bc_->SetInt32(kProjLensType, 1);
  bc_->SetBool(kProjShowL2, true);
  d = Build();
  EXPECT_EQ(Name(d, kProjLensL1), "L1");
  EXPECT_FALSE(Hidden(d, kProjLensL2));
  EXPECT_TRUE(Hidden(d, kProjLensL3));  // only for a bent-180 lens
}

TEST_F(ProjectorDescriptionTest, ADatabaseProjectorWithoutAModelHidesItsOpticsAndDisplay) {
  // Source 0 with model 0 leaves nothing to describe. The optics, image and display groups that a
  // new custom projector shows are hidden here, and so is the custom note, which belongs to the
  // other source.
  bc_->SetInt32(kProjSource, 0);
  bc_->SetInt32(kProjModel, 0);
  const Description d = Build();
  for (Int32 id : {kProjOpticsGroup, kProjImageGroup, kProjDisplayGroup, kProjTrScaleGroup, kProjLens, kProjBodyGroup,
                   kProjCustomNote, kProjSavePreset})
    EXPECT_TRUE(Hidden(d, id)) << id;
}

TEST_F(ProjectorDescriptionTest, TheOverlayCountAndItsButton) {
  // With these eight switches off, the count is what the other eight of the 16 contribute. The
  // test takes that number as it comes, so it does not depend on the defaults of the test card.
  for (Int32 id : {kProjDrawCone, kProjDrawScreen, kProjDrawHud, kProjDrawLensWindow, kProjDrawHandles,
                   kProjDrawGizmo, kProjDrawHudToolbar, kProjSlide})
    bc_->SetBool(id, false);
  Description d = Build();
  int count = 0, total = 0;
  CountDrawnOverlays(*op_, &count, &total);
  EXPECT_EQ(total, 16);
  EXPECT_EQ(Name(d, kProjOverlayCount), std::to_string(count) + " of 16 drawn");
  // The button's text follows the count: a single drawn overlay is enough for Hide all, and Show
  // all appears only at zero.
  EXPECT_EQ(Name(d, kProjOverlayToggle), count > 0 ? "Hide all" : "Show all");
  for (Int32 id : {kProjDrawCone, kProjDrawScreen, kProjDrawHud, kProjDrawLensWindow, kProjDrawHandles,
                   kProjDrawGizmo, kProjDrawHudToolbar, kProjSlide})
    bc_->SetBool(id, true);
  d = Build();
  // Each of the eight switches must count exactly once. If the others gave 3, for example, the
  // entry would now read 11 of 16 drawn.
  EXPECT_EQ(Name(d, kProjOverlayCount), std::to_string(count + 8) + " of 16 drawn");
  EXPECT_EQ(Name(d, kProjOverlayToggle), "Hide all");
}

TEST_F(ProjectorDescriptionTest, TheCardSettingsAreTheSlideShadersOrTheDefaults) {
  // Must come before the first read of the card defaults: they come from a newly made shader, and
  // without the registration there is none to make.
  ASSERT_TRUE(RegisterTestPatternShader());
  GeData v;
  Int32 flags = 0;
  // The projector's entry 42030 stands for the shader's setting 1030, an offset of 41000. The
  // checks below read the one through the projector and the other from the shader's own container.
  ASSERT_TRUE(Gen()->GetDParameter(op_, DescID(42030), v, flags));
  EXPECT_EQ(flags & kDescFlagsGetParamGot, kDescFlagsGetParamGot);
  const BaseContainer defaults = GetTestCardDefaults();
  const bool fallback = defaults.GetBool(1030);
  // A setting that the defaults lack comes back with no type, although the read still reports
  // success. Its integer then reads as 0, which agrees with the false that GetBool gives for a
  // missing entry.
  EXPECT_EQ(v.GetType() != Int32(DataType::None), defaults.GetData(1030) != nullptr);
  EXPECT_EQ(v.GetInt32() != 0, fallback);
  // Without a slide material a write makes it, links it and keeps the value in its card.
  EXPECT_TRUE(Set(42030, GeData(Int32(!fallback))));
  // The value written was the opposite of the default, so finding it in the new card proves that
  // the write arrived and that the shader did not merely start with it.
  auto* made = dynamic_cast<BaseMaterial*>(bc_->GetLink(kProjSlideMaterial, doc_));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetName().GetUtf8(), "Diapositive_" + op_->GetName().GetUtf8());
  ASSERT_NE(FindTestPatternShader(made), nullptr);
  EXPECT_EQ(FindTestPatternShader(made)->GetDataInstance()->GetBool(1030), !fallback);
  ASSERT_TRUE(Gen()->GetDParameter(op_, DescID(42030), v, flags));
  EXPECT_EQ(v.GetInt32() != 0, !fallback);
  // Drops the link so that the next part works on a material made by hand, with a shader already
  // in it. The write must then use that shader.
  bc_->SetLink(kProjSlideMaterial, nullptr);

  BaseMaterial* material = BaseMaterial::Alloc(kMaterialStandard);
  ASSERT_NE(material, nullptr);
  doc_->InsertMaterial(material);
  BaseShader* shader = BaseShader::Alloc(kTestPatternShaderId);
  ASSERT_NE(shader, nullptr);
  material->InsertShader(shader);
  bc_->SetLink(kProjSlideMaterial, material);
  EXPECT_TRUE(Set(42030, GeData(Int32(0))));
  // GetBool also gives false for a missing entry, so the test first asserts that the 0 was really
  // stored.
  ASSERT_NE(shader->GetDataInstance()->GetData(1030), nullptr);
  EXPECT_FALSE(shader->GetDataInstance()->GetBool(1030));
  ASSERT_TRUE(Gen()->GetDParameter(op_, DescID(42030), v, flags));
  EXPECT_EQ(v.GetInt32(), 0);
  int count = 0, total = 0, before = 0;
  CountDrawnOverlays(*op_, &before, &total);
  // The switch goes from 0 to 1 in the slide's own shader and the count rises by one, so the
  // overlay count reads the linked card and not the defaults.
  EXPECT_TRUE(Set(42030, GeData(Int32(1))));
  CountDrawnOverlays(*op_, &count, &total);
  EXPECT_EQ(count, before + 1);
}

TEST_F(ProjectorDescriptionTest, SettingTheCardPushKeepsItAndPushesTheCard) {
  ASSERT_TRUE(RegisterTestPatternShader());
  // One write has two effects: the value stays in the projector, and a slide material with a card
  // is made on the spot, since none was linked. The card takes the object's name.
  EXPECT_TRUE(Set(kProjCardPush, GeData(Int32(1))));
  EXPECT_EQ(bc_->GetInt32(kProjCardPush), 1);
  auto* made = dynamic_cast<BaseMaterial*>(bc_->GetLink(kProjSlideMaterial, doc_));
  ASSERT_NE(made, nullptr);
  const BaseShader* card = FindTestPatternShader(made);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetDataInstance()->GetString(kCardName).GetUtf8(), op_->GetName().GetUtf8());
}

TEST_F(ProjectorDescriptionTest, TheBrightnessReadsFlooredAtZeroAndANaNAsZero) {
  // NaN compares unequal to everything, itself included, so the exact comparison with 0.0 passes
  // only if it was replaced. The parameter read and ProjectorBrightness must agree on every row.
  for (auto [stored, shown] : {std::pair{2.5, 2.5}, {-3.0, 0.0}, {std::nan(""), 0.0}, {0.0, 0.0}}) {
    bc_->SetFloat(kProjBrightness, stored);
    GeData v;
    Int32 flags = 0;
    ASSERT_TRUE(Gen()->GetDParameter(op_, DescID(kProjBrightness), v, flags));
    EXPECT_EQ(v.GetFloat(), shown) << stored;
    EXPECT_EQ(ProjectorBrightness(*bc_), shown) << stored;
  }
  // A missing brightness reads as 1, unlike a stored zero or NaN, which read as 0.
  bc_->RemoveData(kProjBrightness);
  EXPECT_EQ(ProjectorBrightness(*bc_), 1.0);
}

TEST_F(ProjectorDescriptionTest, EnablingRules) {
  struct Case {
    Int32 id;
    Int32 switch_id;
    bool on;
    bool enabled;
  };
  // The cases share one container, so a switch keeps its state until a later row sets it again.
  // The gizmo rows run the other way from the rest: aim lock on disables the entry.
  const Case cases[] = {
      {kProjStackRows, kProjStacking, false, false}, {kProjStackRows, kProjStacking, true, true},
      {kProjStackLights, kProjStacking, false, false}, {kProjDrawGizmo, kProjAimLock, true, false},
      {kProjDrawGizmo, kProjAimLock, false, true},    {kProjSlideFile, kProjSlide, false, false},
      {42030, kProjSlide, true, true},                {42030, kProjSlide, false, false},
  };
  for (const Case& c : cases) {
    bc_->SetBool(c.switch_id, c.on);
    EXPECT_EQ(Gen()->GetDEnabling(op_, DescID(c.id), GeData(), 0, nullptr), c.enabled) << c.id;
  }
  // The throw ratio is an input in mode 2. In mode 1 it follows from the width and the distance,
  // so it cannot be typed.
  bc_->SetInt32(kProjOpticsMode, 1);
  EXPECT_FALSE(Gen()->GetDEnabling(op_, DescID(kProjThrowRatio), GeData(), 0, nullptr));
  bc_->SetInt32(kProjOpticsMode, 2);
  EXPECT_TRUE(Gen()->GetDEnabling(op_, DescID(kProjThrowRatio), GeData(), 0, nullptr));
  bc_->SetInt32(kProjModel, 0);
  EXPECT_FALSE(Gen()->GetDEnabling(op_, DescID(kProjLens), GeData(), 0, nullptr));
  // Without a node the stacking entries are disabled.
  EXPECT_FALSE(Gen()->GetDEnabling(nullptr, DescID(kProjStackRows), GeData(), 0, nullptr));
}

TEST_F(ProjectorDescriptionTest, TheCustomFrameFieldsShowOnlyWithTheCustomFrame) {
  // A database projector without a model shows no optics, so it has one.
  struct Case {
    Int32 source, frame;
    bool shown;
  };
  // Only choice 1 shows the frame's fields, with either source; 0 and 1002 both hide them. The
  // type named on the first entry lets the range deduce its element type.
  for (const Case c : {Case{0, 0, false}, Case{0, 1, true}, Case{0, 1002, false}, Case{1, 0, false},
                       Case{1, 1, true}}) {
    bc_->SetInt32(kProjSource, c.source);
    bc_->SetInt32(kProjModel, 1);
    bc_->SetInt32(kProjFrameChoice, c.frame);
    const Description d = Build();
    for (Int32 id : {kProjCustomFrameNote, kProjFrameWidth, kProjFrameHeight, kProjFrameDepth, kProjFrameTube})
      EXPECT_EQ(Hidden(d, id), !c.shown) << "source " << c.source << ", frame " << c.frame << ", id " << id;
  }
}

TEST_F(ProjectorDescriptionTest, OfTheImageSizesOnlyTheModesInputIsEnabled) {
  // Mode 1 sets the width, 2 the throw distance (with the ratio), 3 the pixel size, 4 the
  // illuminance; the evaluation writes the other three of 2002 to 2005.
  struct Case {
    Int32 mode, enabled;
  };
  // The last case covers mode 0, which behaves like mode 1 and leaves the width as the input.
  for (const Case c : {Case{1, kProjImageWidth}, Case{2, kProjDistance}, Case{3, kProjPixelSize},
                       Case{4, kProjIlluminance}, Case{0, kProjImageWidth}}) {
    bc_->SetInt32(kProjOpticsMode, c.mode);
    for (Int32 id : {kProjImageWidth, kProjDistance, kProjPixelSize, kProjIlluminance})
      EXPECT_EQ(Gen()->GetDEnabling(op_, DescID(id), GeData(), 0, nullptr), id == c.enabled)
          << "mode " << c.mode << ", id " << id;
  }
}

TEST_F(ProjectorDescriptionTest, ATypedWidthOrDistanceIsTheCalculationBlocksRequest) {
  // No aim target. Mode 1: the new projector's 500 cm at ratio 0.8 stand 400 cm away; a typed
  // width of 300 cm becomes the requested width 60015 at that distance, so the ratio becomes
  // 400 / 300 = 1.333 (inside the custom window 0.8 to 1.5) and the image keeps the 300 cm.
  ASSERT_FALSE(Gen()->Aim().has_target);
  bc_->SetInt32(kProjOpticsMode, 1);
  FillCalcBlock(op_, nullptr, false);
  ASSERT_DOUBLE_EQ(bc_->GetFloat(kProjImageWidth), 500.0);
  ASSERT_NEAR(bc_->GetFloat(kProjDistance), 400.0, 1e-9);
  ASSERT_TRUE(Set(kProjImageWidth, GeData(300.0)));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjRequestedWidth), 300.0);
  // The typed width so far exists only as a request; this evaluation turns it into a ratio. At 400
  // cm the window 0.8 to 1.5 admits widths from 400 / 1.5 = 266.7 to 400 / 0.8 = 500 cm, so 300
  // fits.
  FillCalcBlock(op_, nullptr, false);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjImageWidth), 300.0);
  EXPECT_NEAR(bc_->GetFloat(kProjThrowRatio), 400.0 / 300.0, 1e-9);
  EXPECT_NEAR(bc_->GetFloat(kProjDistance), 400.0, 1e-9);
  // A width of 0 has nothing to honour: refused, the request kept.
  EXPECT_FALSE(Set(kProjImageWidth, GeData(0.0)));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjRequestedWidth), 300.0);

  // Mode 2: the typed distance is the input; at ratio 0.8 the image is 900 / 0.8 = 1125 cm wide.
  bc_->SetInt32(kProjOpticsMode, 2);
  // Mode 1 left the ratio at 1.333, which would make the image 900 / 1.333 = 675 cm wide, so the
  // ratio is put back first.
  bc_->SetFloat(kProjThrowRatio, 0.8);
  ASSERT_TRUE(Set(kProjDistance, GeData(900.0)));
  // Unlike the width in mode 1, the distance is written at once, and the evaluation after it must
  // keep it.
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjDistance), 900.0);
  FillCalcBlock(op_, nullptr, false);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjDistance), 900.0);
  EXPECT_NEAR(bc_->GetFloat(kProjImageWidth), 1125.0, 1e-9);
}

TEST_F(ProjectorDescriptionTest, ShiftsAreShownScaledAndStoredUnscaled) {
  bc_->SetInt32(kProjSource, 0);
  // The vertical factor is 2 * 1920 / 1080 = 3.5556. A stored 0.1 gives 0.35556 and reads as
  // 0.3555, so the shown value is cut after four decimals, not rounded. The horizontal factor is
  // 2, hence 0.2.
  bc_->SetInt32(kProjOpticsResolutionW, 1920);
  bc_->SetInt32(kProjOpticsResolutionH, 1080);
  bc_->SetFloat(kProjShiftV, 0.1);
  bc_->SetFloat(kProjShiftH, 0.1);
  GeData v;
  Int32 flags = 0;
  ASSERT_TRUE(Gen()->GetDParameter(op_, DescID(kProjShiftV), v, flags));
  EXPECT_EQ(flags & kDescFlagsGetParamGot, kDescFlagsGetParamGot);
  EXPECT_NEAR(v.GetFloat(), 0.3555, 1e-12);
  ASSERT_TRUE(Gen()->GetDParameter(op_, DescID(kProjLegacyShiftH), v, flags));
  EXPECT_NEAR(v.GetFloat(), 0.2, 1e-12);
  // No database: the instance has no zone, so the value is stored as given.
  ASSERT_TRUE(Set(kProjShiftV, GeData(0.3556)));
  // The write divides by the same factor: 0.3556 / 3.5556 = 0.1000125. The NaN that follows is
  // reported as set but leaves this value in place.
  EXPECT_NEAR(bc_->GetFloat(kProjShiftV), 0.1000125, 1e-12);
  ASSERT_TRUE(Set(kProjShiftV, GeData(std::nan(""))));
  EXPECT_NEAR(bc_->GetFloat(kProjShiftV), 0.1000125, 1e-12);
}

TEST_F(ProjectorDescriptionTest, TheScaleRatioIsFlooredAndNeedsAnEditableScale) {
  FillCalcBlock(op_, nullptr, false);  // mode 2: an editable scale
  TrScaleData next;
  // A ratio of 0 is raised to 0.001, so what is stored stays positive and can be divided by.
  next.ratio = 0;
  ASSERT_TRUE(Set(kProjTrScale, GeData(next)));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjThrowRatio), 0.001);
  bc_->SetInt32(kProjOpticsMode, 1);
  FillCalcBlock(op_, nullptr, false);  // not editable now
  // Read only after the evaluation, because in mode 1 the evaluation itself may rewrite the ratio.
  const double ratio = bc_->GetFloat(kProjThrowRatio);
  next.ratio = ratio + 0.5;
  // The incoming data claims to be editable, but the state stored by the evaluation decides. The
  // edit is reported as set and the ratio stays.
  next.editable = 1;
  ASSERT_TRUE(Set(kProjTrScale, GeData(next)));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjThrowRatio), ratio);
}

// The throw-ratio mode's block edit reads the gadget's distance in centimetres as the wanted
// throw distance. A reading of a throw ratio from it would set 2003 to about 1 cm.
TEST_F(ProjectorDescriptionTest, TheModeTwoBlockEditMovesToTheWantedDistance) {
  // With the aim locked, a wanted distance goes into the distance parameter and the projector is
  // not moved.
  bc_->SetBool(kProjAimLock, true);
  FillCalcBlock(op_, nullptr, false);
  const auto* stored = static_cast<const CalcBlockData*>(bc_->GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  ASSERT_NE(stored, nullptr);
  // An edit is a copy of the stored block with one field changed, as the block is compared with
  // what is stored to find out what the user did.
  CalcBlockData edit = *stored;
  edit.distance = 1234.5;
  ASSERT_TRUE(Set(kProjCalcBlock, GeData(edit)));
  EXPECT_NEAR(bc_->GetFloat(kProjDistance), 1234.5, 1e-6);
  EXPECT_FALSE(Gen()->Drag().placement_moved);  // the projector stayed where it was
  // The same distance again changes nothing.
  bc_->SetFloat(kProjDistance, 900);
  edit = *static_cast<const CalcBlockData*>(bc_->GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  ASSERT_TRUE(Set(kProjCalcBlock, GeData(edit)));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjDistance), 900);
}

// With an aim target the projector moves along the line to it until the target is the wanted
// distance away.
TEST_F(ProjectorDescriptionTest, TheModeTwoBlockEditMovesTheProjectorTowardsItsTarget) {
  FillCalcBlock(op_, nullptr, false);
  Gen()->Aim().has_target = true;
  Gen()->Aim().target = Vector(0, 0, -1000);
  CalcBlockData edit = *static_cast<const CalcBlockData*>(bc_->GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  edit.distance = 600;
  ASSERT_TRUE(Set(kProjCalcBlock, GeData(edit)));
  const Vector p = op_->GetMg().off;
  EXPECT_NEAR(p.x, 0, 1e-9);
  // The target lies at z = -1000 and the wanted distance is 600, so the projector stops at -1000 +
  // 600 = -400, on the line between its old place and the target.
  EXPECT_NEAR(p.z, -400, 1e-6);
  EXPECT_TRUE(Gen()->BuildMemory().skip_next_move);
  // The next change of the distance re-chooses the lens.
  EXPECT_TRUE(Gen()->Drag().placement_moved);
}

// In a follow mode the block edit first puts the origin back on the lens, then moves along the
// line to the target and takes the new distance as the throw distance input.
TEST_F(ProjectorDescriptionTest, TheBlockEditLeavesTheFollowModeAndAppliesTheTargetDistance) {
  FillCalcBlock(op_, nullptr, false);
  Gen()->Aim().has_target = true;
  Gen()->Aim().target = Vector(0, 0, -1000);
  SetProjectorAimMode(Gen(), op_, kHandleTarget);
  ASSERT_TRUE(Gen()->Aim().has_follow);
  // Precondition: in the target mode the object's origin sits on the target itself. Measured from
  // there the distance would be zero, with no line to move along, which is why the edit must first
  // return to the lens.
  ASSERT_NEAR(op_->GetMg().off.z, -1000, 1e-9);
  CalcBlockData edit = *static_cast<const CalcBlockData*>(bc_->GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  edit.distance = 600;
  ASSERT_TRUE(Set(kProjCalcBlock, GeData(edit)));
  EXPECT_FALSE(Gen()->Aim().has_follow);
  EXPECT_EQ(Gen()->Aim().mode, kHandleLens);
  // The same end point as without the follow mode, which shows that the move started from the lens
  // position.
  EXPECT_NEAR(Length(op_->GetMg().off - Vector(0, 0, -400)), 0, 1e-6);
  EXPECT_NEAR(bc_->GetFloat(kProjRequestedDistance), 600, 1e-6);
  // The mode is kept twice, in the generator's aim state and in the object's aim container, and
  // leaving the follow mode must update both.
  EXPECT_EQ(bc_->GetContainer(kProjAimContainer).GetInt32(kAimMode), kHandleLens);
}

// The block sends its request in the request fields; the scene's figures beside them are the
// ones it was given.
TEST_F(ProjectorDescriptionTest, BlockEditsOfPixelSizeAndIlluminance) {
  FillCalcBlock(op_, nullptr, false);
  CalcBlockData edit = *static_cast<const CalcBlockData*>(bc_->GetCustomDataType(kProjCalcBlock, kCalcBlockDataId));
  // The mode travels with the block, so one edit both switches the mode and delivers that mode's
  // request.
  edit.mode = 3;
  edit.pixel_size_requested = 4.5;
  ASSERT_TRUE(Set(kProjCalcBlock, GeData(edit)));
  EXPECT_EQ(bc_->GetInt32(kProjOpticsMode), 3);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjPixelSize), common_drave::ClampByKind(common_drave::OpticsMode::Pixel, 4.5, 100));
  // The pixel size request of 4.5 is still in the copy; with mode 4 the illuminance is the one
  // checked.
  edit.mode = 4;
  edit.illuminance_requested = 800;
  ASSERT_TRUE(Set(kProjCalcBlock, GeData(edit)));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjIlluminance), common_drave::ClampByKind(common_drave::OpticsMode::Lux, 800, 100));
  // A value of another type writes nothing and still reports the set flag.
  bc_->SetInt32(kProjOpticsMode, 2);
  ASSERT_TRUE(Set(kProjCalcBlock, GeData(Int32(5))));
  EXPECT_EQ(bc_->GetInt32(kProjOpticsMode), 2);
}

}  // namespace

#if defined(TALVO_SAMPLE_DATABASE)

TEST_F(ProjectorStateTest, ADatabaseProjectorShowsItsListsAndHidesTheCustomFields) {
  ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));
  BaseObject* op = NewProjector(3, 3);
  BaseContainer* bc = op->GetDataInstance();
  // Sets bits 0 to 2, none of which the custom projector's mask above has set. The body and lens
  // groups must stay hidden with it.
  bc->SetInt32(kProjVisibilityMask, 7);
  bc->SetFloat(kProjThrowRatio, 1.3);
  Description d;
  ASSERT_TRUE(BuildNodeDescription(op, &d));
  for (Int32 id : {kProjLens, kProjLensNote, kProjLensCover, kProjLensLock, kProjModelGroup, kProjSpecGroup,
                   kProjOpticsGroup, kProjQuadPixel, kProjQuadPixelNote})
    EXPECT_FALSE(Hidden(d, id)) << id;
  for (Int32 id : {kProjCustomNote, kProjBodyGroup, kProjLensGroup, kProjSavePreset, kProjOpticalCentreX,
                   kProjLensLockedNote, kProjUseFormulas, kProjFrameChoice})
    EXPECT_TRUE(Hidden(d, id)) << id;
  const BaseContainer* lens = d.GetSettings(DescID(kProjLens));
  ASSERT_NE(lens, nullptr);
  // The list is keyed by lens, with 0 for the automatic choice, so the test looks up key 3 and not
  // a position.
  const BaseContainer list = lens->GetContainer(kDescCycle);
  EXPECT_EQ(list.GetString(0).GetUtf8(), "(auto)");
  EXPECT_TRUE(list.GetData(3) != nullptr);  // the lens covering 1.3 is offered
  EXPECT_FALSE(d.GetSettings(DescID(kProjModel))->GetContainer(kDescCycle).Entries().empty());

  bc->SetBool(kProjLensLock, true);
  // Rebuilds into the same description, so entries hidden the first time must be shown again: the
  // locked note and the formulas switch appear, while the lens cover disappears.
  ASSERT_TRUE(BuildNodeDescription(op, &d));
  EXPECT_TRUE(Hidden(d, kProjLensCover));
  EXPECT_FALSE(Hidden(d, kProjLensLockedNote));
  EXPECT_FALSE(Hidden(d, kProjUseFormulas));
}

#endif
