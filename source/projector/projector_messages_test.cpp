/*
 * Drives the projector through its real messages, button presses and user-style edits, then checks
 * what they leave in the container, the generator's memory, the slide's test card, the undo list
 * and the host's recorded calls. Values written straight to the container set up a state without
 * triggering a reaction, while edits made as the user go through the reaction under test. Time is
 * a fake clock: delayed work runs only after a test advances it and then pumps the jobs. The first
 * fixture works on one prepared projector, and the second creates database projectors per test and
 * is compiled only with TALVO_SAMPLE_DATABASE defined.
 */
#include "projector/projector_messages.h"

#include <string>
#include <vector>

#include "cinema/description.h"
#include "cinema/files.h"
#include "cinema/input.h"
#include "cinema/resource.h"
#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "module_fixture.h"
#include "projector/installed_calls.h"
#include "projector/projector_aim.h"
#include "projector/builders/projector_casing.h"
#include "projector/projector_description.h"
#include "projector/projector_generator.h"
#include "projector/projector_hierarchy.h"
#include "projector/projector_jobs.h"
#include "projector/projector_params.h"
#include "projector/materials/projector_slide.h"
#include "projector_state_fixture.h"
#include "projector/stacking_notices.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;

namespace {

// Records the configuration dialog's openings (the dialog is not built).
class DialogLog {
 public:
  // The installed callback captures this, so the log must stay at one address while it is
  // installed. That is why copying is deleted and the destructor clears the opener.
  DialogLog() {
    ProjectorQuickConfigOpener().Install([this](BaseObject* op) { opened.push_back(op); });
  }
  ~DialogLog() { ProjectorQuickConfigOpener().Clear(); }
  DialogLog(const DialogLog&) = delete;
  DialogLog& operator=(const DialogLog&) = delete;
  // Hands over the openings and leaves the log empty, so each check sees only what was opened
  // since the previous Take.
  std::vector<BaseObject*> Take() { return std::exchange(opened, {}); }
  std::vector<BaseObject*> opened;
};

// The Test Pattern card of the projector's slide material.
BaseShader* SlideCard(BaseObject* op) {
  // Gives null for a projector outside a document, since the material link is resolved through the
  // document.
  BaseDocument* doc = op->GetDocument();
  return doc ? FindTestPatternShader(dynamic_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(kProjSlideMaterial, doc)))
             : nullptr;
}
// A mark on the card that the next push of the projector's card settings overwrites.
constexpr Int32 kCardMark = 7;
// Writes into the card's container directly, so the mark itself causes no push. Without a card
// nothing is marked.
void MarkCard(BaseObject* op) {
  if (BaseShader* card = SlideCard(op)) card->GetDataInstance()->SetInt32(kCardDisplayWidth, kCardMark);
}
bool CardPushed(BaseObject* op) {
  // A missing card counts as not pushed, so a test that expects a push cannot pass merely because
  // the card is gone.
  const BaseShader* card = SlideCard(op);
  return card && card->GetDataInstance()->GetInt32(kCardDisplayWidth) != kCardMark;
}
// Takes the tag away so that one found later must come from the message under test. Remove only
// detaches the tag; it then belongs to the caller and has to be freed.
void RemoveProtectionTag(BaseObject* op) {
  if (BaseTag* tag = op->GetTag(kTagProtection)) {
    tag->Remove();
    BaseTag::Free(tag);
  }
}

// Fixture for a projector that is already built. Setup stops with a fatal failure unless the
// slide's test card exists, because many tests mark that card and look for the mark afterwards.
class MessagesTest : public ProjectorObjectTest {
 protected:
  void SetUp() override {
    ProjectorObjectTest::SetUp();
    // Both shaders have to be registered before the passes below run, as those passes create the
    // slide material and its card.
    ASSERT_TRUE(RegisterTestPatternShader());
    ASSERT_TRUE(RegisterProjectorTextureShader());
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);  // the casing timer refreshes in the active document
    cinema::testing::UseFakeClock(20000);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));  // the slide material and its test card
    ASSERT_NE(SlideCard(op_), nullptr);
  }
  // Returns whether the page accepted the value; a parameter that is disabled in the current mode
  // gives false and stays unedited.
  bool Edit(Int32 id, const GeData& value) { return EditParameterAsUser(op_, DescID(id), value); }
  ProjectorGenerator* Gen() { return op_->GetNodeData<ProjectorGenerator>(); }
  bool Card(Int32 id) {
    GeData v;
    op_->GetParameter(DescID(id), v);
    return v.GetInt32() != 0;
  }
  // Counts the lit switches of the object and of its test card together, so a single number covers
  // both places where switches are stored.
  int SwitchesOn() {
    int n = 0;
    CountDrawnOverlays(*op_, &n, nullptr);
    return n;
  }
  // As a member it is installed before SetUp runs and cleared only after TearDown, so no pass or
  // job in between can reach an opener without a log.
  DialogLog dialog_;
};

// ---- the buttons of the attribute page ----

TEST_F(MessagesTest, EveryButtonHasItsEffectAndTheDisplayButtonsUndoAsOneStep) {
  ASSERT_NE(FindTestPatternShader(dynamic_cast<BaseMaterial*>(bc_->GetLink(kProjSlideMaterial, doc_))), nullptr);
  // One button press. A null before starts from whatever the previous case left; effect runs after
  // the press but before the undo, and undoable cases must add exactly one undo step.
  struct Case {
    const char* name;
    Int32 button;
    std::function<void(BaseObject*)> before;  // the state the press starts from
    std::function<void()> effect;
    bool undoable;
  };
  const std::vector<Case> cases = {
      {"all on when everything is off", kProjOverlayToggle,
       [](BaseObject* op) {
         // The object's own switches are booleans in its container, while the card's switches are
         // reached through SetParameter as integers.
         for (Int32 id : kProjectorDisplaySwitches) op->GetDataInstance()->SetBool(id, false);
         for (Int32 id : kProjectorCardSwitches) op->SetParameter(DescID(id), GeData(Int32(0)));
       },
       [this] { EXPECT_EQ(SwitchesOn(), 16); },
       true},
      {"all off when one card switch is on", kProjOverlayToggle,
       [](BaseObject* op) {
         for (Int32 id : kProjectorDisplaySwitches) op->GetDataInstance()->SetBool(id, false);
         for (Int32 id : kProjectorCardSwitches) op->SetParameter(DescID(id), GeData(Int32(0)));
         // A single lit switch is enough to make the toggle switch off: the press goes from 1 to 0
         // and not up to 16.
         op->SetParameter(DescID(42033), GeData(Int32(1)));
       },
       [this] { EXPECT_EQ(SwitchesOn(), 0); },
       true},
      {"reset display", kProjOverlayCommand,
       [](BaseObject* op) {
         BaseContainer* bc = op->GetDataInstance();
         // Starts from the exact opposite of the default: only kProjDrawScreen is on here, and
         // after the reset every display switch except that one is on. A switch the reset forgot
         // would therefore show.
         for (Int32 id : kProjectorDisplaySwitches) bc->SetBool(id, id == kProjDrawScreen);
         bc->SetBool(kProjDrawUnselected, true);
         bc->SetVector(kProjColour, Vector{1, 0, 0});
         bc->SetInt32(1041670, 1);
         bc->SetFilename(kProjSlideFile, Filename("/tmp/slide.png"));
         op->SetParameter(DescID(42030), GeData(Int32(0)));
         op->SetParameter(DescID(42100), GeData(Int32(999)));
       },
       [this] {
         const BaseContainer* bc = bc_;
         for (Int32 id : kProjectorDisplaySwitches) EXPECT_EQ(bc->GetBool(id), id != kProjDrawScreen) << id;
         EXPECT_FALSE(bc->GetBool(kProjDrawUnselected));
         EXPECT_EQ(bc->GetVector(kProjColour), (Vector{90.0 / 255, 90.0 / 255, 90.0 / 255}));
         // Compared without a tolerance, so the stored component must be the very double that 90.0
         // / 255 gives.
         EXPECT_EQ(bc->GetVector(kProjColour).x, 0.35294117647058826);
         EXPECT_EQ(bc->GetInt32(1041670), 0);
         EXPECT_FALSE(bc->GetFilename(kProjSlideFile).IsPopulated());
         // The card settings that have a default are back to it.
         const BaseContainer defaults = GetTestCardDefaults();
         for (Int32 id : {42030, 42100})
           if (const GeData* d = defaults.GetData(id - kProjCardOffset)) {
             // The projector's card ids are the card's own ids plus kProjCardOffset, hence the
             // subtraction for the default lookup. An id without a default is skipped.
             GeData v;
             op_->GetParameter(DescID(id), v);
             EXPECT_EQ(v, *d) << id;
           }
         // This flag lives in the generator's memory and not in the container, so the container
         // comparison after the undo would not notice it.
         EXPECT_FALSE(Gen()->BuildMemory().materials_done);
       },
       true},
      {"configure", kProjConfigure, nullptr,
       [this] { EXPECT_EQ(dialog_.Take(), std::vector<BaseObject*>{op_}); }, false},
      // The preset buttons ask for their file (the test cancels the dialog).
      {"save preset", kProjSavePreset, nullptr,
       [] {
         // A failed ASSERT inside the lambda leaves only the lambda, and the case loop goes on.
         // The check is still needed, because back() on an empty list is undefined.
         ASSERT_FALSE(cinema::testing::FileSelectCalls().empty());
         EXPECT_EQ(cinema::testing::FileSelectCalls().back().mode, FileSelectMode::Save);
       },
       false},
      {"load preset", kProjLoadPreset, nullptr,
       [] {
         ASSERT_FALSE(cinema::testing::FileSelectCalls().empty());
         EXPECT_EQ(cinema::testing::FileSelectCalls().back().mode, FileSelectMode::Load);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) c.before(op_);
    // Taken after the case's before step, so the undo is measured against the prepared state and
    // not against the state the test began with.
    const BaseContainer data_before = *bc_;
    const int on_before = SwitchesOn();
    const Int32 undo_before = doc_->GetUndoCount();
    const Int32 events = cinema::testing::EventAddCount();
    const std::size_t file_dialogs = cinema::testing::FileSelectCalls().size();
    EXPECT_TRUE(PressDescriptionButton(op_, c.button));
    if (c.effect) c.effect();
    // The configure case has already emptied the log in its effect, so this holds for that button
    // too; for the others it proves that no configuration dialog opened.
    EXPECT_TRUE(dialog_.Take().empty());
    const bool preset = c.button == kProjSavePreset || c.button == kProjLoadPreset;
    // Compared with the count before the press, so exactly one file dialog belongs to a preset
    // button and none to the others.
    EXPECT_EQ(cinema::testing::FileSelectCalls().size(), file_dialogs + (preset ? 1 : 0));
    if (!c.undoable) {
      EXPECT_EQ(doc_->GetUndoCount(), undo_before);
      continue;
    }
    EXPECT_GT(cinema::testing::EventAddCount(), events);
    // One step, although the press may change both the object and the test card. This is an ASSERT
    // because DoUndo with another count would not isolate this press.
    ASSERT_EQ(doc_->GetUndoCount(), undo_before + 1);
    ASSERT_TRUE(doc_->DoUndo());
    // The object and its slide's test card are back as they were.
    EXPECT_EQ(*op_->GetDataInstance(), data_before);
    EXPECT_EQ(SwitchesOn(), on_before);
  }
  // Other buttons go to the default handling.
  const std::size_t file_dialogs = cinema::testing::FileSelectCalls().size();
  const BaseContainer data_before = *bc_;
  // A button without a reaction of its own still reports success, and it must leave the dialogs
  // and the container untouched.
  EXPECT_TRUE(PressDescriptionButton(op_, 4020));
  EXPECT_TRUE(dialog_.Take().empty());
  EXPECT_EQ(cinema::testing::FileSelectCalls().size(), file_dialogs);
  EXPECT_EQ(*bc_, data_before);
}

// ---- documented orders ----

TEST_F(MessagesTest, ANewCustomProjectorGetsItsTagAndCardThenOpensTheDialogOnce) {
  // Jobs queued during setup run now and their openings are dropped, otherwise they would be
  // counted as the first case's.
  cinema::testing::PumpJobs();
  dialog_.Take();
  // The custom round comes first, so the database round also shows that pumping the jobs again
  // does not open the custom projector's dialog a second time.
  for (bool custom : {true, false}) {
    SCOPED_TRACE(custom);
    bc_->SetInt32(kProjSource, custom ? 1 : 0);
    RemoveProtectionTag(op_);
    MarkCard(op_);
    // The tag and the card push are expected as soon as the message returns; only the dialog waits
    // for the main thread's jobs.
    EXPECT_TRUE(op_->Message(kMsgDocumentInsert, doc_));
    EXPECT_NE(op_->GetTag(kTagProtection), nullptr);
    EXPECT_TRUE(CardPushed(op_));
    EXPECT_TRUE(dialog_.Take().empty());  // not before the main thread's jobs run
    cinema::testing::PumpJobs();
    // The dialog takes the current projector as its target; a database projector opens nothing.
    EXPECT_EQ(dialog_.Take(), custom ? std::vector<BaseObject*>{nullptr} : std::vector<BaseObject*>{});
  }
}

// With no container passed there is no earlier state to compare with, and the resync still has to
// push the card, dirty the cache and add exactly one event.
TEST_F(MessagesTest, TheResyncNamesThenPushesTheCardThenRefreshes) {
  const Int32 events = cinema::testing::EventAddCount();
  const UInt32 dirty = op_->GetDirty(kDirtyCache);
  const String name = op_->GetName();
  MarkCard(op_);
  EXPECT_TRUE(op_->Message(kMsgProjectorResync, nullptr));
  EXPECT_EQ(op_->GetName(), name);  // a custom projector keeps its name
  EXPECT_TRUE(CardPushed(op_));
  EXPECT_GT(op_->GetDirty(kDirtyCache), dirty);
  EXPECT_EQ(cinema::testing::EventAddCount(), events + 1);
}

// The tag comes back on both known events whichever object they name. The card is pushed only on
// the ready event, and only when the record names no object or this one. An unknown code such as 7
// does neither.
TEST_F(MessagesTest, DocumentEventsTagMigrateAndPushOnlyForTheirObject) {
  BaseObject* other = BaseObject::Alloc(kProjectorGeneratorId);
  // The document owns the second projector from here on, so the test does not free it.
  doc_->InsertObject(other, nullptr, nullptr);
  struct Case {
    Int32 type;
    BaseObject* object;
    bool tag, card;
  };
  for (const Case& c : {Case{kDocumentEventLoaded, nullptr, true, false}, Case{kDocumentEventReady, nullptr, true, true},
                        Case{kDocumentEventReady, op_, true, true}, Case{kDocumentEventReady, other, true, false},
                        Case{7, nullptr, false, false}}) {
    SCOPED_TRACE(c.type);
    RemoveProtectionTag(op_);
    MarkCard(op_);
    // The record lives on the stack and is passed by address, so it is valid only while the
    // message is being handled.
    DocumentEventRecord record{c.type, doc_, nullptr, c.object};
    op_->Message(kMsgDocumentEvent, &record);
    EXPECT_EQ(op_->GetTag(kTagProtection) != nullptr, c.tag);
    EXPECT_EQ(CardPushed(op_), c.card);
  }
}

// ---- parameter reactions ----

TEST_F(MessagesTest, AnInactiveImageSizeReachesOnlyTheDefaultHandling) {
  // The page takes no value into an inactive size (it is disabled), so the message is sent as
  // code would send it.
  ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));
  const DescID pixel(kProjPixelSize);
  // Holds a pointer to the id and not a copy, so pixel has to outlive both uses of set.
  DescriptionPostSetValue set{&pixel};
  // The text \"x\" is a marker: the reaction to an active size rewrites this text, so an unchanged
  // \"x\" means the reaction did not run.
  bc_->SetString(kProjWidthText, "x");
  bc_->SetInt32(kProjOpticsMode, 0);
  EXPECT_FALSE(Edit(kProjPixelSize, GeData(0.7)));
  op_->Message(kMsgDescriptionPostSetParameter, &set);
  EXPECT_EQ(bc_->GetString(kProjWidthText), String("x"));
  bc_->SetInt32(kProjOpticsMode, 3);  // the pixel size is the active size
  EXPECT_TRUE(Edit(kProjPixelSize, GeData(0.7)));
  EXPECT_NE(bc_->GetString(kProjWidthText), String("x"));
}

// Sends the alias to one projector and the real parameter to its clone, both starting from the
// same values, and requires equal containers afterwards.
TEST_F(MessagesTest, TheAliasesReactAsTheParametersTheyStandFor) {
  BaseObject* twin = op_->GetClone();
  doc_->InsertObject(twin, nullptr, nullptr);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  struct Case {
    Int32 alias, target;
    Int32 mode;
  };
  // What kProjCalcBlock stands for depends on the optics mode: the image width in mode 0 and the
  // distance in mode 2. kProjTrScale stands for the throw ratio.
  for (const Case c : {Case{kProjCalcBlock, kProjImageWidth, 0}, Case{kProjCalcBlock, kProjDistance, 2},
                       Case{kProjTrScale, kProjThrowRatio, 0}}) {
    SCOPED_TRACE(c.alias);
    for (BaseObject* o : {op_, twin}) {
      o->GetDataInstance()->SetInt32(kProjOpticsMode, c.mode);
      // The value goes to the target on both projectors, since the alias message carries only an
      // id and the reaction has to find the value under the parameter it stands for.
      o->GetDataInstance()->SetFloat(c.target, 321.0);
      o->GetDataInstance()->SetString(kProjWidthText, "x");
    }
    const DescID alias(c.alias), target(c.target);
    DescriptionPostSetValue by_alias{&alias}, direct{&target};
    op_->Message(kMsgDescriptionPostSetParameter, &by_alias);
    twin->Message(kMsgDescriptionPostSetParameter, &direct);
    // Without this check the comparison below would also pass if neither message had done
    // anything.
    EXPECT_NE(bc_->GetString(kProjWidthText), String("x"));
    // Copies, so that removing entries for the comparison leaves the two projectors intact.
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

// A white colour leaves 1041670 at 0; any other tested colour sets it to 1 and is copied to
// 1041671. The reset button is pressed first to give a known 0.
TEST_F(MessagesTest, TheProjectorColourSwitchesTheIconColouring) {
  PressDescriptionButton(op_, kProjOverlayCommand);
  EXPECT_EQ(bc_->GetInt32(1041670), 0);
  Edit(kProjColour, GeData(Vector{1, 1, 1}));
  EXPECT_EQ(bc_->GetInt32(1041670), 0);
  Edit(kProjColour, GeData(Vector{0.2, 0.4, 0.6}));
  EXPECT_EQ(bc_->GetInt32(1041670), 1);
  EXPECT_EQ(bc_->GetVector(1041671), (Vector{0.2, 0.4, 0.6}));
  EXPECT_FALSE(Gen()->BuildMemory().materials_done);
}

// The limit works from both directions. A diameter of 60 on an 80 by 40 body becomes 40; with a
// diameter of 30, lowering the height to 20 pulls the diameter down to 20.
TEST_F(MessagesTest, TheLensDiameterNeverExceedsTheSmallerBodySide) {
  bc_->SetFloat(kProjBodyWidth, 80);
  bc_->SetFloat(kProjBodyHeight, 40);
  Edit(kProjLensDiameter, GeData(60.0));
  EXPECT_EQ(bc_->GetFloat(kProjLensDiameter), 40.0);
  bc_->SetFloat(kProjLensDiameter, 30.0);
  Edit(kProjBodyHeight, GeData(20.0));
  EXPECT_EQ(bc_->GetFloat(kProjLensDiameter), 20.0);
}

// Rescaling needs the body size of the last refit. Without it the first edit only records the
// width of 100 and the frame stays at 120; the next edit to 50 gives the ratio 50 / 100, so the
// frame width becomes 60.
TEST_F(MessagesTest, ACustomFrameFollowsTheBodyOnceItsSizeIsKnown) {
  bc_->SetInt32(kProjFrameChoice, 1);
  bc_->SetFloat(kProjFrameWidth, 120);
  bc_->SetFloat(kProjFrameHeight, 60);
  bc_->SetFloat(kProjFrameDepth, 150);
  // Removed rather than set to zero, so the reaction meets a container that has no such entry at
  // all.
  bc_->RemoveData(kProjCasingBodyAtRefit);  // an old scene: the body at the last refit is unknown
  const UInt32 description = op_->GetDirty(kDirtyDescription);
  Edit(kProjBodyWidth, GeData(100.0));
  EXPECT_EQ(bc_->GetFloat(kProjFrameWidth), 120.0);
  EXPECT_EQ(bc_->GetVector(kProjCasingBodyAtRefit).x, 100.0);
  Edit(kProjBodyWidth, GeData(50.0));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjFrameWidth), 60.0);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjFrameHeight), 60.0);  // the other sides did not change
  EXPECT_GT(op_->GetDirty(kDirtyDescription), description);
}

// Every body edit restarts the wait. The edits come 200 ms apart, shorter than the wait, so the
// casing refresh is due only once the last one has been left alone.
TEST_F(MessagesTest, QuickBodyEditsGiveOneCasingRefreshAfterTheLast) {
  for (int i = 0; i < 5; ++i) {
    Edit(kProjBodyWidth, GeData(81.0 + i));
    cinema::testing::AdvanceClock(200);
    cinema::testing::PumpJobs();
  }
  // The last edit was 200 ms ago.
  const auto refreshes = [] {
    int n = 0;
    // Only redraws with exactly the projector's flags count; other view redraws would blur the
    // number.
    for (Int32 f : cinema::testing::DrawViewsCalls()) n += f == kProjectorRedrawFlags ? 1 : 0;
    return n;
  };
  // Read 200 ms after the last edit. The steps below reach 450 ms, where nothing may have been
  // added, and then 600 ms, where one refresh must have been.
  const int before = refreshes();
  cinema::testing::AdvanceClock(250);  // 450 ms after the last edit
  cinema::testing::PumpJobs();
  EXPECT_EQ(refreshes(), before);
  cinema::testing::AdvanceClock(150);  // past 515 ms after it
  cinema::testing::PumpJobs();
  EXPECT_EQ(refreshes(), before + 1);
  CustomCasing recorded;
  ASSERT_TRUE(ReadCustomCasingParams(*bc_, &recorded));
  // The last of the five widths, 81 + 4, so the refresh used the final body and not an earlier
  // one.
  EXPECT_EQ(recorded.width, 85.0);
  // A long further wait shows that the timer ends after its refresh and does not repeat.
  cinema::testing::AdvanceClock(3000);
  cinema::testing::PumpJobs();
  EXPECT_EQ(refreshes(), before + 1);
}

// A minimum of 0 is raised to 0.01, which keeps the range above zero. Lowering the maximum to 2
// pulls a ratio of 5 down with it.
TEST_F(MessagesTest, TheCustomThrowRangeIsFlooredAndHoldsTheRatio) {
  Edit(kProjCustomRatioMin, GeData(0.0));
  EXPECT_EQ(bc_->GetFloat(kProjCustomRatioMin), 0.01);
  bc_->SetFloat(kProjThrowRatio, 5.0);
  Edit(kProjCustomRatioMax, GeData(2.0));
  EXPECT_EQ(bc_->GetFloat(kProjThrowRatio), 2.0);
}

TEST_F(MessagesTest, ACustomThrowWindowTypedUpsideDownIsPutInOrder) {
  // Either typed bound past the other swaps the two, so both typed figures stay in the window
  // and the ratio is held inside it.
  struct Case {
    Int32 typed_id;
    double typed, other, ratio;
    double lo, hi, held;
  };
  // A minimum of 2.0 typed over a maximum of 1.5 gives the window 1.5 to 2.0, and the ratio 1.2
  // rises to 1.5. A maximum of 0.5 under a minimum of 0.8 gives 0.5 to 0.8, and 1.2 falls to 0.8.
  // The third case is in order and changes nothing.
  for (const Case c : {Case{kProjCustomRatioMin, 2.0, 1.5, 1.2, 1.5, 2.0, 1.5},
                       Case{kProjCustomRatioMax, 0.5, 0.8, 1.2, 0.5, 0.8, 0.8},
                       Case{kProjCustomRatioMin, 1.0, 1.5, 1.2, 1.0, 1.5, 1.2}}) {
    // The bound that is not typed is written directly, so only the edit below can reorder the
    // window.
    bc_->SetFloat(c.typed_id == kProjCustomRatioMin ? kProjCustomRatioMax : kProjCustomRatioMin, c.other);
    bc_->SetFloat(kProjThrowRatio, c.ratio);
    ASSERT_TRUE(Edit(c.typed_id, GeData(c.typed)));
    EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjCustomRatioMin), c.lo) << c.typed;
    EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjCustomRatioMax), c.hi) << c.typed;
    EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjThrowRatio), c.held) << c.typed;
  }
}

TEST_F(MessagesTest, AGapThatWasNotNarrowedShowsNoNotice) {
  Edit(kProjStacking, GeData(true));
  Edit(kProjStackColumns, GeData(Int32(2)));
  // Lets any notice caused by the two stacking edits appear before the count is taken, so that it
  // is not blamed on the gap.
  cinema::testing::AdvanceClock(500);
  cinema::testing::PumpJobs();
  const std::size_t shown = cinema::testing::MessageDialogTexts().size();
  Edit(kProjStackGap, GeData(10.0));
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjStackGap), 10.0);
  cinema::testing::AdvanceClock(500);
  cinema::testing::PumpJobs();
  EXPECT_EQ(cinema::testing::MessageDialogTexts().size(), shown);
}

// ---- drags and messages ----

TEST_F(MessagesTest, HandleDragsRecordTheirStartAndEndTheirModes) {
  cinema::testing::SetInputState({.qualifiers = kQualifierShift});
  bc_->SetFloat(kProjImageWidth, 200);
  bc_->SetFloat(kProjThrowRatio, 1.5);
  op_->Message(kMsgHandleDragStart);
  EXPECT_EQ(Gen()->Drag().width_start, 200.0);
  // The distance at the start is the width times the throw ratio: 200 * 1.5 = 300.
  EXPECT_DOUBLE_EQ(Gen()->Drag().width_distance, 300.0);
  EXPECT_TRUE(Gen()->Drag().shift_held);
  struct Case {
    Int32 mode;
    bool placement;
    Int32 after;
  };
  // Modes 3 and 8, run here with a stored aim point, end in mode 2. Modes 5, 7 and 9 end in 0,
  // while 2 and 6 are kept as they are.
  for (const Case c : {Case{7, false, 0}, Case{8, true, 2}, Case{9, false, 0}, Case{3, true, 2}, Case{5, false, 0},
                       Case{2, false, 2}, Case{6, false, 6}}) {
    Gen()->Aim().mode = c.mode;
    Gen()->Aim().has_follow = c.placement;  // placed from a stored aim point
    // The stored point is the object's own position, so ending the placement has a definite point
    // to work from.
    Gen()->Aim().follow = op_->GetMg().off;
    op_->Message(kMsgHandleDragEnd);
    EXPECT_EQ(Gen()->Aim().mode, c.after) << c.mode;
    // The mode is held both in the generator and in the container, and the end of a drag has to
    // leave the two in agreement.
    EXPECT_EQ(bc_->GetContainer(kProjAimContainer).GetInt32(kAimMode), c.after);
    EXPECT_FALSE(Gen()->Drag().shift_held);
  }
  Gen()->Aim().has_follow = false;
}

TEST_F(MessagesTest, TheCameraQueryFindsTheGeneratedCamera) {
  ProjectorCameraQuery query;
  EXPECT_TRUE(op_->Message(kMsgProjectorCamera, &query));
  ASSERT_NE(query.camera, nullptr);
  EXPECT_EQ(query.camera->GetName(), String("ProjectorCamera"));
  // A query without a record is still answered with true and must not be written to.
  EXPECT_TRUE(op_->Message(kMsgProjectorCamera, nullptr));
}

TEST_F(MessagesTest, TheAimSwitchKeepsTheBeamAndCapturesATargetOnItWhenReleased) {
  op_->SetRelRot({0.4, -0.2, 0});
  // The passes bring the aim target up to date with the new rotation; the beam below would
  // otherwise be taken from the old one.
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  const Vector beam = NormalizeVector(Gen()->Aim().target - op_->GetMg().off);
  Edit(kProjAimLock, GeData(true));
  // Locked, the object looks along the beam it had.
  EXPECT_GT(Dot(NormalizeVector(op_->GetMg().v3), beam), 0.99999);
  // Cleared so that a target present after the release can only have been captured by the release
  // itself.
  Gen()->Aim().has_target = false;
  Edit(kProjAimLock, GeData(false));
  ASSERT_TRUE(Gen()->Aim().has_target);
  // The beam leaves from the lens and not from the object's origin, so direction and distance are
  // measured from this point. A dot product above 0.99999 allows about a quarter of a degree.
  const Vector lens = op_->GetMg() * -Gen()->Aim().lens_offset;
  EXPECT_GT(Dot(NormalizeVector(Gen()->Aim().target - lens), beam), 0.99999);
  EXPECT_NEAR(Length(Gen()->Aim().target - lens), bc_->GetFloat(kProjImageWidth) * bc_->GetFloat(kProjThrowRatio),
              1e-6);
  EXPECT_EQ(Gen()->Aim().mode, 0);
}

}  // namespace

// ---- database projectors ----

#if defined(TALVO_SAMPLE_DATABASE)

namespace {

// Fixture for database projectors. Its setup builds no projector: each test makes its own, usually
// with a model and a lens, and runs the passes when it needs a built one.
class DatabaseMessagesTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    ASSERT_TRUE(RegisterTestPatternShader());
    cinema::testing::UseFakeClock(5000);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);  // notices wait for their timer in the active document
  }
  // The clock has to move before the jobs are pumped, as a timer runs only if it is already due
  // when the pump looks at it.
  static void Wait(UInt32 ms) {
    cinema::testing::AdvanceClock(ms);
    cinema::testing::PumpJobs();
  }
  DialogLog dialog_;
};

TEST_F(DatabaseMessagesTest, AResyncWithAnotherModelResolvesItsLensAndKeepsTheChoices) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  // Written directly, so the reaction to a model edit does not run and the resync alone has to
  // notice the change from model 1 in the container it is given.
  bc->SetInt32(kProjModel, 5);  // applied by the dialog; its lens 3 has no relation there
  bc->SetInt32(kProjFrameChoice, 1005);
  bc->SetInt32(kProjAccessoryChoice, 1002);
  BaseContainer before;
  before.SetInt32(kProjModel, 1);
  before.SetInt32(kProjFrameChoice, 1005);
  EXPECT_TRUE(op->Message(kMsgProjectorResync, &before));
  EXPECT_EQ(bc->GetInt32(kProjLens), 8);  // the model's default relation
  EXPECT_EQ(bc->GetInt32(kProjFrameChoice), 1005);
  EXPECT_EQ(bc->GetInt32(kProjAccessoryChoice), 1002);
  EXPECT_TRUE(Resolve(op)->loaded);
  // The name follows the new model.
  EXPECT_NE(op->GetName().GetUtf8().find(ProjectorLabelParts(bc).head), std::string::npos) << op->GetName().GetUtf8();
}

// Unlike the resync, an edit of the model drops the database frame, the accessory and the
// quad-pixel switch, and it takes both the lens and the lower ratio from the model's relation.
TEST_F(DatabaseMessagesTest, ANewModelClearsTheChoicesAndTakesItsLens) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  bc->SetInt32(kProjFrameChoice, 1005);
  bc->SetInt32(kProjAccessoryChoice, 1002);
  bc->SetBool(kProjQuadPixel, true);
  MarkCard(op);
  ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjModel), GeData(Int32(6))));
  EXPECT_EQ(bc->GetInt32(kProjLens), 8);
  EXPECT_DOUBLE_EQ(bc->GetFloat(kProjThrowRatio), 1.3);
  EXPECT_EQ(bc->GetInt32(kProjFrameChoice), 0);
  EXPECT_EQ(bc->GetInt32(kProjAccessoryChoice), 0);
  EXPECT_FALSE(bc->GetBool(kProjQuadPixel));
  // The name follows the new model and lens, and so does the test card.
  const ProjectorLabel label = ProjectorLabelParts(bc);
  // Searching for an empty string succeeds at position 0, so the name check below would mean
  // nothing without this.
  ASSERT_FALSE(label.head.empty());
  EXPECT_NE(op->GetName().GetUtf8().find(label.head), std::string::npos) << op->GetName().GetUtf8();
  // The key packs the model into the upper 32 bits and the lens into the lower ones, here 6 and 8.
  EXPECT_EQ(bc->GetInt64(kProjAutoNameKey), (Int64(6) << 32) | 8);
  ASSERT_TRUE(CardPushed(op));
  EXPECT_EQ(SlideCard(op)->GetDataInstance()->GetString(kCardLens).GetUtf8(), label.lens);
}

// A ratio of 3.0 switches from lens 3 to lens 5 and moves the body so that the beam stays where it
// was. The held exit point must then be that of the new lens.
TEST_F(DatabaseMessagesTest, ARatioThatNeedsAnotherLensSwitchesItAndReaimsTheBody) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  ProjectorGenerator* gen = Gen(op);
  ASSERT_TRUE(gen->BuildMemory().has_axis_hold);
  ASSERT_TRUE(gen->BuildMemory().has_held_point);
  // The two lenses of the sample leave the body at the same point: the build held before is
  // taken to have had its lens 10 cm higher, so that keeping the beam in place moves the body.
  gen->BuildMemory().axis_hold_point = gen->BuildMemory().axis_hold_point + Vector{0, 10, 0};
  const Vector before = op->GetMg().off;
  ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjThrowRatio), GeData(3.0)));
  EXPECT_EQ(bc->GetInt32(kProjLens), 5);
  // The body was re-aimed for the new lens: it moved, and its build is the one held now.
  const Vector new_exit = DatabaseLensExitPoint(*Resolve(op));
  EXPECT_LT(Length(gen->BuildMemory().axis_hold_point - new_exit), 1e-9);
  // The held lens point was put 10 cm away from the real one, so the body has to move by about
  // that much; the tolerance is 1 cm.
  EXPECT_NEAR(Length(op->GetMg().off - before), 10.0, 1.0);
  EXPECT_TRUE(gen->BuildMemory().skip_next_move);
  // A locked lens is kept, and nothing re-aims.
  gen->BuildMemory().axis_hold_point = new_exit + Vector{0, 10, 0};
  // The held point is again 10 cm off, so an unwanted re-aim would show as a move. With the lens
  // locked, the ratio of 1.3 must change neither the lens, the held point nor the position.
  const Vector position = op->GetMg().off;
  bc->SetBool(kProjLensLock, true);
  ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjThrowRatio), GeData(1.3)));
  EXPECT_EQ(bc->GetInt32(kProjLens), 5);
  EXPECT_LT(Length(gen->BuildMemory().axis_hold_point - (new_exit + Vector{0, 10, 0})), 1e-9);
  EXPECT_LT(Length(op->GetMg().off - position), 1e-9);
}

TEST_F(DatabaseMessagesTest, StackEditsTheLensShiftCannotReachAreCorrectedWithANotice) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  struct Case {
    const char* what;
    double width;
    Int32 rows;
    bool stacking;
    Int32 edited;
    GeData value;
    bool stacking_after;
    Int32 rows_after;
    bool notice;
  };
  // Switching three rows on at width 100 is refused: stacking goes back to off and the row count
  // stays 3. At width 200 three rows fit, so a fourth is cut back to 3 with a notice, and going
  // from 2 to 3 passes silently.
  const Case cases[] = {
      {"stacking switched on for three rows on a narrow image", 100, 3, false, kProjStacking, GeData(true), false, 3,
       true},
      {"a fourth row where three hold", 200, 3, true, kProjStackRows, GeData(Int32(4)), true, 3, true},
      {"three rows that hold", 200, 2, true, kProjStackRows, GeData(Int32(3)), true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All four values are rewritten for each case, because the cases share one projector and the
    // previous one may have corrected them.
    bc->SetFloat(kProjImageWidth, c.width);
    bc->SetInt32(kProjStackRows, c.rows);
    bc->SetInt32(kProjStackColumns, 1);
    bc->SetBool(kProjStacking, c.stacking);
    const std::size_t shown = cinema::testing::MessageDialogTexts().size();
    ASSERT_TRUE(EditParameterAsUser(op, DescID(c.edited), c.value));
    EXPECT_EQ(bc->GetBool(kProjStacking), c.stacking_after);
    EXPECT_EQ(bc->GetInt32(kProjStackRows), c.rows_after);
    // A notice is shown by a timer and not during the edit, so the count is compared only after
    // waiting.
    Wait(500);
    EXPECT_EQ(cinema::testing::MessageDialogTexts().size(), shown + (c.notice ? 1 : 0));
  }
}

TEST_F(DatabaseMessagesTest, ANarrowedGapShowsTheLimitedGap) {
  BaseObject* op = NewProjector(1, 3);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetFloat(kProjImageWidth, 200);
  bc->SetInt32(kProjStackRows, 1);
  bc->SetInt32(kProjStackColumns, 2);
  bc->SetBool(kProjStacking, true);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  Wait(500);
  const std::size_t shown = cinema::testing::MessageDialogTexts().size();
  ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjStackGap), GeData(5000.0)));
  // The reaction writes the limited gap back, so the container now holds the reachable value
  // instead of the 5000 typed.
  const double gap = bc->GetFloat(kProjStackGap);
  ASSERT_LT(gap, 5000.0);
  Wait(500);
  const std::vector<std::string> texts = cinema::testing::MessageDialogTexts();
  ASSERT_EQ(texts.size(), shown + 1);
  // The text is built from the stored gap, which proves that the notice names the limit and not
  // the typed figure.
  EXPECT_EQ(texts.back(), StackGapNoticeText(gap).GetUtf8());
}

// For model 3 a pixel size of 1.0 becomes 0.5 when the switch goes on and 1.0 again when it goes
// off. Model 1 does not drive quad pixel and stays at 1.0 both times.
TEST_F(DatabaseMessagesTest, TheQuadPixelSwitchHalvesAndDoublesThePixelSizeOfAQuadPixelModel) {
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
    // The mode and pixel size were written without an edit, so the state kept from the passes is
    // dropped and the switch works from a fresh one.
    Gen(op)->InvalidateState();
    ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjQuadPixel), GeData(true)));
    EXPECT_DOUBLE_EQ(bc->GetFloat(kProjPixelSize), c.on);
    ASSERT_TRUE(EditParameterAsUser(op, DescID(kProjQuadPixel), GeData(false)));
    EXPECT_DOUBLE_EQ(bc->GetFloat(kProjPixelSize), c.off);
  }
}

// Clearing the choices does not depend on finding a relation. Model 5 gives lens 8 and ratio 1.3,
// while model 999 and the custom projector keep lens 3 and ratio 7.0; all three lose the frame,
// the accessory and the quad-pixel switch.
TEST_F(DatabaseMessagesTest, WithoutARelationTheLensStaysAndTheChoicesAreStillCleared) {
  struct Case {
    const char* name;
    Int32 source, model;
    bool found;
  };
  // Kept in a local for the whole test, since the calls below receive only the raw pointer.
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
  bc.SetInt32(kProjFrameChoice, 1);
  EXPECT_FALSE(ResolveLensForModel(&bc, nullptr, true));
  // Frame choice 1 is the custom frame and not a database one, so clearing leaves it, whereas 1005
  // above is reset to 0.
  EXPECT_EQ(bc.GetInt32(kProjFrameChoice), 1);
}

}  // namespace

#endif
