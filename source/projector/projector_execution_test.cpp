#include "projector/projector_execution.h"

#include <cmath>
#include <vector>

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "projector/installed_calls.h"
#include "projector/projector_generator.h"
#include "projector/projector_jobs.h"
#include "projector/projector_params.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "scenehook/projector_scenehook.h"

using namespace cinema;
using namespace talvo;

namespace {

class ExecutionTest : public ProjectorObjectTest {
 protected:
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    cinema::testing::UseFakeClock(10000);
    // Kept lit by the viewport light budget: the cache has its projection light.
    bc_->SetBool(kProjKeepsViewportLight, true);
  }
  void Evaluate() {
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    // The clock moves on as between two events.
    cinema::testing::AdvanceClock(250);
  }
  // A cube of 1 m in front of the projector (which projects along +Z).
  BaseObject* AddScreen(BaseDocument* doc, Vector position) {
    BaseObject* cube = BaseObject::Alloc(kObjectCube);
    cube->SetRelPos(position);
    cube->GetDataInstance()->SetVector(kCubeSize, Vector{100, 100, 100});
    doc->InsertObject(cube, nullptr, nullptr);
    return cube;
  }
  ProjectorGenerator* Gen(BaseObject* op) { return op->GetNodeData<ProjectorGenerator>(); }
};

// ---- camera clearance ----

TEST_F(ExecutionTest, AStoredClearanceStaysInsideItsBandAndIsRewrittenOutsideIt) {
  AddScreen(doc_, {0, 0, 20000});  // far enough for a need above the 2 cm floor
  Evaluate();
  ASSERT_TRUE(bc_->Contains(kProjCameraClearance));
  const double need = bc_->GetFloat(kProjCameraClearance);
  ASSERT_GT(need, 2.5);
  ASSERT_LE(need, 25.0);
  struct Case {
    double factor;
    bool kept;
  };
  // The band reaches from the need to 1.15 x 1.15 x 1.01 (1.335725) times it.
  for (const Case c : {Case{1.0, true}, Case{1.3, true}, Case{1.34, false}, Case{1.4, false}, Case{0.9, false}}) {
    SCOPED_TRACE(c.factor);
    bc_->SetFloat(kProjCameraClearance, need * c.factor);
    UpdateCameraClearance(op_, doc_);
    EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjCameraClearance), c.kept ? need * c.factor : need);
  }
}

TEST_F(ExecutionTest, AFartherScreenNeedsAtLeastAsMuchClearance) {
  BaseObject* screen = AddScreen(doc_, {0, 0, 300});
  Evaluate();
  const double near = bc_->GetFloat(kProjCameraClearance);
  screen->SetRelPos({0, 0, 400000});
  Evaluate();
  EXPECT_GT(bc_->GetFloat(kProjCameraClearance), near);
  EXPECT_LE(bc_->GetFloat(kProjCameraClearance), 25.0);
}

TEST_F(ExecutionTest, EveryPassMeasuresTheSceneAsItIsThenWithoutWaitingForTheClock) {
  // A near screen keeps the reach at about 3.5 m: the need starts at 0.02 m and stays there, as
  // max(3.5 / 2000, 0.01) x 1.1 = 0.011 is below it: 2 cm. With the far screen 4 km down the
  // beam counted, max(4000 / 2000, 0.01) x 1.1 = 2.2 is above the 0.25 m cap: 25 cm. Either
  // stored value lies outside the other's band, so every pass writes its own need.
  constexpr double kNear = 2.0, kFar = 25.0;
  AddScreen(doc_, {0, 0, 300});
  BaseObject* far = AddScreen(doc_, {0, 0, 300});
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  ASSERT_DOUBLE_EQ(bc_->GetFloat(kProjCameraClearance), kNear);
  struct Step {
    const char* what;
    void (*edit)(BaseDocument* doc, BaseObject* far);
    double clearance;
  };
  const Step steps[] = {
      {"moved 4 km down the beam", [](BaseDocument*, BaseObject* o) { o->SetRelPos({0, 0, 400000}); }, kFar},
      {"hidden in the editor", [](BaseDocument*, BaseObject* o) { o->SetEditorMode(kModeOff); }, kNear},
      {"shown again", [](BaseDocument*, BaseObject* o) { o->SetEditorMode(kModeOn); }, kFar},
      {"shrunk to no size",
       [](BaseDocument*, BaseObject* o) {
         o->GetDataInstance()->SetVector(kCubeSize, Vector{});
         o->SetDirty(kDirtyData);
       },
       kNear},
      {"grown again",
       [](BaseDocument*, BaseObject* o) {
         o->GetDataInstance()->SetVector(kCubeSize, Vector{100, 100, 100});
         o->SetDirty(kDirtyData);
       },
       kFar},
      {"taken out of the document", [](BaseDocument*, BaseObject* o) { o->Remove(); }, kNear},
      {"put back", [](BaseDocument* d, BaseObject* o) { d->InsertObject(o, nullptr, nullptr); }, kFar},
      {"brought near again", [](BaseDocument*, BaseObject* o) { o->SetRelPos({0, 0, 300}); }, kNear},
  };
  // The fake clock stands still: each pass must see the edit made before it.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit(doc_, far);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjCameraClearance), step.clearance);
  }
}

TEST_F(ExecutionTest, ScenesWithoutCountedBoxesLeaveTheClearanceAlone) {
  Evaluate();
  bc_->SetFloat(kProjCameraClearance, 7.0);
  struct Case {
    const char* name;
    std::vector<Int32> types;  // top-level objects; a cube is added under the last when child_cube
    bool child_cube;
    Int32 cube_mode;
    bool written;
  };
  const std::vector<Case> cases = {
      {"only environment objects", {5104, 5105, 5106, 5121, 5122}, false, kModeUndef, false},
      {"a cube hidden in the editor", {kObjectNull}, true, kModeOff, false},
      {"a cube under an environment object", {5104}, true, kModeUndef, true},
      {"a visible cube", {kObjectNull}, true, kModeOn, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseDocument* scene = BaseDocument::Alloc();
    BaseObject* last = nullptr;
    for (Int32 type : c.types) {
      last = BaseObject::Alloc(type);
      ASSERT_NE(last, nullptr);
      scene->InsertObject(last, nullptr, nullptr);
    }
    if (c.child_cube) {
      BaseObject* cube = BaseObject::Alloc(kObjectCube);
      cube->SetRelPos({0, 0, 1500});
      cube->SetEditorMode(c.cube_mode);
      scene->InsertObject(cube, last, nullptr);
    }
    bc_->SetFloat(kProjCameraClearance, 7.0);
    UpdateCameraClearance(op_, scene);
    EXPECT_EQ(bc_->GetFloat(kProjCameraClearance) != 7.0, c.written);
    BaseDocument::Free(scene);
    cinema::testing::AdvanceClock(250);
  }
}

TEST_F(ExecutionTest, AProjectorWithoutLightsNeverChangesItsClearance) {
  AddScreen(doc_, {0, 0, 2000});
  bc_->SetBool(kManagerLamp, false);  // the lamp is off: no light in the cache
  bc_->SetFloat(kProjCameraClearance, 3.0);
  Evaluate();
  Evaluate();
  EXPECT_EQ(bc_->GetFloat(kProjCameraClearance), 3.0);
}

TEST_F(ExecutionTest, LightReachIsTheFarSideOfTheBoundsAlongTheBeam) {
  BaseObject* root = BaseObject::Alloc(kObjectNull);
  BaseObject* light = BaseObject::Alloc(kObjectLight);
  light->InsertUnder(root);
  const Vector min{-50, -50, 950}, max{50, 50, 1050};
  // The light looks along +Z: the box's far face is 1050 cm away.
  EXPECT_DOUBLE_EQ(LightReachInBounds(root, min, max), 1050.0);
  // Turned to look along +X, the box's far corner along X is 50 cm away.
  light->SetRelRot({-M_PI / 2, 0, 0});
  EXPECT_NEAR(LightReachInBounds(root, min, max), 50.0, 1e-9);
  light->Remove();
  BaseObject::Free(light);
  EXPECT_EQ(LightReachInBounds(root, min, max), 0.0);
  BaseObject::Free(root);
}

// ---- threads ----

TEST_F(ExecutionTest, ProjectorsExecutingOnWorkerThreadsQueueOneRefresh) {
  BaseObject* second = BaseObject::Alloc(kProjectorGeneratorId);
  second->SetRelPos({500, 0, 0});
  second->GetDataInstance()->SetBool(kProjKeepsViewportLight, true);
  doc_->InsertObject(second, nullptr, nullptr);
  AddScreen(doc_, {0, 0, 2000});
  cinema::testing::SetWorkerThreads(true);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::testing::SetWorkerThreads(false);
  // Neither projector has its materials: each asked for the refresh, and one redraw is queued.
  for (Int32 i = 0; i < 3; ++i) cinema::testing::PumpJobs();
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{kProjectorRedrawFlags}));
  // The clearance was sized off the main thread as well.
  EXPECT_TRUE(bc_->Contains(kProjCameraClearance));
  EXPECT_TRUE(second->GetDataInstance()->Contains(kProjCameraClearance));
  EXPECT_EQ(cinema::testing::MaterialsMadeOffTheMainThread(), 0);
}

TEST_F(ExecutionTest, OnTheMainThreadThePassMakesTheMaterialsAndMarksTheCamera) {
  Evaluate();
  EXPECT_TRUE(Gen(op_)->BuildMemory().materials_done);
  EXPECT_NE(doc_->GetFirstMaterial(), nullptr);
  BaseObject* camera = FindProjectorCamera(op_->GetCache());
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->GetNBit(kProjectorNodeBit));
  // The cache root carries the bit exactly while the projector is inactive.
  EXPECT_FALSE(op_->GetCache()->GetNBit(kProjectorNodeBit));
  bc_->SetBool(kManagerActive, false);
  ExecuteProjector(Gen(op_), op_, doc_, kProjectorExecuteAfterGenerators);
  EXPECT_TRUE(op_->GetCache()->GetNBit(kProjectorNodeBit));
  bc_->SetBool(kManagerActive, true);
  ExecuteProjector(Gen(op_), op_, doc_, kProjectorExecuteAfterGenerators);
  EXPECT_FALSE(op_->GetCache()->GetNBit(kProjectorNodeBit));
}

TEST_F(ExecutionTest, TheStateHashFollowsTheDocumentTheDataAndTheName) {
  BaseDocument* other = BaseDocument::Alloc();
  const uint64_t base = ExecuteStateHash(op_, doc_);
  EXPECT_EQ(ExecuteStateHash(op_, doc_), base);
  EXPECT_NE(ExecuteStateHash(op_, other), base);
  op_->SetName("Renamed");
  const uint64_t renamed = ExecuteStateHash(op_, doc_);
  EXPECT_NE(renamed, base);
  op_->SetDirty(kDirtyData);
  EXPECT_NE(ExecuteStateHash(op_, doc_), renamed);
  BaseDocument::Free(other);
}

// The projector's slide material and whether it links back to the projector, a link the
// material synchronisation restores.
BaseList2D* Slide(BaseObject* op, BaseDocument* doc) { return op->GetDataInstance()->GetLink(kProjSlideMaterial, doc); }
bool LinksBack(BaseObject* op, BaseDocument* doc) {
  BaseList2D* slide = Slide(op, doc);
  return slide && slide->GetDataInstance()->GetLink(kMatProjectorLink, doc) == op;
}

TEST_F(ExecutionTest, AChangeElsewhereLeavesTheMaterialsAloneAndAChangeOfTheirsRedoesThem) {
  BaseObject* cube = AddScreen(doc_, {0, 0, 2000});
  Evaluate();
  Evaluate();  // the first passes settle the clearance and the materials
  Evaluate();
  ASSERT_TRUE(LinksBack(op_, doc_));
  // The back link cleared behind the document's back shows whether the pass synchronised.
  const auto unlink = [&] { Slide(op_, doc_)->GetDataInstance()->SetLink(kMatProjectorLink, nullptr); };
  unlink();
  cube->SetDirty(kDirtyData);
  Evaluate();
  EXPECT_FALSE(LinksBack(op_, doc_));
  // A change of the projector's own slide material is one of its inputs.
  Slide(op_, doc_)->SetDirty(kDirtyData);
  Evaluate();
  EXPECT_TRUE(LinksBack(op_, doc_));
  // So is the projector's own data.
  unlink();
  op_->SetDirty(kDirtyData);
  Evaluate();
  EXPECT_TRUE(LinksBack(op_, doc_));
  // And the material list: a material renamed (here the casing's) redoes it.
  unlink();
  BaseMaterial* other = doc_->GetFirstMaterial() == Slide(op_, doc_) ? doc_->GetFirstMaterial()->GetNext()
                                                                       : doc_->GetFirstMaterial();
  ASSERT_NE(other, nullptr);
  other->SetName(other->GetName() + String(" renamed"));
  cube->SetDirty(kDirtyData);  // the document's change the state hash sees
  Evaluate();
  EXPECT_TRUE(LinksBack(op_, doc_));
}

TEST_F(ExecutionTest, ThePassRegistersTheProjectorMarksItsLightsAndFollowsItsCameras) {
  ASSERT_TRUE(RegisterProjectorSceneHook());
  BaseObject* follower = BaseObject::Alloc(kObjectCamera);
  follower->GetDataInstance()->SetInt32(kProjectorGeneratorId, 1);  // follows the generated camera
  follower->InsertUnder(op_);
  Evaluate();
  const auto light = [this] {
    BaseObject* found = nullptr;
    const auto walk = [&](auto&& self, BaseObject* c) -> void {
      for (; c && !found; c = c->GetNext()) {
        if (c->GetName() == String("ProjectionLight")) found = c;
        self(self, c->GetDown());
      }
    };
    walk(walk, op_->GetCache());
    return found;
  };
  for (bool budget : {false, true}) {
    SCOPED_TRACE(budget);
    SetProjectorPref(1050, budget ? 1.0 : 0.0);
    Evaluate();
    ASSERT_NE(light(), nullptr);
    light()->SetNBit(kProjectorNodeBit, false);
    Matrix away;
    away.off = Vector{1000, -500, 250};
    follower->SetMg(away);
    Evaluate();
    const ProjectorSceneHook* hook = GetProjectorSceneHook(doc_);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->Links().size(), 1u);
    EXPECT_TRUE(hook->Links().contains(HashObjectGuid(op_)));
    EXPECT_TRUE(light()->GetNBit(kProjectorNodeBit));
    // Only the viewport light budget has the user's cameras follow the generated one.
    const BaseObject* camera = FindProjectorCamera(op_->GetCache());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Length(follower->GetMg().off - camera->GetMg().off) < 1e-3, budget);
  }
  ProjectorQuickConfigOpener().Clear();
}

// ---- saved position and rig ----

TEST_F(ExecutionTest, TheSavedPositionIsRestoredOnceAfterTheFirstBuild) {
  BaseContainer saved;
  saved.SetVector(kAimOrigin, Vector{300, 20, -40});
  bc_->SetContainer(kProjAimContainer, saved);
  Evaluate();  // the first build asks for the restore
  Evaluate();
  EXPECT_EQ(op_->GetMg().off, (Vector{300, 20, -40}));
  op_->SetRelPos({0, 0, 0});
  Evaluate();
  EXPECT_EQ(op_->GetMg().off, (Vector{0, 0, 0}));
}

TEST_F(ExecutionTest, WithoutASavedPositionAMoveBeforeTheNextPassStillCarriesTheTarget) {
  Evaluate();
  ProjectorGenerator* gen = Gen(op_);
  gen->Aim().mode = 0;
  gen->BuildMemory().view_drag_shift = true;  // a Shift view drag carries the target along
  const Vector target = gen->Aim().target;
  op_->SetRelPos({200, 0, 0});
  Evaluate();
  EXPECT_NEAR(Length(gen->Aim().target - (target + Vector{200, 0, 0})), 0.0, 1e-9);
}

TEST_F(ExecutionTest, AddingAStackRowMovesTheProjectorAndKeepsThePicture) {
  bc_->SetBool(kProjStacking, true);
  bc_->SetInt32(kProjStackRows, 1);
  bc_->SetFloat(kProjStackPitch, 60.0);
  Evaluate();
  Evaluate();
  const Vector start = op_->GetMg().off;
  const double width = bc_->GetFloat(kProjImageWidth);
  const double picture_y = start.y + bc_->GetFloat(kProjShiftV) * width;
  bc_->SetInt32(kProjStackRows, 2);
  op_->SetDirty(kDirtyData);
  Evaluate();
  const Vector moved = op_->GetMg().off;
  EXPECT_GT(std::abs(moved.y - start.y), 1.0);
  // The rig moved up by its new centre offset while the shift brings the picture back.
  EXPECT_NEAR(moved.y + bc_->GetFloat(kProjShiftV) * width, picture_y, 1e-6);
  const double shift = bc_->GetFloat(kProjShiftV);
  Evaluate();
  Evaluate();
  EXPECT_EQ(op_->GetMg().off, moved);
  EXPECT_EQ(bc_->GetFloat(kProjShiftV), shift);
}

TEST_F(ExecutionTest, ARigThatWasNeverCentredStaysWhereItIsAndRecordsItsCentre) {
  bc_->SetBool(kProjStacking, true);
  bc_->SetInt32(kProjStackRows, 3);
  bc_->SetFloat(kProjStackPitch, 60.0);
  Evaluate();
  const Vector start = op_->GetMg().off;
  const double shift = bc_->GetFloat(kProjShiftV);
  Evaluate();
  Evaluate();
  EXPECT_EQ(op_->GetMg().off, start);
  EXPECT_EQ(bc_->GetFloat(kProjShiftV), shift);
  EXPECT_GT(bc_->GetVector(kProjRigAnchorOffset).y, 1.0);
}

TEST_F(ExecutionTest, MovingTheProjectorCarriesItsAimPoints) {
  Evaluate();
  ProjectorGenerator* gen = Gen(op_);
  ASSERT_TRUE(gen->Aim().has_target);
  const Vector target = gen->Aim().target, start = op_->GetMg().off;
  const Vector offset{10, 0, 5};
  MoveProjectorBy(op_, offset);
  EXPECT_EQ(op_->GetMg().off, start + offset);
  EXPECT_EQ(gen->Aim().target, target + offset);
  EXPECT_TRUE(gen->BuildMemory().skip_next_move);
  EXPECT_EQ(bc_->GetContainer(kProjAimContainer).GetVector(kAimOrigin), start + offset);
  // A tiny offset moves nothing.
  MoveProjectorBy(op_, {1e-7, 0, 0});
  EXPECT_EQ(op_->GetMg().off, start + offset);
}

}  // namespace
