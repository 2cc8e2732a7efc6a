// Stacking requests that the lens shift cannot honour, and the removal of accessories that a
// new lens collides with, each told once the mouse button is up.
#include "projector/stacking_notices.h"

#include "cinema/document.h"
#include "projector/projector_optics.h"
#include "projector_state_fixture.h"

#if defined(TALVO_SAMPLE_DATABASE)

namespace {

using cinema::testing::MessageDialogCall;
using namespace talvo;

// Expected when switching stacking on is refused; kCannotAdd is the text expected after a raised
// count is cut back. The tests compare whole strings, so a change of wording in the notices has to
// be repeated here.
const std::string kCannotStack =
    "This projector cannot be stacked as asked: its lens shift cannot reach the image from where it would "
    "stand.\n\nThe projectors already in place and the image are left untouched. Use a wider image, a lens with "
    "more shift, or fewer machines.";
const std::string kCannotAdd =
    "Cannot add a projector to the stack: its lens shift cannot reach the image from where it would "
    "stand.\n\nThe projectors already in place and the image are left untouched. Use a wider image, a lens with "
    "more shift, or fewer machines.";

// Drives the notices on a fake clock and a fake mouse button, so that the tests decide when a
// queued notice may appear. Rig prepares a stacked projector, Check plays the parameter change,
// Wait lets the timers run and Shown returns the dialogs so far.
class StackingNoticeTest : public ProjectorStateTest {
 protected:
  void SetUp() override {
    ProjectorStateTest::SetUp();
    cinema::testing::UseFakeClock(5000);
    cinema::InsertBaseDocument(doc_);
    // The collision notice handles only pending projectors that are in the active document, so
    // without this step the removal tests would find their frames still mounted.
    cinema::SetActiveDocument(doc_);
  }
  // The clock jumps by the whole time and the jobs are pumped after it. Tests of a job that waits
  // again therefore call this several times instead of once with a long time.
  static void Wait(cinema::UInt32 ms) {
    cinema::testing::AdvanceClock(ms);
    cinema::testing::PumpJobs();
  }
  static void Button(bool down) { cinema::testing::SetInputState({.left_button = down}); }
  // The list grows over a whole test, so a test that runs several cases has to skip the texts of
  // the earlier ones.
  static std::vector<std::string> Shown() { return cinema::testing::MessageDialogTexts(); }

  // A database projector of the sample (model 1, a lens whose image circle limits the rig).
  cinema::BaseObject* Rig(double width, int rows, int columns, bool stacking) {
    cinema::BaseObject* op = NewProjector(1, 3);
    cinema::BaseContainer* bc = op->GetDataInstance();
    bc->SetFloat(kProjImageWidth, width);
    bc->SetInt32(kProjStackRows, rows);
    bc->SetInt32(kProjStackColumns, columns);
    bc->SetBool(kProjStacking, stacking);
    return op;
  }
  // The state is resolved from the values set so far and is held until the end of this statement,
  // so it always matches the container that is being checked.
  void Check(cinema::BaseObject* op, int32_t changed) {
    CheckStackRequest(Gen(op), op, changed, Resolve(op).get());
  }
  cinema::testing::ConsoleCapture console_;  // the dialog also prints its text
};

// Two corrections are told apart. At 100 cm, switching on three rows turns the switch off again
// and leaves the count at 3; at 200 cm, raising the rows to four leaves stacking on and returns
// the count to 3. The last two cases show that requests which hold change nothing and stay silent.
TEST_F(StackingNoticeTest, RequestsTheLensShiftCannotReachAreCorrected) {
  struct Case {
    const char* what;
    double width;
    int rows, columns;
    int32_t changed;
    bool stacking_after;
    int rows_after, columns_after;
    const std::string* notice;
  } cases[] = {
      {"switched on, three rows on a narrow image", 100, 3, 1, kProjStacking, false, 3, 1, &kCannotStack},
      {"raised to four where three hold", 200, 4, 1, kProjStackRows, true, 3, 1, &kCannotAdd},
      {"three rows that hold", 200, 3, 1, kProjStackRows, true, 3, 1, nullptr},
      {"switched on where two rows hold", 200, 2, 1, kProjStacking, true, 2, 1, nullptr},
  };
  for (const Case& c : cases) {
    const size_t shown_before = Shown().size();
    cinema::BaseObject* op = Rig(c.width, c.rows, c.columns, true);
    Check(op, c.changed);
    const cinema::BaseContainer* bc = op->GetDataInstance();
    EXPECT_EQ(bc->GetBool(kProjStacking), c.stacking_after) << c.what;
    EXPECT_EQ(bc->GetInt32(kProjStackRows), c.rows_after) << c.what;
    EXPECT_EQ(bc->GetInt32(kProjStackColumns), c.columns_after) << c.what;
    // The correction is made during Check, but its notice is queued and can be read only after the
    // job has run.
    Wait(120);
    const std::vector<std::string> all = Shown();
    const std::vector<std::string> shown(all.begin() + std::ptrdiff_t(shown_before), all.end());
    // A case without a notice expects an empty list, so a stray dialog fails it as well.
    EXPECT_EQ(shown, c.notice ? std::vector<std::string>{*c.notice} : std::vector<std::string>{}) << c.what;
  }
}

// Whichever count grew, the corrected rig holds the picture and one unit more would not.
TEST_F(StackingNoticeTest, CutBackCountIsTheLargestThatHolds) {
  for (const int32_t changed : {kProjStackRows, kProjStackColumns}) {
    for (const double width : {80.0, 150.0, 250.0}) {
      // Only the count under test starts at 12 while the other stays 1, so the limit found belongs
      // to one direction.
      cinema::BaseObject* op = Rig(width, changed == kProjStackRows ? 12 : 1, changed == kProjStackColumns ? 12 : 1,
                                   true);
      Check(op, changed);
      cinema::BaseContainer* bc = op->GetDataInstance();
      // Resolved again after the correction, so that the check below judges the rig as it now
      // stands.
      const auto state = Resolve(op);
      const int32_t n = bc->GetInt32(changed);
      // Proves that a cut took place; a width that held all 12 would not exercise the search.
      EXPECT_LT(n, 12) << width;
      EXPECT_TRUE(StackHoldsPicture(bc, state.get())) << width;
      // One unit more must fail, otherwise the cut went further than needed. If 12 became 5, for
      // instance, 5 has to hold and 6 must not.
      bc->SetInt32(changed, n + 1);
      EXPECT_FALSE(StackHoldsPicture(bc, state.get())) << changed << " " << width;
    }
  }
}

TEST_F(StackingNoticeTest, NothingChangesWhileStackingIsOff) {
  // Six rows on 100 cm are more than the three that are refused above at this width, so the switch
  // being off is what keeps the rig unchanged.
  cinema::BaseObject* op = Rig(100, 6, 1, false);
  const cinema::BaseContainer before = *op->GetDataInstance();
  Check(op, kProjStackRows);
  // A call with neither an object nor a state must return without touching anything.
  CheckStackRequest(Gen(op), nullptr, kProjStackRows, nullptr);
  // The whole container is compared, so a write to any other parameter would show up too.
  EXPECT_EQ(*op->GetDataInstance(), before);
  Wait(500);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
}

TEST_F(StackingNoticeTest, RefusalIsShownOnceTheMouseIsReleased) {
  cinema::BaseObject* op = Rig(200, 4, 1, true);
  Button(true);  // dragging the count's slider
  Check(op, kProjStackRows);
  // The waiting job gets five chances to run, 600 ms in all, and has to hold the notice back each
  // time.
  for (int i = 0; i < 5; ++i) Wait(120);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  Button(false);
  Wait(120);
  EXPECT_EQ(Shown(), std::vector<std::string>{kCannotAdd});
  // A notice that has been shown must leave the queue; another second may not bring it up again.
  Wait(1000);
  EXPECT_EQ(Shown().size(), 1u);
}

// The gap is given in centimetres and written in metres with three decimals: 42 becomes 0.420, and
// 0.05, which is 0.0005 m, is rounded up to 0.001.
TEST_F(StackingNoticeTest, GapNoticeGivesTheLimitedGapInMetres) {
  struct Case {
    double gap_cm;
    const char* metres;
  } cases[] = {{42, "0.420"}, {0, "0.000"}, {123.4, "1.234"}, {0.05, "0.001"}};
  for (const Case& c : cases)
    EXPECT_EQ(StackGapNoticeText(c.gap_cm).GetUtf8(),
              std::string("Horizontal gap limited to ") + c.metres +
                  " m: with a wider gap the lens shift cannot bring the outer projectors onto the image.\n\n"
                  "The projectors stay parallel, so lens shift is all that converges them. Use a wider image or a "
                  "lens with more shift.");
  // Dragging the gap past the limit shows the last limited gap once, after the drag.
  Button(true);
  ShowStackGapNotice(50);
  Wait(120);
  // The second gap takes the place of the first while the button is down. If the notices were
  // collected instead, two dialogs would follow the release.
  ShowStackGapNotice(42);
  Wait(120);
  Button(false);
  Wait(120);
  EXPECT_EQ(Shown(), std::vector<std::string>{StackGapNoticeText(42).GetUtf8()});
}

TEST_F(StackingNoticeTest, LensOffsetOfTheRig) {
  ProjectorFrameConfig config;
  config.enabled = true;
  // The first count and spacing belong to the rows, the second to the columns. The top row is 3 x
  // 30 = 90 above the bottom one and the middle row 2 x 30 = 60; four columns are centred half of
  // 90, that is 45, from the anchor.
  config.first_count = 4;
  config.second_count = 4;
  config.first_spacing = 30;
  config.second_spacing = 90;
  struct Case {
    std::optional<cinema::Vector> stored;
    std::optional<int32_t> anchor;
    cinema::Vector expected;
  } cases[] = {
      {cinema::Vector{1, 2, 3}, 1, {1, 2, 3}},  // the stored offset wins
      {std::nullopt, std::nullopt, {0, 0, 0}},
      {std::nullopt, 0, {45, 0, 0}},   // bottom row; four columns put the anchor half a pitch aside
      {std::nullopt, 1, {45, 60, 0}},  // the middle of four rows is the third
      {std::nullopt, 2, {45, 90, 0}},
      {std::nullopt, 7, {45, 0, 0}},
  };
  for (const Case& c : cases) {
    cinema::BaseContainer bc;
    // Values are written only where the case has them, because a missing anchor row and a row of 0
    // differ: the first gives no offset at all, the second the bottom row with its 45 sideways.
    if (c.stored) bc.SetVector(kProjRigAnchorOffset, *c.stored);
    if (c.anchor) bc.SetInt32(kProjStackAnchorRow, *c.anchor);
    EXPECT_EQ(GetProjectorLensOffset(&bc, config), c.expected) << (c.anchor ? *c.anchor : -1);
  }
}

TEST_F(StackingNoticeTest, OnlyMountedChoicesCount) {
  ProjectorState state;
  // Both fields are needed for the state to count as a database model, without which the list
  // below would be empty.
  state.loaded = true;
  state.model_id = 1;
  // The flag tells frames from accessories, and a parameter holds the id plus 1000: choice 1003 is
  // frame 3 and 1008 is accessory 8. Choices 1005 and 1007 are mounted but not listed here, so
  // they yield nothing.
  state.collisions = {{3, true, "Rig frame"}, {8, false, "Filter"}, {1, true, "Cradle"}, {9, false, "Arm"}};
  struct Case {
    int32_t frame_choice;
    bool legacy;
    int32_t accessory_choice;
    std::vector<int32_t> ids;
  } cases[] = {
      {1003, false, 1008, {3, 8}}, {1001, false, 0, {1}}, {0, false, 1009, {9}},
      {0, true, 0, {}},  // the legacy switch means the custom frame, never a database one
      {1005, false, 1007, {}},
  };
  for (const Case& c : cases) {
    cinema::BaseContainer bc;
    bc.SetInt32(kProjFrameChoice, c.frame_choice);
    bc.SetBool(kProjLegacyFrame, c.legacy);
    bc.SetInt32(kProjAccessoryChoice, c.accessory_choice);
    std::vector<int32_t> ids;
    for (const AccessoryCollision& e : ListActiveAccessoryChoices(&bc, &state)) ids.push_back(e.id);
    EXPECT_EQ(ids, c.ids) << c.frame_choice << " " << c.accessory_choice;
  }
  ProjectorState custom = state;
  // The collisions are unchanged and frame 3 is still chosen, so the cleared flag alone must empty
  // the result.
  custom.loaded = false;
  cinema::BaseContainer bc;
  bc.SetInt32(kProjFrameChoice, 1003);
  EXPECT_TRUE(ListActiveAccessoryChoices(&bc, &custom).empty());
}

// ---- lens changes that collide with the mounted frame ----

class CollisionNoticeTest : public StackingNoticeTest {
 protected:
  // A projector of the sample with a lens that its rigging frame fits, frame mounted, drawn once.
  cinema::BaseObject* FramedProjector(int model, const char* name) {
    cinema::BaseObject* op = NewProjector(model, 2);
    op->SetName(name);
    op->GetDataInstance()->SetInt32(kProjFrameChoice, 1001);
    // This first draw records the lens as the one already seen. Without it the next draw would
    // count as the first, and a lens change would go unnoticed.
    Draw(op);
    return op;
  }
  // What the projector's drawing does on the main thread.
  void Draw(cinema::BaseObject* op) { WatchProjectorLensCollision(Gen(op), op, Resolve(op).get()); }
  // Setting the parameter alone triggers nothing; the draw that follows compares the lens with the
  // last one seen.
  void ChangeLens(cinema::BaseObject* op, int lens) {
    op->GetDataInstance()->SetInt32(kProjLens, lens);
    Draw(op);
  }
  static std::string FrameName() { return "Aurora rigging frame"; }
};

TEST_F(CollisionNoticeTest, NoticeNamesTheCollidingFrame) {
  cinema::BaseObject* op = FramedProjector(1, "Hall A");
  EXPECT_EQ(BuildCollisionNotice(op).GetUtf8(), "");  // this lens leaves room for the frame
  // The lens is set without a draw, so the text is checked with no timer or removal involved.
  op->GetDataInstance()->SetInt32(kProjLens, 1);
  EXPECT_EQ(BuildCollisionNotice(op).GetUtf8(),
            "The lens now on Hall A collides with:\n\n- Frame " + FrameName() +
                "\n\nThese accessories were removed (Ctrl+Z to put them back).");
}

TEST_F(CollisionNoticeTest, ALensChangeRemovesTheFrameInOneUndoStep) {
  cinema::BaseObject* op = FramedProjector(1, "Hall A");
  ChangeLens(op, 1);
  // Exactly the notice's delay, 0.15 s.
  Wait(150);
  EXPECT_EQ(Shown(), std::vector<std::string>{"The lens now on Hall A collides with:\n\n- Frame " + FrameName() +
                                              "\n\nThese accessories were removed (Ctrl+Z to put them back)."});
  EXPECT_EQ(op->GetDataInstance()->GetInt32(kProjFrameChoice), 0);
  EXPECT_TRUE(Resolve(op)->collisions.empty());
  // One undo has to bring the frame back, so the removal may not be spread over several steps.
  ASSERT_EQ(doc_->GetUndoCount(), 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(op->GetDataInstance()->GetInt32(kProjFrameChoice), 1001);
}

// Two projectors whose lenses change before the notice's timer fires both lose their frame:
// one undo step brings both back, and one notice names both.
TEST_F(CollisionNoticeTest, TwoLensChangesWithinTheDelayAreBothHandled) {
  cinema::BaseObject* a = FramedProjector(1, "Hall A");
  cinema::BaseObject* b = FramedProjector(2, "Hall B");
  // The timer is armed here and falls due at 150 ms. The second projector joins at 100 ms, and the
  // wait of 50 reaches that same moment. Had the second change armed the timer afresh, it would be
  // due at 250 and nothing would be shown yet.
  ChangeLens(a, 1);
  Wait(100);
  ChangeLens(b, 1);
  Wait(50);
  EXPECT_EQ(Shown(), std::vector<std::string>{"The lens now on Hall A collides with:\n\n- Frame " + FrameName() +
                                              "\n\nThe lens now on Hall B collides with:\n\n- Frame " + FrameName() +
                                              "\n\nThese accessories were removed (Ctrl+Z to put them back)."});
  EXPECT_EQ(a->GetDataInstance()->GetInt32(kProjFrameChoice), 0);
  EXPECT_EQ(b->GetDataInstance()->GetInt32(kProjFrameChoice), 0);
  ASSERT_EQ(doc_->GetUndoCount(), 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(a->GetDataInstance()->GetInt32(kProjFrameChoice), 1001);
  EXPECT_EQ(b->GetDataInstance()->GetInt32(kProjFrameChoice), 1001);
  Wait(1000);
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(CollisionNoticeTest, WaitsForTheMouseButton) {
  cinema::BaseObject* op = FramedProjector(1, "Hall A");
  Button(true);
  ChangeLens(op, 1);
  for (int i = 0; i < 4; ++i) Wait(150);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  // The removal waits together with the notice, so the parameters do not change in the middle of a
  // drag.
  EXPECT_EQ(op->GetDataInstance()->GetInt32(kProjFrameChoice), 1001);
  Button(false);
  Wait(150);
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(kProjFrameChoice), 0);
}

TEST_F(CollisionNoticeTest, NothingForADeletedProjectorOrAnUnchangedLens) {
  cinema::BaseObject* gone = FramedProjector(1, "Hall A");
  cinema::BaseObject* kept = FramedProjector(2, "Hall B");
  ChangeLens(gone, 1);
  Draw(kept);  // drawn again with the same lens
  gone->Remove();
  // The object is gone while its request is still pending, so the job must cope with an entry
  // whose projector no longer exists.
  cinema::BaseObject::Free(gone);
  Wait(150);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  // With nothing removed, no empty undo step may be left behind.
  EXPECT_EQ(doc_->GetUndoCount(), 0);
  EXPECT_EQ(kept->GetDataInstance()->GetInt32(kProjFrameChoice), 1001);
}

TEST_F(CollisionNoticeTest, ATimerThatCannotBeArmedReturnsToIdle) {
  cinema::BaseObject* a = FramedProjector(1, "Hall A");
  cinema::BaseObject* b = FramedProjector(2, "Hall B");
  // Covers just the one attempt to arm the timer; timers work again before the clock moves on.
  cinema::testing::SetFailures({.timers = true});
  ChangeLens(a, 1);
  cinema::testing::SetFailures({});
  Wait(500);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  // The next request arms anew and is handled alone.
  ChangeLens(b, 1);
  Wait(150);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].starts_with("The lens now on Hall B collides with:")) << Shown()[0];
  // The failed attempt also dropped its request: the first projector keeps its frame although it
  // collides, and the later notice does not name it.
  EXPECT_EQ(a->GetDataInstance()->GetInt32(kProjFrameChoice), 1001);
  EXPECT_EQ(b->GetDataInstance()->GetInt32(kProjFrameChoice), 0);
}

// A stacked rig that loses its frame stands on another pitch: it is re-centred so that the
// picture stays where it was.
TEST_F(CollisionNoticeTest, ARigThatLosesItsFrameIsRecentred) {
  cinema::BaseObject* op = NewProjector(1, 2);
  op->SetName("Hall A");
  cinema::BaseContainer* bc = op->GetDataInstance();
  bc->SetInt32(kProjFrameChoice, 1001);
  bc->SetBool(kProjStacking, true);
  bc->SetInt32(kProjStackRows, 2);
  bc->SetInt32(kProjStackColumns, 1);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  Draw(op);
  // Taken while the frame is still mounted, as the values that the rig must move away from.
  const cinema::Vector origin_before = bc->GetVector(kProjRigAnchorOffset);
  const cinema::Vector position_before = op->GetMg().off;
  ChangeLens(op, 1);
  Wait(150);
  ASSERT_EQ(bc->GetInt32(kProjFrameChoice), 0);
  const auto state = Resolve(op);
  // The expected centre is computed from the rig as it stands without its frame, so the test needs
  // no fixed numbers from the sample.
  const common_drave::Point2D centre = StackOriginFromAnchor(ReadProjectorFrameConfig(bc, state.get()));
  const cinema::Vector origin = bc->GetVector(kProjRigAnchorOffset);
  EXPECT_NEAR(origin.x, centre.x, 1e-9);
  EXPECT_NEAR(origin.y, centre.y, 1e-9);
  // Makes sure that the offset really changed; the two comparisons above would also pass if both
  // rigs had the same centre.
  ASSERT_GT(cinema::Length(origin - origin_before), 1e-3);
  EXPECT_GT(cinema::Length(op->GetMg().off - position_before), 1e-3);
}

// The lens collides from the start but never changes while being watched, so the frame stays and
// no notice comes.
TEST_F(CollisionNoticeTest, AFirstDrawOrAnotherModelIsNoLensChange) {
  cinema::BaseObject* op = NewProjector(1, 1);
  op->GetDataInstance()->SetInt32(kProjFrameChoice, 1001);
  Draw(op);  // first seen with the colliding lens
  Wait(150);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_EQ(op->GetDataInstance()->GetInt32(kProjFrameChoice), 1001);
}

}  // namespace

#endif
