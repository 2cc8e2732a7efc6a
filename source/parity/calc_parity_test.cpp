// The parity run inside the host: the command-line scan, the run at start-up, the result
// file and its console line, the lot table, and the module-side lots' conversions.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cinema/entry.h"
#include "module_fixture.h"
#include "parity/calc_parity.h"
#include "parity/calc_parity_lots.h"
#include "projector/drave_axes.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the content. The stream is a temporary, so the file is closed and complete when the
// statement ends.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Gives each test a folder of its own, an output path in it and a capture of the host console.
// Scan hands over arguments, Run does scan and start-up in one go, Result reads the answer back.
// The pending option and the started state outlive a test, so they are reset on both sides of it.
class CalcParityTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    talvo::ResetCalcParityForTesting();
    // Process id and test name keep parallel runs apart; a leftover folder of the same name is
    // removed first.
    dir_ = fs::temp_directory_path() / ("talvo_parity_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    out_ = (dir_ / "out.json").string();
  }
  void TearDown() override {
    talvo::ResetCalcParityForTesting();
    fs::remove_all(dir_);
    ModuleTest::TearDown();
  }

  // Numbered names let one test hold several lots. The "lot" prefix matters: Entries leaves out
  // files that start with it.
  std::string Lot(const std::string& text) {
    const std::string path = (dir_ / ("lot" + std::to_string(++lots_) + ".json")).string();
    WriteFile(path, text);
    return path;
  }

  // Scans the arguments as message 1002 delivers them (program name first).
  bool Scan(std::vector<std::string> args) {
    args.insert(args.begin(), "headless-host");
    // The pointers lead into args, which ends with this call, while RunCalcParity may come later:
    // the scan has to keep copies of what it needs. The closing null is as in main and is not
    // counted.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return talvo::ParseCalcParityArgs(int(args.size()), argv.data());
  }

  // Scans "-vt_calc_parity lot input out_" and runs it as the start-up message would.
  bool Run(const std::string& lot, const std::string& input) {
    // Clears the started state too; otherwise the scan would run the lot at once and RunCalcParity
    // would find nothing pending. The result is true when a document was written, even one that
    // holds an error.
    talvo::ResetCalcParityForTesting();
    EXPECT_TRUE(Scan({"-vt_calc_parity", lot, input, out_}));
    return talvo::RunCalcParity();
  }

  json Result() const { return json::parse(ReadFile(out_)); }

  // The folder's entries but the lot files, sorted.
  std::vector<std::string> Entries() const {
    // What stays after the filter shows any stray file of a run. The names are sorted because a
    // folder is listed in no fixed order.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (!e.path().filename().string().starts_with("lot")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
  std::string out_;
  int lots_ = 0;
  cinema::testing::ConsoleCapture console_;
};

// Cases a to c match, d does not, e and f have nothing expected: 3 passed, 1 failed, 2 recorded.
// The host point (100, 200, 300) becomes (1, 3, 2), a hundredth of each value with y and z
// swapped; directions are swapped but not scaled.
constexpr const char* kAdapterLot = R"({"cases": [
  {"name": "a", "function": "ToDravePoint", "input": {"c4d": [100, 200, 300]}, "expected": {"drave": [1, 3, 2]}},
  {"name": "b", "function": "ToDraveDir", "input": {"c4d": [0, 1, 0]}, "expected": {"drave": [0, 0, 1]}},
  {"name": "c", "function": "FromDravePoint", "input": {"drave": [1, 3, 2]}, "expected": {"c4d": [100, 200, 300]}},
  {"name": "d", "function": "ToDravePoint", "input": {"c4d": [100, 200, 300]}, "expected": {"drave": [1, 2, 3]}},
  {"name": "e", "function": "RoundTripDir", "input": {"c4d": [1, 2, 3]}},
  {"name": "f", "function": "RoundTripPoint", "input": {"c4d": [1, 2, 3]}}
]})";

TEST_F(CalcParityTest, ArgumentScanFindsTheFirstCompleteOption) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    bool pending;
  };
  // A run is pending when the option, spelled exactly, is followed by a lot name that is not
  // empty, an input and an output. Two values, another letter case or an equals sign are not
  // enough.
  const std::vector<Case> cases = {
      {"two arguments at the end", {"-vt_calc_parity", "L1", "lot.json"}, false},
      {"other letter case", {"-VT_calc_parity", "L1", "a", "b"}, false},
      {"joined by an equals sign", {"-vt_calc_parity=L1", "a", "b", "c"}, false},
      {"empty lot name", {"-vt_calc_parity", "", "a", "b"}, false},
      {"complete", {"x.scene.json", "-vt_calc_parity", "L1", "a", "b"}, true},
      {"incomplete first, complete later", {"-vt_calc_parity", "-vt_calc_parity", "L1", "a", "b"}, true},
  };
  for (const Case& c : cases) {
    talvo::ResetCalcParityForTesting();
    EXPECT_EQ(Scan(c.args), c.pending) << c.label;
  }
  talvo::ResetCalcParityForTesting();
  EXPECT_FALSE(Scan({"-vt_calc_parity", "", "a", "b"}));
  EXPECT_FALSE(talvo::RunCalcParity());  // the start-up message then does nothing
  EXPECT_TRUE(console_.Texts().empty());
}

TEST_F(CalcParityTest, NullArgumentsAreSkipped) {
  std::string opt = "-vt_calc_parity", lot = "L1", a = "a", b = "b";
  // The null at index 3 falls where the first option's input should be; the option at index 5 has
  // its three values, so a run is pending all the same.
  char* with_null[] = {nullptr, opt.data(), lot.data(), nullptr, b.data(), opt.data(), lot.data(), a.data(), b.data()};
  EXPECT_TRUE(talvo::ParseCalcParityArgs(9, with_null));
  talvo::ResetCalcParityForTesting();
  EXPECT_FALSE(talvo::ParseCalcParityArgs(0, nullptr));
}

TEST_F(CalcParityTest, TheFirstOptionRunsOnceAtStartUp) {
  const std::string first = Lot(kAdapterLot);
  const std::string second = (dir_ / "second.json").string();
  // Two complete options in one command line. The second names a lot file that was never made and
  // an output of its own, so an attempt to run it would show.
  EXPECT_TRUE(Scan({"-vt_calc_parity", "adapter", first, out_, "-vt_calc_parity", "L3", second, out_ + "2"}));
  EXPECT_FALSE(fs::exists(out_));  // pending until the host has started
  EXPECT_TRUE(talvo::RunCalcParity());
  EXPECT_EQ(Result()["lot"], "adapter");
  EXPECT_FALSE(fs::exists(out_ + "2"));
  // Removed so that a second run would be visible as a new file.
  fs::remove(out_);
  EXPECT_FALSE(talvo::RunCalcParity());  // a second start-up message
  EXPECT_FALSE(fs::exists(out_));
  EXPECT_EQ(console_.Texts().size(), 1u);
}

TEST_F(CalcParityTest, ArgumentsAfterStartUpRunAtOnce) {
  // Nothing is pending, so this returns false, yet it marks the host as started. From then on the
  // scan itself runs the lot, and the result is there without another start-up call.
  EXPECT_FALSE(talvo::RunCalcParity());
  EXPECT_TRUE(Scan({"-vt_calc_parity", "adapter", Lot(kAdapterLot), out_}));
  EXPECT_EQ(Result()["passed"], 3);
}

TEST_F(CalcParityTest, MessagesOfTheHostDriveTheRun) {
  std::vector<std::string> args = {"headless-host", "-vt_calc_parity", "adapter", Lot(kAdapterLot), out_};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  cinema::CommandLineArgs command_line{cinema::Int32(argv.size()), argv.data()};
  PluginMessage(cinema::kMessageCommandLine, &command_line);
  // The arguments alone start nothing; the file appears with the program-started message.
  EXPECT_FALSE(fs::exists(out_));
  PluginMessage(cinema::kMessageProgramStarted, nullptr);
  EXPECT_EQ(Result()["passed"], 3);
  PluginMessage(cinema::kMessageEndActivity, nullptr);  // waits for the start-up thread
}

TEST_F(CalcParityTest, ResultReplacesTheOldFileAndTheConsoleLineCarriesTheCounts) {
  WriteFile(out_, "old result");
  const std::string lot = Lot(kAdapterLot);
  EXPECT_TRUE(Run("adapter", lot));
  const std::string text = ReadFile(out_);
  // Two spaces of indent and keys in sorted order, so "cases" opens the document and "expected"
  // opens its first case.
  EXPECT_THAT(text, StartsWith("{\n  \"cases\": [\n    {\n      \"expected\": {"));
  EXPECT_EQ(text.back(), '\n');
  EXPECT_FALSE(fs::exists(out_ + ".part"));
  const json r = json::parse(text);
  EXPECT_EQ(r["format"], 1);
  EXPECT_EQ(r["in"], lot);
  // Case d computes (1, 3, 2) against the expected (1, 2, 3): index 0 agrees and gets no entry.
  // The computed numbers print as doubles, the expected ones as the lot wrote them.
  EXPECT_EQ(r["cases"][3]["diffs"], json({"drave[1]: 3.0 instead of 2", "drave[2]: 2.0 instead of 3"}));
  const auto lines = console_.Lines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(console_.Texts());
  EXPECT_EQ(lines[0].text, "vt_calc_parity adapter: 3 passed, 1 failed, 2 recorded -> " + out_);
  EXPECT_THAT(lines[0].file, HasSubstr("calc_parity.cpp"));
}

TEST_F(CalcParityTest, FailuresOfTheRunBecomeTheErrorDocument) {
  const std::string missing = (dir_ / "missing.json").string();
  const std::string pipe = (dir_ / "pipe.json").string(), huge = (dir_ / "huge.json").string();
  // Opening a pipe that has no writer would normally block the test, so the run has to check the
  // file type before it reads.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(huge).close();
  // Sets the length without writing data, so the size limit is tested without filling the disk: 1
  // << 30 is 1073741824, the number in the error.
  fs::resize_file(huge, std::uintmax_t(1) << 30);  // 1 GB, sparse
  struct Case {
    const char* label;
    std::string lot;
    std::string input;
    std::string error_start;
  };
  // Just the start of each message is compared. The first five rows fail on reading, the next
  // three on parsing, and the last two are valid JSON that fails inside the lot.
  const std::vector<Case> cases = {
      {"missing lot file", "L1", missing, "cannot read " + missing},
      {"lot file is a folder", "L1", dir_.string(), "cannot read " + dir_.string()},
      {"lot file is a named pipe", "L1", pipe, "cannot read " + pipe + ": it is not a regular file"},
      {"lot file is a device", "L1", "/dev/zero", "cannot read /dev/zero: it is not a regular file"},
      {"lot file of 1 GB", "L1", huge, "cannot read " + huge + ": it holds 1073741824 bytes, more than the "},
      {"not JSON", "L1", Lot("{\"cases\": [}"), "[json.exception.parse_error.101]"},
      {"content after the document", "L1", Lot("{} []"), "[json.exception.parse_error.101]"},
      {"comment", "L1", Lot("/* c */ {}"), "[json.exception.parse_error.101]"},
      {"case not an object", "adapter", Lot(R"({"cases": [1]})"), "[json.exception.type_error.306]"},
      {"lot tolerance as text", "adapter", Lot(R"({"tolerance": "1"})"), "[json.exception.type_error.302]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(out_, "old");
    console_.Clear();
    EXPECT_TRUE(Run(c.lot, c.input));
    const json r = Result();
    // Format, lot, in and error, and no cases: a failed run gives no half-filled result.
    ASSERT_EQ(r.size(), 4u) << r.dump();
    EXPECT_EQ(r["format"], 1);
    EXPECT_EQ(r["lot"], c.lot);
    EXPECT_EQ(r["in"], c.input);
    const std::string error = r["error"];
    EXPECT_THAT(error, StartsWith(c.error_start));
    EXPECT_THAT(console_.Texts(),
                ElementsAre("vt_calc_parity " + c.lot + ": 0 passed, 0 failed, 0 recorded -- " + error + " -> " + out_));
  }
}

TEST_F(CalcParityTest, UnknownLotsAreNamed) {
  // L9 is a gap in the lot table; the other two differ from a real name by letter case, which
  // counts.
  for (const char* lot : {"L9", "l1", "Adapter"}) {
    console_.Clear();
    EXPECT_TRUE(Run(lot, Lot("[]")));  // parsed, but not examined
    EXPECT_EQ(Result()["error"], std::string("unknown lot: ") + lot);
    EXPECT_FALSE(Result().contains("cases"));
    EXPECT_THAT(console_.Texts()[0], HasSubstr(std::string("0 recorded -- unknown lot: ") + lot + " -> "));
  }
}

TEST_F(CalcParityTest, UnwritableResultLeavesTheOldFileAndIsReported) {
  const std::string lot = Lot(kAdapterLot);
  // The counts are reported even when the file cannot be written, so this line comes before the
  // error line.
  const std::string summary = "vt_calc_parity adapter: 3 passed, 1 failed, 2 recorded -> " + out_;
  {
    SCOPED_TRACE("host file writes fail");
    WriteFile(out_, "old result");
    cinema::testing::Failures f;
    f.file_writes = true;
    // The failure switch stays on until it is set again, so it is cleared straight after the run
    // for the sake of later blocks and tests.
    cinema::testing::SetFailures(f);
    EXPECT_FALSE(Run("adapter", lot));
    cinema::testing::SetFailures({});
    EXPECT_EQ(ReadFile(out_), "old result");
    EXPECT_THAT(Entries(), ElementsAre("out.json"));  // nothing beside it
    EXPECT_THAT(console_.Texts(), ElementsAre(summary, "vt_calc_parity adapter: cannot write " + out_));
  }
  {
    SCOPED_TRACE("the result path is a folder");
    console_.Clear();
    fs::remove(out_);
    // The subfolder shows that the folder keeps its content: a run that cleared the path to make
    // room would be caught.
    fs::create_directories(fs::path(out_) / "keep");
    EXPECT_FALSE(Run("adapter", lot));
    EXPECT_TRUE(fs::is_directory(fs::path(out_) / "keep"));
    EXPECT_THAT(Entries(), ElementsAre("out.json"));
    EXPECT_THAT(console_.Texts(), ElementsAre(summary, "vt_calc_parity adapter: cannot write " + out_));
  }
  {
    SCOPED_TRACE("a folder that does not exist");
    out_ = (dir_ / "no" / "out.json").string();
    EXPECT_FALSE(Run("adapter", lot));
    EXPECT_FALSE(fs::exists(dir_ / "no"));
  }
}

// Whatever an earlier run or another user left at "<out>.part" neither loses the result nor
// is written through: a stale file, a link to a file of someone else's or to a full device,
// a folder.
TEST_F(CalcParityTest, ALeftoverNamedLikeThePartFileNeitherStopsTheRunNorIsWrittenThrough) {
  const std::string lot = Lot(kAdapterLot);
  const std::string part = out_ + ".part";
  WriteFile(dir_ / "victim.txt", "not yours");
  // Each entry plants its leftover when called, after the previous one was removed. A write
  // through the link to the full device would fail, and one through the link to victim.txt would
  // change its text.
  const std::vector<std::pair<const char*, std::function<void()>>> leftovers = {
      {"a stale part file", [&] { WriteFile(part, "stale"); }},
      {"a link to another file", [&] { fs::create_symlink(dir_ / "victim.txt", part); }},
      {"a link to a full device", [&] { fs::create_symlink("/dev/full", part); }},
      {"a folder", [&] { fs::create_directories(fs::path(part) / "keep"); }},
  };
  for (const auto& [what, plant] : leftovers) {
    SCOPED_TRACE(what);
    console_.Clear();
    WriteFile(out_, "old result");
    plant();
    // symlink_status looks at the link itself, so a link replaced by a plain file would show as
    // another type.
    const auto before = fs::symlink_status(part).type();
    EXPECT_TRUE(Run("adapter", lot));
    EXPECT_EQ(Result()["passed"], 3);
    EXPECT_THAT(console_.Texts(), ElementsAre("vt_calc_parity adapter: 3 passed, 1 failed, 2 recorded -> " + out_));
    EXPECT_EQ(fs::symlink_status(part).type(), before);
    EXPECT_EQ(ReadFile(dir_ / "victim.txt"), "not yours");
    // The result, the leftover and the victim: nothing else.
    EXPECT_THAT(Entries(), ElementsAre("out.json", "out.json.part", "victim.txt"));
    fs::remove_all(part);
  }
}

TEST(CalcParityLotTable, HoldsTheLotsInSearchOrder) {
  std::vector<std::string> names;
  for (const auto& e : talvo::LotTable()) names.push_back(e.name);
  EXPECT_THAT(names, ElementsAre("adapter", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L10", "L11", "L12", "L13",
                                 "L14", "L15", "L16", "L17", "L18"));
}

// Every lot has its handler: none answers a case with "not yet available".
TEST(CalcParityLotTable, EveryLotAnswersWithItsOwnHandler) {
  // No lot is meant to know this function name, so the case must fail, and the error text tells
  // whether a real handler answered.
  for (const auto& e : talvo::LotTable()) {
    const json r = talvo::RunParityLot(
        e.name, json::parse(R"({"cases": [{"name": "x", "function": "NoSuchFunction", "expected": 1}]})"), "in");
    ASSERT_EQ(r["failed"], 1) << e.name;
    const std::string error = r["cases"][0]["error"];
    EXPECT_EQ(error.find("not yet available"), std::string::npos) << e.name << ": " << error;
  }
}

// Conversions between host and engine space.

cinema::Vector RandomVector(std::mt19937_64& rng, double scale) {
  // The braces draw x, y and z from left to right; as plain function arguments the draws would
  // have no fixed order.
  std::uniform_real_distribution<double> u(-scale, scale);
  return {u(rng), u(rng), u(rng)};
}

// The triple product of the three axes; the offset plays no part. A rotation gives 1, a mirrored
// one -1, and scaling multiplies the value.
double Det(const cinema::Matrix& m) { return cinema::Dot(m.v1, cinema::Cross(m.v2, m.v3)); }

TEST(DraveAxes, FramesSurviveTheRoundTripAndChangeHandedness) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 1000; ++i) {
    // The axes are random, not made perpendicular or of unit length, so scaled and sheared frames
    // are covered as well.
    const cinema::Matrix m{RandomVector(rng, 1e4), RandomVector(rng, 2), RandomVector(rng, 2), RandomVector(rng, 2)};
    const common_drave::Matrix4x4 d = talvo::ToDraveFrame(m);
    const cinema::Matrix back = talvo::FromDraveFrame(d);
    // The offset is scaled to engine units and back and may be off by rounding. The axes are
    // rearranged without scaling, so they must return exactly.
    EXPECT_NEAR(back.off.x, m.off.x, 1e-9);
    EXPECT_NEAR(back.off.y, m.off.y, 1e-9);
    EXPECT_NEAR(back.off.z, m.off.z, 1e-9);
    EXPECT_EQ(back.v1, m.v1);
    EXPECT_EQ(back.v2, m.v2);
    EXPECT_EQ(back.v3, m.v3);
    const double det_d = d(0, 0) * (d(1, 1) * d(2, 2) - d(1, 2) * d(2, 1)) -
                         d(0, 1) * (d(1, 0) * d(2, 2) - d(1, 2) * d(2, 0)) +
                         d(0, 2) * (d(1, 0) * d(2, 1) - d(1, 1) * d(2, 0));
    // The frame's results are swapped in y and z but the coordinates fed into it are not, so a
    // single swap remains and the sign turns.
    EXPECT_NEAR(det_d, -Det(m), 1e-9);
    // A point given in the frame's own coordinates lands on the same place on both sides.
    const cinema::Vector p = RandomVector(rng, 100);
    const common_drave::Vector3D host_image = talvo::ToDravePoint(m * p);
    // The local point is brought to engine units by 0.01 but keeps its order x, y, z, which is
    // what the engine frame takes.
    const common_drave::Vector3D engine_image = d.TransformPoint({p.x * 0.01, p.y * 0.01, p.z * 0.01});
    EXPECT_NEAR(host_image.x, engine_image.x, 1e-9);
    EXPECT_NEAR(host_image.y, engine_image.y, 1e-9);
    EXPECT_NEAR(host_image.z, engine_image.z, 1e-9);
  }
}

TEST(DraveAxes, BeamMatricesAreExactAndRotationsStayOrthonormal) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 1000; ++i) {
    const cinema::Vector f = RandomVector(rng, 1), u = RandomVector(rng, 1);
    const common_drave::BeamFrame frame =
        common_drave::MakeBeamFrame({f.x, f.y, f.z}, {u.x, u.y, u.z}, std::uniform_real_distribution<double>(-4, 4)(rng));
    const common_drave::BeamFrame back = talvo::BeamFrameFromHostMatrix(talvo::HostBeamMatrix(frame));
    // Compared with == and not within a tolerance: the way to the host matrix and back must not
    // calculate anything that rounds.
    EXPECT_TRUE(back.forward.x == frame.forward.x && back.forward.y == frame.forward.y && back.forward.z == frame.forward.z);
    EXPECT_TRUE(back.right.x == frame.right.x && back.right.y == frame.right.y && back.right.z == frame.right.z);
    EXPECT_TRUE(back.up.x == frame.up.x && back.up.y == frame.up.y && back.up.z == frame.up.z);
    // The host sees a rotation of the engine as a rotation too (determinant 1).
    const cinema::Vector b = RandomVector(rng, 1);
    const cinema::Matrix r = talvo::MatrixFromDraveAxes(
        common_drave::AimBodyRotation({f.x, f.y, f.z}, {0, 0, 1}, {b.x, b.y, b.z}, 0.3));
    // Unlike the frames above, a body rotation must not come out mirrored, so the value is 1 and
    // not -1; a pure rotation has no offset either.
    EXPECT_NEAR(Det(r), 1.0, 1e-9);
    EXPECT_EQ(r.off, (cinema::Vector{0, 0, 0}));
  }
}

TEST(DraveAxes, AnUnchangedBuildKeepsItsBaseInHostUnits) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 200; ++i) {
    const cinema::Vector dir = RandomVector(rng, 1), base_body = RandomVector(rng, 50), base_world = RandomVector(rng, 500);
    const common_drave::BeamFrame world =
        common_drave::BodyBeamFrame(talvo::ToDraveDir(RandomVector(rng, 1)));
    // The same dir and base_body go in twice, so nothing has changed between the two builds and
    // the base must stay where it was.
    const talvo::AimIterationCm r = talvo::SolveAimIterationCm(talvo::HostBeamMatrix(world), dir, base_body, base_world,
                                                               dir, base_body, std::nullopt, {}, 0.0);
    EXPECT_NEAR(r.base_point.x, base_world.x, 1e-9);
    EXPECT_NEAR(r.base_point.y, base_world.y, 1e-9);
    EXPECT_NEAR(r.base_point.z, base_world.z, 1e-9);
    // Turning the body keeps lengths, so the lens lies as far from the base as base_body is long.
    EXPECT_NEAR(cinema::Length(r.lens_point - r.base_point), cinema::Length(base_body), 1e-9);
  }
}

}  // namespace
