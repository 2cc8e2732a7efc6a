// The self test's checks on a scene file: the log lines that describe the projectors and rigs,
// the rig checks against the generated hierarchy, the snapshot or the render probes and the
// report window, the hand-over of the document to the host, and the single failing line of a
// scene that does not load.
#include "report/selftest/report_scene_checks.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/dialog.h"
#include "cinema/entry.h"
#include "cinema/object.h"
#include "cinema/scene_file.h"
#include "core/plugin_folder.h"
#include "module_fixture.h"
#include "networkconfig/network_test_support.h"
#include "picture_files.h"
#include "projector/projector_params.h"
#include "projector/projector_switches.h"
#include "report/report_builder_dialog.h"
#include "report/scene/report_scene_data.h"
#include "report/selftest/report_test_log.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the test. Binary mode keeps carriage returns, which the version text has to strip.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The progress file's texts without their "<seconds> s  " prefix, which every line must have.
std::vector<std::string> ProgressTexts(const std::filesystem::path& folder, const char* file = "report_progress.txt") {
  // The pattern takes exactly two spaces after the unit, so the further two that indent an outcome
  // stay in the text: "0.4 s    picture" gives "  picture".
  std::vector<std::string> texts;
  static const std::regex prefix(R"(^\d+\.\d s  (.*)$)");
  for (const std::string& line : Lines(ReadFile(folder / file))) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, prefix)) << line;
    // A line without the prefix leaves the match empty. It is kept whole, so the list still has
    // one entry per line and later indices stay right.
    texts.push_back(m.size() > 1 ? m[1].str() : line);
  }
  return texts;
}

// Searches anywhere in the line, so a pattern that must cover the start or the end needs its own ^
// or $.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex re(pattern);
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (std::regex_search(line, re)) found.push_back(line);
  return found;
}

// The sample installation's first object only: one projector, a single machine.
constexpr const char* kOneProjectorScene = R"({"format": "cinema.scene", "version": 1, "name": "One",
  "objects": [{"type": 1067157, "name": "Solo", "guid": "7a1c0000000000b1",
               "matrix": [0, 250, -600, 1, 0, 0, 0, 1, 0, 0, 0, 1],
               "parameters": {"2002": {"float": 400.0}, "2003": {"float": 600.0}}}]})";
// A valid scene without objects: it loads, unlike the broken files of the first test, and so
// reaches the steps after loading.
constexpr const char* kEmptyScene = R"({"format": "cinema.scene", "version": 1, "name": "Empty", "objects": []})";

class SceneChecksTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // The output folder is made beforehand, since the checks write their progress file into it
    // from their first step.
    std::filesystem::create_directories(Out());
  }
  // Scene files go beside the output folder, not into it, so they do not count among the files
  // that a run writes. The temporary stream is closed at the end of its statement, so the text is
  // on disk when the path is returned.
  std::filesystem::path WriteScene(const char* name, const char* text) {
    const std::filesystem::path path = scratch_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path Out() const { return scratch_.path() / "out"; }

  common_drave::testing::ScratchDir scratch_{"talvo-scene-checks"};
};

TEST_F(SceneChecksTest, ASceneThatDoesNotLoadGivesOneFailingLineAndNothingElse) {
  struct Case {
    std::filesystem::path file;
    bool render;
  };
  // Two ways to fail, a file that is not there and a file that does not parse into a scene: cut
  // off in the middle of its JSON, or valid JSON that is an array. Both values of the render flag
  // occur, as loading comes before the flag is looked at.
  const Case cases[] = {
      {scratch_.path() / "missing.scene.json", false},
      {scratch_.path() / "missing.scene.json", true},
      {WriteScene("broken.scene.json", "{\"format\": \"cinema.scene\", \"objects\": [{"), true},
      {WriteScene("other.json", "[1, 2, 3]"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    // Starts each case without the progress lines of the one before, which would otherwise be able
    // to mix with its own.
    std::filesystem::remove(Out() / "report_progress.txt");
    std::string error;
    // Loading the file directly first yields the error text from which the expected line is built,
    // so the test does not depend on the loader's wording.
    ASSERT_EQ(cinema::LoadDocument(cinema::Filename(c.file), &error), nullptr);
    ASSERT_FALSE(error.empty());

    talvo::TestLog log;
    talvo::RunSceneChecks(Out(), c.file, c.render, log);
    // Compares the whole log, so a further line from any later step would fail the case.
    EXPECT_EQ(log.text, "FAIL  scene loads: " + c.file.string() + " (" + error + ")\n");
    EXPECT_EQ(log.failures, 1);
    EXPECT_EQ(ProgressTexts(Out()), std::vector<std::string>{"loading " + c.file.string()});
    // No document may have reached the host, not even in the cases with the render flag.
    EXPECT_EQ(cinema::ListDocuments().size(), 0u);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Out())) ++files;
    EXPECT_EQ(files, 1);  // the progress file alone
  }
}

TEST_F(SceneChecksTest, WithoutADatabaseTheSceneLineSaysUnknown) {
  talvo::TestLog log;
  talvo::RunSceneChecks(Out(), WriteScene("empty.scene.json", kEmptyScene), false, log);
  EXPECT_EQ(Lines(log.text)[1], "      scene: 0 projector(s), 2 camera choice(s), database unknown");
  EXPECT_EQ(log.failures, 0) << log.text;
}

#if defined(TALVO_PLUGIN_DIR) && defined(TALVO_SAMPLE_SCENE) && defined(TALVO_DATA_DIR)

// Runs with the plugin started on its real data. The tests from here on are compiled when the
// build names the plugin folder, the sample scene and the data folder.
class SampleSceneChecksTest : public SceneChecksTest {
 protected:
  void SetUp() override {
    SceneChecksTest::SetUp();
    talvo::ResetBackgroundThreads();
    // The folder must be known to the host before PluginStart.
    cinema::host::SetPluginFolder(cinema::Filename(TALVO_PLUGIN_DIR));
    ASSERT_TRUE(PluginStart());
    // Line breaks at the end are stripped because the version is compared as part of a single log
    // line.
    version_ = ReadFile(std::filesystem::path(TALVO_DATA_DIR) / "DATABASE_VERSION");
    while (!version_.empty() && (version_.back() == '\n' || version_.back() == '\r')) version_.pop_back();
  }
  void TearDown() override {
    // The plugin is ended first, then its threads are stopped and reset, and the base class comes
    // last.
    c4d_main(cinema::kEntryEnd, nullptr, nullptr, nullptr);
    talvo::StopBackgroundThreads();
    talvo::ResetBackgroundThreads();
    SceneChecksTest::TearDown();  // frees the documents handed to the host
  }
  std::string version_;
};

// Projector 02 stands in a rig of two machines, one above the other; Projector 01 is single.
TEST_F(SampleSceneChecksTest, TheSampleIsDescribedAndItsRigMatchesTheTable) {
  talvo::TestLog log;
  // Runs without the render flag, so the log should hold the description, the rig checks and the
  // snapshot's lines, and nothing about probes or a window.
  talvo::RunSceneChecks(Out(), TALVO_SAMPLE_SCENE, false, log);
  // Lux: P1 5000 lm / (4 x 2.25 m) = 555.6; P2 2 x 5000 lm over 281.6 / 0.8 = 352 cm by
  // 198 cm = 1434.8. The machines' shifts: 20 / 352 = 0.05682 widths, shown with the vertical
  // gain 2 x 1920 / 1080: 0.20202, cut to 20.20 %.
  const std::vector<std::string> expected = {
      std::string("PASS  scene loads: ") + TALVO_SAMPLE_SCENE,
      "      scene: 2 projector(s), 5 camera choice(s), database " + version_,
      "      P1 Projector 01 |  Custom projector |  | 1920x1080 | lux 556 | tilt 0.0 | lens 0.0 / 250.0 / -600.0 cm "
      "| HPB 0.0 / 0.0 / 0.0 | shift 0.00 / 0.00 % | rig 1x1 fits",
      "      P2 Projector 02 |  Custom projector |  | 1920x1080 | lux 1435 | tilt 16.5 | lens 400.0 / 330.0 / -270.0 cm "
      "| HPB 0.0 / -16.5 / 0.0 | shift 0.00 / 0.00 % | rig 2x1 fits",
      "        P2.a slot 0,0 | offset 0.0 / -20.0 | lens 400.0 / 310.8 / -275.7 cm | HPB 0.0 / -16.5 / 0.0 "
      "| shift 0.00 / 20.20 %",
      "        P2.b slot 1,0 | offset 0.0 / 20.0 | lens 400.0 / 349.2 / -264.3 cm | HPB 0.0 / -16.5 / 0.0 "
      "| shift 0.00 / -20.20 %",
      "PASS  P2: the rig has been built",
      "PASS  P2.0,0 built machine has a line in the table",
      "PASS  P2.0,0 lens exit is where the cache puts it: table 400.0 / 310.8 / -275.7 cache 400.0 / 310.8 / -275.7",
      "PASS  P2.0,0 stands parallel to the rig",
      "PASS  P2.0,0 points where the rig points: table HPB 0.0 / -16.5 / 0.0 rig HPB 0.0 / -16.5 / 0.0",
      "PASS  P2.1,0 built machine has a line in the table",
      "PASS  P2.1,0 lens exit is where the cache puts it: table 400.0 / 349.2 / -264.3 cache 400.0 / 349.2 / -264.3",
      "PASS  P2.1,0 stands parallel to the rig",
      "PASS  P2.1,0 points where the rig points: table HPB 0.0 / -16.5 / 0.0 rig HPB 0.0 / -16.5 / 0.0",
      "PASS  P2: one built machine per table line (2 built, 2 lines)",
  };
  const std::vector<std::string> lines = Lines(log.text);
  // Has to stop the test when the log is too short, because the range taken below would otherwise
  // run past its end.
  ASSERT_GE(lines.size(), expected.size()) << log.text;
  // Compares the beginning of the log alone; the snapshot adds lines of its own after it, for
  // which the next check asks that none failed.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  EXPECT_EQ(Matching(lines, "^FAIL  "), std::vector<std::string>{}) << log.text;
  EXPECT_EQ(Matching(lines, "probe|window"), std::vector<std::string>{});

  const std::vector<std::string> progress = {"loading " + std::string(TALVO_SAMPLE_SCENE), "loaded; building caches",
                                             "caches built", "scene read: 2 projector(s), 5 camera choice(s)",
                                             "snapshot"};
  // The order matters here: "caches built" has to come before "scene read", and "snapshot" is the
  // last step on this path.
  EXPECT_EQ(ProgressTexts(Out()), progress);
  EXPECT_EQ(cinema::ListDocuments().size(), 0u);  // the loaded document was freed
  for (const char* file : {"scene.png", "scene.pdf", "scene_page1.png"})
    EXPECT_TRUE(std::filesystem::exists(Out() / file)) << file;
  // Neither a probe picture nor an open window may be left by a run without the flag.
  EXPECT_FALSE(std::filesystem::exists(Out() / "probe_1.png"));
  EXPECT_EQ(cinema::OpenDialogs().size(), 0u);
}

TEST_F(SampleSceneChecksTest, SingleMachinesGiveNoUnitLinesAndNoRigChecks) {
  talvo::TestLog log;
  talvo::RunSceneChecks(Out(), WriteScene("one.scene.json", kOneProjectorScene), false, log);
  const std::vector<std::string> lines = Lines(log.text);
  ASSERT_GE(lines.size(), 3u) << log.text;
  EXPECT_EQ(lines[1], "      scene: 1 projector(s), 3 camera choice(s), database " + version_);
  // Tests the start of the line, as the name and numbering are the point here and the measured
  // values are covered by the sample's test.
  EXPECT_EQ(lines[2].rfind("      P1 Solo | ", 0), 0u) << lines[2];
  // Eight spaces mark a machine's line: six from the log's indent for details and two from the
  // line itself.
  EXPECT_EQ(Matching(lines, "^        |rig has been built|built machine"), std::vector<std::string>{});
  EXPECT_EQ(log.failures, 0) << log.text;
}

TEST_F(SampleSceneChecksTest, WithTheRenderFlagTheProbesRenderAndTheHostTakesTheDocument) {
  talvo::TestLog log;
  talvo::RunSceneChecks(Out(), TALVO_SAMPLE_SCENE, true, log);
  const std::vector<std::string> lines = Lines(log.text);
  const std::vector<std::string> probes = Matching(lines, "^      probe ");
  // The end anchor right after the time leaves no room for a failure text in brackets, so a probe
  // passes here when it rendered without complaint.
  const std::string seconds = R"( in \d+\.\d\d s$)";
  const char* labels[] = {"standard renderer, content", "viewport renderer, content", "standard renderer, test pattern",
                          "viewport renderer, test pattern"};
  // Four lens probes and the top view. The card and content pair adds a verdict line instead,
  // which the pattern does not match.
  ASSERT_EQ(probes.size(), 5u) << log.text;
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(
        std::regex_match(probes[k], std::regex(std::string("      probe ") + labels[k] + ": picture" + seconds)))
        << probes[k];
  EXPECT_EQ(probes[4].rfind("      probe top view: bounds ", 0), 0u) << probes[4];
  EXPECT_EQ(Matching(lines, "^PASS  renders: 'Show test pattern' changes the picture \\(card vs content\\)$").size(),
            1u)
      << log.text;
  const std::vector<std::string> window = Matching(lines, "window");
  ASSERT_EQ(window.size(), 2u) << log.text;
  // Cutting off the mark leaves the verdict untested at this point; the window's own test below
  // asks for PASS.
  EXPECT_EQ(window[0].substr(6), "window: the Report Builder opens on the scene");
  EXPECT_EQ(window[1], "      renders run in the window: see dialog_test.txt and dialog_progress.txt");
  // The hint at the window's files must close the log, since the checks return while that test is
  // still to run.
  EXPECT_EQ(lines.back(), window[1]);
  EXPECT_EQ(Matching(lines, "scene\\.png|snapshot"), std::vector<std::string>{});

  // Every probe is announced, then its outcome; the window comes last.
  const std::vector<std::string> progress = ProgressTexts(Out());
  // Four lines up to "scene read", an announcement and an outcome for each of the four lens
  // probes, two lines for the pair, two for the top view and one for the window: 17 in all. Probe
  // k is therefore announced at 4 + 2k with its outcome at 5 + 2k, which puts the pair at 12 and
  // the window at 16.
  ASSERT_EQ(progress.size(), 4u + 2 * 4 + 2 + 2 + 1) << ReadFile(Out() / "report_progress.txt");
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(progress[4 + 2 * k], std::string("probe ") + labels[k] + " from P1");
    EXPECT_TRUE(std::regex_match(progress[5 + 2 * k], std::regex("  picture" + seconds))) << progress[5 + 2 * k];
  }
  EXPECT_EQ(progress[12], "probe test pattern on / off from P1");
  EXPECT_EQ(progress[13], "  two pictures");
  EXPECT_EQ(progress[14], "probe top view");
  // The framing text is taken from the log, so this also shows that log and progress file report
  // the same framing.
  EXPECT_EQ(progress[15], "  picture -- " + probes[4].substr(std::string("      probe top view: ").size()));
  EXPECT_EQ(progress[16], "opening the Report Builder window");

  // The loaded document now belongs to the host, as its active document.
  ASSERT_EQ(cinema::ListDocuments().size(), 1u);
  EXPECT_EQ(cinema::GetActiveDocument(), cinema::ListDocuments()[0]);
  // The name comes from the scene file's "name" entry, which tells the loaded document from any
  // other.
  EXPECT_EQ(cinema::GetActiveDocument()->GetDocumentName().GetUtf8(), "Sample installation");

  // Every probe's picture at its size; the card and the content differ.
  struct Picture {
    const char* file;
    cinema::Int32 width, height;
  };
  std::vector<uint64_t> fingerprints;
  for (const Picture& p :
       {Picture{"probe_1.png", 320, 200}, Picture{"probe_2.png", 320, 200}, Picture{"probe_3.png", 320, 200},
        Picture{"probe_4.png", 320, 200}, Picture{"probe_card.png", 320, 200}, Picture{"probe_content.png", 320, 200},
        Picture{"probe_top.png", 480, 300}}) {
    // Reads the saved files back, so the sizes are those on disk and not just those asked of the
    // renderer.
    cinema::BaseBitmap* bitmap = LoadPicture(Out() / p.file);
    ASSERT_NE(bitmap, nullptr) << p.file;
    EXPECT_EQ(bitmap->GetBw(), p.width) << p.file;
    EXPECT_EQ(bitmap->GetBh(), p.height) << p.file;
    // Collected in the order of the list above, which puts the card at index 4 and the content at
    // index 5.
    fingerprints.push_back(talvo::PictureFingerprint(bitmap));
    cinema::BaseBitmap::Free(bitmap);
  }
  EXPECT_NE(fingerprints[4], fingerprints[5]);
  EXPECT_FALSE(std::filesystem::exists(Out() / "scene.png"));
}

// The window opens on the loaded scene as an asynchronous window of the test's size, and its own
// test renders every frame on its timer, writes its files and closes it.
TEST_F(SampleSceneChecksTest, TheWindowOpensOnTheSceneAndItsTestRunsOnItsTimer) {
  // Set before the run so that the window's timer follows the test's clock from the start and no
  // real waiting is needed.
  cinema::testing::UseFakeClock(50000);
  talvo::TestLog log;
  talvo::RunSceneChecks(Out(), TALVO_SAMPLE_SCENE, true, log);
  EXPECT_EQ(Matching(Lines(log.text), "^PASS  window: the Report Builder opens on the scene$").size(), 1u) << log.text;
  ASSERT_EQ(cinema::OpenDialogs().size(), 1u);
  cinema::GeDialog* window = cinema::OpenDialogs()[0];
  EXPECT_EQ(window->GetType(), cinema::kDialogAsync);
  EXPECT_EQ(window->GetPluginId(), 0);
  // The width and height repeat kViewWidth and kViewHeight, which are local to the checks' own
  // source, so a change there has to be made here as well.
  EXPECT_EQ(window->GetWidth(), 1332);
  EXPECT_EQ(window->GetHeight(), 1212);
  EXPECT_EQ(dynamic_cast<cinema::ReportBuilderDialog*>(window)->document, cinema::GetActiveDocument());

  // Each round moves the clock by one timer period and then lets the due jobs run. The limit of
  // 100 rounds keeps a window that never closes from hanging the test; the check after the loop
  // then fails.
  for (int tick = 0; tick < 100 && window->IsOpen(); ++tick) {
    cinema::testing::AdvanceClock(cinema::kReportTimerMs);
    cinema::testing::PumpJobs();
  }
  EXPECT_FALSE(window->IsOpen());
  const std::vector<std::string> window_log = Lines(ReadFile(Out() / "dialog_test.txt"));
  ASSERT_FALSE(window_log.empty());
  // The window's test writes its verdicts to its own file, so a failure in there would not show in
  // the log of RunSceneChecks.
  EXPECT_EQ(window_log.back(), "ALL PASSED") << ReadFile(Out() / "dialog_test.txt");
  EXPECT_EQ(ProgressTexts(Out(), "dialog_progress.txt").front(), "window open on Sample installation, 2 projector(s)");

  // A second run closes the first window and opens its own.
  talvo::TestLog again;
  // This run deletes the first window's object, so the pointer taken above must not be used from
  // here on.
  talvo::RunSceneChecks(Out(), TALVO_SAMPLE_SCENE, true, again);
  EXPECT_EQ(cinema::OpenDialogs().size(), 1u);
  EXPECT_EQ(Matching(Lines(again.text), "^PASS  window: ").size(), 1u) << again.text;
}

TEST_F(SampleSceneChecksTest, ProbesThatCannotRenderShowTheirFailureAndFailTheCardCheck) {
  cinema::testing::SetMainThreadOverride(false);  // the frame renderer refuses other threads
  talvo::TestLog log;
  talvo::RunSceneChecks(Out(), TALVO_SAMPLE_SCENE, true, log);
  // Lifted straight after the run, before the first ASSERT, so that a test that stops early cannot
  // leave the override on for the next one.
  cinema::testing::SetMainThreadOverride(std::nullopt);
  const std::vector<std::string> lines = Lines(log.text);
  // The word "renderer" keeps the top view's line out, which is logged with its framing and
  // without a failure text.
  const std::vector<std::string> probes = Matching(lines, "^      probe [a-z]+ renderer");
  ASSERT_EQ(probes.size(), 4u) << log.text;
  for (const std::string& line : probes)
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(: no picture in \d+\.\d\d s \(Nothing to render\.\)$)"))) << line;
  EXPECT_EQ(Matching(lines, "^FAIL  renders: 'Show test pattern' changes the picture").size(), 1u) << log.text;
  const std::vector<std::string> progress = ProgressTexts(Out());
  // The progress file sets the failure off with two dashes, where the log puts it in brackets.
  EXPECT_EQ(Matching(progress, "^  no picture in \\d+\\.\\d\\d s -- Nothing to render\\.$").size(), 4u);
  EXPECT_EQ(Matching(progress, "^  missing picture -- Nothing to render\\.$").size(), 1u);
  // For the top view the framing stands between the outcome and the failure, hence the free
  // stretch in the middle of the pattern.
  EXPECT_EQ(Matching(progress, "^  no picture -- .* -- Nothing to render\\.$").size(), 1u);
  for (const char* file : {"probe_1.png", "probe_card.png", "probe_content.png", "probe_top.png"})
    EXPECT_FALSE(std::filesystem::exists(Out() / file)) << file;
}

TEST_F(SampleSceneChecksTest, ASceneWithoutProjectorsRunsNoProbeButStillOpensTheWindow) {
  talvo::TestLog log;
  talvo::RunSceneChecks(Out(), WriteScene("empty.scene.json", kEmptyScene), true, log);
  const std::vector<std::string> lines = Lines(log.text);
  // With no first projector to look through, the whole set of probes is skipped, including the top
  // view and the pattern comparison.
  EXPECT_EQ(Matching(lines, "probe|renders:"), std::vector<std::string>{});
  ASSERT_EQ(Matching(lines, "window").size(), 2u) << log.text;
  const std::vector<std::string> progress = ProgressTexts(Out());
  EXPECT_EQ(Matching(progress, "probe"), std::vector<std::string>{});
  EXPECT_EQ(progress.back(), "opening the Report Builder window");
  // The document goes to the host even without projectors, so the hand-over does not depend on the
  // probes.
  EXPECT_EQ(cinema::ListDocuments().size(), 1u);
  EXPECT_EQ(Matching(lines, "^PASS  window: the Report Builder opens on the scene$").size(), 1u) << log.text;
  EXPECT_EQ(ProgressTexts(Out(), "dialog_progress.txt").front(), "window open on Empty, 0 projector(s)");
}

// The rig check on Projector 02's record and object, each altered to show one fault.
TEST_F(SampleSceneChecksTest, EachRigFaultFailsItsOwnLines) {
  std::string error;
  cinema::BaseDocument* doc = cinema::LoadDocument(cinema::Filename(TALVO_SAMPLE_SCENE), &error);
  ASSERT_NE(doc, nullptr) << error;
  // Needed before the lookups below, as the rig's cache and its machines are generated by these
  // passes.
  ASSERT_TRUE(doc->ExecutePasses(true, true, true));
  const std::unique_ptr<cinema::RbSceneData> scene = talvo::BuildSceneData(doc);
  // The second projector is the rig of two. Its object belongs to the document, as do the machines
  // under its cache, so neither is freed separately.
  cinema::BaseObject* rig = talvo::ListProjectorsInDocument(doc).at(1);
  const cinema::RbProjectorInfo record = scene->projectors.at(1);
  ASSERT_EQ(record.units.size(), 2u);
  ASSERT_NE(rig->GetCache(), nullptr);
  cinema::BaseObject* second = rig->GetCache()->GetDown();
  // Looks for the machine in row 1 by its data instead of its place among the children, which may
  // include parts that are not machines.
  while (second && !(second->GetDataInstance()->Contains(talvo::kProjUnitRow) &&
                     second->GetDataInstance()->GetInt32(talvo::kProjUnitRow) == 1))
    second = second->GetNext();
  ASSERT_NE(second, nullptr);
  // Kept so that the loop can undo the case that turns the machine.
  const cinema::Matrix built = second->GetMl();
  // Never inserted into the document, so no pass builds a cache for it, and the test has to free
  // it itself.
  cinema::BaseObject* unbuilt = cinema::BaseObject::Alloc(talvo::kProjectorGeneratorId);

  struct Case {
    const char* what;
    std::function<void(cinema::RbProjectorInfo&)> alter_record;
    std::function<void()> alter_cache;
    cinema::BaseObject* object;
    // The complete texts without their mark, in the order of the log, so a fault that also trips
    // some other check fails the case.
    std::vector<std::string> failing;
    size_t lines;  // without a hierarchy one; else per machine with a line four, and the two rig lines
  };
  // The line counts follow from the function: one for the rig, four per machine with a table line,
  // one for the total, so 1 + 2 x 4 + 1 = 10. A machine without its line stops after one, which
  // gives 1 + 4 + 1 + 1 = 7.
  const Case cases[] = {
      {"as built", [](cinema::RbProjectorInfo&) {}, [] {}, rig, {}, 10},
      {"a machine without its line",
       [](cinema::RbProjectorInfo& r) { r.units[1].row = 5; },
       [] {},
       rig,
       {"P2.1,0 built machine has a line in the table", "P2: one built machine per table line (1 built, 2 lines)"},
       7},
      {"a lens exit 1 cm away",
       [](cinema::RbProjectorInfo& r) { r.units[0].position.x += 1; },
       [] {},
       rig,
       {"P2.0,0 lens exit is where the cache puts it: table 401.0 / 310.8 / -275.7 cache 400.0 / 310.8 / -275.7"},
       10},
      {"a machine turned in the rig",
       [](cinema::RbProjectorInfo&) {},
       [&] {
         // The built offset is put back into the turned matrix so that the lens exit stays where
         // the table has it and the check of the axes is the one to fail.
         cinema::Matrix turned = cinema::HPBToMatrix(cinema::Vector{0.01, 0, 0});
         turned.off = built.off;
         second->SetMl(turned);
       },
       rig,
       {"P2.1,0 stands parallel to the rig"},
       10},
      {"a machine aimed elsewhere",
       [](cinema::RbProjectorInfo& r) { r.units[1].rotation.x = 0.5; },
       [] {},
       rig,
       {"P2.1,0 points where the rig points: table HPB 0.5 / -16.5 / 0.0 rig HPB 0.0 / -16.5 / 0.0"},
       10},
      {"no generated hierarchy", [](cinema::RbProjectorInfo&) {}, [] {}, unbuilt, {"P2: the rig has been built"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that no alteration of the record carries over into the next.
    cinema::RbProjectorInfo altered = record;
    c.alter_record(altered);
    c.alter_cache();
    talvo::TestLog log;
    talvo::CheckRigHierarchy(altered, c.object, log);
    // The cache is shared by the cases, so the machine's matrix is restored after each one,
    // whether or not it was changed.
    second->SetMl(built);
    std::vector<std::string> failing;
    for (const std::string& line : Matching(Lines(log.text), "^FAIL  ")) failing.push_back(line.substr(6));
    EXPECT_EQ(failing, c.failing) << log.text;
    // The counter is compared as well as the text, since other tests rely on it alone.
    EXPECT_EQ(log.failures, int(c.failing.size()));
    EXPECT_EQ(Lines(log.text).size(), c.lines) << log.text;
  }
  cinema::BaseObject::Free(unbuilt);
  cinema::BaseDocument::Free(doc);
}

#endif

}  // namespace
