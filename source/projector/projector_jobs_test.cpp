/*
 * Drives the redraw job, the deferred notice and the casing timer against a simulated host, where
 * queued jobs and due timers run when a test pumps them. The notice and casing tests also set the
 * clock by hand, so that delays can be checked to a few milliseconds. A test makes a request,
 * moves the clock, pumps, and then reads what the host recorded: redraw flags, dialogs, materials
 * and pending jobs. Those records add up over a test, so later expectations include the earlier
 * calls. Injected failures, dropped jobs and a main-thread override reach the paths on which a
 * flag, timer or notice must return to idle.
 */
#include "projector/projector_jobs.h"

#include <thread>

#include "cinema/input.h"
#include "cinema/threads.h"
#include "config/projector_config_dialog_command.h"
#include "core/plugin_ids.h"
#include "module_fixture.h"
#include "projector/builders/projector_casing.h"
#include "projector/projector_generator.h"
#include "projector/materials/projector_materials.h"
#include "shader/texture_shaders.h"

using namespace cinema;
using namespace talvo;
using cinema::testing::MessageDialogCall;

namespace {

// ---- the redraw job ----

using RedrawJobTest = ModuleTest;

TEST_F(RedrawJobTest, RequestsWhileAJobIsQueuedGiveOneJobAndOneRedraw) {
  // The first request finds the flag clear and queues; the next two find it set by the exchange
  // and return. Nothing is drawn until the job is pumped.
  for (int i = 0; i < 3; ++i) QueueProjectorRefresh();
  EXPECT_EQ(cinema::testing::PendingJobCount(), 1);
  EXPECT_TRUE(cinema::testing::DrawViewsCalls().empty());
  cinema::testing::PumpJobs();
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{1026}));
  // The job has run: the next request queues again.
  QueueProjectorRefresh();
  EXPECT_EQ(cinema::testing::PendingJobCount(), 1);
  cinema::testing::PumpJobs();
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{1026, 1026}));
}

// The 8 threads make 1600 requests, and the atomic exchange lets just one of them see the flag
// clear.
TEST_F(RedrawJobTest, RequestsFromSeveralThreadsQueueOneJob) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) QueueProjectorRefresh();
    });
  // Joining first means that every request has been made while the job is still waiting, so the
  // count below is final.
  for (auto& t : threads) t.join();
  EXPECT_EQ(cinema::testing::PendingJobCount(), 1);
  cinema::testing::PumpJobs();
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{1026}));
}

TEST_F(RedrawJobTest, AJobThatCannotBeAllocatedOrIsDroppedLeavesTheFlagClear) {
  // The failure is used up by the first request: the second one queues although the failure
  // setting is not reset in between.
  cinema::testing::SetFailures({.allocation_countdown = 1});
  QueueProjectorRefresh();
  EXPECT_EQ(cinema::testing::PendingJobCount(), 0);
  QueueProjectorRefresh();
  EXPECT_EQ(cinema::testing::PendingJobCount(), 1);
  // The host drops the queued job unrun: requests go on queuing.
  cinema::testing::ResetHost();
  // Dropping the job destroyed its closure and with it the last RefreshTicket. As the job never
  // ran, the ticket's destructor cleared the flag; otherwise this request would be swallowed.
  QueueProjectorRefresh();
  EXPECT_EQ(cinema::testing::PendingJobCount(), 1);
  cinema::testing::PumpJobs();
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{1026}));
}

// ---- the deferred notice ----

class DeferredNoticeTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    cinema::testing::UseFakeClock(5000);
  }
  // The clock moves before the pump, so a timer that falls due exactly at the end of the wait
  // still runs within it.
  static void Wait(UInt32 ms) {
    cinema::testing::AdvanceClock(ms);
    cinema::testing::PumpJobs();
  }
  static void Button(bool down) { cinema::testing::SetInputState({.left_button = down}); }
  static std::vector<MessageDialogCall> Shown() { return cinema::testing::MessageDialogCalls(); }
  cinema::testing::ConsoleCapture console_;  // the dialog also prints its text
};

TEST_F(DeferredNoticeTest, WaitsWhileTheButtonIsDownAndShowsOnceAfterRelease) {
  Button(true);
  ShowDeferredNotice(String("Cannot add a projector to the stack"));
  // Each wait of 120 ms ends on a check of the button, which finds it down and arms the same timer
  // for another 0.12 s.
  for (int i = 0; i < 5; ++i) Wait(120);
  EXPECT_TRUE(Shown().empty());
  Button(false);
  // The last check was at 5600, so the next is due at 5720: this wait reaches 5700 and shows
  // nothing, the following 20 ms reach it.
  Wait(100);  // the re-armed timer is due 0.12 s after its last check
  EXPECT_TRUE(Shown().empty());
  Wait(20);
  EXPECT_EQ(Shown(), (std::vector<MessageDialogCall>{{"Cannot add a projector to the stack", 48}}));
  Wait(1000);
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(DeferredNoticeTest, TheLastTextWhilePendingIsShownAloneAndALaterOneAgain) {
  // A later text replaces the stored one but does not restart the timer. Armed at 5000, it is due
  // at 5120, which the waits of 50 and 70 ms reach exactly.
  ShowDeferredNotice(String("first"));
  Wait(50);
  ShowDeferredNotice(String("second"));
  Wait(70);
  EXPECT_EQ(Shown(), (std::vector<MessageDialogCall>{{"second", 48}}));
  Wait(500);
  ShowDeferredNotice(String("third"));
  Wait(120);
  EXPECT_EQ(Shown(), (std::vector<MessageDialogCall>{{"second", 48}, {"third", 48}}));
}

TEST_F(DeferredNoticeTest, OffTheMainThreadNothingHappens) {
  std::thread([] { ShowDeferredNotice(String("from a worker")); }).join();
  // The override makes the test's own thread count as a worker, so the guard is checked without a
  // second thread as well.
  cinema::testing::SetMainThreadOverride(false);
  ShowDeferredNotice(String("not the main thread"));
  cinema::testing::SetMainThreadOverride(std::nullopt);
  Wait(500);
  EXPECT_TRUE(Shown().empty());
  // Nothing was left pending: a notice on the main thread shows its own text.
  ShowDeferredNotice(String("main"));
  Wait(120);
  EXPECT_EQ(Shown(), (std::vector<MessageDialogCall>{{"main", 48}}));
}

TEST_F(DeferredNoticeTest, ATimerThatCannotBeArmedReturnsToIdleWithoutShowing) {
  // Arming fails.
  cinema::testing::SetFailures({.timers = true});
  ShowDeferredNotice(String("lost"));
  cinema::testing::SetFailures({});
  Wait(500);
  EXPECT_TRUE(Shown().empty());
  // Re-arming while the button is down fails.
  Button(true);
  ShowDeferredNotice(String("lost too"));
  // The first check, at 120 ms, re-arms normally. Only the second one meets the timer failure, and
  // FlushDeferredNotice then drops the notice instead of leaving it pending without a timer.
  Wait(120);
  cinema::testing::SetFailures({.timers = true});
  Wait(120);
  cinema::testing::SetFailures({});
  Button(false);
  Wait(500);
  EXPECT_TRUE(Shown().empty());
  // The host drops the pending timer.
  ShowDeferredNotice(String("dropped"));
  // Destroying the timer's closure runs the NoticeTicket destructor, which finds its own handle
  // still pending and clears it.
  cinema::testing::ResetHost();
  cinema::testing::UseFakeClock(0);
  Wait(500);
  // Each time the notice went back to idle: the next one arms and shows alone.
  ShowDeferredNotice(String("next"));
  // Had one of the three cases left the notice pending, the last call would only have stored its
  // text and armed nothing, so no dialog would appear here.
  Wait(120);
  EXPECT_EQ(Shown(), (std::vector<MessageDialogCall>{{"next", 48}}));
}

// ---- the casing timer ----

class CasingTimerTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorTextureShader());
    // The start time is not 0 because a recorded timer time of 0 means that no timer is armed.
    cinema::testing::UseFakeClock(10000);
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    // The timer resolves its link in the active document, so the object's document must be the
    // active one for a refresh to happen.
    SetActiveDocument(doc_);
    op_ = BaseObject::Alloc(kProjectorGeneratorId);
    ASSERT_NE(op_, nullptr);
    doc_->InsertObject(op_, nullptr, nullptr);
  }
  ProjectorGenerator* Gen() const { return op_->GetNodeData<ProjectorGenerator>(); }
  BaseContainer* Data() const { return op_->GetDataInstance(); }
  // A change of the body width as the parameter reaction makes it.
  void EditWidth(double cm) {
    Data()->SetFloat(kProjBodyWidth, cm);
    // The change time is what the firing timer measures the quiet period from, so it is set on
    // each edit, even when the pending timer is kept.
    Gen()->BuildMemory().last_change_time = GeGetTimer();
    ScheduleCasingRefresh(op_);
  }
  // Advances the clock in steps of 5 ms, pumping after each; the time of the first redraw.
  std::optional<UInt32> RunFor(UInt32 ms) {
    // Any redraw already recorded in the test counts too, so the returned time means something
    // only if there was none before the call. It is empty when nothing was redrawn.
    std::optional<UInt32> first;
    for (UInt32 t = 0; t < ms; t += 5) {
      cinema::testing::AdvanceClock(5);
      cinema::testing::PumpJobs();
      if (!first && !cinema::testing::DrawViewsCalls().empty()) first = GeGetTimer();
    }
    return first;
  }
  std::vector<String> MaterialNames() const {
    std::vector<String> names;
    for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext()) names.push_back(m->GetName());
    return names;
  }
  String CurrentCasingName() const {
    const CustomCasing c = CustomCasingFromFields(*Data());
    return CustomCasingMaterialName(c, c.colour);
  }
  BaseDocument* doc_ = nullptr;  // the host frees it
  BaseObject* op_ = nullptr;
};

// Edits fall at 10000, 10200, 10400, 10600 and 10800. The timer armed by the first fires at 10500,
// 100 ms after an edit, and waits 515 - 100 = 415 ms more. At 10915 the last edit is 115 ms old,
// so it waits another 400 ms and refreshes at 11315, 515 ms after the last edit.
TEST_F(CasingTimerTest, EditsWithinOneSecondGiveOneRefreshAbout515msAfterTheLastEdit) {
  UInt32 last_edit = 0;
  for (double width : {81.0, 82.0, 83.0, 84.0, 85.0}) {
    last_edit = GeGetTimer();
    EditWidth(width);
    EXPECT_FALSE(RunFor(200).has_value());
  }
  const std::optional<UInt32> refreshed = RunFor(2000);
  ASSERT_TRUE(refreshed.has_value());
  EXPECT_GE(*refreshed - last_edit, 500u);
  EXPECT_LE(*refreshed - last_edit, 530u);
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{1026}));
  EXPECT_EQ(MaterialNames(), (std::vector<String>{CurrentCasingName()}));
  EXPECT_EQ(Data()->GetVector(kProjCasingSize).x, 85.0);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer_time, 0u);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer, 0u);
}

TEST_F(CasingTimerTest, APendingTimerYoungerThanTwoSecondsIsKept) {
  ScheduleCasingRefresh(op_);
  const TimerHandle first = Gen()->BuildMemory().casing_timer;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer_time, 10000u);
  // An age of exactly 1999 ms still counts as pending, since the comparison includes the limit;
  // one more millisecond makes the timer stale.
  cinema::testing::AdvanceClock(1999);  // the timer has not run (no pump)
  ScheduleCasingRefresh(op_);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer, first);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer_time, 10000u);
  cinema::testing::AdvanceClock(1);
  ScheduleCasingRefresh(op_);  // 2 s old: replaced, the old one cancelled
  EXPECT_NE(Gen()->BuildMemory().casing_timer, first);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer_time, 12000u);
  // Re-arming the old handle fails, which shows that it was cancelled and cannot cause a second
  // refresh.
  EXPECT_FALSE(RearmTimer(first, 0.1));
  RunFor(1000);
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{1026}));
}

TEST_F(CasingTimerTest, ATimeOfZeroIsRecordedAsOneAndATimerThatCannotBeArmedLeavesNone) {
  cinema::testing::UseFakeClock(0);
  ScheduleCasingRefresh(op_);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer_time, 1u);
  RunFor(600);
  EXPECT_EQ(cinema::testing::DrawViewsCalls().size(), 1u);

  EditWidth(90);
  cinema::testing::SetFailures({.timers = true});
  const TimerHandle before = Gen()->BuildMemory().casing_timer;
  // Clearing the time by hand gets past the check for a pending timer while the old timer is still
  // live. The failed attempt must leave that timer's handle alone, because the old one is
  // cancelled only after a new one exists.
  Gen()->BuildMemory().casing_timer_time = 0;
  ScheduleCasingRefresh(op_);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer_time, 0u);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer, before);
  cinema::testing::SetFailures({});
  ScheduleCasingRefresh(op_);  // the next change tries again
  EXPECT_NE(Gen()->BuildMemory().casing_timer_time, 0u);
  RunFor(600);
  // The successful retry cancelled the timer from the edit, so the two together add one redraw,
  // not two.
  EXPECT_EQ(cinema::testing::DrawViewsCalls().size(), 2u);
}

TEST_F(CasingTimerTest, AReArmThatFailsRefreshesAtOnce) {
  EditWidth(90);
  // The timer is due at 10500 and the change time moves to 10300. Only 200 ms have then passed, so
  // it would wait 315 ms more; when that cannot be armed, the refresh runs straight away rather
  // than being lost.
  cinema::testing::AdvanceClock(300);
  Gen()->BuildMemory().last_change_time = GeGetTimer();  // a later change keeps the timer waiting...
  cinema::testing::AdvanceClock(200);
  cinema::testing::SetFailures({.timers = true});  // ...unless it cannot wait
  cinema::testing::PumpJobs();
  cinema::testing::SetFailures({});
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{1026}));
  EXPECT_EQ(Gen()->BuildMemory().casing_timer_time, 0u);
}

TEST_F(CasingTimerTest, OffTheMainThreadOrWithoutAProjectorNothingIsArmed) {
  cinema::testing::SetMainThreadOverride(false);
  ScheduleCasingRefresh(op_);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  EXPECT_EQ(Gen()->BuildMemory().casing_timer_time, 0u);
  ScheduleCasingRefresh(nullptr);
  BaseObject* null = BaseObject::Alloc(kObjectNull);
  doc_->InsertObject(null, nullptr, nullptr);
  ScheduleCasingRefresh(null);
  BaseLink link;
  link.SetLink(null);
  // The timer function makes its own check for a projector record, so a direct call with another
  // kind of object is refused as well.
  EXPECT_FALSE(ScheduleProjectorTimer(null, link, 10));
  RunFor(1000);
  EXPECT_TRUE(cinema::testing::DrawViewsCalls().empty());
}

TEST_F(CasingTimerTest, AStaleLinkDoesNothing) {
  // The object left the document (deleted, kept by undo) before the timer fired.
  ScheduleCasingRefresh(op_);
  op_->Remove();
  RunFor(1000);
  EXPECT_TRUE(cinema::testing::DrawViewsCalls().empty());
  EXPECT_TRUE(MaterialNames().empty());
  EXPECT_FALSE(Data()->GetBool(kProjCasingStored));
  // Another document is active when it fires.
  doc_->InsertObject(op_, nullptr, nullptr);
  // A timer that finds no object returns before it clears the recorded time. Only 1000 ms have
  // passed since then, so without this reset the next call would take the timer for pending and
  // arm nothing.
  Gen()->BuildMemory().casing_timer_time = 0;
  ScheduleCasingRefresh(op_);
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  SetActiveDocument(other);
  RunFor(1000);
  EXPECT_TRUE(cinema::testing::DrawViewsCalls().empty());
  // The object is freed: its timer goes with it.
  SetActiveDocument(doc_);
  Gen()->BuildMemory().casing_timer_time = 0;
  ScheduleCasingRefresh(op_);
  // From here on op_ points to a freed object and must not be used.
  BaseObject::Free(op_);
  RunFor(1000);
  EXPECT_TRUE(cinema::testing::DrawViewsCalls().empty());
  EXPECT_EQ(cinema::testing::EscapedExceptionCount(), 0);
}

// ---- the casing refresh ----

TEST_F(CasingTimerTest, TheRefreshDoesNothingWhenTheRecordedCasingHasTheCurrentName) {
  // Recording the current casing first makes both names equal, so the refresh returns before it
  // touches the material, the object or the views.
  WriteCustomCasingParams(Data(), CustomCasingFromFields(*Data()));
  const UInt32 dirty = op_->GetDirty(kDirtyData);
  RefreshCustomCasing(op_, doc_);
  EXPECT_TRUE(MaterialNames().empty());
  EXPECT_TRUE(cinema::testing::DrawViewsCalls().empty());
  EXPECT_EQ(cinema::testing::EventAddCount(), 0);
  EXPECT_EQ(op_->GetDirty(kDirtyData), dirty);
}

TEST_F(CasingTimerTest, TheRefreshMakesTheMaterialRecordsTheCasingAndRedraws) {
  const UInt32 dirty = op_->GetDirty(kDirtyData);
  RefreshCustomCasing(op_, doc_);
  const CustomCasing current = CustomCasingFromFields(*Data());
  const String name = CurrentCasingName();
  EXPECT_EQ(name.GetUtf8(), "Custom Casing 80.0x40.0x110.0 lens 16.0 at 0.0,0.0 #808080");  // the brightened grey
  ASSERT_EQ(MaterialNames(), (std::vector<String>{name}));
  BaseMaterial* mat = doc_->GetFirstMaterial();
  EXPECT_TRUE(mat->GetChannelState(kChannelColour));
  EXPECT_TRUE(mat->GetChannelState(kChannelLuminance));
  const BaseContainer& m = *mat->GetDataInstance();
  EXPECT_EQ(m.GetInt32(504), 1);
  EXPECT_EQ(m.GetInt32(500), 11);
  EXPECT_EQ(m.GetFloat(2301, -1), 0.0);
  EXPECT_EQ(m.GetInt32(2303), 1);
  EXPECT_EQ(m.GetFloat(2302), 0.3);  // preference 1000
  EXPECT_EQ(m.GetInt32(kMatProjectorMarker), 1);
  EXPECT_TRUE(mat->GetNBit(kProjectorMaterialNodeBit));
  for (Int32 link : {kMatColourTexture, kMatLuminanceTexture}) {
    const BaseList2D* texture = m.GetLink(link, doc_);
    ASSERT_NE(texture, nullptr) << link;
    EXPECT_EQ(texture->GetType(), kProjectorTextureShaderId);
    EXPECT_DOUBLE_EQ(texture->GetDataInstance()->GetFloat(1003), 0.8);
    EXPECT_EQ(texture->GetDataInstance()->GetVector(1002), current.colour);
  }
  CustomCasing recorded;
  ASSERT_TRUE(ReadCustomCasingParams(*Data(), &recorded));
  EXPECT_EQ(CustomCasingMaterialName(recorded, recorded.colour), name);
  EXPECT_EQ(recorded.colour, current.colour);
  EXPECT_GT(op_->GetDirty(kDirtyData), dirty);
  EXPECT_EQ(cinema::testing::DrawViewsCalls(), (std::vector<Int32>{1026}));
  EXPECT_EQ(cinema::testing::EventAddCount(), 1);

  // A new size makes a second material; going back finds the first by its name.
  Data()->SetFloat(kProjBodyWidth, 90);
  RefreshCustomCasing(op_, doc_);
  EXPECT_EQ(MaterialNames().size(), 2u);
  EXPECT_EQ(doc_->GetFirstMaterial()->GetName(), CurrentCasingName());
  Data()->SetFloat(kProjBodyWidth, 80);
  RefreshCustomCasing(op_, doc_);
  EXPECT_EQ(MaterialNames().size(), 2u);
  EXPECT_EQ(Data()->GetVector(kProjCasingSize).x, 80.0);
  // Going back to 80 reuses a material but still redraws, because the casing recorded last was the
  // one 90 wide.
  EXPECT_EQ(cinema::testing::DrawViewsCalls().size(), 3u);
}

TEST_F(CasingTimerTest, TheRefreshSkipsDatabaseProjectorsAndMakesNoMaterialOffTheMainThread) {
  Data()->SetInt32(kProjSource, 0);
  RefreshCustomCasing(op_, doc_);
  Data()->SetInt32(kProjSource, 1);
  cinema::testing::SetMainThreadOverride(false);
  // With no material to find and none made off the main thread, the refresh stops before it
  // records the casing, so a later call can still do the work.
  RefreshCustomCasing(op_, doc_);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  RefreshCustomCasing(nullptr, doc_);
  RefreshCustomCasing(op_, nullptr);
  EXPECT_TRUE(MaterialNames().empty());
  EXPECT_FALSE(Data()->GetBool(kProjCasingStored));
  EXPECT_TRUE(cinema::testing::DrawViewsCalls().empty());
  // A material made earlier is found off the main thread too.
  RefreshCustomCasing(op_, doc_);
  // Without the stored mark the recorded casing no longer reads back, so the next refresh cannot
  // leave early on equal names and has to look up the material.
  Data()->RemoveData(kProjCasingStored);
  cinema::testing::SetMainThreadOverride(false);
  RefreshCustomCasing(op_, doc_);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  EXPECT_TRUE(Data()->GetBool(kProjCasingStored));
  EXPECT_EQ(MaterialNames().size(), 1u);
  EXPECT_EQ(cinema::testing::DrawViewsCalls().size(), 2u);
}

}  // namespace
