// The report's command-line self test: its options, its log and progress lines, the picture
// fingerprint, the snapshot files with their check lines, the unit checks' lines, and whole runs
// with their files, their verdict and their single use of the output folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/host_app.h"
#include "cinema_testing.h"
#include "report/document/report_document.h"
#include "report/document/report_frame_store.h"
#include "report/flow/report_pages.h"
#include "report/scene/report_sample_data.h"
#include "report/selftest/report_snapshot.h"
#include "report/selftest/report_test_log.h"
#include "report/selftest/report_test_mode.h"
#include "report/selftest/report_unit_checks.h"

namespace talvo {
namespace {

namespace fs = std::filesystem;

// The whole file as raw bytes. A file that cannot be opened gives an empty string, so a missing
// file shows up as a failed comparison in the caller, not as an exception.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at line feeds without keeping them. A final line feed adds no extra empty entry:
// "a\n\nb\n" gives "a", "" and "b", so the last entry of a finished log is its verdict.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The picture of a PNG file as a new bitmap, or null.
struct LoadedPicture {
  // A file that does not load must leave bitmap null, because the tests read null as "no picture".
  // This relies on Free clearing the pointer it is given, which also keeps the destructor from
  // freeing the same bitmap again.
  explicit LoadedPicture(const fs::path& path) : bitmap(cinema::BaseBitmap::Alloc()) {
    if (bitmap && bitmap->Init(cinema::Filename(path)) != cinema::kImageOk) cinema::BaseBitmap::Free(bitmap);
  }
  ~LoadedPicture() { cinema::BaseBitmap::Free(bitmap); }
  cinema::BaseBitmap* bitmap;
};

// Gives each test a freshly reset host, cleared self-test options and a temporary folder of its
// own. The options outlive a single test, since Parse stores them where RunReportSelfTest later
// picks them up, so they are reset both before and after.
class ReportSelfTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema::testing::ResetHost();
#ifdef TALVO_PLUGIN_DIR
    cinema::host::SetPluginFolder(cinema::Filename(TALVO_PLUGIN_DIR));
#endif
    ResetReportTestOptions();
    // mkdtemp writes the final name over the six X characters in place, so the pattern has to be a
    // writable string. If it fails, the test body is skipped, but TearDown still runs with an
    // empty dir_.
    std::string pattern = (fs::temp_directory_path() / "talvo_report_self_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ResetReportTestOptions();
    cinema::testing::ResetHost();
    // The error_code form of remove_all does not throw, so leftovers that cannot be deleted do not
    // turn a passed test into a failed one.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Builds an argv-style array from strings. The pointers lead into args itself, which is why the
  // loop takes references: pointers into loop copies would dangle before the parser reads them.
  // There is no closing null entry, so the count alone ends the list.
  void Parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ParseReportTestArgs(int(argv.size()), argv.data());
  }
  fs::path dir_;
};

TEST_F(ReportSelfTestTest, LogLinesHaveTheirExactFormsAndTheVerdictCountsFailures) {
  TestLog log;
  log.Check(true, "first");
  log.Detail("a detail");
  log.Check(false, "second");
  // Two spaces follow PASS or FAIL, and a detail is indented by six, which lines it up with the
  // labels above it. Only a false check raises the count; details leave it alone.
  EXPECT_EQ(log.text, "PASS  first\n      a detail\nFAIL  second\n");
  EXPECT_EQ(log.failures, 1);

  log.Check(false, "third");
  log.Check(false, "fourth");
  log.AppendVerdict();
  // The count carries on from the first part: one failure from "second" and two more here make 3.
  // An empty line separates the verdict from the last check.
  EXPECT_TRUE(log.text.ends_with("FAIL  fourth\n\n3 FAILURE(S)\n")) << log.text;

  TestLog clean;
  clean.Check(true, "only");
  clean.AppendVerdict();
  EXPECT_EQ(clean.text, "PASS  only\n\nALL PASSED\n");

  // A view writes the same lines into a log and a count it does not own.
  std::string text;
  int32_t failures = 0;
  // The view refers to the caller's string and counter, so both must outlive it. The expectations
  // below read the caller's variables, not the view.
  TestLogView view{text, failures};
  view.Check(false, "window");
  EXPECT_EQ(text, "FAIL  window\n");
  EXPECT_EQ(failures, 1);
}

TEST_F(ReportSelfTestTest, ProgressLinesGiveTheSecondsSinceTheStartAndAppendToEarlierRuns) {
  const fs::path file = dir_ / "progress.txt";
  // The temporary stream is closed at the end of this statement, so the earlier line is on disk
  // before the progress log appends to the file.
  std::ofstream(file, std::ios::binary) << "earlier run\n";
  cinema::testing::UseFakeClock(5000);
  ProgressLog progress{file, TestClockMs()};
  // The seconds count from the start value, not from the previous line: 2450 ms prints as 2.5 s,
  // and 2450 + 61000 = 63450 ms prints as 63.5 s.
  cinema::testing::AdvanceClock(2450);
  progress.Write("loading");
  cinema::testing::AdvanceClock(61000);
  progress.Write("done");
  EXPECT_EQ(ReadFile(file), "earlier run\n2.5 s  loading\n63.5 s  done\n");
}

TEST_F(ReportSelfTestTest, TriplesHaveOneDecimalEach) {
  EXPECT_EQ(FormatTriple(cinema::RbVec3{-600, 300.04, 4200.06}), "-600.0 / 300.0 / 4200.1");
  // -0.01 rounds to zero at one decimal and has to lose its sign, so the text is "0.0" and not
  // "-0.0".
  EXPECT_EQ(FormatTriple(cinema::Vector(-0.01, 0, 8.83)), "0.0 / 0.0 / 8.8");
}

TEST_F(ReportSelfTestTest, FingerprintsReadEveryThirdPixelOfEveryThirdRow) {
  // The print of a picture that has no pixels to read. A null pointer and a bitmap that was never
  // initialised both give it.
  constexpr uint64_t kStart = 0x14650FB0739D0383ull;
  EXPECT_EQ(PictureFingerprint(nullptr), kStart);
  cinema::BaseBitmap* empty = cinema::BaseBitmap::Alloc();
  EXPECT_EQ(PictureFingerprint(empty), kStart);
  cinema::BaseBitmap::Free(empty);

  cinema::BaseBitmap* black = cinema::BaseBitmap::Alloc();
  ASSERT_EQ(black->Init(1, 1), cinema::kImageOk);
  // A single black pixel already moves the print away from the start value, so an all-black
  // picture differs from an empty one. The fixed number pins the calculation: a change to it fails
  // here even if the sampling stays the same.
  EXPECT_EQ(PictureFingerprint(black), 0x44BD2BD473CCF799ull);
  cinema::BaseBitmap::Free(black);

  // Width x height, the pixel changed, whether the fingerprint notices.
  struct Case {
    int w, h, x, y;
    bool seen;
  };
  // Columns and rows 0, 3, 6 and so on are read. In a picture 4 wide, column 3 counts and column 2
  // does not; in 7 x 7, pixel 6,6 counts, while 5,6 is missed because its column is not a multiple
  // of three.
  for (const Case& c : std::vector<Case>{{3, 1, 0, 0, true},
                                         {3, 1, 1, 0, false},
                                         {3, 1, 2, 0, false},
                                         {4, 1, 3, 0, true},
                                         {4, 1, 2, 0, false},
                                         {1, 4, 0, 3, true},
                                         {1, 4, 0, 1, false},
                                         {7, 7, 6, 6, true},
                                         {7, 7, 5, 6, false}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " pixel " << c.x << "," << c.y);
    cinema::BaseBitmap* a = cinema::BaseBitmap::Alloc();
    ASSERT_EQ(a->Init(c.w, c.h), cinema::kImageOk);
    const uint64_t before = PictureFingerprint(a);
    // The smallest possible change, one step of blue on a blank picture, so a pixel that is read
    // must count down to its lowest bit.
    a->SetPixel(c.x, c.y, 0, 0, 1);
    EXPECT_EQ(PictureFingerprint(a) != before, c.seen);
    cinema::BaseBitmap::Free(a);
  }

  // Each channel has a place of its own: red, green and blue changes give different prints.
  std::vector<uint64_t> prints;
  for (const auto& [r, g, b] : std::vector<std::array<int, 3>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) {
    cinema::BaseBitmap* p = cinema::BaseBitmap::Alloc();
    ASSERT_EQ(p->Init(1, 1), cinema::kImageOk);
    p->SetPixel(0, 0, r, g, b);
    prints.push_back(PictureFingerprint(p));
    cinema::BaseBitmap::Free(p);
  }
  EXPECT_NE(prints[0], prints[1]);
  EXPECT_NE(prints[1], prints[2]);
  EXPECT_NE(prints[0], prints[2]);
}

TEST_F(ReportSelfTestTest, CommandLineOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string folder, scene;
    bool render;
  };
  const std::vector<Case> cases{
      {{"host", "-vt_report_test", "out"}, "out", "", false},
      {{"host", "-vt_report_test=out/a b"}, "out/a b", "", false},
      // No value after the option: nothing is set.
      {{"host", "-vt_report_test"}, "", "", false},
      // An empty value counts as no run.
      {{"host", "-vt_report_test="}, "", "", false},
      // The next argument is the value, whatever it looks like.
      {{"host", "-vt_report_test", "-vt_report_render"}, "-vt_report_render", "", false},
      // The later of two options holds.
      {{"host", "-vt_report_test=first", "-vt_report_test=second"}, "second", "", false},
      {{"host", "-vt_report_test=out", "-vt_report_scene", "a.scene.json", "-vt_report_render"},
       "out",
       "a.scene.json",
       true},
      {{"host", "-vt_report_scene=data/sample.scene.json"}, "", "data/sample.scene.json", false},
      {{"host", "-vt_report_scene"}, "", "", false},
      // Options that only begin like these are someone else's.
      {{"host", "-vt_report_testing", "-vt_report_scenes=x", "-vt_report_render2", "-vt_report_test_x=y"},
       "",
       "",
       false},
      // The program itself is scanned too.
      {{"-vt_report_test=self"}, "self", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Without this reset a case that expects an empty folder or scene would still see the values
    // of the case before it.
    ResetReportTestOptions();
    Parse(c.args);
    const ReportTestOptions options = PendingReportTestOptions();
    EXPECT_EQ(options.folder, c.folder);
    EXPECT_EQ(options.scene, c.scene);
    EXPECT_EQ(options.render, c.render);
    // Parsing alone does not mark the run as started; RunReportSelfTest does that. While it is
    // unset, the options just wait for the start-up message.
    EXPECT_FALSE(options.started);
  }

  // Missing arguments are skipped; a null list is nothing.
  ResetReportTestOptions();
  std::string option = "-vt_report_test", value = "kept";
  // The option is followed by a null entry and only then by "kept". The null means the option has
  // no value: the parser must not reach past it and take "kept" as the folder.
  char* with_gap[] = {nullptr, option.data(), nullptr, value.data()};
  ParseReportTestArgs(4, with_gap);
  EXPECT_EQ(PendingReportTestOptions().folder, "");
  ParseReportTestArgs(3, nullptr);
  EXPECT_EQ(PendingReportTestOptions().folder, "");
}

TEST_F(ReportSelfTestTest, WithoutAnOutputFolderNothingRuns) {
  Parse({"host", "-vt_report_scene=x.scene.json"});
  EXPECT_FALSE(RunReportSelfTest());
  // The start is recorded even though the call returned false and no folder was given.
  EXPECT_TRUE(PendingReportTestOptions().started);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A run on the sample data alone: the four snapshot sets and the log, no progress file; a second
// start-up message does nothing, a later command line runs at once.
TEST_F(ReportSelfTestTest, ARunWithoutASceneWritesTheSnapshotsAndTheLogAndUsesItsFolderOnce) {
  // Neither "nested" nor "run" exists yet, so the run has to create the whole path.
  const fs::path out = dir_ / "nested" / "run";
  Parse({"host", "-vt_report_test=" + out.string()});
  ASSERT_TRUE(RunReportSelfTest());
  // The run takes the folder out of the pending options, and that is what makes the repeated call
  // further down return false.
  EXPECT_EQ(PendingReportTestOptions().folder, "");

  for (const std::string name : {"default", "demo", "demo_scrolled", "demo_allvps"}) {
    SCOPED_TRACE(name);
    LoadedPicture view(out / (name + ".png"));
    ASSERT_NE(view.bitmap, nullptr);
    EXPECT_EQ(view.bitmap->GetBw(), 1332);
    EXPECT_EQ(view.bitmap->GetBh(), 1212);
    LoadedPicture page(out / (name + "_page1.png"));
    LoadedPicture page2x(out / (name + "_page1@2x.png"));
    ASSERT_NE(page.bitmap, nullptr);
    ASSERT_NE(page2x.bitmap, nullptr);
    EXPECT_EQ(page.bitmap->GetBw(), 560);
    EXPECT_EQ(page.bitmap->GetBh(), 792);
    // The 2x picture has exactly twice the pixels each way: 560 x 792 becomes 1120 x 1584.
    EXPECT_EQ(page2x.bitmap->GetBw(), 1120);
    EXPECT_EQ(page2x.bitmap->GetBh(), 1584);
    EXPECT_TRUE(ReadFile(out / (name + ".pdf")).starts_with("%PDF-1.4"));
  }
  EXPECT_FALSE(fs::exists(out / "report_progress.txt"));

  const std::string text = ReadFile(out / "report_test.txt");
  const std::vector<std::string> lines = Lines(text);
  for (const std::string name : {"default", "demo", "demo_scrolled", "demo_allvps"}) {
    // The two PDF labels end in a space because the error or checker message is appended after it,
    // and that message is empty on success. Page pictures have no label here, since they are
    // logged only when saving fails.
    for (const std::string& label : {"PASS  " + name + ".png written", "PASS  " + name + ".pdf written ",
                                    "PASS  " + name + ".pdf well formed "})
      EXPECT_NE(std::find(lines.begin(), lines.end(), label), lines.end()) << label;
  }
  // Every line is a check, a detail or the font report; the verdict counts the failed checks.
  const auto failed = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("FAIL  "); });
  for (const std::string& line : lines) {
    if (line.empty() || line == lines.back()) continue;
    EXPECT_TRUE(line.starts_with("PASS  ") || line.starts_with("FAIL  ") || line.starts_with("      ") ||
                line.starts_with("font ") || line.starts_with("  "))
        << line;
  }
  // Guards the size() - 2 index below, which would wrap around to a huge number on a log of fewer
  // than two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "");
  // The expected verdict is worked out from the FAIL lines found in the log, so this test holds
  // even when some check outside the labels above fails.
  EXPECT_EQ(lines.back(), failed == 0 ? "ALL PASSED" : std::to_string(failed) + " FAILURE(S)");
  // Lines hides whether the text ends in a line feed, so the raw text is checked for it here.
  EXPECT_TRUE(text.ends_with(lines.back() + "\n"));

  // The start-up message again: the folder was used, nothing runs.
  fs::remove_all(out);
  // The folder was deleted just before, so if it came back that would prove a second run.
  EXPECT_FALSE(RunReportSelfTest());
  EXPECT_FALSE(fs::exists(out));

  // A command line after start-up runs at once, into its own folder.
  const fs::path later = dir_ / "later";
  // No RunReportSelfTest call follows: once the start has been recorded, parsing a command line
  // with a folder starts the run by itself.
  Parse({"host", "-vt_report_test", later.string()});
  EXPECT_TRUE(fs::exists(later / "report_test.txt"));
  EXPECT_FALSE(fs::exists(out));
}

// A link planted in the output folder under a picture's name is replaced by the picture, its
// target never written; a picture that cannot be saved (a folder holds its name) fails the run.
TEST_F(ReportSelfTestTest, PicturesReplaceLinksInTheFolderAndAFailedOneFailsTheRun) {
  std::ofstream(dir_ / "victim.txt") << "keep";
  // The first argument is the target and the second is the link, so writing through
  // default_page1.png would overwrite victim.txt.
  fs::create_symlink(dir_ / "victim.txt", dir_ / "default_page1.png");
  // The folder has a child, so it cannot be cleared away as an empty folder and the picture has no
  // way to take its name.
  fs::create_directories(dir_ / "demo_page1@2x.png" / "in the way");
  Parse({"host", "-vt_report_test=" + dir_.string()});
  ASSERT_TRUE(RunReportSelfTest());
  EXPECT_EQ(ReadFile(dir_ / "victim.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(dir_ / "default_page1.png"));
  LoadedPicture page(dir_ / "default_page1.png");
  ASSERT_NE(page.bitmap, nullptr);
  EXPECT_EQ(page.bitmap->GetBw(), 560);
  const std::vector<std::string> lines = Lines(ReadFile(dir_ / "report_test.txt"));
  std::vector<std::string> failed;
  for (const std::string& line : lines)
    if (line.starts_with("FAIL  ")) failed.push_back(line);
  // Comparing the full list shows that this one picture fails alone: its 1x partner and the other
  // snapshots are still written, and the replaced link counts as a success.
  EXPECT_EQ(failed, std::vector<std::string>{"FAIL  demo_page1@2x.png written"});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "1 FAILURE(S)");
}

TEST_F(ReportSelfTestTest, TheFontReportEndsItsLineBeforeTheNextCheck) {
  Parse({"host", "-vt_report_test=" + dir_.string()});
  ASSERT_TRUE(RunReportSelfTest());
  const std::vector<std::string> lines = Lines(ReadFile(dir_ / "report_test.txt"));
  // The entry count is the last line of the font report. Without a line feed after it, the first
  // check would be glued to its end, and the expected line would not be found on its own.
  const auto entries = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.starts_with("  font list entries: "); });
  ASSERT_NE(entries, lines.end());
  ASSERT_NE(entries + 1, lines.end());
  EXPECT_EQ(*(entries + 1), "PASS  default.png written");
}

TEST_F(ReportSelfTestTest, ALogThatCannotBeWrittenSaysSoOnTheConsole) {
  // A folder where the log would go: the file cannot replace it.
  fs::create_directories(dir_ / "report_test.txt");
  cinema::testing::ConsoleCapture console;
  Parse({"host", "-vt_report_test=" + dir_.string()});
  // The result says that a run took place, not that its log was saved, so it stays true here.
  EXPECT_TRUE(RunReportSelfTest());
  std::vector<std::string> about_log;
  for (const std::string& line : console.Texts())
    if (line.find("report_test.txt") != std::string::npos) about_log.push_back(line);
  // Exactly one console line may name the log file: the failure is reported, and not repeated.
  ASSERT_EQ(about_log.size(), 1u);
  EXPECT_EQ(about_log[0], "[Projector] report self test: cannot write " + (dir_ / "report_test.txt").string());
  EXPECT_TRUE(fs::is_directory(dir_ / "report_test.txt"));
}

// Adds what WriteReportSnapshot needs besides a report. The members are built along with the test
// object, before SetUp resets the host, and they are shared by all snapshots within one test.
class ReportSnapshotTest : public ReportSelfTestTest {
 protected:
  cinema::RbSceneData scene_ = BuildSampleSceneData();
  RbFrameStore frames_;
  TestLog log_;
};

TEST_F(ReportSnapshotTest, ASnapshotWritesItsPicturesAndPdfWithThreeChecksAndItsPageCount) {
  RbReport report = MakeDemoReport(scene_);
  // Counted here without any frame states, whereas the snapshot passes those of the frame store.
  // The expected text below relies on both giving the same number of pages.
  const std::size_t page_count = PaginateReport(report, scene_, {}).size();
  ASSERT_GE(page_count, 2u);
  WriteReportSnapshot(dir_, "demo", report, scene_, frames_, 1332, 1212, 0, 0, log_);
  WriteReportSnapshot(dir_, "demo_scrolled", report, scene_, frames_, 1332, 1212, 700, 860, log_);
  EXPECT_EQ(log_.failures, 0);
  const std::string count = std::to_string(page_count);
  EXPECT_EQ(log_.text,
            "PASS  demo.png written\nPASS  demo.pdf written \nPASS  demo.pdf well formed \n      demo: " + count +
                " page(s)\nPASS  demo_scrolled.png written\nPASS  demo_scrolled.pdf written \n"
                "PASS  demo_scrolled.pdf well formed \n      demo_scrolled: " +
                count + " page(s)\n");
  // The scroll offsets touch only the editor's picture: the pages are the same.
  for (std::size_t n = 1; n <= page_count; ++n) {
    const std::string page = "_page" + std::to_string(n);
    // Two missing files would also compare equal, both being empty strings. The log comparison
    // above rules out failed saves, because each of those adds a FAIL line.
    EXPECT_EQ(ReadFile(dir_ / ("demo" + page + ".png")), ReadFile(dir_ / ("demo_scrolled" + page + ".png")));
    EXPECT_EQ(ReadFile(dir_ / ("demo" + page + "@2x.png")), ReadFile(dir_ / ("demo_scrolled" + page + "@2x.png")));
  }
  // One page past the end must not exist, which catches a loop that runs too far.
  EXPECT_FALSE(fs::exists(dir_ / ("demo_page" + std::to_string(page_count + 1) + ".png")));
  // The snapshot works on its own copy.
  EXPECT_EQ(report, MakeDemoReport(scene_));
}

TEST_F(ReportSnapshotTest, FilesThatCannotBeWrittenFailTheirChecks) {
  cinema::testing::Failures failures;
  failures.file_writes = true;
  cinema::testing::SetFailures(failures);
  WriteReportSnapshot(dir_, "default", NewReport(), scene_, frames_, 1332, 1212, 0, 0, log_);
  // Cleared right after the call, so the injected failure covers the snapshot alone and not the
  // rest of the test.
  cinema::testing::SetFailures({});
  const std::vector<std::string> lines = Lines(log_.text);
  ASSERT_EQ(lines.size(), 6u) << log_.text;
  EXPECT_EQ(lines[0], "FAIL  default.png written");
  // The page pictures that could not be saved fail too.
  EXPECT_EQ(lines[1], "FAIL  default_page1.png written");
  EXPECT_EQ(lines[2], "FAIL  default_page1@2x.png written");
  // "FAIL  default.pdf written " is 26 characters long, so a longer line means that the writer's
  // error text follows it.
  EXPECT_TRUE(lines[3].starts_with("FAIL  default.pdf written ") && lines[3].size() > 26) << lines[3];
  // Nothing follows the trailing space: the structure check is not run on a PDF that was not
  // written, so it leaves no message, yet the line still counts as a failure.
  EXPECT_EQ(lines[4], "FAIL  default.pdf well formed ");
  EXPECT_EQ(lines[5], "      default: 1 page(s)");
  // The editor picture, two page pictures and two PDF checks make five; the page count is a detail
  // and does not add to it.
  EXPECT_EQ(log_.failures, 5);
  EXPECT_FALSE(fs::exists(dir_ / "default.pdf"));
}

TEST_F(ReportSnapshotTest, ACanvasThatCannotBeginWritesNothingButItsFailure) {
  cinema::testing::Failures failures;
  failures.all_allocations = true;
  cinema::testing::SetFailures(failures);
  WriteReportSnapshot(dir_, "default", NewReport(), scene_, frames_, 1332, 1212, 0, 0, log_);
  cinema::testing::SetFailures({});
  // The first canvas fails before any file is touched, so the snapshot stops there, without PDF
  // checks or a page count line.
  EXPECT_EQ(log_.text, "FAIL  default: canvas\n");
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ReportSnapshotTest, SavePngNeedsABitmap) {
  EXPECT_FALSE(SavePng(nullptr, dir_ / "none.png"));
  EXPECT_FALSE(fs::exists(dir_ / "none.png"));
  cinema::BaseBitmap* bitmap = cinema::BaseBitmap::Alloc();
  ASSERT_EQ(bitmap->Init(3, 2), cinema::kImageOk);
  EXPECT_TRUE(SavePng(bitmap, dir_ / "small.png"));
  // Saving does not create missing folders; whoever calls it has to make them first.
  EXPECT_FALSE(SavePng(bitmap, dir_ / "no_such_folder" / "small.png"));
  cinema::BaseBitmap::Free(bitmap);
  LoadedPicture back(dir_ / "small.png");
  ASSERT_NE(back.bitmap, nullptr);
  EXPECT_EQ(back.bitmap->GetBw(), 3);
}

// The unit checks' own lines, after whatever the editor checks logged, in their order.
const std::vector<std::string> kUnitLabels{
    "RbFixed(12.5, 2) == 12.50",
    "RbFixed(-0.004, 2) == 0.00 (no negative zero)",
    "RbFixed rounds",
    "WinAnsi: e acute, en dash, times",
    "WinAnsi: minus sign folds to hyphen",
    "Helvetica metrics: 'Helvetica' at 10 pt",
    "RbWrap keeps every line inside the width",
    "RbWrap keeps hard breaks and empty lines",
    "Hero layout has three frames",
    "Hero main frame has its projector's shape (3840 x 2400)",
    "Hero small frame spans two columns",
    "a single frame 'from projector' has exactly the projector's shape",
    "a single 16:9 frame is exactly 16:9",
    "a machine the lens could not reach is printed in red",
    "and the table says underneath what the red means",
    "an expanded rig prints its note and a line per machine",
    "'Flag shifts out of lens range' off: no red, and no legend either",
    "a folded rig keeps the note that says it is several machines",
    "report loads back from the document",
    "every section and block survives the round trip",
    "new ids stay clear of the loaded ones",
};

// Drops everything before the first unit check. The search matches the end of the line, so it
// finds that check whether it passed or failed. If it is absent the result is empty, and the
// comparisons in the callers fail.
std::vector<std::string> UnitLines(const TestLog& log) {
  const std::vector<std::string> lines = Lines(log.text);
  auto first = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with("  " + kUnitLabels.front()); });
  return {first, lines.end()};
}

TEST_F(ReportSelfTestTest, UnitChecksPassOnTheSampleDataWithTheirLabelsInOrder) {
  cinema::RbSceneData scene = BuildSampleSceneData();
  TestLog log;
  ReportUnitChecks(log, scene);
  std::vector<std::string> expected;
  for (const std::string& label : kUnitLabels) expected.push_back("PASS  " + label);
  // The whole list is compared, so a missing, extra, renamed or reordered check fails as surely as
  // one that did not pass.
  EXPECT_EQ(UnitLines(log), expected);
}

TEST_F(ReportSelfTestTest, WithoutADocumentTheStorageChecksAreLeftOut) {
  cinema::RbSceneData scene = BuildSampleSceneData();
  TestLog log;
  cinema::testing::Failures failures;
  failures.all_allocations = true;
  cinema::testing::SetFailures(failures);
  ReportUnitChecks(log, scene);
  cinema::testing::SetFailures({});
  const std::vector<std::string> lines = UnitLines(log);
  // Of the 21 labels the last three need a document, which cannot be allocated here. They are left
  // out, not logged as failures, so 21 - 3 = 18 remain.
  ASSERT_EQ(lines.size(), 18u) << log.text;
  EXPECT_EQ(lines.back(), "PASS  a folded rig keeps the note that says it is several machines");
}

TEST_F(ReportSelfTestTest, TheHeroShapeCheckFailsForSquareProjectorCameras) {
  // Square projector cameras: the hero's main frame takes their shape and fails its check; the
  // grid and a 16:9 frame are unchanged.
  cinema::RbSceneData scene = BuildSampleSceneData();
  for (auto& camera : scene.cameras)
    if (camera.width > 0) camera.width = camera.height = 1000;
  TestLog log;
  ReportUnitChecks(log, scene);
  const std::vector<std::string> lines = UnitLines(log);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FAIL  Hero main frame has its projector's shape (3840 x 2400)"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PASS  Hero small frame spans two columns"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PASS  a single 16:9 frame is exactly 16:9"), lines.end());
}

// One rig of two machines whose second machine is aimed 8.83 degrees down and, when asked, out
// of its lens's reach.
cinema::RbSceneData RigScene(bool out_of_range) {
  cinema::RbSceneData scene;
  cinema::RbProjectorInfo& rig = scene.projectors.emplace_back();
  rig.id = "P1";
  rig.name = "Left";
  rig.rigRows = 2;
  rig.resolutionWidth = 3840;
  rig.resolutionHeight = 2400;
  rig.imageCircleKnown = true;
  // The first machine keeps its default values and serves as the one without a problem; only the
  // second is filled in below.
  rig.units.resize(2);
  rig.units[1].index = 1;
  rig.units[1].row = 1;
  // The shift is -90 in both variants. Only outOfRange, missDistance and overshootV change with
  // the parameter, so a difference in the scanned text comes from those and not from the shift
  // itself.
  rig.units[1].shiftV = -90;
  rig.units[1].outOfRange = out_of_range;
  rig.units[1].missDistance = out_of_range ? 12 : 0;
  rig.units[1].rotation = {0, 8.83, 0};
  rig.units[1].overshootV = out_of_range;
  return scene;
}

// The smallest report the scan can work on: one section whose first block is the placement table.
// That position matters, since the scan looks at the first block.
RbReport PlacementReport() {
  RbReport report;
  RbSection& section = AppendSection(report, "Placement");
  AppendTableBlock(report, section, RbTableKind::Placement);
  return report;
}

TEST_F(ReportSelfTestTest, RigTableScanFindsRedLegendMachineLinesAndNote) {
  struct Case {
    bool out_of_range, expand, flag;
    RbRigTextFlags want;
  };
  // The first two flags are expected only in the first row, where the machine is out of range, the
  // rig is expanded and flagging is on. Each later row switches off one of the three.
  for (const Case& c : std::vector<Case>{{true, true, true, {true, true, true, true}},
                                         {true, true, false, {false, false, true, true}},
                                         {false, true, true, {false, false, true, true}},
                                         {true, false, true, {false, false, false, true}}}) {
    SCOPED_TRACE(::testing::Message() << c.out_of_range << c.expand << c.flag);
    // Built anew for each case because the scan stores the two switches in the report it is given,
    // as the next expectations show.
    RbReport report = PlacementReport();
    const RbRigTextFlags got = ScanRigTableText(report, RigScene(c.out_of_range), c.expand, c.flag);
    EXPECT_EQ(report.sections[0].blocks[0].expandStacks, c.expand);
    EXPECT_EQ(report.sections[0].blocks[0].flagShifts, c.flag);
    // For a folded rig the red and legend results are not compared; only pitch and machines are.
    if (c.expand) { EXPECT_EQ(got.red, c.want.red); }
    if (c.expand) { EXPECT_EQ(got.legend, c.want.legend); }
    EXPECT_EQ(got.pitch, c.want.pitch);
    EXPECT_EQ(got.machines, c.want.machines);
  }
  // A report without a first block has nothing to scan.
  RbReport empty;
  const RbRigTextFlags none = ScanRigTableText(empty, RigScene(true), true, true);
  EXPECT_FALSE(none.red || none.legend || none.pitch || none.machines);
}

}  // namespace
}  // namespace talvo
