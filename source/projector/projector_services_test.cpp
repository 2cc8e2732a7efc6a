/*
 * Checks the projector services against real objects in a test document. The base fixture supplies
 * the projector op_, its container bc_ and the document doc_; a test writes parameters, runs the
 * passes when it needs the aim or the generated hierarchy, then calls a service and compares.
 * Tests without that run exercise the fallbacks for a projector not yet built. Preferences and the
 * main-thread override are global to the process, so a test sets the preference it depends on, and
 * an override is lifted again before its test ends.
 */
#include "projector/projector_services.h"

#include <cmath>
#include <string>
#include <vector>

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "projector/projector_description.h"
#include "projector/projector_generator.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/materials/projector_slide.h"
#include "projector/projector_state.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;

namespace {

// Shared helpers for running the passes, reading a light and adding projectors.
class ServicesTest : public ProjectorObjectTest {
 protected:
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    // Kept lit, so the light budget cannot cut this projector unless a test switches the flag off.
    bc_->SetBool(kProjKeepsViewportLight, true);
  }
  // A failed ASSERT leaves only this helper, so the calling test carries on after it.
  void Evaluate() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }
  ProjectorLightInfo Info(BaseObject* op) {
    ProjectorLightInfo info;
    // Asks the generator directly and so bypasses the enabled and emitting checks of
    // QueryProjectorLight.
    EXPECT_TRUE(op->GetNodeData<ProjectorGenerator>()->GetProjectorLightInfo(op, &info));
    return info;
  }
  BaseObject* NewProjector() {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    // The document takes the object over, which is why the tests do not free it.
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
};

// ---- light ----

TEST_F(ServicesTest, TheLightLeavesTheLensTowardTheTargetWithTheImageItMakes) {
  // Heading and pitch are both turned, so a beam that ignored the object's rotation would miss the
  // target.
  op_->SetRelRot({0.5, -0.3, 0});
  bc_->SetFloat(kProjImageWidth, 300);
  bc_->SetFloat(kProjThrowRatio, 1.5);
  // The aim, including has_target, is filled by this run.
  Evaluate();
  const ProjectorGenerator* gen = op_->GetNodeData<ProjectorGenerator>();
  ProjectorLightInfo info;
  ASSERT_TRUE(QueryProjectorLight(op_, &info));
  ASSERT_TRUE(gen->Aim().has_target);
  const Vector beam = gen->Aim().target - info.matrix.off;
  // This is the cosine of the angle between the light's Z axis and the line to the target; 0.99999
  // allows about a quarter of a degree.
  EXPECT_GT(Dot(info.matrix.v3, beam) / Length(beam), 0.99999);
  EXPECT_NEAR(info.screen_distance, Length(beam), 1e-6);
  // The target lies at the centre of the image: lit, at the screen distance.
  double lux = 0, distance = 0;
  // The shift counts in image widths, so times 300 it is in centimetres: a shift of 0.5 moves the
  // probed point 150 cm against the frame's up axis.
  ASSERT_TRUE(IlluminanceAtPointCm(info, gen->Aim().target - info.matrix.v2 * (info.shift_y * 300), &lux, &distance));
  EXPECT_GT(lux, 0);
  EXPECT_NEAR(distance, info.screen_distance, 1e-3);
  // Behind the lens nothing is lit.
  EXPECT_FALSE(IlluminanceAtPointCm(info, info.matrix.off - beam, &lux, &distance));
  // Both variables held the values of the lit point, so zeros show that a miss overwrites them.
  EXPECT_EQ(lux, 0);
  EXPECT_EQ(distance, 0);
}

TEST_F(ServicesTest, WithoutATargetTheScreenIsAtTheNominalThrowDistance) {
  // The passes are not run here; the test writes the aim itself.
  ProjectorGenerator* gen = op_->GetNodeData<ProjectorGenerator>();
  struct Case {
    double width, ratio;
    bool target_at_lens;
    double distance;
  };
  // 400 times 2 gives 800; a width of 0 is raised to 0.001 and gives 0.002; in the last case the
  // target is too near the lens to count, so 300 times 1 applies.
  for (const Case c : {Case{400, 2, false, 800}, Case{0, 2, false, 0.002}, Case{300, 1, true, 300}}) {
    bc_->SetFloat(kProjImageWidth, c.width);
    bc_->SetFloat(kProjThrowRatio, c.ratio);
    gen->Aim().has_target = c.target_at_lens;
    // Repeats the lens point that the service computes, moved by 0.0005 cm, which is below the
    // 0.001 minimum. In the first two cases has_target is false and this value is ignored.
    gen->Aim().target = op_->GetMg() * -gen->Aim().lens_offset + Vector{0.0005, 0, 0};
    EXPECT_NEAR(Info(op_).screen_distance, c.distance, 1e-9) << c.width;
  }
}

TEST_F(ServicesTest, AspectAndLightOutputFollowTheMatrixAndTheRig) {
  struct Case {
    const char* name;
    std::function<void(BaseContainer*)> set;
    double aspect, lumens;
  };
  const std::vector<Case> cases = {
      {"custom 0 x 0", [](BaseContainer* bc) {
         // Zero sides must still give a usable aspect, here 1, and leave the lumens alone.
         bc->SetInt32(kProjCustomMatrixW, 0);
         bc->SetInt32(kProjCustomMatrixH, 0);
         bc->SetFloat(kProjCustomLumens, 5000);
       }, 1.0, 5000},
      {"custom 2 x 3 rig", [](BaseContainer* bc) {
         bc->SetInt32(kProjCustomMatrixW, 1920);
         bc->SetInt32(kProjCustomMatrixH, 1200);
         bc->SetFloat(kProjCustomLumens, 5000);
         // Six machines of 5000 lumens make 30000; the aspect stays that of one matrix, 0.625.
         bc->SetBool(kProjStacking, true);
         bc->SetInt32(kProjStackRows, 2);
         bc->SetInt32(kProjStackColumns, 3);
       }, 1200.0 / 1920, 30000},
      {"database without a model", [](BaseContainer* bc) {
         // With no model loaded the matrix falls back to 1920 by 1080 and the lumens come from the
         // custom field, where -3 is raised to 0.
         bc->SetInt32(kProjSource, 0);
         bc->SetInt32(kProjModel, 0);
         bc->SetBool(kProjLensLock, true);
         bc->SetFloat(kProjCustomLumens, -3);
       }, 1080.0 / 1920, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own projector so that no setting carries over from the one before.
    BaseObject* op = NewProjector();
    c.set(op->GetDataInstance());
    const ProjectorLightInfo info = Info(op);
    EXPECT_DOUBLE_EQ(info.aspect, c.aspect);
    EXPECT_DOUBLE_EQ(info.lumens, c.lumens);
  }
}

TEST_F(ServicesTest, ADatabaseProjectorWithoutACoveringLensHasNoLight) {
  bc_->SetInt32(kProjSource, 0);
  bc_->SetString(kProjLensCover, "0");
  ProjectorLightInfo info;
  // A marker value that would be lost if the failing call wrote to info.
  info.lumens = 42;
  EXPECT_FALSE(op_->GetNodeData<ProjectorGenerator>()->GetProjectorLightInfo(op_, &info));
  EXPECT_EQ(info.lumens, 42);  // untouched
  // Only the cover string changes, so the light's return is due to the lens alone.
  bc_->SetString(kProjLensCover, "2");
  EXPECT_TRUE(op_->GetNodeData<ProjectorGenerator>()->GetProjectorLightInfo(op_, &info));
}

TEST_F(ServicesTest, OnlyAnEnabledEmittingProjectorIsALightSource) {
  ProjectorLightInfo info;
  EXPECT_TRUE(QueryProjectorLight(op_, &info));
  op_->SetDeformMode(false);
  EXPECT_FALSE(QueryProjectorLight(op_, &info));
  // Enabled again before the lamp is switched off, so that only one condition fails at a time.
  op_->SetDeformMode(true);
  bc_->SetBool(kManagerLamp, false);
  EXPECT_FALSE(QueryProjectorLight(op_, &info));
  // The cube never enters the document, so the test has to free it.
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  EXPECT_FALSE(QueryProjectorLight(cube, &info));
  BaseObject::Free(cube);
  EXPECT_FALSE(QueryProjectorLight(nullptr, &info));
}

TEST_F(ServicesTest, TheLensLossCountsOnlyForADatabaseModelWithThePreferenceOn) {
  ProjectorState state;
  state.loaded = true;
  // Equal losses at both ends leave no slope between them, and the value above 100 tests the upper
  // extreme. The cap to 100 is applied later, where the lumens are reduced.
  state.loss_wide = 150;
  state.loss_tele = 150;
  state.throw_ratio_min = 1;
  state.throw_ratio_max = 2;
  SetProjectorPref(1170, 0.0);
  EXPECT_EQ(ProjectorLensLossPercent(&state, 1.5), 0);
  SetProjectorPref(1170, 1.0);
  EXPECT_GE(ProjectorLensLossPercent(&state, 1.5), 100);
  EXPECT_EQ(ProjectorLensLossPercent(nullptr, 1.5), 0);
  // The preference is still on, so the zero comes from the missing model.
  state.loaded = false;
  EXPECT_EQ(ProjectorLensLossPercent(&state, 1.5), 0);
}

// ---- report ----

TEST_F(ServicesTest, TheReportWrapsTheRotationIntoAHalfTurnEachWay) {
  struct Case {
    double heading;
    double reported;
  };
  // 270 degrees wraps to -90, -180 is reported as 180 because the lower bound is excluded, and 45
  // passes unchanged.
  for (const Case c : {Case{1.5 * M_PI, -90}, Case{-M_PI, 180}, Case{0.25 * M_PI, 45}}) {
    op_->SetRelRot({c.heading, 0, 0});
    ProjectorStackSummary summary;
    ASSERT_TRUE(BuildProjectorReportSummary(op_, &summary));
    EXPECT_NEAR(summary.heading, c.reported, 1e-9) << c.heading;
  }
}

TEST_F(ServicesTest, WithoutItsHierarchyTheUnitsStandAroundTheLensPoint) {
  bc_->SetBool(kProjStacking, true);
  bc_->SetInt32(kProjStackRows, 2);
  bc_->SetInt32(kProjStackColumns, 1);
  bc_->SetFloat(kProjStackPitch, 50);
  // No passes are run, so there is no generated root and this point becomes the anchor of the
  // stack.
  bc_->SetVector(kProjLensPoint, Vector{100, 20, 0});
  ProjectorStackSummary summary;
  ASSERT_TRUE(BuildProjectorReportSummary(op_, &summary));
  EXPECT_TRUE(summary.stacked);
  ASSERT_EQ(summary.units.size(), 2u);
  for (const StackUnitSummary& u : summary.units) {
    // The projector is not rotated here, so world position is simply lens point plus offset.
    EXPECT_DOUBLE_EQ(u.world_x, 100 + u.offset_x);
    EXPECT_DOUBLE_EQ(u.world_y, 20 + u.offset_y);
    EXPECT_DOUBLE_EQ(u.offset_z, 0);
  }
  // Compared with the pitch in the summary, not with the 50 entered above, so report and layout
  // must agree with each other.
  EXPECT_NEAR(summary.units[1].offset_y - summary.units[0].offset_y, summary.row_pitch, 1e-9);
  // Not a projector: the reset summary.
  BaseObject* null = BaseObject::Alloc(kObjectNull);
  // The summary still holds two units from the call above, so an empty list shows that the reset
  // happens even on failure.
  EXPECT_FALSE(BuildProjectorReportSummary(null, &summary));
  EXPECT_TRUE(summary.units.empty());
  EXPECT_EQ(summary.rows, 1);
  BaseObject::Free(null);
}

TEST_F(ServicesTest, WithItsHierarchyTheUnitsStandWhereTheyWereBuilt) {
  bc_->SetBool(kProjStacking, true);
  bc_->SetInt32(kProjStackRows, 2);
  bc_->SetInt32(kProjStackColumns, 2);
  // Builds the hierarchy, so the report must now take positions from the built units and not from
  // the computed offsets.
  Evaluate();
  EXPECT_EQ(CountStackUnitsInCache(op_), 4);
  ProjectorStackSummary summary;
  ASSERT_TRUE(BuildProjectorReportSummary(op_, &summary));
  ASSERT_EQ(summary.units.size(), 4u);
  for (const StackUnitSummary& u : summary.units) {
    const BaseObject* unit = nullptr;
    // Units are matched by row and column, so the test does not depend on both lists having the
    // same order.
    for (const BaseObject* c = op_->GetCache()->GetDown(); c; c = c->GetNext())
      if (c->GetDataInstance()->Contains(kProjUnitRow) && c->GetDataInstance()->GetInt32(kProjUnitRow) == u.row &&
          c->GetDataInstance()->GetInt32(kProjUnitColumn) == u.column)
        unit = c;
    ASSERT_NE(unit, nullptr);
    // Compares against the world matrix of the built object, which covers the chain of projector,
    // root and unit.
    EXPECT_NEAR(Length(unit->GetMg().off - Vector{u.world_x, u.world_y, u.world_z}), 0.0, 1e-9);
  }
}

// ---- cameras ----

TEST_F(ServicesTest, StackUnitsAndMapCamerasOfTheHierarchy) {
  EXPECT_EQ(CountStackUnitsInCache(op_), 1);  // not built yet
  Evaluate();
  EXPECT_EQ(CountStackUnitsInCache(op_), 1);
  std::vector<std::pair<Int32, BaseObject*>> cameras;
  CollectStackMapCameras(op_->GetCache(), &cameras);
  ASSERT_EQ(cameras.size(), 1u);
  // A single machine has no numbered camera, so the projector camera is returned with the number
  // 0.
  EXPECT_EQ(cameras[0].first, 0);
  EXPECT_EQ(cameras[0].second, FindProjectorCamera(op_->GetCache()));
  bc_->SetBool(kProjStacking, true);
  bc_->SetInt32(kProjStackRows, 2);
  bc_->SetInt32(kProjStackColumns, 2);
  SetProjectorPref(1050, 1.0);  // the units' map cameras are numbered
  // SetUp switched this on; the budget affects this projector only once it is off.
  bc_->SetBool(kProjKeepsViewportLight, false);
  // The container was written directly, so the object is marked changed by hand before the passes
  // run again.
  op_->SetDirty(kDirtyData);
  Evaluate();
  CollectStackMapCameras(op_->GetCache(), &cameras);
  std::vector<Int32> units;
  for (const auto& [unit, camera] : cameras) units.push_back(unit);
  // Comparing whole vectors checks the order of the cameras as well as their numbers.
  EXPECT_EQ(units, (std::vector<Int32>{33, 34, 97, 98}));
  // A hierarchy without the projector camera has none.
  BaseObject* root = BaseObject::Alloc(kObjectNull);
  // It carries a valid number but not the name the search looks for, so the list must come back
  // empty and lose the four entries from before.
  BaseObject* map = BaseObject::Alloc(kObjectCamera);
  map->GetDataInstance()->SetInt32(kProjStackUnitId, 33);
  map->InsertUnder(root);
  CollectStackMapCameras(root, &cameras);
  EXPECT_TRUE(cameras.empty());
  BaseObject::Free(root);
}

// ---- passes ----

TEST_F(ServicesTest, PreferencesReachThePluginsMaterialsOnlyWhereTheyDiffer) {
  SetProjectorPref(1000, 0.4);
  SetProjectorPref(1001, 0.2);
  std::vector<BaseMaterial*> materials;
  // Markers 1 and 2 are the ones the pass handles, 3 stands for a foreign marker, and 0 leaves the
  // entry unset.
  for (Int32 marker : {1, 2, 3, 0}) {
    BaseMaterial* m = BaseMaterial::Alloc(kMaterialStandard);
    if (marker) m->GetDataInstance()->SetInt32(kMatProjectorMarker, marker);
    // Differs from every value the pass could write, so an untouched material is recognisable.
    m->GetDataInstance()->SetFloat(kMatLuminanceValue, 0.9);
    doc_->InsertMaterial(m);
    materials.push_back(m);
  }
  ApplyPrefsToPluginMadeObjects(doc_);
  const BaseContainer* body = materials[0]->GetDataInstance();
  EXPECT_EQ(body->GetFloat(kMatLuminanceValue), 0.0);
  EXPECT_EQ(body->GetInt32(kMatTexturedFlag), 1);
  EXPECT_DOUBLE_EQ(body->GetFloat(kMatTexturedLuminance), 0.4);
  EXPECT_DOUBLE_EQ(materials[1]->GetDataInstance()->GetFloat(kMatLuminanceValue), 0.2);
  EXPECT_EQ(materials[2]->GetDataInstance()->GetFloat(kMatLuminanceValue), 0.9);
  EXPECT_EQ(materials[3]->GetDataInstance()->GetFloat(kMatLuminanceValue), 0.9);
  // A second pass writes nothing.
  std::vector<UInt32> dirty;
  // Taken after the first pass, so any increase later would come from a needless write.
  for (BaseMaterial* m : materials) dirty.push_back(m->GetDirty(kDirtyData));
  ApplyPrefsToPluginMadeObjects(doc_);
  for (std::size_t i = 0; i < materials.size(); ++i) EXPECT_EQ(materials[i]->GetDirty(kDirtyData), dirty[i]) << i;
}

TEST_F(ServicesTest, DocumentPassesReachNestedProjectorsOnTheMainThreadOnly) {
  BaseObject* group = BaseObject::Alloc(kObjectNull);
  doc_->InsertObject(group, nullptr, nullptr);
  // Placed inside a group, so a pass that visited only the top level would miss it.
  BaseObject* nested = BaseObject::Alloc(kProjectorGeneratorId);
  nested->SetName("Nested");
  doc_->InsertObject(nested, group, nullptr);
  ASSERT_TRUE(RegisterTestPatternShader());
  // The card each projector's slide shows, with the name it carries.
  const auto card_name = [this](BaseObject* op) {
    // Returns a placeholder when no card is found, which tells a missing card from one with the
    // wrong name.
    const BaseShader* card =
        FindTestPatternShader(dynamic_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(kProjSlideMaterial, doc_)));
    return card ? card->GetDataInstance()->GetString(kCardName).GetUtf8() : std::string("(none)");
  };
  // Makes the main-thread check fail without starting a thread; both passes must then do nothing.
  cinema::testing::SetMainThreadOverride(false);
  const UInt32 before = nested->GetDirty(kDirtyDescription);
  MarkAllProjectorsChanged(doc_);
  PushAllTestCards(doc_);
  EXPECT_EQ(nested->GetDirty(kDirtyDescription), before);
  EXPECT_EQ(card_name(nested), "(none)");
  // Restores the real thread check, without which the passes below would also be refused.
  cinema::testing::SetMainThreadOverride(std::nullopt);
  MarkAllProjectorsChanged(doc_);
  // Two different names show that each card takes the name of its own projector.
  op_->SetName("Top");
  PushAllTestCards(doc_);
  EXPECT_GT(nested->GetDirty(kDirtyDescription), before);
  EXPECT_EQ(card_name(nested), "Nested");
  EXPECT_EQ(card_name(op_), "Top");
}

// Starts from an evaluated projector whose slide material already exists.
class SlideServicesTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Registered before the passes, which create the slide material and its test card shader.
    ASSERT_TRUE(RegisterTestPatternShader());
    Evaluate();
    slide_ = dynamic_cast<BaseMaterial*>(bc_->GetLink(kProjSlideMaterial, doc_));
    ASSERT_NE(slide_, nullptr);
  }
  // A shader of the type in the material's slot.
  BaseShader* Link(Int32 slot, Int32 type) {
    BaseShader* shader = BaseShader::Alloc(type);
    // Inserting puts the shader into the material's list; the link then makes the slot refer to
    // it. Both steps are needed for the service to find it.
    slide_->InsertShader(shader);
    slide_->GetDataInstance()->SetLink(slot, shader);
    return shader;
  }
  BaseMaterial* slide_ = nullptr;
};

TEST_F(SlideServicesTest, TheSlideMaterialIsUpdatedUnlessItsShaderAlreadyFits) {
  SetProjectorPref(1050, 0.0);  // no budget: the lit slot
  bc_->SetBool(kManagerSlide, false);
  bc_->SetVector(kManagerColour, Vector{0.1, 0.2, 0.3});
  BaseShader* colour = Link(kSlideLightTexture, kShaderColor);
  BaseContainer* sc = colour->GetDataInstance();
  sc->SetVector(kSlideColourValue, Vector{0.1, 0.2, 0.3});
  sc->SetFloat(kSlideColourBrightness, 0.5);  // an update would set it to 1
  RefreshProjectorLinkedMaterial(op_);
  EXPECT_EQ(sc->GetFloat(kSlideColourBrightness), 0.5);  // the shader fits: left as it is
  // A difference of 0.01 in one component is enough, because the colours are compared exactly.
  sc->SetVector(kSlideColourValue, Vector{0.1, 0.2, 0.31});
  RefreshProjectorLinkedMaterial(op_);
  EXPECT_EQ(sc->GetVector(kSlideColourValue), (Vector{0.1, 0.2, 0.3}));
  EXPECT_EQ(sc->GetFloat(kSlideColourBrightness), 1.0);
  EXPECT_EQ(slide_->GetDataInstance()->GetLink(kSlideLightTexture, doc_), colour);
  // With the budget cutting the light the slide glows: its shader moves to the slide-lit slot.
  SetProjectorPref(1050, 1.0);
  bc_->SetBool(kProjKeepsViewportLight, false);
  RefreshProjectorLinkedMaterial(op_);
  EXPECT_EQ(slide_->GetDataInstance()->GetLink(kSlideLitTexture, doc_), colour);
  EXPECT_EQ(slide_->GetDataInstance()->GetLink(kSlideLightTexture, doc_), nullptr);
  EXPECT_TRUE(slide_->GetChannelState(1));
  EXPECT_EQ(slide_->GetDataInstance()->GetFloat(kSlideLitBrightness), 1.0);
  // Off the main thread nothing changes.
  cinema::testing::SetMainThreadOverride(false);
  // This colour contradicts the projector's, so on the main thread it would be corrected; its
  // survival proves the refusal.
  sc->SetVector(kSlideColourValue, Vector{0.9, 0.9, 0.9});
  RefreshProjectorLinkedMaterial(op_);
  EXPECT_EQ(sc->GetVector(kSlideColourValue), (Vector{0.9, 0.9, 0.9}));
  cinema::testing::SetMainThreadOverride(std::nullopt);
}

TEST_F(SlideServicesTest, ARenamedProjectorPushesItsTestCard) {
  BaseShader* card = nullptr;
  // The card is looked up in the material's own shader list, independent of which slot refers to
  // it.
  for (BaseShader* s = slide_->GetFirstShader(); s; s = s->GetNext())
    if (s->GetType() == kTestPatternShaderId) card = s;
  ASSERT_NE(card, nullptr);
  BaseContainer* cc = card->GetDataInstance();
  // A mark that a push of the card settings overwrites.
  const auto mark = [cc] { cc->SetInt32(kCardDisplayWidth, 7); };
  const auto pushed = [cc] { return cc->GetInt32(kCardDisplayWidth) != 7; };
  cc->SetInt32(kCardLayoutVersion, 2);
  // Layout and name both match now, so the first refresh has no reason to push.
  cc->SetString(kCardName, op_->GetName());
  mark();
  RefreshProjectorSlideMaterial(op_);
  EXPECT_FALSE(pushed());
  // No new mark is needed, since the refresh before left the old one in place.
  op_->SetName("Stage left");
  RefreshProjectorSlideMaterial(op_);
  EXPECT_TRUE(pushed());
  EXPECT_EQ(cc->GetString(kCardName), String("Stage left"));
  // The push overwrote the mark, so it is set again. The name matches by now, leaving the layout
  // version as the only cause for the next push.
  mark();
  cc->SetInt32(kCardLayoutVersion, 1);  // an older card layout
  RefreshProjectorSlideMaterial(op_);
  EXPECT_TRUE(pushed());
  EXPECT_EQ(cc->GetInt32(kCardLayoutVersion), kCardLayoutCurrent);
}

}  // namespace
