// The scene hook inside the host: change tracking, solo muting, render settings that follow
// a projector camera, and what an execution off the main thread may do.
#include "scenehook/projector_scenehook.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "cinema/host_app.h"
#include "cinema/render.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "manager/projector_manager_rows.h"
#include "module_fixture.h"
#include "formatting/auto_name.h"
#include "projector/projector_description.h"
#include "projector/projector_generator.h"
#include "projector/projector_interaction.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "projector/materials/projector_slide.h"
#include "projector_state_fixture.h"
#include "projector/projector_switches.h"
#include "shader/card_parameters.h"
#include "shader/texture_shaders.h"

namespace talvo {
namespace {

using namespace cinema;

// Fixture with one active document and the scene hook registered. Evaluate runs the document's
// passes and then the jobs they queued, and the refresh helpers read how often the hook worked on
// a projector, so a test can tell skipped work from work that happened to write the same value.
class SceneHookTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorSceneHook());
    ASSERT_TRUE(RegisterTestPatternShader());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body at once, possibly with the override still set, so it is
    // cleared here before the base class takes the module down.
    cinema::testing::SetMainThreadOverride(std::nullopt);
    ModuleTest::TearDown();
  }
  BaseObject* AddProjector(const char* name, BaseDocument* doc = nullptr) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    op->SetName(name);
    (doc ? doc : doc_)->InsertObject(op, nullptr, nullptr);
    return op;
  }
  void Evaluate(BaseDocument* doc = nullptr) {
    // In a helper a failed ASSERT returns from the helper alone: the test is marked failed, yet
    // its body goes on with the jobs not run.
    ASSERT_TRUE((doc ? doc : doc_)->ExecutePasses(false, true, true));
    cinema::host::RunMainThreadJobs();
  }
  // A reference into the hook's own counters, so ClearCounts resets them in place. The hook
  // pointer is not checked: the document must already carry the hook.
  ProjectorSceneHook::TrackedWork& Work() { return GetProjectorSceneHook(doc_)->Work(); }
  // Indexing by the projector reads 0 for one the hook never refreshed, so no separate lookup is
  // needed.
  int MaterialRefreshes(BaseObject* op) { return Work().material_refreshes[op]; }
  int SlideRefreshes(BaseObject* op) { return Work().slide_refreshes[op]; }
  void ClearCounts() { Work() = {}; }
  BaseMaterial* SlideMaterial(BaseObject* op) {
    // Null both when the link resolves to nothing and when it resolves to something that is no
    // material; SlideShaderType turns that into 0.
    return dynamic_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(kProjSlideMaterial, doc_));
  }
  // The type of the shader the slide material links in the slot of its mode; 0 without one.
  Int32 SlideShaderType(BaseObject* op) {
    BaseMaterial* mat = SlideMaterial(op);
    if (!mat) return 0;
    // Preference 1050 picks the slot to read: kSlideLitTexture when it is set, kSlideLightTexture
    // otherwise. A shader linked in the other slot does not count.
    const GeData* link = mat->GetDataInstance()->GetData(GetProjectorPref1050() ? kSlideLitTexture : kSlideLightTexture);
    // The type is checked before GetBaseLink reads the entry as a link; an empty slot or one
    // holding other data gives 0.
    if (!link || link->GetType() != Int32(DataType::Link)) return 0;
    // The link is matched by identifier against the material's own shader list, so a link to a
    // shader that this material does not hold also gives 0.
    for (BaseShader* sh = mat->GetFirstShader(); sh; sh = sh->GetNext())
      if (sh->GetGUID() == link->GetBaseLink().GetGuid()) return sh->GetType();
    return 0;
  }
  std::string CardName(BaseObject* op) {
    BaseShader* card = FindTestPatternShader(SlideMaterial(op));
    // The placeholder matches none of the projector names used here, so a missing card fails a
    // name comparison with a readable message instead of a crash.
    return card ? card->GetDataInstance()->GetString(kCardName).GetUtf8() : "<no card>";
  }
  // The hook's redraws of the active view: only they stop the host's threads first.
  static size_t HookRedraws() { return size_t(cinema::testing::StopAllThreadsCount()); }
  BaseDocument* doc_ = nullptr;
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
  // The camera lives in the cache that the evaluation built, so it can be looked up only after
  // Evaluate.
  BaseObject* camera = FindProjectorCamera(b->GetCache());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(hook->FindProjectorOfCamera(camera, doc_), b);
  EXPECT_EQ(hook->FindProjectorOfCamera(nullptr, doc_), nullptr);

  // A deleted projector's link stays and resolves to nothing; its camera (kept out of its
  // cache, so that it outlives the projector) then belongs to no projector.
  camera->Remove();
  b->Remove();
  BaseObject::Free(b);
  Evaluate();
  EXPECT_EQ(hook->Links().size(), 2u);
  int resolving = 0;
  // A link is resolved against the document, and a null result marks a deleted projector. Two
  // links are stored here and one still resolves, which is why the size alone cannot tell how many
  // projectors are left.
  for (const auto& [key, link] : hook->Links()) resolving += link.GetLink(doc_) ? 1 : 0;
  EXPECT_EQ(resolving, 1);
  EXPECT_EQ(hook->FindProjectorOfCamera(camera, doc_), nullptr);
  EXPECT_EQ(hook->FindProjectorOfCamera(FindProjectorCamera(a->GetCache()), doc_), a);
  // Taken out of its projector's cache above, the camera has no owner left, so the test has to
  // free it.
  BaseObject::Free(camera);
}

// Each stage makes one change, evaluates once and then clears the counters, so an expected 1 or 0
// covers that single evaluation. The slide count and the material count are kept apart because a
// name change and a data change are meant to cause different work.
TEST_F(SceneHookTest, TracksProjectorsByIdentifierAcrossRenamesCopiesAndDeletions) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  Evaluate();
  ASSERT_NE(SlideMaterial(a), nullptr);
  EXPECT_EQ(MaterialRefreshes(a), 1) << "each projector's material is brought in line once";
  EXPECT_EQ(MaterialRefreshes(b), 1);
  EXPECT_EQ(SlideShaderType(a), kTestPatternShaderId);
  EXPECT_EQ(CardName(a), "A");
  ClearCounts();

  Evaluate();
  EXPECT_EQ(MaterialRefreshes(a) + MaterialRefreshes(b), 0) << "an unchanged projector is left alone";
  EXPECT_EQ(SlideRefreshes(a) + SlideRefreshes(b), 0);

  // A rename refreshes the slides of every projector, once: the card shows the new name.
  a->SetName("Front");
  Evaluate();
  EXPECT_EQ(CardName(a), "Front");
  EXPECT_EQ(CardName(b), "B");
  EXPECT_EQ(SlideRefreshes(a), 1);
  EXPECT_EQ(SlideRefreshes(b), 1);
  EXPECT_EQ(MaterialRefreshes(a), 0) << "a rename does not touch the data";
  ClearCounts();
  Evaluate();
  EXPECT_EQ(SlideRefreshes(a) + SlideRefreshes(b), 0);

  // A parameter change refreshes that projector's material only: its hidden slide shows the
  // flat colour.
  a->GetDataInstance()->SetBool(kManagerSlide, false);
  // The container was written directly; SetDirty is what marks the write as a data change of this
  // projector.
  a->SetDirty(kDirtyData);
  Evaluate();
  EXPECT_EQ(SlideShaderType(a), kShaderColor);
  EXPECT_EQ(SlideShaderType(b), kTestPatternShaderId);
  EXPECT_EQ(MaterialRefreshes(a), 1);
  EXPECT_EQ(MaterialRefreshes(b), 0);
  ClearCounts();

  // A copy has an identifier of its own: it is new to the tracking.
  BaseObject* copy = a->GetClone();
  // The third argument places the copy right after its original. It still bears the same name, so
  // the slide refreshes below come from the new identifier and not from a new text.
  doc_->InsertObject(copy, nullptr, a);
  Evaluate();
  EXPECT_EQ(SlideRefreshes(a), 1) << "a new identifier counts as a new name";
  EXPECT_EQ(SlideRefreshes(b), 1);
  // For the copy just a lower bound is asked, while the original must stay at exactly 0.
  EXPECT_GE(MaterialRefreshes(copy), 1);
  EXPECT_EQ(MaterialRefreshes(a), 0);
  ClearCounts();

  // Deleting one is quiet for the others.
  copy->Remove();
  BaseObject::Free(copy);
  Evaluate();
  EXPECT_EQ(MaterialRefreshes(a) + MaterialRefreshes(b), 0);
  EXPECT_EQ(SlideRefreshes(a) + SlideRefreshes(b), 0);
}

// The marker on a material decides which preference it follows. Marker 1 takes preference 1000
// into the textured luminance (0.4 here), marker 2 takes preference 1001 into the luminance value
// (0.2, later 0.6), and a material without a marker keeps its 0.7.
TEST_F(SceneHookTest, PreferenceChangesReachThePluginMadeMaterials) {
  BaseMaterial* body = BaseMaterial::Alloc(kMaterialStandard);
  body->GetDataInstance()->SetInt32(kMatProjectorMarker, 1);
  BaseMaterial* other = BaseMaterial::Alloc(kMaterialStandard);
  other->GetDataInstance()->SetInt32(kMatProjectorMarker, 2);
  BaseMaterial* user = BaseMaterial::Alloc(kMaterialStandard);
  user->GetDataInstance()->SetFloat(kMatLuminanceValue, 0.7);
  for (BaseMaterial* m : {body, other, user}) doc_->InsertMaterial(m);
  // On an object, so the prune of unneeded plug-in materials keeps them.
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  doc_->InsertObject(cube, nullptr, nullptr);
  // The user's material gets no tag on purpose: without a marker it is not one of those pruned,
  // and its container is still read below.
  for (BaseMaterial* m : {body, other}) ASSERT_NE(AttachMaterialTag(cube, m, String(), nullptr), nullptr);
  SetProjectorPref(1000, 0.4);
  SetProjectorPref(1001, 0.2);
  Evaluate();
  EXPECT_DOUBLE_EQ(body->GetDataInstance()->GetFloat(kMatTexturedLuminance), 0.4);
  EXPECT_DOUBLE_EQ(other->GetDataInstance()->GetFloat(kMatLuminanceValue), 0.2);
  EXPECT_DOUBLE_EQ(user->GetDataInstance()->GetFloat(kMatLuminanceValue), 0.7) << "a material of the user's";

  SetProjectorPref(1001, 0.6);
  Evaluate();
  EXPECT_DOUBLE_EQ(other->GetDataInstance()->GetFloat(kMatLuminanceValue), 0.6);

  // An unchanged document and preferences: values the user set since are left alone.
  other->GetDataInstance()->SetFloat(kMatLuminanceValue, 0.9);
  Evaluate();
  EXPECT_DOUBLE_EQ(other->GetDataInstance()->GetFloat(kMatLuminanceValue), 0.9);
}

// Solo is set on one projector, but its effect is written to the others: the pass has to look at
// all projectors together before it can decide about any one of them.
TEST_F(SceneHookTest, SoloMutesTheOtherProjectorsAtExecution) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  BaseObject* c = AddProjector("C");
  b->GetDataInstance()->SetBool(kManagerSolo, true);
  Evaluate();
  EXPECT_TRUE(ReadManagerRow(a).muted);
  EXPECT_FALSE(ReadManagerRow(b).muted);
  EXPECT_TRUE(ReadManagerRow(c).muted);
  // The mute must also reach the question whether the projector emits, not just the row that the
  // manager shows.
  EXPECT_FALSE(ProjectorEmits(a));

  b->GetDataInstance()->SetBool(kManagerSolo, false);
  Evaluate();
  // With no solo left the mutes have to come off again in the next pass; a mute that stayed would
  // leave A and C dark.
  for (BaseObject* op : {a, b, c}) EXPECT_FALSE(ReadManagerRow(op).muted);
}

// The stages run in a fixed order, each starting from the settings the last one left: editor
// camera, camera of A, camera of B, a projector with half a resolution, editor camera again. The
// last comparison holds only if the values saved at the first switch survived all the stages
// between.
TEST_F(SceneHookTest, RenderSettingsFollowAProjectorCameraAndComeBack) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  BaseObject* flat = AddProjector("Flat");
  // Every build writes the display resolution from the custom matrix.
  for (auto [op, w, h] : {std::tuple{a, 1920, 1080}, {b, 1280, 800}, {flat, 1280, 800}}) {
    op->GetDataInstance()->SetInt32(kProjCustomMatrixW, w);
    op->GetDataInstance()->SetInt32(kProjCustomMatrixH, h);
    op->SetDirty(kDirtyData);
  }
  Evaluate();
  // Checks the premise of the later stages: the build has copied the custom matrix into the optics
  // resolution, which the render settings are compared with.
  EXPECT_EQ(b->GetDataInstance()->GetInt32(kProjOpticsResolutionW), 1280);
  EXPECT_EQ(b->GetDataInstance()->GetInt32(kProjOpticsResolutionH), 800);
  // A resolution that lacks its height (as an object not yet built holds it); no data
  // change, so it stays until the next edit.
  flat->GetDataInstance()->RemoveData(kProjOpticsResolutionH);
  BaseContainer user;
  // All five values that the hook replaces start out different from what a projector camera gives
  // (800 x 600, 4/3, 1.1 and 1), so each of them shows whether it was replaced and whether it came
  // back. The engine entry is a bystander that must survive the whole comparison.
  user.SetInt32(6002, 1);
  user.SetInt32(kRenderSettingsXResolution, 800);
  user.SetInt32(kRenderSettingsYResolution, 600);
  user.SetFloat(6006, 4.0 / 3.0);
  user.SetFloat(6008, 1.1);
  user.SetInt32(kRenderSettingsEngine, 0);
  SetActiveRenderSettings(doc_, user);
  Evaluate();
  EXPECT_EQ(GetActiveRenderSettings(doc_), user) << "the editor camera leaves the settings alone";

  BaseDraw* bd = doc_->GetActiveBaseDraw();
  bd->SetSceneCamera(FindProjectorCamera(a->GetCache()));
  Evaluate();
  BaseContainer rd = GetActiveRenderSettings(doc_);
  EXPECT_EQ(rd.GetInt32(kRenderSettingsXResolution), 1920);
  EXPECT_EQ(rd.GetInt32(kRenderSettingsYResolution), 1080);
  // The ratio of 1920 to 1080, compared exactly and not within a tolerance.
  EXPECT_EQ(rd.GetFloat(6006), 1.7777777777777777);
  EXPECT_EQ(rd.GetFloat(6008), 1.0);
  // The default of -1 tells an entry written as 0 from one that was removed.
  EXPECT_EQ(rd.GetInt32(6002, -1), 0);
  // The replaced values are kept in a sub-container of the render settings under the hook's own
  // identifier, so they travel with the settings themselves.
  EXPECT_TRUE(rd.GetContainerInstance(kSceneHookId));

  // From one projector camera straight to another. Saving again at this switch would store 1920
  // from A as the user's width and lose the 800.
  bd->SetSceneCamera(FindProjectorCamera(b->GetCache()));
  Evaluate();
  rd = GetActiveRenderSettings(doc_);
  EXPECT_EQ(rd.GetInt32(kRenderSettingsXResolution), 1280);
  EXPECT_EQ(rd.GetContainerInstance(kSceneHookId)->GetInt32(kRenderSettingsXResolution), 800)
      << "the values from before the first projector camera are kept";

  bd->SetSceneCamera(FindProjectorCamera(flat->GetCache()));
  Evaluate();
  EXPECT_EQ(GetActiveRenderSettings(doc_).GetInt32(kRenderSettingsXResolution), 1280)
      << "a projector without a full resolution leaves the settings untouched";

  bd->SetSceneCamera(nullptr);
  Evaluate();
  // The whole container is compared, so a sub-container left behind would fail here as much as a
  // wrong value.
  EXPECT_EQ(GetActiveRenderSettings(doc_), user) << "all five values restored, the saved copy removed";
}

TEST_F(SceneHookTest, ADocumentThatIsNotActiveIsLeftAlone) {
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  BaseObject* a = AddProjector("A", other);
  BaseObject* b = AddProjector("B", other);
  b->GetDataInstance()->SetBool(kManagerSolo, true);
  a->GetDataInstance()->SetInt32(kProjOpticsResolutionW, 1920);
  a->GetDataInstance()->SetInt32(kProjOpticsResolutionH, 1080);
  // This pass builds the projector's cache, which the camera for the view is taken from in the
  // next step.
  ASSERT_TRUE(other->ExecutePasses(false, true, true));
  other->GetActiveBaseDraw()->SetSceneCamera(FindProjectorCamera(a->GetCache()));
  // Counted after the preparation, so that just the events of the evaluation below are compared.
  const Int32 events = cinema::testing::EventAddCount();
  Evaluate(other);
  EXPECT_FALSE(ReadManagerRow(a).muted);
  // No entry at all: neither a resolution nor a saved copy was written, although the view looks
  // through a projector camera.
  EXPECT_TRUE(GetActiveRenderSettings(other).Entries().empty());
  // The refresh helpers of the fixture read the hook of doc_, so the other document's hook is
  // asked directly.
  EXPECT_EQ(GetProjectorSceneHook(other)->Work().slide_refreshes[a], 0);
  EXPECT_EQ(GetProjectorSceneHook(other)->Work().material_refreshes[a], 0);
  EXPECT_EQ(cinema::testing::EventAddCount(), events);
}

// The override makes the host's main-thread check answer no while everything still runs on the
// test's own thread. The off-thread path is thus exercised without a real second thread and
// without timing to wait for.
TEST_F(SceneHookTest, OffTheMainThreadNothingIsWrittenAndTheMainThreadCatchesUp) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  Evaluate();
  b->GetDataInstance()->SetBool(kManagerSolo, true);
  b->SetDirty(kDirtyData);

  cinema::testing::SetMainThreadOverride(false);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  // The solo set above is still waiting at this point: ten passes have run, and the mute may
  // appear only once the queued job has run.
  EXPECT_FALSE(ReadManagerRow(a).muted) << "an evaluation thread does not write the scene";
  // The override has to be lifted before the jobs run, since they stand for work that the host
  // does on its main thread.
  cinema::testing::SetMainThreadOverride(std::nullopt);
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
  const size_t before = HookRedraws();
  // The active bit is the one thing that changes here, with no data edited and nothing marked
  // dirty.
  a->SetBit(kBitActive);
  cinema::testing::SetMainThreadOverride(false);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::testing::SetMainThreadOverride(std::nullopt);
  cinema::host::RunMainThreadJobs();
  // The count adds up over the test, so it is compared with the value taken just before the
  // selection.
  EXPECT_EQ(HookRedraws(), before + 1);
}

// While a redraw is queued the hook holds back further ones. If the job left that state set when
// it finds another document active, the second pass below would queue nothing and the count would
// stay 0.
TEST_F(SceneHookTest, AJobForAnotherDocumentReleasesItsFlag) {
  AddProjector("A");
  cinema::testing::SetMainThreadOverride(false);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));  // queues a redraw
  cinema::testing::SetMainThreadOverride(std::nullopt);
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  SetActiveDocument(other);
  // The job runs while the other document is active: it must redraw nothing, yet still count as
  // done.
  cinema::host::RunMainThreadJobs();
  EXPECT_EQ(HookRedraws(), 0u);
  SetActiveDocument(doc_);
  cinema::testing::SetMainThreadOverride(false);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::testing::SetMainThreadOverride(std::nullopt);
  cinema::host::RunMainThreadJobs();
  EXPECT_EQ(HookRedraws(), 1u) << "the hook queues again once its document is back";
}

// A document closed while its hook's jobs are queued (the parity run's scene replays free their
// documents at once): the jobs run nothing of the freed hook, and the next document's jobs run.
TEST_F(SceneHookTest, JobsOfAClosedDocumentRunNothing) {
  BaseDocument* closed = BaseDocument::Alloc();
  InsertBaseDocument(closed);
  SetActiveDocument(closed);
  BaseObject* a = AddProjector("A", closed);
  // The jobs of this pass are left in the queue on purpose; running them here would leave fewer to
  // outlive the document.
  ASSERT_TRUE(closed->ExecutePasses(false, true, true));  // the map camera job
  a->GetDataInstance()->SetBool(kManagerSolo, true);
  a->SetDirty(kDirtyData);
  cinema::testing::SetMainThreadOverride(false);
  ASSERT_TRUE(closed->ExecutePasses(false, true, true));  // the catch-up pass and a redraw
  cinema::testing::SetMainThreadOverride(std::nullopt);
  // At least one job from the first pass and two from the second. Without this check the test
  // could pass with nothing queued when the document is closed.
  ASSERT_GE(cinema::testing::PendingJobCount(), 3);
  // Another document becomes active before this one is freed, so that the active document is never
  // a freed one.
  SetActiveDocument(doc_);
  KillDocument(closed);
  cinema::host::RunMainThreadJobs();
  // The queue has to be emptied even though the hook is gone: the jobs are used up, not kept for
  // later.
  EXPECT_EQ(cinema::testing::PendingJobCount(), 0);
  EXPECT_EQ(HookRedraws(), 0u);

  AddProjector("B");
  Evaluate();
  cinema::testing::SetMainThreadOverride(false);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::testing::SetMainThreadOverride(std::nullopt);
  cinema::host::RunMainThreadJobs();
  // A total of 1 for the whole test: nothing came from the closed document, and its unrun jobs do
  // not block the redraw of this one.
  EXPECT_EQ(HookRedraws(), 1u);
}

#if defined(TALVO_SAMPLE_DATABASE)

// Database projectors, whose automatic names the hook keeps up to date.
class SceneHookAutoNameTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    ASSERT_TRUE(RegisterProjectorSceneHook());
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  void TearDown() override {
    KillDocument(doc_);
    // Cleared before the base teardown, so that no later step can reach the freed document through
    // it.
    doc_ = nullptr;
    ProjectorStateTest::TearDown();
  }
  // Builds the expected name from the same label parts that the container yields, so the test
  // depends on no particular text in the database.
  static std::string Full(const BaseContainer* bc) {
    const ProjectorLabel label = ProjectorLabelParts(bc);
    return common_drave::AutoName{label.head, label.model, label.lens}.Full();
  }
};

TEST_F(SceneHookAutoNameTest, AnAutomaticNameFollowsTheLensAtExecutionAndAUsersNameStays) {
  BaseObject* named = NewProjector(1, 3);
  named->SetName("Projector");
  // Only this projector is given an automatic name. The other one has nothing but the name set by
  // hand, which is what the hook must tell apart.
  ApplyProjectorAutoName(named, false);
  BaseObject* users = NewProjector(1, 3);
  users->SetName("Hall A");
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::host::RunMainThreadJobs();
  BaseContainer* bc = named->GetDataInstance();
  const std::string first = Full(bc);
  ASSERT_EQ(named->GetName().GetUtf8(), first);

  // The lens written straight into the data, as a script would: no message renames it.
  bc->SetInt32(kProjLens, 5);
  users->GetDataInstance()->SetInt32(kProjLens, 5);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::host::RunMainThreadJobs();
  const std::string second = Full(bc);
  // If both lenses gave the same name, the checks below would pass without any renaming.
  ASSERT_NE(second, first);
  EXPECT_EQ(named->GetName().GetUtf8(), second);
  // The stored automatic name has to move along with the object's name.
  EXPECT_EQ(bc->GetString(kProjAutoName).GetUtf8(), second);
  EXPECT_EQ(users->GetName().GetUtf8(), "Hall A") << "never named automatically";
}

#endif

}  // namespace
}  // namespace talvo
