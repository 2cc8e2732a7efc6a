// The scene hook inside the host: change tracking, solo muting, render settings that follow
// a projector camera, and what an execution off the main thread may do.
#include "projector/projector_scenehook.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "cinema/render.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "module_fixture.h"
#include "cinema/host_app.h"
#include "projector/projector_manager_command.h"
#include "projector/projector_manager_rows.h"
#include "projector/projector_params.h"
#include "projector/projector_routes.h"
#include "projector/projector_services.h"

namespace talvo {
namespace {

using namespace cinema;

// Executes test documents through the host and watches what the scene hook does from outside:
// projector data, render settings, route calls and redraw counts. The fixture replaces three
// global projector routes with lambdas that count calls per object or material, so a test can
// clear the counts, execute once and expect an exact number. SetUp makes doc_ the active document,
// a condition for the hook's writes. Tests of off-thread work switch the main-thread override and
// call ExecutePasses themselves, so that running the queued jobs stays a separate step.
class SceneHookTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorSceneHook());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    ProjectorRoutes& routes = GetProjectorRoutes();
    routes.update_slide_material = [this](BaseObject* op, BaseMaterial*) { ++slide_refreshes_[op]; };
    // This route receives a material and no object, so the count is keyed by material;
    // LinkedRefreshes finds the way back from a projector.
    routes.set_slide_material_mode = [this](BaseMaterial* m, bool, double) { ++linked_refreshes_[m]; };
    routes.apply_auto_name = [this](BaseObject* op, bool labelled) {
      if (labelled) ++auto_names_[op];
    };
  }
  void TearDown() override {
    // The routes are global and their lambdas capture this fixture, so they must go before it is
    // destroyed, or a later execution would call into a dead object.
    GetProjectorRoutes() = ProjectorRoutes{};
    // A failed ASSERT leaves the test body at once, possibly with the override still set to false;
    // resetting it here keeps that from reaching the next test.
    cinema::testing::SetMainThreadOverride(std::nullopt);
    ModuleTest::TearDown();
  }
  BaseObject* AddProjector(const char* name, BaseDocument* doc = nullptr) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    op->SetName(name);
    (doc ? doc : doc_)->InsertObject(op, nullptr, nullptr);
    return op;
  }
  // Execution and the jobs it queued count as one step here. Tests that need to look between the
  // two call ExecutePasses directly.
  void Evaluate(BaseDocument* doc = nullptr) {
    ASSERT_TRUE((doc ? doc : doc_)->ExecutePasses(false, true, true));
    cinema::host::RunMainThreadJobs();
  }
  // Gives -1 for a projector without a linked slide material, so an expected 0 means that the
  // material exists and was not refreshed.
  int LinkedRefreshes(BaseObject* op) {
    auto* mat = dynamic_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(kProjSlideMaterial, doc_));
    return mat ? linked_refreshes_[mat] : -1;
  }
  void ClearCounts() {
    slide_refreshes_.clear();
    linked_refreshes_.clear();
    auto_names_.clear();
  }
  // The hook's redraws of the active view: only they stop the host's threads first.
  static size_t HookRedraws() { return size_t(cinema::testing::StopAllThreadsCount()); }
  BaseDocument* doc_ = nullptr;
  std::map<BaseObject*, int> slide_refreshes_;
  std::map<BaseMaterial*, int> linked_refreshes_;
  std::map<BaseObject*, int> auto_names_;
};

TEST_F(SceneHookTest, RegistersAndLinksEveryExecutedProjectorByItsIdentifier) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  Evaluate();
  ProjectorSceneHook* hook = GetProjectorSceneHook(doc_);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->Links().size(), 2u);
  EXPECT_NE(HashObjectGuid(a), HashObjectGuid(b));
  EXPECT_EQ(HashObjectGuid(nullptr), 0u);
  EXPECT_EQ(hook->FindProjectorOfCamera(a, doc_), a) << "a projector is its own camera's owner";
  // The camera is part of the generator's cache, so it can be found only after the document has
  // been executed.
  BaseObject* camera = FindProjectorCamera(b->GetCache());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(hook->FindProjectorOfCamera(camera, doc_), b);
  EXPECT_EQ(hook->FindProjectorOfCamera(nullptr, doc_), nullptr);

  // A deleted projector's link stays and resolves to nothing.
  b->Remove();
  BaseObject::Free(b);
  Evaluate();
  EXPECT_EQ(hook->Links().size(), 2u);
  EXPECT_EQ(hook->FindProjectorOfCamera(camera, doc_), nullptr);
}

TEST_F(SceneHookTest, TracksProjectorsByIdentifierAcrossRenamesCopiesAndDeletions) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  Evaluate();
  // The first execution is checked with a lower bound; exact counts start after ClearCounts, where
  // one Evaluate stands between clearing and checking.
  ASSERT_GE(LinkedRefreshes(a), 1) << "each projector's material is brought in line once";
  EXPECT_GE(auto_names_[a], 1);
  ClearCounts();

  Evaluate();
  EXPECT_EQ(LinkedRefreshes(a), 0) << "an unchanged projector is left alone";
  EXPECT_EQ(slide_refreshes_[a] + slide_refreshes_[b], 0);
  EXPECT_EQ(auto_names_[a], 1) << "the automatic name is kept at every execution";

  // A rename refreshes the slides of every projector, once.
  a->SetName("Front");
  Evaluate();
  EXPECT_EQ(slide_refreshes_[a], 1);
  EXPECT_EQ(slide_refreshes_[b], 1);
  EXPECT_EQ(LinkedRefreshes(a), 0) << "a rename does not touch the data";
  ClearCounts();
  Evaluate();
  EXPECT_EQ(slide_refreshes_[a] + slide_refreshes_[b], 0);

  // A parameter change refreshes that projector's material only.
  a->GetDataInstance()->SetBool(kManagerSlide, false);
  // Marks the data as changed after the write into the container. The rename above makes no such
  // call and refreshes slides instead, so the two kinds of change are told apart.
  a->SetDirty(kDirtyData);
  Evaluate();
  EXPECT_EQ(LinkedRefreshes(a), 1);
  EXPECT_EQ(LinkedRefreshes(b), 0);
  ClearCounts();

  // A copy has an identifier of its own: it is new to the tracking.
  BaseObject* copy = a->GetClone();
  doc_->InsertObject(copy, nullptr, a);
  Evaluate();
  EXPECT_EQ(slide_refreshes_[a], 1) << "a new identifier counts as a new name";
  EXPECT_EQ(slide_refreshes_[b], 1);
  EXPECT_GE(LinkedRefreshes(copy), 1);
  EXPECT_EQ(LinkedRefreshes(a), 0);
  ClearCounts();

  // Deleting one is quiet for the others.
  copy->Remove();
  BaseObject::Free(copy);
  Evaluate();
  EXPECT_EQ(LinkedRefreshes(a) + LinkedRefreshes(b), 0);
  EXPECT_EQ(slide_refreshes_[a] + slide_refreshes_[b], 0);
}

TEST_F(SceneHookTest, SoloMutesTheOtherProjectorsAtExecution) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  BaseObject* c = AddProjector("C");
  // The flag is written without SetDirty, and muting still follows at the next execution, both
  // here and when solo is switched off again.
  b->GetDataInstance()->SetBool(kManagerSolo, true);
  Evaluate();
  EXPECT_TRUE(ReadManagerRow(a).muted);
  EXPECT_FALSE(ReadManagerRow(b).muted);
  EXPECT_TRUE(ReadManagerRow(c).muted);
  // Checks that the mute reaches the projector's output and not just the row shown in the manager.
  EXPECT_FALSE(ProjectorEmits(a));

  b->GetDataInstance()->SetBool(kManagerSolo, false);
  Evaluate();
  for (BaseObject* op : {a, b, c}) EXPECT_FALSE(ReadManagerRow(op).muted);
}

TEST_F(SceneHookTest, RenderSettingsFollowAProjectorCameraAndComeBack) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  BaseObject* flat = AddProjector("Flat");
  a->GetDataInstance()->SetInt32(kProjOpticsResolutionW, 1920);
  a->GetDataInstance()->SetInt32(kProjOpticsResolutionH, 1080);
  b->GetDataInstance()->SetInt32(kProjOpticsResolutionW, 1280);
  b->GetDataInstance()->SetInt32(kProjOpticsResolutionH, 800);
  // Width alone is set, which makes this the projector without a full resolution used further
  // down.
  flat->GetDataInstance()->SetInt32(kProjOpticsResolutionW, 1280);
  BaseContainer user;
  // The values differ from those the hook writes for a projector camera: 6002 goes from 1 to 0,
  // 6006 from 4/3 to 16/9 and 6008 from 1.1 to 1.0. A value that was not restored would therefore
  // show up in the final comparison.
  user.SetInt32(6002, 1);
  user.SetInt32(kRenderSettingsXResolution, 800);
  user.SetInt32(kRenderSettingsYResolution, 600);
  user.SetFloat(6006, 4.0 / 3.0);
  user.SetFloat(6008, 1.1);
  user.SetInt32(kRenderSettingsEngine, 0);
  SetActiveRenderSettings(doc_, user);
  // Has to run before the first SetSceneCamera, because it builds the caches from which the
  // cameras are taken.
  Evaluate();
  EXPECT_EQ(GetActiveRenderSettings(doc_), user) << "the editor camera leaves the settings alone";

  BaseDraw* bd = doc_->GetActiveBaseDraw();
  bd->SetSceneCamera(FindProjectorCamera(a->GetCache()));
  Evaluate();
  BaseContainer rd = GetActiveRenderSettings(doc_);
  EXPECT_EQ(rd.GetInt32(kRenderSettingsXResolution), 1920);
  EXPECT_EQ(rd.GetInt32(kRenderSettingsYResolution), 1080);
  // Width divided by height of the projector: 1920 / 1080 = 1.777..., in place of the user's 800 /
  // 600 = 1.333...
  EXPECT_EQ(rd.GetFloat(6006), 1.7777777777777777);
  EXPECT_EQ(rd.GetFloat(6008), 1.0);
  EXPECT_EQ(rd.GetInt32(6002, -1), 0);
  // The user's values are kept in a sub-container of the render settings themselves, under the
  // hook's own identifier.
  EXPECT_TRUE(rd.GetContainerInstance(kSceneHookId));

  bd->SetSceneCamera(FindProjectorCamera(b->GetCache()));
  Evaluate();
  // rd is a copy, so it has to be read again after every execution.
  rd = GetActiveRenderSettings(doc_);
  EXPECT_EQ(rd.GetInt32(kRenderSettingsXResolution), 1280);
  // Going from one projector camera straight to another must not save again: a second save would
  // store the 1920 written for the first projector and lose the user's 800.
  EXPECT_EQ(rd.GetContainerInstance(kSceneHookId)->GetInt32(kRenderSettingsXResolution), 800)
      << "the values from before the first projector camera are kept";

  bd->SetSceneCamera(FindProjectorCamera(flat->GetCache()));
  Evaluate();
  EXPECT_EQ(GetActiveRenderSettings(doc_).GetInt32(kRenderSettingsXResolution), 1280)
      << "a projector without a full resolution leaves the settings untouched";

  bd->SetSceneCamera(nullptr);
  Evaluate();
  // Compares the whole container, so a leftover sub-container would fail here just as a wrong
  // number would.
  EXPECT_EQ(GetActiveRenderSettings(doc_), user) << "all five values restored, the saved copy removed";
}

TEST_F(SceneHookTest, ADocumentThatIsNotActiveIsLeftAlone) {
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  // Solo, a full resolution and a projector camera are all set up in this document, so muting,
  // render settings and slide refreshes would each have a reason to happen if it were active.
  BaseObject* a = AddProjector("A", other);
  BaseObject* b = AddProjector("B", other);
  b->GetDataInstance()->SetBool(kManagerSolo, true);
  a->GetDataInstance()->SetInt32(kProjOpticsResolutionW, 1920);
  a->GetDataInstance()->SetInt32(kProjOpticsResolutionH, 1080);
  ASSERT_TRUE(other->ExecutePasses(false, true, true));
  other->GetActiveBaseDraw()->SetSceneCamera(FindProjectorCamera(a->GetCache()));
  // Read after the preparing execution, so the comparison covers the events of the one Evaluate
  // that follows.
  const Int32 events = cinema::testing::EventAddCount();
  Evaluate(other);
  EXPECT_FALSE(ReadManagerRow(a).muted);
  // No settings were ever stored for this document, so a single value written by the hook would
  // make the container non-empty.
  EXPECT_TRUE(GetActiveRenderSettings(other).Entries().empty());
  EXPECT_EQ(slide_refreshes_[a], 0);
  EXPECT_EQ(cinema::testing::EventAddCount(), events);
}

TEST_F(SceneHookTest, OffTheMainThreadNothingIsWrittenAndTheMainThreadCatchesUp) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  Evaluate();
  b->GetDataInstance()->SetBool(kManagerSolo, true);
  b->SetDirty(kDirtyData);

  cinema::testing::SetMainThreadOverride(false);
  // Calls ExecutePasses and not Evaluate, because Evaluate would run the queued jobs after each
  // round and hide whether ten executions share one redraw.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  EXPECT_FALSE(ReadManagerRow(a).muted) << "an evaluation thread does not write the scene";
  cinema::testing::SetMainThreadOverride(std::nullopt);
  // Runs with the override lifted, so the queued work sees itself on the main thread and may write
  // the mute that the ten executions left undone.
  cinema::host::RunMainThreadJobs();
  EXPECT_TRUE(ReadManagerRow(a).muted) << "the queued main-thread pass did";
  EXPECT_EQ(HookRedraws(), 1u) << "one redraw queued for ten executions";
  EXPECT_EQ(cinema::testing::DrawViewsCalls().back(), 0x402);

  // An unchanged scene queues no further redraw; a selection change queues one.
  Evaluate();
  cinema::testing::SetMainThreadOverride(false);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::testing::SetMainThreadOverride(std::nullopt);
  cinema::host::RunMainThreadJobs();
  // The count runs on through the test, so the selection change is measured against this baseline.
  const size_t before = HookRedraws();
  // Sets the bit without SetDirty: the selection alone is enough to queue a redraw.
  a->SetBit(kBitActive);
  cinema::testing::SetMainThreadOverride(false);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::testing::SetMainThreadOverride(std::nullopt);
  cinema::host::RunMainThreadJobs();
  EXPECT_EQ(HookRedraws(), before + 1);
}

TEST_F(SceneHookTest, AJobForAnotherDocumentReleasesItsFlag) {
  AddProjector("A");
  cinema::testing::SetMainThreadOverride(false);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));  // queues a redraw
  cinema::testing::SetMainThreadOverride(std::nullopt);
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  SetActiveDocument(other);
  // The job was queued for doc_ but finds another document active, so it draws nothing. It still
  // has to clear the mark that a redraw is pending; otherwise the next execution of doc_ would
  // take the redraw as already queued and never ask for another.
  cinema::host::RunMainThreadJobs();
  EXPECT_EQ(HookRedraws(), 0u);
  SetActiveDocument(doc_);
  cinema::testing::SetMainThreadOverride(false);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::testing::SetMainThreadOverride(std::nullopt);
  cinema::host::RunMainThreadJobs();
  EXPECT_EQ(HookRedraws(), 1u) << "the hook queues again once its document is back";
}

}  // namespace
}  // namespace talvo
