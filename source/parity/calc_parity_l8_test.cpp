/*
 * Checks the scratch databases of the L8 cases, the geometric series and the whole sweep. The
 * scratch tests build copies from small JSON inputs and look at brands, lenses and file names, one
 * of them in a forked child so that the cleanup at process end can be seen from outside. The sweep
 * tests use a fixture that registers the gadgets, the generator and the scene hook, and each
 * points the shared registry at a database path first.
 */
#include "parity/calc_parity_l8.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "module_fixture.h"
#include "parity/shared/calc_parity_l8_scratch.h"
#include "parity/calc_parity_l8_sweep.h"
#include "parity/shared/calc_parity_scratch_folder.h"
#include "projector/projector_generator.h"
#include "projectordatabase/database_registry.h"
#include "scenehook/projector_scenehook.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using talvo::BuildL8ScratchDatabase;

int32_t BrandOf(const talvo::L8ScratchDatabase& s) {
  return s.database->FindProjector(s.projector_id)->IdBrand;
}

TEST(L8ScratchDatabase, AnExistingBrandIsReusedAnyOtherLabelAddsOne) {
  const talvo::L8ScratchDatabase plain = BuildL8ScratchDatabase({{"brand_label", "Aurora Lumen"}});
  const size_t brands = plain.database->Brands().size();
  const auto aurora = std::find_if(plain.database->Brands().begin(), plain.database->Brands().end(),
                                   [](const auto& b) { return b.Label == "Aurora Lumen"; });
  ASSERT_NE(aurora, plain.database->Brands().end());
  EXPECT_EQ(BrandOf(plain), aurora->Id);

  // Case and blanks count: a new brand, and the next case starts again from the plain copy.
  for (const char* label : {"aurora lumen", "Aurora Lumen ", "O'Brien'); DROP TABLE Brands; --"}) {
    SCOPED_TRACE(label);
    const talvo::L8ScratchDatabase added = BuildL8ScratchDatabase({{"brand_label", label}});
    // One more than the first copy also proves that the first copy added no brand and that
    // additions do not pile up: the third label would otherwise give brands + 3.
    EXPECT_EQ(added.database->Brands().size(), brands + 1);
    const auto* brand = added.database->FindBrand(BrandOf(added));
    ASSERT_NE(brand, nullptr);
    // The quote and the semicolons come back as plain characters, so the label was stored as a
    // value and not run as SQL.
    EXPECT_EQ(brand->Label, label);
  }
}

TEST(L8ScratchDatabase, TheLensComesOnlyOnRequest) {
  // The switch decides, not the label: a lens label beside false adds no lens, and true without a
  // label still adds one.
  const json ignored = {{"brand_label", "B"}, {"has_lens", false}, {"lens_label", "L"}};
  const talvo::L8ScratchDatabase without = BuildL8ScratchDatabase(ignored);
  EXPECT_EQ(without.lens_id, 0);
  const talvo::L8ScratchDatabase with = BuildL8ScratchDatabase({{"brand_label", "B"}, {"has_lens", true}});
  EXPECT_GE(with.lens_id, 1);
  EXPECT_EQ(with.database->Lenses().size(), without.database->Lenses().size() + 1);
  EXPECT_EQ(with.database->FindLens(with.lens_id)->IdBrand, BrandOf(with));
}

// A process that made scratch copies leaves no folder behind when it ends.
TEST(L8ScratchDatabase, TheRunsFolderIsRemovedWhenTheProcessEnds) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    const talvo::L8ScratchDatabase copy = BuildL8ScratchDatabase({{"brand_label", "B"}});
    const std::string folder = talvo::ParityScratchFolder().string();
    // The copy is checked while the child lives, so a missing folder later means removal and not
    // that it was never made.
    const bool written = write(pipe_ends[1], folder.data(), folder.size()) == ssize_t(folder.size()) &&
                         fs::is_regular_file(copy.path);
    close(pipe_ends[1]);
    // std::exit runs exit handlers and static destructors, which _exit would skip. Code 3 tells
    // the parent that the write or the file check failed.
    std::exit(written ? 0 : 3);
  }
  // Otherwise the parent's own write end would keep the pipe open and the read loop below would
  // never see its end.
  close(pipe_ends[1]);
  std::string folder;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) folder.append(buffer, size_t(n));
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // An empty path does not exist either, so without this the last check would prove nothing.
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fs::path(folder).parent_path(), fs::temp_directory_path());
  EXPECT_FALSE(fs::exists(folder)) << folder;
}

TEST(L8ScratchDatabase, CopiesAreNumberedInTheRunsPrivateFolder) {
  const talvo::L8ScratchDatabase first = BuildL8ScratchDatabase({{"brand_label", "B"}});
  const talvo::L8ScratchDatabase second = BuildL8ScratchDatabase({{"brand_label", "B"}});
  const fs::path& folder = talvo::ParityScratchFolder();
  EXPECT_EQ(first.path.parent_path(), folder);
  EXPECT_EQ(second.path.parent_path(), folder);
  EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
  // lstat does not follow links, so a link to a folder would fail the S_ISDIR check. The mask
  // keeps the permission bits: access for the owner alone.
  struct stat info {};
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700);

  const auto number = [](const fs::path& p) {
    const std::string name = p.filename().string();
    // EXPECT, because ASSERT returns void and cannot stand in a lambda that returns a number.
    EXPECT_EQ(name.rfind("talvo_parity_l8_", 0), 0u) << name;
    EXPECT_EQ(p.extension(), ".db");
    // 16 is the length of the prefix, and stoi stops at the dot: talvo_parity_l8_7.db gives 7.
    return std::stoi(name.substr(16));
  };
  EXPECT_EQ(number(second.path), number(first.path) + 1);
  EXPECT_TRUE(fs::exists(first.path)) << "the copy stays after its case";
}

TEST(L8ScratchDatabase, ABadInputIsTheJsonLibrarysError) {
  for (const json& input : {json::array({1}), json{{"brand_label", 3}}, json{{"brand_label", "B"}, {"has_lens", "yes"}}}) {
    SCOPED_TRACE(input.dump());
    EXPECT_THROW(BuildL8ScratchDatabase(input), json::type_error);
  }
}

TEST(GeometricSeries, StartsAndEndsOnTheGivenValues) {
  const json series = talvo::GeometricSeriesToJson(0.2, 30, 23);
  ASSERT_EQ(series.size(), 24u);
  EXPECT_DOUBLE_EQ(series.front().get<double>(), 0.2);
  EXPECT_NEAR(series.back().get<double>(), 30, 1e-12);
  // 23 equal factors lead from 0.2 to 30, so each is the 23rd root of 150.
  for (size_t i = 1; i < series.size(); ++i)
    EXPECT_NEAR(series[i].get<double>() / series[i - 1].get<double>(), std::pow(150.0, 1.0 / 23), 1e-12);
}

class L8SweepTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(talvo::RegisterAmGadgets());
    ASSERT_TRUE(talvo::RegisterProjectorGenerator());
    ASSERT_TRUE(talvo::RegisterProjectorSceneHook());
  }
  void TearDown() override {
    // The registry outlives the test, so the next one would otherwise inherit this database path.
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    ModuleTest::TearDown();
  }
};

TEST_F(L8SweepTest, CoversEveryProjectorBrandAndInput) {
  common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE});
  const auto db = talvo::GetSharedProjectorDatabase();
  ASSERT_NE(db, nullptr);
  const json out = talvo::HandleCaseSetL8("DbScan", nullptr);
  ASSERT_EQ(out["db"]["projectors"].size(), db->Projectors().size());
  // Three catalogues more than there are brands; the first two in the list must be empty, as
  // checked below.
  ASSERT_EQ(out["db"]["catalogues"].size(), db->Brands().size() + 3);
  for (const json& p : out["db"]["projectors"]) {
    ASSERT_GE(p["names"].size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p["names"][k]["lens"], "") << p["id"];
  }
  for (int k = 0; k < 2; ++k) {
    const json& empty = out["db"]["catalogues"][k];
    EXPECT_EQ(empty["item_refs"], json::array());
    EXPECT_EQ(empty["visible"], json::parse("[[]]"));
    EXPECT_EQ(empty["first_model"], 0);
  }
  // 415 is 401 + 14 ratios, 585 is 24 x 24 + 9 windows and 800 is 10 x 10 x 8 renames. One more
  // ratio in the sweep changes colours, gauge and texts together; one more window changes mids,
  // log_ticks and graduation.
  const std::pair<const char*, size_t> sizes[] = {{"colours", 415}, {"gauge", 415}, {"mids", 585}, {"log_ticks", 585},
                                                  {"ratios", 14},   {"renames", 800}, {"splits", 800}};
  for (const auto& [key, size] : sizes) EXPECT_EQ(out["pg"][key].size(), size) << key;
  EXPECT_EQ(out["am"]["graduation"].size(), 585u);
  EXPECT_EQ(out["am"]["texts"].size(), 415u);
  EXPECT_EQ(out["gradient"].size(), 105u);
  EXPECT_EQ(out["lux_text"].size(), 17u);
  EXPECT_EQ(out["ranges"].size(), 90u);
  ASSERT_EQ(out["solo"].size(), 31u);
  EXPECT_EQ(out["solo"][0], json::parse(R"({"solo": [], "muted": []})"));
  EXPECT_EQ(out["solo"][30], json::parse(R"({"solo": [true, true, true, true], "muted": [false, false, false, false]})"));
  ASSERT_EQ(out["groups"].size(), 30u);
  // There are five wanted names per taken list: entry 1 asks for "Group" where nothing is taken,
  // entry 6 where "Group" is.
  EXPECT_EQ(out["groups"][1]["name"], "Group");
  EXPECT_EQ(out["groups"][6]["name"], "Group.1");
  // The ratio 2.5 by 1.5 reaches the card text truncated (2 by 1), unlike the single case.
  EXPECT_EQ(out["pg"]["ratios"][7], json::parse(R"(["3:2", "2:1", "3/2"])"));
}

TEST_F(L8SweepTest, NeedsTheSharedDatabase) {
  // No database can be loaded from this path, so the sweep stops before its first step.
  common_drave::GetProjectorDatabaseRegistry().SetLocations({"/nonexistent/projectors.db"});
  try {
    talvo::HandleCaseSetL8("DbScan", nullptr);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no shared database");
  }
}

}  // namespace
