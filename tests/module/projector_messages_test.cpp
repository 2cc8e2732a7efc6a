/*
 * Sends a projector object the messages that the host, its attribute page and its handles send,
 * and checks what changes in its container, its slide's test card, its aim and the undo list.
 * RouteLog stands in for the routines behind ProjectorRoutes, so a test sees which of them were
 * called and in which order without running them. Values written straight to the container prepare
 * a state silently, whereas edits made as the user set off the reactions under test. Delayed work
 * runs only when a test advances the fake clock or pumps the jobs. The tests on database
 * projectors are built only with the sample database.
 */
#include "projector/projector_messages.h"

#include <string>
#include <vector>

#include "cinema/description.h"
#include "cinema/input.h"
#include "cinema/threads.h"
#include "main/plugin_ids.h"
#include "module_fixture.h"
#include "projector/projector_casing.h"
#include "projector/projector_description.h"
#include "projector/projector_aim.h"
#include "projector/projector_generator.h"
#include "projector/projector_jobs.h"
#include "projector/projector_params.h"
#include "projector/projector_routes.h"
#include "projector/projector_scenehook.h"
#include "projector_state_fixture.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;

namespace {

// Records every call that the projector makes to the routines other files provide.
class RouteLog {
 public:
  // The routes are global and the lambdas keep a pointer to this log, which is why it cannot be
  // copied and must stay alive while projectors can call them.
  RouteLog() {
    ProjectorRoutes& r = GetProjectorRoutes();
    r.add_protection_tag = [this](BaseObject*) { calls.push_back("protection tag"); };
    r.push_card_settings = [this](BaseObject*, BaseDocument* doc) {
      // The text tells whether a document was passed: inserting and the ready event pass one, the
      // resync does not.
      calls.push_back(doc ? "card settings (document)" : "card settings");
    };
    r.apply_auto_name = [this](BaseObject*, bool forced) { calls.push_back(forced ? "forced name" : "name"); };
    r.check_stack_request = [this](BaseObject*, Int32 id, const ProjectorState*) {
      calls.push_back("stack request " + std::to_string(id));
    };
    r.horizontal_gap_notice = [this](double gap) { calls.push_back("gap notice " + std::to_string(gap)); };
    r.open_quick_config = [this](BaseObject*) { calls.push_back("configure"); };
    r.open_quick_config_for_new_projector = [this] { calls.push_back("configure new"); };
    r.save_preset = [this](BaseObject*) { calls.push_back("save preset"); };
    r.load_preset = [this](BaseObject*) { calls.push_back("load preset"); };
    r.reaim_after_build_change = [this](BaseObject*, const ProjectorState*) { calls.push_back("re-aim"); };
    r.update_slide_material = [this](BaseObject*, BaseMaterial*) { calls.push_back("slide material"); };
  }
  // Puts default routes back, not those found at construction, so no call can reach the destroyed
  // log.
  ~RouteLog() { GetProjectorRoutes() = ProjectorRoutes{}; }
  RouteLog(const RouteLog&) = delete;
  RouteLog& operator=(const RouteLog&) = delete;
  // Leaves the list empty, so each check covers only the calls since the previous one.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

class MessagesTest : public ProjectorObjectTest {
 protected:
  // Both shaders are registered before the passes run, because the passes build the slide material
  // and its test card from them.
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    ASSERT_TRUE(RegisterTestPatternShader());
    ASSERT_TRUE(RegisterProjectorTextureShader());
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);  // the casing timer refreshes in the active document
    cinema::testing::UseFakeClock(20000);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));  // the slide material and its test card
    // Drops the calls made while building, so every test starts with an empty log.
    log_.Take();
  }
  // Goes the way of an edit in the attribute page, so the projector reacts to it; a write through
  // bc_ does not by itself.
  bool Edit(Int32 id, const GeData& value) { return EditParameterAsUser(op_, DescID(id), value); }
  ProjectorGenerator* Gen() { return op_->GetNodeData<ProjectorGenerator>(); }
  bool Card(Int32 id) {
    GeData v;
    op_->GetParameter(DescID(id), v);
    return v.GetInt32() != 0;
  }
  // Counts the display switches of the object and the switches of its test card together; 16 means
  // that all of them are on.
  int SwitchesOn() {
    int n = 0;
    CountDrawnOverlays(*op_, &n, nullptr);
    return n;
  }
  // Built before SetUp and destroyed after TearDown, so calls made while the document is freed
  // still find a living log.
  RouteLog log_;
};

// ---- the buttons of the attribute page ----

TEST_F(MessagesTest, EveryButtonHasItsEffectAndTheDisplayButtonsUndoAsOneStep) {
  // The card switches are set through the slide's test card, so the cases below would mean nothing
  // without it.
  ASSERT_NE(FindTestPatternShader(dynamic_cast<BaseMaterial*>(bc_->GetLink(kProjSlideMaterial, doc_))), nullptr);
  // A null before or effect is skipped, and an empty list of calls demands that no route was used.
  struct Case {
    const char* name;
    Int32 button;
    std::function<void(BaseObject*)> before;  // the state the press starts from
    std::vector<std::string> calls;
    std::function<void()> effect;
    bool undoable;
  };
  // The toggle turns everything on only when nothing is on; a single switch, even one of the card,
  // makes it turn everything off.
  const std::vector<Case> cases = {
      {"all on when everything is off", kProjOverlayToggle,
       [](BaseObject* op) {
         for (Int32 id : kProjectorDisplaySwitches) op->GetDataInstance()->SetBool(id, false);
         for (Int32 id : kProjectorCardSwitches) op->SetParameter(DescID(id), GeData(Int32(0)));
       },
       {},
       [this] { EXPECT_EQ(SwitchesOn(), 16); },
       true},
      {"all off when one card switch is on", kProjOverlayToggle,
       [](BaseObject* op) {
         for (Int32 id : kProjectorDisplaySwitches) op->GetDataInstance()->SetBool(id, false);
         for (Int32 id : kProjectorCardSwitches) op->SetParameter(DescID(id), GeData(Int32(0)));
         op->SetParameter(DescID(42033), GeData(Int32(1)));
       },
       {},
       [this] { EXPECT_EQ(SwitchesOn(), 0); },
       true},
      {"reset display", kProjOverlayCommand,
       [](BaseObject* op) {
         BaseContainer* bc = op->GetDataInstance();
         // Each switch starts opposite to its value after the reset: only kProjDrawScreen is on
         // and must go off, while the others must come on.
         for (Int32 id : kProjectorDisplaySwitches) bc->SetBool(id, id == kProjDrawScreen);
         bc->SetBool(kProjDrawUnselected, true);
         bc->SetVector(kProjColour, Vector{1, 0, 0});
         bc->SetInt32(1041670, 1);
         bc->SetFilename(kProjSlideFile, Filename("/tmp/slide.png"));
         op->SetParameter(DescID(42030), GeData(Int32(0)));
         op->SetParameter(DescID(42100), GeData(Int32(999)));
       },
       {},
       [this] {
         const BaseContainer* bc = bc_;
         for (Int32 id : kProjectorDisplaySwitches) EXPECT_EQ(bc->GetBool(id), id != kProjDrawScreen) << id;
         EXPECT_FALSE(bc->GetBool(kProjDrawUnselected));
         EXPECT_EQ(bc->GetVector(kProjColour), (Vector{90.0 / 255, 90.0 / 255, 90.0 / 255}));
         // Compared exactly with the double value of 90 / 255, so a colour that had passed through
         // single precision would fail.
         EXPECT_EQ(bc->GetVector(kProjColour).x, 0.35294117647058826);
         EXPECT_EQ(bc->GetInt32(1041670), 0);
         EXPECT_FALSE(bc->GetFilename(kProjSlideFile).IsPopulated());
         // The card settings that have a default are back to it.
         const BaseContainer defaults = GetTestCardDefaults();
         // Subtracting kProjCardOffset turns the object's parameter id into the id of the card's
         // own setting. An id without a default is passed over.
         for (Int32 id : {42030, 42100})
           if (const GeData* d = defaults.GetData(id - kProjCardOffset)) {
             GeData v;
             op_->GetParameter(DescID(id), v);
             EXPECT_EQ(v, *d) << id;
           }
         EXPECT_FALSE(Gen()->materials_done);
       },
       true},
      {"configure", kProjConfigure, nullptr, {"configure"}, nullptr, false},
      {"save preset", kProjSavePreset, nullptr, {"save preset"}, nullptr, false},
      {"load preset", kProjLoadPreset, nullptr, {"load preset"}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) c.before(op_);
    // Taken after the preparation, so the undo is measured against the state the press really
    // started from.
    const BaseContainer data_before = *bc_;
    const int on_before = SwitchesOn();
    const Int32 undo_before = doc_->GetUndoCount();
    const Int32 events = cinema::testing::EventAddCount();
    EXPECT_TRUE(PressDescriptionButton(op_, c.button));
    EXPECT_EQ(log_.Take(), c.calls);
    if (c.effect) c.effect();
    if (!c.undoable) {
      EXPECT_EQ(doc_->GetUndoCount(), undo_before);
      continue;
    }
    EXPECT_GT(cinema::testing::EventAddCount(), events);
    // One step has to cover both the object and the card, since a single DoUndo must bring both
    // back.
    ASSERT_EQ(doc_->GetUndoCount(), undo_before + 1);
    ASSERT_TRUE(doc_->DoUndo());
    // The object and its slide's test card are back as they were.
    EXPECT_EQ(*op_->GetDataInstance(), data_before);
    EXPECT_EQ(SwitchesOn(), on_before);
  }
  // Other buttons go to the default handling.
  EXPECT_TRUE(PressDescriptionButton(op_, 4020));
  EXPECT_TRUE(log_.Take().empty());
}

// ---- documented orders ----

TEST_F(MessagesTest, ANewCustomProjectorGetsItsTagAndCardThenOpensTheDialogOnce) {
  EXPECT_TRUE(op_->Message(kMsgDocumentInsert, doc_));
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"protection tag", "card settings (document)"}));
  // The dialog is opened from a job and not inside the message, so its call appears only after the
  // jobs have been pumped.
  cinema::testing::PumpJobs();
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"configure new"}));
  // A database projector opens nothing.
  bc_->SetInt32(kProjSource, 0);
  op_->Message(kMsgDocumentInsert, doc_);
  cinema::testing::PumpJobs();
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"protection tag", "card settings (document)"}));
}

TEST_F(MessagesTest, TheResyncNamesThenPushesTheCardThenRefreshes) {
  const Int32 events = cinema::testing::EventAddCount();
  const UInt32 dirty = op_->GetDirty(kDirtyCache);
  EXPECT_TRUE(op_->Message(kMsgProjectorResync, nullptr));
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"name", "card settings"}));
  EXPECT_GT(op_->GetDirty(kDirtyCache), dirty);
  // Naming, pushing the card and marking the object dirty together send just one event.
  EXPECT_EQ(cinema::testing::EventAddCount(), events + 1);
}

TEST_F(MessagesTest, DocumentEventsTagMigrateAndPushOnlyForTheirObject) {
  BaseObject* other = BaseObject::Alloc(kProjectorGeneratorId);
  doc_->InsertObject(other, nullptr, nullptr);
  // A null object addresses every projector. A record naming another object still brings the tag
  // but must not push this projector's card. Type 7 stands for an event that is not handled.
  struct Case {
    Int32 type;
    BaseObject* object;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{kDocumentEventLoaded, nullptr, {"protection tag"}},
                        Case{kDocumentEventReady, nullptr, {"protection tag", "card settings (document)"}},
                        Case{kDocumentEventReady, op_, {"protection tag", "card settings (document)"}},
                        Case{kDocumentEventReady, other, {"protection tag"}}, Case{7, nullptr, {}}}) {
    DocumentEventRecord record{c.type, doc_, nullptr, c.object};
    op_->Message(kMsgDocumentEvent, &record);
    EXPECT_EQ(log_.Take(), c.calls) << c.type;
  }
}

// ---- parameter reactions ----

TEST_F(MessagesTest, AnInactiveImageSizeReachesOnlyTheDefaultHandling) {
  // The text serves as a marker: the reaction rewrites it, so an "x" that survives shows that the
  // reaction did not run.
  bc_->SetString(kProjWidthText, "x");
  bc_->SetInt32(kProjOpticsMode, 0);
  Edit(kProjPixelSize, GeData(0.7));
  EXPECT_EQ(bc_->GetString(kProjWidthText), String("x"));
  bc_->SetInt32(kProjOpticsMode, 3);  // the pixel size is the active size
  Edit(kProjPixelSize, GeData(0.7));
  EXPECT_NE(bc_->GetString(kProjWidthText), String("x"));
}

TEST_F(MessagesTest, TheAliasesReactAsTheParametersTheyStandFor) {
  // The clone starts from the same data, so after the same change any difference comes from the id
  // that was announced.
  BaseObject* twin = op_->GetClone();
  doc_->InsertObject(twin, nullptr, nullptr);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  struct Case {
    Int32 alias, target;
    Int32 mode;
  };
  // What the calculation block stands for depends on the optics mode: the image width in mode 0,
  // the distance in mode 2.
  for (const Case c : {Case{kProjCalcBlock, kProjImageWidth, 0}, Case{kProjCalcBlock, kProjDistance, 2},
                       Case{kProjTrScale, kProjThrowRatio, 0}}) {
    SCOPED_TRACE(c.alias);
    for (BaseObject* o : {op_, twin}) {
      o->GetDataInstance()->SetInt32(kProjOpticsMode, c.mode);
      // The target is written directly on both objects, and only the message differs: one names
      // the alias, the other the parameter itself.
      o->GetDataInstance()->SetFloat(c.target, 321.0);
      o->GetDataInstance()->SetString(kProjWidthText, "x");
    }
    const DescID alias(c.alias), target(c.target);
    DescriptionPostSetValue by_alias{&alias}, direct{&target};
    op_->Message(kMsgDescriptionPostSetParameter, &by_alias);
    twin->Message(kMsgDescriptionPostSetParameter, &direct);
    EXPECT_NE(bc_->GetString(kProjWidthText), String("x"));
    BaseContainer a = *bc_, b = *twin->GetDataInstance();
    for (BaseContainer* x : {&a, &b}) {
      x->RemoveData(kProjAimContainer);  // the two stand in different places
      x->RemoveData(kProjLensPoint);
      x->RemoveData(kProjLastTarget);
      x->RemoveData(kProjSlideMaterial);
      x->RemoveData(kProjLensMaterial);
    }
    EXPECT_EQ(a, b);
  }
}

TEST_F(MessagesTest, TheProjectorColourSwitchesTheIconColouring) {
  // The reset leaves the icon colouring off, which gives the colour edits a known start.
  PressDescriptionButton(op_, kProjOverlayCommand);
  EXPECT_EQ(bc_->GetInt32(1041670), 0);
  // White counts as no colour of its own and leaves the colouring off; the next colour switches it
  // on and is copied to the icon.
  Edit(kProjColour, GeData(Vector{1, 1, 1}));
  EXPECT_EQ(bc_->GetInt32(1041670), 0);
  Edit(kProjColour, GeData(Vector{0.2, 0.4, 0.6}));
  EXPECT_EQ(bc_->GetInt32(1041670), 1);
  EXPECT_EQ(bc_->GetVector(1041671), (Vector{0.2, 0.4, 0.6}));
  EXPECT_FALSE(Gen()->materials_done);
}

TEST_F(MessagesTest, TheLensDiameterNeverExceedsTheSmallerBodySide) {
  bc_->SetFloat(kProjBodyWidth, 80);
  bc_->SetFloat(kProjBodyHeight, 40);
  Edit(kProjLensDiameter, GeData(60.0));
  EXPECT_EQ(bc_->GetFloat(kProjLensDiameter), 40.0);
  // The limit also applies when the body shrinks: 30 fits the smaller side of 40, but not the new
  // height of 20.
  bc_->SetFloat(kProjLensDiameter, 30.0);
  Edit(kProjBodyHeight, GeData(20.0));
  EXPECT_EQ(bc_->GetFloat(kProjLensDiameter), 20.0);
}

TEST_F(MessagesTest, ACustomFrameFollowsTheBodyOnceItsSizeIsKnown) {
  bc_->SetInt32(kProjFrameChoice, 1);
  bc_->SetFloat(kProjFrameWidth, 120);
  bc_->SetFloat(kProjFrameHeight, 60);
  bc_->SetFloat(kProjFrameDepth, 150);
  bc_->RemoveData(kProjCasingBodyAtRefit);  // an old scene: the body at the last refit is unknown
  const UInt32 description = op_->GetDirty(kDirtyDescription);
  // With no earlier body to compare with, the first edit leaves the frame alone and only records
  // the body, which the next edit then scales from.
  Edit(kProjBodyWidth, GeData(100.0));
  EXPECT_EQ(bc_->GetFloat(kProjFrameWidth), 120.0);
  EXPECT_EQ(bc_->GetVector(kProjCasingBodyAtRefit).x, 100.0);
  // The frame is scaled by the ratio of the body sizes: 50 / 100 turns 120 into 60. Keeping the
  // margin of 20 instead would give 70.
  Edit(kProjBodyWidth, GeData(50.0));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjFrameWidth), 60.0);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjFrameHeight), 60.0);  // the other sides did not change
  EXPECT_GT(op_->GetDirty(kDirtyDescription), description);
}

TEST_F(MessagesTest, QuickBodyEditsGiveOneCasingRefreshAfterTheLast) {
  // Each edit comes 200 ms after the previous one, sooner than the refresh delay, and so puts the
  // refresh off again.
  for (int i = 0; i < 5; ++i) {
    Edit(kProjBodyWidth, GeData(81.0 + i));
    cinema::testing::AdvanceClock(200);
    cinema::testing::PumpJobs();
  }
  // The last edit was 200 ms ago.
  const auto refreshes = [] {
    // Only redraws with exactly the projector's flags count, so redraws for other reasons do not
    // disturb the number.
    int n = 0;
    for (Int32 f : cinema::testing::DrawViewsCalls()) n += f == kProjectorRedrawFlags ? 1 : 0;
    return n;
  };
  const int before = refreshes();
  cinema::testing::AdvanceClock(250);  // 450 ms after the last edit
  cinema::testing::PumpJobs();
  EXPECT_EQ(refreshes(), before);
  cinema::testing::AdvanceClock(150);  // past 515 ms after it
  cinema::testing::PumpJobs();
  EXPECT_EQ(refreshes(), before + 1);
  CustomCasing recorded;
  ASSERT_TRUE(ReadCustomCasingParams(*bc_, &recorded));
  // The casing is recorded from the last edit, 81 + 4, and not from one of the earlier widths.
  EXPECT_EQ(recorded.width, 85.0);
  // A long wait shows that the timer does not go on firing after its one refresh.
  cinema::testing::AdvanceClock(3000);
  cinema::testing::PumpJobs();
  EXPECT_EQ(refreshes(), before + 1);
}

TEST_F(MessagesTest, TheCustomThrowRangeIsFlooredAndHoldsTheRatio) {
  Edit(kProjCustomRatioMin, GeData(0.0));
  EXPECT_EQ(bc_->GetFloat(kProjCustomRatioMin), 0.01);
  // A ratio of 5 lies above the maximum about to be set, so narrowing the range must pull it down
  // to 2.
  bc_->SetFloat(kProjThrowRatio, 5.0);
  Edit(kProjCustomRatioMax, GeData(2.0));
  EXPECT_EQ(bc_->GetFloat(kProjThrowRatio), 2.0);
}

TEST_F(MessagesTest, StackAndGapEditsAskTheStackingRoutines) {
  // The request carries the id of the edited parameter, which is 7001 for the rows and 7007 for
  // the stacking switch.
  Edit(kProjStackRows, GeData(Int32(3)));
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"stack request 7001"}));
  Edit(kProjStacking, GeData(true));
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"stack request 7007"}));
  Edit(kProjStackGap, GeData(10.0));
  EXPECT_TRUE(log_.Take().empty());  // the gap was not narrowed
}

// ---- drags and messages ----

TEST_F(MessagesTest, HandleDragsRecordTheirStartAndEndTheirModes) {
  // The qualifiers are set before the drag starts, because the start message is what records
  // whether shift is held.
  cinema::testing::SetInputState({.qualifiers = kQualifierShift});
  bc_->SetFloat(kProjImageWidth, 200);
  bc_->SetFloat(kProjThrowRatio, 1.5);
  op_->Message(kMsgHandleDragStart);
  EXPECT_EQ(Gen()->drag_width, 200.0);
  // The distance recorded at the start is the image width times the throw ratio, 200 * 1.5.
  EXPECT_DOUBLE_EQ(Gen()->drag_distance, 300.0);
  EXPECT_TRUE(Gen()->shift_held);
  struct Case {
    Int32 mode;
    bool placement;
    Int32 after;
  };
  // Modes 2 and 6 outlast the drag. The others end with it: they fall back to 2 when aim_placement
  // is set and to 0 otherwise.
  for (const Case c : {Case{7, false, 0}, Case{8, true, 2}, Case{9, false, 0}, Case{3, true, 2}, Case{5, false, 0},
                       Case{2, false, 2}, Case{6, false, 6}}) {
    Gen()->aim.mode = c.mode;
    Gen()->aim_placement = c.placement;
    op_->Message(kMsgHandleDragEnd);
    EXPECT_EQ(Gen()->aim.mode, c.after) << c.mode;
    // The mode is kept both in the generator and in the object's aim container, and the two must
    // agree after the drag.
    EXPECT_EQ(bc_->GetContainer(kProjAimContainer).GetInt32(kAimMode), c.after);
    EXPECT_FALSE(Gen()->shift_held);
  }
}

TEST_F(MessagesTest, TheCameraQueryFindsTheGeneratedCamera) {
  ProjectorCameraQuery query;
  EXPECT_TRUE(op_->Message(kMsgProjectorCamera, &query));
  ASSERT_NE(query.camera, nullptr);
  EXPECT_EQ(query.camera->GetName(), String("ProjectorCamera"));
  // A message without a query is still answered, so the handler has to check the pointer before
  // filling it.
  EXPECT_TRUE(op_->Message(kMsgProjectorCamera, nullptr));
}

TEST_F(MessagesTest, TheAimSwitchKeepsTheBeamAndCapturesATargetOnItWhenReleased) {
  // A turned object gives a beam off the axes, so a lock that fell back to a default direction
  // would be noticed.
  op_->SetRelRot({0.4, -0.2, 0});
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  const Vector beam = NormalizeVector(Gen()->aim.target - op_->GetMg().off);
  Edit(kProjAimLock, GeData(true));
  // Locked, the object looks along the beam it had.
  EXPECT_GT(Dot(NormalizeVector(op_->GetMg().v3), beam), 0.99999);
  // Forgetting the target forces the release to capture a new one instead of keeping the old.
  Gen()->aim.has_target = false;
  Edit(kProjAimLock, GeData(false));
  ASSERT_TRUE(Gen()->aim.has_target);
  // The lens offset is negated and taken through the object's matrix to get the lens in world
  // space, from which the beam and the distance are measured.
  const Vector lens = op_->GetMg() * -Gen()->aim.lens_offset;
  // A cosine above 0.99999 allows about a quarter of a degree between the two directions.
  EXPECT_GT(Dot(NormalizeVector(Gen()->aim.target - lens), beam), 0.99999);
  EXPECT_NEAR(Length(Gen()->aim.target - lens), bc_->GetFloat(kProjImageWidth) * bc_->GetFloat(kProjThrowRatio), 1e-6);
  EXPECT_EQ(Gen()->aim.mode, 0);
}

}  // namespace

// ---- database projectors ----

#if defined(TALVO_SAMPLE_DATABASE)

namespace {

// This fixture does not empty the log after setting up, so tests that check calls take them once
// before the step they are about.
class DatabaseMessagesTest : public ProjectorStateTest {
 protected:
  RouteLog log_;
};

TEST_F(DatabaseMessagesTest, AResyncWithAnotherModelResolvesItsLensAndKeepsTheChoices) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  bc->SetInt32(kProjModel, 5);  // applied by the dialog; its lens 3 has no relation there
  bc->SetInt32(kProjFrameChoice, 1005);
  bc->SetInt32(kProjAccessoryChoice, 1002);
  // Holds the values from before the dialog. The resync finds the change by comparing model 1 here
  // with model 5 in the object.
  BaseContainer before;
  before.SetInt32(kProjModel, 1);
  before.SetInt32(kProjFrameChoice, 1005);
  EXPECT_TRUE(op->Message(kMsgProjectorResync, &before));
  EXPECT_EQ(bc->GetInt32(kProjLens), 8);  // the model's default relation
  EXPECT_EQ(bc->GetInt32(kProjFrameChoice), 1005);
  // The accessory is kept although the earlier values do not mention it.
  EXPECT_EQ(bc->GetInt32(kProjAccessoryChoice), 1002);
  EXPECT_TRUE(Resolve(op)->loaded);
}

TEST_F(DatabaseMessagesTest, ANewModelClearsTheChoicesAndTakesItsLens) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  bc->SetInt32(kProjFrameChoice, 1005);
  bc->SetInt32(kProjAccessoryChoice, 1002);
  bc->SetBool(kProjQuadPixel, true);
  log_.Take();
  // Unlike the resync, a model edited by the user drops the frame, the accessory and the
  // quad-pixel switch along with the old lens.
  ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjModel), GeData(Int32(6))));
  EXPECT_EQ(bc->GetInt32(kProjLens), 8);
  EXPECT_DOUBLE_EQ(bc->GetFloat(kProjThrowRatio), 1.3);
  EXPECT_EQ(bc->GetInt32(kProjFrameChoice), 0);
  EXPECT_EQ(bc->GetInt32(kProjAccessoryChoice), 0);
  EXPECT_FALSE(bc->GetBool(kProjQuadPixel));
  // The name follows the new lens, then the test card.
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"name", "card settings"}));
}

TEST_F(DatabaseMessagesTest, ARatioThatNeedsAnotherLensSwitchesItAndReaimsTheBody) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  log_.Take();
  ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjThrowRatio), GeData(3.0)));
  EXPECT_EQ(bc->GetInt32(kProjLens), 5);
  const std::vector<std::string> calls = log_.Take();
  ASSERT_FALSE(calls.empty());
  // The re-aim has to come before the other calls that follow a change of lens.
  EXPECT_EQ(calls.front(), "re-aim");
  // A locked lens is kept, and nothing re-aims.
  bc->SetBool(kProjLensLock, true);
  ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjThrowRatio), GeData(1.3)));
  EXPECT_EQ(bc->GetInt32(kProjLens), 5);
  for (const std::string& c : log_.Take()) EXPECT_NE(c, "re-aim");
}

TEST_F(DatabaseMessagesTest, TheQuadPixelSwitchHalvesAndDoublesThePixelSizeOfAQuadPixelModel) {
  // on and off are the pixel sizes expected after switching quad pixel on and then off again,
  // starting from 1.0.
  struct Case {
    int model;
    Int32 mode;
    double on, off;
  };
  // In the pixel-size mode: model 3 drives quad pixel, model 1 does not.
  for (const Case c : {Case{3, 3, 0.5, 1.0}, Case{1, 3, 1.0, 1.0}}) {
    SCOPED_TRACE(c.model * 10 + c.mode);
    BaseObject* op = NewProjector(c.model, 3);
    BaseContainer* bc = op->GetDataInstance();
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    bc->SetInt32(kProjOpticsMode, c.mode);
    bc->SetFloat(kProjPixelSize, 1.0);
    // The direct writes above set off no reaction, so the cached state is dropped before the edit
    // relies on it.
    Gen(op)->InvalidateState();
    ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjQuadPixel), GeData(true)));
    EXPECT_DOUBLE_EQ(bc->GetFloat(kProjPixelSize), c.on);
    ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjQuadPixel), GeData(false)));
    EXPECT_DOUBLE_EQ(bc->GetFloat(kProjPixelSize), c.off);
  }
}

TEST_F(DatabaseMessagesTest, WithoutARelationTheLensStaysAndTheChoicesAreStillCleared) {
  struct Case {
    const char* name;
    Int32 source, model;
    bool found;
  };
  // Held for the whole loop, since the function receives only the raw pointer.
  const auto db = GetSharedProjectorDatabase();
  for (const Case c : {Case{"database projector", 0, 5, true}, Case{"unknown model", 0, 999, false},
                       Case{"custom projector", 1, 5, false}}) {
    SCOPED_TRACE(c.name);
    BaseContainer bc;
    bc.SetInt32(kProjSource, c.source);
    bc.SetInt32(kProjModel, c.model);
    bc.SetInt32(kProjLens, 3);
    bc.SetFloat(kProjThrowRatio, 7.0);
    bc.SetInt32(kProjFrameChoice, 1005);
    bc.SetInt32(kProjAccessoryChoice, 1002);
    bc.SetBool(kProjQuadPixel, true);
    // The result tells only whether a lens was found. A miss keeps lens 3 and ratio 7.0, yet the
    // choices are cleared either way.
    EXPECT_EQ(ResolveLensForModel(&bc, db.get(), true), c.found);
    EXPECT_EQ(bc.GetInt32(kProjLens), c.found ? 8 : 3);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjThrowRatio), c.found ? 1.3 : 7.0);
    EXPECT_EQ(bc.GetInt32(kProjFrameChoice), 0);
    EXPECT_EQ(bc.GetInt32(kProjAccessoryChoice), 0);
    EXPECT_FALSE(bc.GetBool(kProjQuadPixel));
  }
  // Without a database nothing is found either; a custom frame choice is kept.
  BaseContainer bc;
  bc.SetInt32(kProjSource, 0);
  bc.SetInt32(kProjModel, 5);
  // Choice 1 is the custom frame, which belongs to no model and therefore survives, whereas 1005
  // was cleared above.
  bc.SetInt32(kProjFrameChoice, 1);
  EXPECT_FALSE(ResolveLensForModel(&bc, nullptr, true));
  EXPECT_EQ(bc.GetInt32(kProjFrameChoice), 1);
}

}  // namespace

#endif
