/*
 * Drives the module through its entry point as the host would: the version check, the start with
 * its registrations, the messages and the end. The later tests follow the background threads,
 * which message 450000215 starts and message 1001 waits for. That message also bars new threads
 * until ResetBackgroundThreads is called, so tests that need threads call the reset first. The
 * host's records, injected failures and console output are inspected through the testing helpers.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "cinema/entry.h"
#include "cinema/files.h"
#include "cinema/plugins.h"
#include "core/background_threads.h"
#include "core/plugin_folder.h"
#include "module_fixture.h"
#include "projector/projector_prefs.h"

using namespace cinema;

namespace {

// One entry for each host record, in the order of registration. An identifier appears twice where
// two kinds of plug-in share it, as 1070099 does for its description and its preference page.
const std::vector<Int32> kRegistrationOrder = {
    1070179, 1070180, 1069936, 1070178, 1070177, 1070175,  // gadgets: data type, interface
    1067157,                                              // Custom Projector
    1070099, 1070099,                                     // description, preference page
    1069639, 1069640, 1069640,                            // scene hook; Lux Meter tool, its description
    1067570, 1068748, 1067521, 1069767, 1070176, 1068745, 1069548,
    1069365, 1069549, 1069758, 1069828, 1069770, 1070098, 1069967, 1070268};

std::vector<Int32> RegisteredIds() {
  std::vector<Int32> ids;
  for (const PluginInfo& p : ListPlugins()) ids.push_back(p.id);
  return ids;
}

Int32 Message(Int32 id, void* data = nullptr) { return host::SendPluginMessage(c4d_main, id, data); }

bool AnyLineContains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

using PluginEntryTest = ModuleTest;

TEST_F(PluginEntryTest, EntryRefusesAnOlderHostInterface) {
  // The version travels as the pointer's own value, not as an address to read. 25003 is refused,
  // and 25004, one higher, is accepted.
  EXPECT_EQ(c4d_main(kEntryInitSystem, reinterpret_cast<void*>(std::intptr_t(25003)), nullptr, nullptr),
            kEntryVersionRefused);
  EXPECT_EQ(c4d_main(kEntryInitSystem, reinterpret_cast<void*>(std::intptr_t(25004)), nullptr, nullptr), kEntryOk);
}

TEST_F(PluginEntryTest, StartPrintsThePluginPathAndRegistersEverythingInOrder) {
  host::SetPluginFolder(Filename("/opt/talvo/plugin"));
  cinema::testing::ConsoleCapture capture;
  ASSERT_TRUE(PluginStart());
  ASSERT_FALSE(capture.Lines().empty());
  EXPECT_EQ(capture.Lines()[0].text, "Plugin path: /opt/talvo/plugin");
  EXPECT_NE(capture.Lines()[0].file.find("plugin_main.cpp"), std::string::npos);
  EXPECT_EQ(talvo::GetPluginPathString(), std::filesystem::path("/opt/talvo/plugin"));
  EXPECT_EQ(RegisteredIds(), kRegistrationOrder);

  auto projector = FindPlugin(1067157, PluginKind::Object);
  ASSERT_TRUE(projector);
  EXPECT_EQ(projector->name, String("Custom Projector"));
  EXPECT_EQ(projector->info, 0x8004);
  EXPECT_EQ(projector->description, String("projector"));
  EXPECT_EQ(projector->disk_level, 1);
  auto page = FindPlugin(1070099, PluginKind::PrefsPage);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->name, String("Talvo Engine"));
  EXPECT_EQ(page->description, String("projectorprefs"));
  EXPECT_EQ(FindPlugin(1069639, PluginKind::SceneHook)->priority, 3000);
  EXPECT_EQ(FindPlugin(1069770, PluginKind::VideoPost)->priority, 500);
  EXPECT_EQ(FindPlugin(1069549, PluginKind::Command)->info, 0x20000000);
  EXPECT_EQ(FindPlugin(1067570, PluginKind::Object)->info, 0x20000004);
  EXPECT_EQ(FindPlugin(1070176, PluginKind::Object)->info, 4);
  EXPECT_EQ(FindPlugin(1069640, PluginKind::Description)->description, String("toolluxmeter"));
  EXPECT_EQ(FindPlugin(1068745, PluginKind::Command)->help,
            String("Search the catalog and add a projector with its default lens"));
}

TEST_F(PluginEntryTest, AFailedRegistrationStopsTheStartAndKeepsTheEarlierOnes) {
  struct Case {
    Int32 failing_id;
    // The count is also the index of the identifier's first entry in kRegistrationOrder: 1067157
    // follows six gadget records, so six remain when it fails.
    std::size_t registered;  // host records before it
  } cases[] = {{1069640, 10}, {1070179, 0}, {1067157, 6}, {1070268, 26}, {1070178, 3}};
  for (const Case& c : cases) {
    // Records of the previous case would otherwise stay in the list and spoil the comparison.
    cinema::testing::ResetHost();
    cinema::testing::SetFailures({.registration_id = c.failing_id});
    cinema::testing::ConsoleCapture capture;
    EXPECT_FALSE(PluginStart()) << c.failing_id;
    const std::vector<Int32> expected(kRegistrationOrder.begin(), kRegistrationOrder.begin() + long(c.registered));
    EXPECT_EQ(RegisteredIds(), expected) << c.failing_id;
  }
}

// Steps are not records: the gadgets, the projector, the preferences and the scene hook are four
// steps but leave 6 + 1 + 2 + 1 = 10 records, the number that the table above gives for 1069640.
TEST_F(PluginEntryTest, TheFifthRegistrationFailingLeavesTheFirstFour) {
  cinema::testing::SetFailures({.registration_id = 1069640});  // the Lux Meter, step 5
  cinema::testing::ConsoleCapture capture;
  EXPECT_EQ(c4d_main(kEntryStart, nullptr, nullptr, nullptr), kEntryFalse);
  EXPECT_TRUE(FindPlugin(1069639, PluginKind::SceneHook));                        // step 4
  EXPECT_FALSE(FindPlugin(1069640, PluginKind::Tool));
  EXPECT_FALSE(FindPlugin(1067570, PluginKind::Object));  // OpenBox and all later
  EXPECT_FALSE(FindPlugin(1070268, PluginKind::Command));
}

TEST_F(PluginEntryTest, MessageTable) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("talvo_entry_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  host::SetPluginFolder(Filename(dir));
  cinema::testing::ConsoleCapture capture;
  ASSERT_TRUE(PluginStart());

  EXPECT_EQ(Message(0), kEntryOk);
  EXPECT_EQ(Message(1), kEntryFalse);  // no "res" folder
  std::filesystem::create_directories(dir / "res");
  // The same message now succeeds, so the folder is looked up at each message and not remembered
  // from the start.
  EXPECT_EQ(Message(1), kEntryOk);
  EXPECT_EQ(Message(1002), kEntryFalse);  // without data: nothing
  // The parity option stands without its three values, so the module takes none of the arguments
  // and answers false.
  char arg0[] = "host", arg1[] = "-vt_calc_parity";
  char* argv[] = {arg0, arg1, nullptr};
  CommandLineArgs args{2, argv};
  EXPECT_EQ(Message(1002, &args), kEntryFalse);
  EXPECT_EQ(Message(1001), kEntryFalse);  // nothing was ever on the RAM disk
  EXPECT_EQ(Message(424242), kEntryFalse);
  std::filesystem::remove_all(dir);
}

TEST_F(PluginEntryTest, ProgramStartedRunsTheStartUpThreadAlsoWithTheCheckSwitchedOff) {
  for (bool check : {true, false}) {
    cinema::testing::ResetHost();
    // Message 1001 of the first pass barred new threads, so without this the second pass could not
    // start its own.
    talvo::ResetBackgroundThreads();
    cinema::testing::ConsoleCapture capture;
    ASSERT_TRUE(PluginStart());
    talvo::SetProjectorPref(1090, check ? 1.0 : 0.0);
    EXPECT_EQ(Message(450000215), kEntryFalse);
    EXPECT_EQ(Message(1001), kEntryFalse);  // waits for the thread
    EXPECT_EQ(talvo::RunningBackgroundThreads(), 0);
    // Pumping has to follow the wait: before the thread has ended, its outcome may not be posted
    // yet.
    cinema::testing::PumpJobs();  // the thread posts its outcome to the main thread
    // Without a plug-in root the routine writes nothing and says why.
    EXPECT_TRUE(AnyLineContains(capture.Texts(), "start-up check not run: Plugin root path is not set."));
  }
}

TEST_F(PluginEntryTest, AThreadThatCannotBeCreatedNeverReachesTheHost) {
  talvo::ResetBackgroundThreads();
  cinema::testing::ConsoleCapture capture;
  ASSERT_TRUE(PluginStart());
  // Set only after the start, so the failure hits the thread of the next message.
  cinema::testing::SetFailures({.thread_creation = true});
  EXPECT_EQ(Message(450000215), kEntryFalse);  // the result of the message, not a failed entry
  EXPECT_TRUE(AnyLineContains(capture.Texts(), "cannot start the start-up update thread"));
  EXPECT_FALSE(AnyLineContains(capture.Texts(), "unexpected exception"));
  EXPECT_EQ(talvo::RunningBackgroundThreads(), 0);
}

TEST_F(PluginEntryTest, NoThreadStartsAfterTheEndOfActivity) {
  talvo::ResetBackgroundThreads();
  cinema::testing::ConsoleCapture capture;
  ASSERT_TRUE(PluginStart());
  EXPECT_EQ(Message(1001), kEntryFalse);
  // Message 1001 does more than wait: it also turns away every later start, here before the body
  // can run.
  EXPECT_FALSE(talvo::StartBackgroundThread("late", [](std::stop_token) {}));
  EXPECT_EQ(c4d_main(kEntryEnd, nullptr, nullptr, nullptr), kEntryOk);
}

}  // namespace

// A thread counts as ended only once it is out of the module: the host may unload the module
// as soon as the wait returns, also when a thread is slow to leave after its body.
TEST_F(PluginEntryTest, TheWaitForThreadsReturnsOnlyOnceEveryThreadLeftTheModule) {
  talvo::ResetBackgroundThreads();
  // The bodies are empty and end at once. The delay keeps their host threads alive a little
  // longer, so a wait that only counted finished bodies would return too early and be caught.
  cinema::testing::SetThreadEndDelay(200);
  struct Case {
    const char* label;
    void (*wait)();
  };
  // The plain wait comes first because the stop bars new threads, and the second case could then
  // start none.
  for (const Case& c : {Case{"wait", talvo::WaitForBackgroundThreads}, Case{"stop", talvo::StopBackgroundThreads}}) {
    SCOPED_TRACE(c.label);
    // Compared with the count before the case, so host threads that were already running do not
    // matter.
    const Int32 before = cinema::testing::HostThreadsRunning();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(talvo::StartBackgroundThread("test", [](std::stop_token) {}));
    c.wait();
    EXPECT_EQ(cinema::testing::HostThreadsRunning(), before);
    EXPECT_EQ(talvo::RunningBackgroundThreads(), 0);
  }
  cinema::testing::SetThreadEndDelay(0);
  // The last case left new starts barred, so this lifts the bar for whatever runs next.
  talvo::ResetBackgroundThreads();
}

// A wait from one of the threads (a body that waits for the others' end) waits for the others
// and not for itself; the wait that follows from outside joins it too.
TEST_F(PluginEntryTest, AWaitFromAThreadWaitsForTheOthersAndNotForItself) {
  talvo::ResetBackgroundThreads();
  std::atomic<bool> release{false}, other_ended{false};
  std::promise<bool> waited;  // whether the other thread had ended when the wait returned
  std::future<bool> outcome = waited.get_future();
  ASSERT_TRUE(talvo::StartBackgroundThread("other", [&](std::stop_token) {
    // Holds this thread until it is released, but for no more than about 2000 * 5 ms = 10 s. That
    // is below the 20 s limit further down, so a missed release alone cannot make the test report
    // a hang.
    for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    other_ended = true;
  }));
  ASSERT_TRUE(talvo::StartBackgroundThread("waiter", [&](std::stop_token) {
    talvo::WaitForBackgroundThreads();
    // Reads the flag right after the wait returns; true means that the other body had run to its
    // end by then.
    waited.set_value(other_ended);
  }));
  // Released only after both starts, so the other thread is normally still running when the waiter
  // begins to wait.
  release = true;
  if (outcome.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The waiting thread can never end: the process cannot end either.
    ADD_FAILURE() << "the wait from a background thread did not return";
    // _Exit skips the flushing of open streams, so the failure text has to be written out first.
    // Returning instead would destroy local variables that the stuck thread still refers to.
    std::fflush(nullptr);
    std::_Exit(1);
  }
  EXPECT_TRUE(outcome.get());
  // The promise is set inside the waiter's body, so a ready outcome does not mean that its thread
  // has ended. This wait has to come before the count is checked.
  talvo::WaitForBackgroundThreads();
  EXPECT_EQ(talvo::RunningBackgroundThreads(), 0);
}
