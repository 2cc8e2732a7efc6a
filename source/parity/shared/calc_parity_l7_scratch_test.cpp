/*
 * Checks that scratch databases are built, translated and removed correctly, that cases needing a
 * database refuse to run without one, and that mesh digests and the database scan give the
 * expected results. The fixture lists the scratch files before and after each of its tests, so a
 * record that fails to clean up fails the test that made it. File numbers and row ids vary with
 * the process and the copied database, so they are read from the first build and compared
 * relatively.
 */
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parity/shared/calc_parity_l7_scratch.h"
#include "parity/calc_parity_lots.h"
#include "parity/shared/calc_parity_scratch_folder.h"
#include "parity/probes/projector_accessory_probes.h"
#include "parity/probes/projector_probe_lots.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<fs::path> ScratchFiles() {
  std::vector<fs::path> found;
  // Matches the prefix at position 0 only; the "-wal" and "-shm" companions share it, so they
  // count as left behind too.
  for (const auto& entry : fs::directory_iterator(talvo::ParityScratchFolder()))
    if (entry.path().filename().string().rfind("talvo_parity_l7_", 0) == 0) found.push_back(entry.path());
  return found;
}

// Every scratch file goes into the process's private scratch folder and is gone after its case.
class L7ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = ScratchFiles(); }
  // Runs after the test body has ended and its local records are destroyed, so a copy still
  // present here was not cleaned up.
  void TearDown() override { EXPECT_EQ(ScratchFiles(), before_) << "scratch files left behind"; }
  std::vector<fs::path> before_;
};

// The second accessory leaves out "is_frame" and both leave out "conflict", so the defaults for
// absent keys are exercised as well.
json Links() {
  return json::parse(R"([
    {"id_accessory": 7, "label": "Rig frame", "type_label": "Frame", "is_frame": true, "frame_type_label": "Truss"},
    {"id_accessory": 20, "label": "Cap", "type_label": "Cap"}])");
}

TEST_F(L7ScratchTest, CasesLeaveNoFilesWhetherTheyPassOrFail) {
  // The inputs stop at different stages. In the conflict message, the 1 after "conflict" is the
  // probe accessory's case id and the 3 is the refused value. The malformed specification fails on
  // its element only after the file has been copied, so it also tests the clean-up.
  const struct {
    const char* what;
    const char* function;
    json input;
    const char* error;  // null: the case passes
  } cases[] = {
      {"a database case", "ResolveAccessories", {{"links", Links()}, {"frame_choice", 1007}}, nullptr},
      {"a probe accessory", "IsAutomaticAccessoryType", {{"type_label", "cap"}}, nullptr},
      {"a failed build step", "AccessoryConflictBlocks", {{"conflict", 3}},
       "scratch database: conflict 1: ConflictType must be 1 (shadow) or 2 (body), got 3"},
      {"a malformed specification", "ListAccessoryChoices", {{"links", json::array({3})}, {"frames", true}},
       "[json.exception.type_error.304] cannot use at() with number"},
      {"a failing routine after the build", "ResolveAccessories", {{"links", Links()}},
       "[json.exception.out_of_range.403] key 'frame_choice' not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.error) {
      EXPECT_NO_THROW(talvo::LotL7Handler(c.function, c.input));
    } else {
      try {
        talvo::LotL7Handler(c.function, c.input);
        ADD_FAILURE() << "no error";
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
    // Checked after each case as well as in TearDown, so that a leftover file is reported under
    // the case that made it.
    EXPECT_EQ(ScratchFiles(), before_);
  }
}

TEST_F(L7ScratchTest, BuildsNumberedCopiesAndTranslatesIds) {
  // Kept outside the block so that the number outlives the first record, whose files are gone
  // before the second build.
  int number = 0;
  {
    talvo::L7ScratchDatabase scratch;
    talvo::BuildL7ScratchDatabase(Links(), &scratch);
    ASSERT_TRUE(scratch.database);
    EXPECT_TRUE(fs::exists(scratch.path));
    EXPECT_EQ(scratch.path.parent_path(), talvo::ParityScratchFolder());
    const std::string name = scratch.path.filename().string();
    number = std::stoi(name.substr(std::string("talvo_parity_l7_").size()));
    EXPECT_EQ(name, "talvo_parity_l7_" + std::to_string(number) + ".db");
    EXPECT_GE(scratch.projector_id, 1);
    EXPECT_GE(scratch.lens_id, 1);

    // The id of the inserted row depends on what the copied database already holds, so it is
    // looked up rather than assumed.
    const int32_t frame = scratch.case_to_scratch.at(7);
    EXPECT_EQ(talvo::ToScratchAccessoryId(scratch, 7), frame);
    EXPECT_EQ(talvo::ToCaseAccessoryId(scratch, frame), 7);
    const struct {
      int32_t case_id, scratch_id;
    } ids[] = {{5, 900005}, {0, 0}, {-3, -3}};
    for (const auto& t : ids) {
      EXPECT_EQ(talvo::ToScratchAccessoryId(scratch, t.case_id), t.scratch_id);
      EXPECT_EQ(talvo::ToCaseAccessoryId(scratch, t.scratch_id), t.case_id);
    }
    // The boundary itself is not moved back; 900001 would be the first to change, into 1.
    EXPECT_EQ(talvo::ToCaseAccessoryId(scratch, 900000), 900000);
    const struct {
      int32_t case_code, scratch_code;
    } codes[] = {{1007, frame + 1000}, {1005, 901005}, {1000, 1000}, {1, 1}, {0, 0}};
    for (const auto& t : codes) {
      EXPECT_EQ(talvo::ToScratchFrameChoice(scratch, t.case_code), t.scratch_code);
      EXPECT_EQ(talvo::ToCaseFrameChoice(scratch, t.scratch_code), t.case_code);
    }

    // Mixes values that must change with ones that must not: an id given as a string, a fractional
    // "value", and a scratch id under a key that is not translated.
    json out = {{"frame", {{"id_accessory", frame}, {"label", "x"}}},
                {"list", json::array({{{"value", frame + 1000}, {"id_accessory", "7"}}, {{"value", 2.5}}})},
                {"frame_choice", 901005},
                {"other", frame}};
    talvo::RestoreCaseIds(out, scratch);
    EXPECT_EQ(out, json::parse(R"({"frame": {"id_accessory": 7, "label": "x"},
        "list": [{"value": 1007, "id_accessory": "7"}, {"value": 2.5}], "frame_choice": 1005,
        "other": )" + std::to_string(frame) + "}"));
  }
  talvo::L7ScratchDatabase next;
  talvo::BuildL7ScratchDatabase(json::array(), &next);
  // The counter goes up by one for each build, whatever became of the earlier record.
  EXPECT_EQ(next.path.filename().string(), "talvo_parity_l7_" + std::to_string(number + 1) + ".db");
  EXPECT_TRUE(next.case_to_scratch.empty());
}

TEST_F(L7ScratchTest, ReadBackRefusesAnAccessoryOfAnotherType) {
  // Two elements of one case id: the id goes to the later row, whose type the first is read against.
  const json spec = json::parse(R"([{"id_accessory": 4, "type_label": "Cap"}, {"id_accessory": 4}])");
  // Declared outside the try block, so the copy from the failed build is still there in the
  // handler and goes when the test body ends; TearDown then confirms it.
  talvo::L7ScratchDatabase scratch;
  try {
    talvo::BuildL7ScratchDatabase(spec, &scratch);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "scratch database: type label \"Cap\" read back as \"<none>\"");
  }
}

// Runs a case without a database and turns its outcome into text, so that a case that wrongly
// succeeds shows up as "no error" in the comparison.
std::string ErrorOf(const std::string& function, const json& input) {
  try {
    talvo::RunParityLotL7(function, input, nullptr, 0, 0);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(L7GeneratorSide, CasesOfTheDatabaseRefuseToRunWithoutOne) {
  const struct {
    const char* function;
    json input;
    const char* error;
  } cases[] = {
      // Tested before the input is read.
      {"IsAutomaticAccessoryType", json::object(), "IsAutomaticAccessoryType: a database is expected"},
      {"AccessoryConflictBlocks", json::object(), "AccessoryConflictBlocks: a database is expected"},
      // Tested after it.
      {"ListAccessoryChoices", json::object(), "[json.exception.out_of_range.403] key 'frames' not found"},
      {"ListAccessoryChoices", {{"frames", true}}, "ListAccessoryChoices: a database is expected"},
      {"ResolveAccessories", {{"hand_ids", json::array()}}, "[json.exception.out_of_range.403] key 'frame_choice' not found"},
      {"ResolveAccessories", {{"frame_choice", 0}}, "ResolveAccessories: a database is expected"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.function, c.input), c.error) << c.function << " " << c.input;
}

TEST(MeshDigest, WeightsPointsAndPolygonsByTheirPlace) {
  // Each of the three points has coordinates that add up to 1, so 6 is what weights of 1, 2 and 3
  // by place give.
  EXPECT_EQ(talvo::MeshPointDigest({1, 0, 0, 0, 1, 0, 0, 0, 1}), 6.0);
  EXPECT_EQ(talvo::MeshPointDigest({2, 3, 5}), 10.0);
  EXPECT_EQ(talvo::MeshPointDigest({}), 0.0);
  EXPECT_EQ(talvo::MeshPolygonDigest({0, 1, 2, 3, 4, 5, 6, 7}), 230.0);
  // The sixth polygon weighs 1 again: five zero polygons, then (1, 0, 0, 0).
  std::vector<int32_t> six(24, 0);
  // Index 20 is the first corner of the sixth polygon, as the five before it take four entries
  // each.
  six[20] = 1;
  EXPECT_EQ(talvo::MeshPolygonDigest(six), 1.0);
  EXPECT_EQ(talvo::MeshPolygonDigest({}), 0.0);
}

TEST_F(L7ScratchTest, ScanBuildsEveryChoiceOfAProjectorWithoutAccessories) {
  talvo::L7ScratchDatabase scratch;
  talvo::BuildL7ScratchDatabase(json::array(), &scratch);
  const json scan = talvo::DbScanProbe(*scratch.database);

  int64_t builds = 0;
  // Points into the scan result, which must therefore stay alive and unchanged until the last
  // check.
  const json* ours = nullptr;
  for (const json& model : scan.at("models")) {
    if (model.at("projector") == scratch.projector_id) ours = &model;
    for (const json& lens : model.at("lenses")) {
      const json& list = lens.at("builds");
      builds += static_cast<int64_t>(list.size());
      for (size_t i = 0; i < list.size(); ++i) {
        // Within each lens, only the first build carries "body_mat", and no stack does.
        EXPECT_EQ(list[i].at("build").contains("body_mat"), i == 0);
        EXPECT_FALSE(list[i].at("stack").contains("body_mat"));
      }
    }
  }
  // The total covers every model in the copied database, not just the one added by this test.
  EXPECT_EQ(scan.at("combos"), builds);

  // An ASSERT, because the pointer is dereferenced next and stays null if the scan missed the new
  // projector.
  ASSERT_NE(ours, nullptr);
  const json& lenses = ours->at("lenses");
  ASSERT_EQ(lenses.size(), 2u);
  EXPECT_EQ(lenses[0].at("lens"), 0);
  EXPECT_EQ(lenses[1].at("lens"), scratch.lens_id);
  for (const json& lens : lenses) {
    EXPECT_EQ(lens.at("frame_list"), json::array());
    EXPECT_EQ(lens.at("hand_list"), json::array());
    // Each row is frame choice, hand choice and legacy flag, with the flag as 0 or 1, so one
    // comparison checks both the set of builds and their order.
    std::vector<std::vector<int>> order;
    for (const json& b : lens.at("builds"))
      order.push_back({b.at("frame_choice").get<int>(), b.at("hand_choice").get<int>(), b.at("legacy").get<bool>()});
    EXPECT_EQ(order, (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {988654, 0, 0}, {0, 988654, 0}}));
  }
}

}  // namespace
