#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cinema_testing.h"
#include "core/background_threads.h"
#include "database/shared_database.h"
#include "module_fixture.h"
#include "projector/projector_params.h"
#include "projectordatabase/database_registry.h"

using namespace talvo;

namespace {

TEST(DatabaseCandidates, RootFirstThenTheDevelopmentFallbacksOfAnAbsoluteExistingSource) {
  const auto dir = std::filesystem::temp_directory_path() / ("talvo_cand_" + std::to_string(::getpid()));
  const auto source = dir / "a/b/c/d/repo/source/database/shared_database.cpp";
  std::filesystem::create_directories(source.parent_path());
  { std::ofstream(source) << "//"; }

  const auto with_root = ProjectorDatabaseCandidates("/plug", source);
  const auto without = ProjectorDatabaseCandidates({}, source);
  ASSERT_FALSE(with_root.empty());
  EXPECT_EQ(with_root[0], std::filesystem::path("/plug/modules/common_drave/data/db/projectors.db.enc"));
#if defined(TALVO_DEVELOPMENT_PATHS)
  ASSERT_EQ(with_root.size(), 3u);
  ASSERT_EQ(without.size(), 2u);  // an empty root: only the fallbacks
  EXPECT_EQ(without[0], dir / "a/b/common-drave-cpp/data/db/projectors.db");  // three levels above repo
  EXPECT_EQ(without[1], dir / "a/b/c/d/repo/modules/common_drave/data/db/projectors.db.enc");
  // A recorded path written with '\\' separators (and a trailing one) gives the same folders.
  const std::string backslashed = dir.string() + "\\a\\b\\c\\d\\repo\\source\\database\\shared_database.cpp\\";
  EXPECT_EQ(ProjectorDatabaseCandidates({}, backslashed), without);
#else
  EXPECT_EQ(with_root.size(), 1u);
  EXPECT_TRUE(without.empty());
#endif
  // A relative or vanished recorded path gives no fallback: it would resolve against the
  // host's working folder.
  EXPECT_TRUE(ProjectorDatabaseCandidates({}, "../source/database/shared_database.cpp").empty());
  EXPECT_TRUE(ProjectorDatabaseCandidates({}, dir / "gone/source/projector/x.cpp").empty());
  std::filesystem::remove_all(dir);
}

#if defined(TALVO_SAMPLE_DATABASE)

// Prefetches against the sample database. With thread creation refused, every prefetch that
// gets as far as starting its thread leaves one console line, so the starts can be counted.
class PrefetchTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ResetBackgroundThreads();
    UseSample();
  }
  void TearDown() override {
    StopBackgroundThreads();
    ResetBackgroundThreads();
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    ModuleTest::TearDown();
  }
  static void UseSample() { common_drave::GetProjectorDatabaseRegistry().SetLocations({TALVO_SAMPLE_DATABASE}); }
  long Starts() const {
    const auto lines = capture_.Texts();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("cannot start the lens model prefetch thread") != std::string::npos;
    });
  }
  cinema::testing::ConsoleCapture capture_;
};

TEST_F(PrefetchTest, OnePrefetchPerModelAndDatabaseGeneration) {
  ASSERT_NE(GetSharedProjectorDatabase(), nullptr);
  cinema::testing::SetFailures({.thread_creation = true});
  PrefetchLensMeshesAsync(0, 1);
  PrefetchLensMeshesAsync(-3, 1);
  EXPECT_EQ(Starts(), 0);  // no projector id: never a prefetch
  PrefetchLensMeshesAsync(1, 2);
  EXPECT_EQ(Starts(), 1);
  PrefetchLensMeshesAsync(1, 3);  // a second object with the same model
  EXPECT_EQ(Starts(), 1);
  PrefetchLensMeshesAsync(2, 1);
  EXPECT_EQ(Starts(), 2);
  UseSample();  // a database update resets the registry
  PrefetchLensMeshesAsync(1, 2);
  EXPECT_EQ(Starts(), 3);
  EXPECT_EQ(RunningBackgroundThreads(), 0);  // the refused threads are not counted

  // Without a database the identifier is still marked, and nothing starts.
  common_drave::GetProjectorDatabaseRegistry().SetLocations({"/nonexistent/projectors.db"});
  PrefetchLensMeshesAsync(5, 0);
  EXPECT_EQ(Starts(), 3);
  EXPECT_FALSE(common_drave::GetProjectorDatabaseRegistry().MarkLensModelPrefetch(5));
}

TEST_F(PrefetchTest, ThePrefetchWarmsTheOtherLensModelsAndKeepsItsDatabase) {
  const auto db = GetSharedProjectorDatabase();
  ASSERT_NE(db, nullptr);
  PrefetchLensMeshesAsync(1, 1);  // lens 1 is the one in use: its model is skipped
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});  // the registry drops its reference
  WaitForBackgroundThreads();
  const auto& cache = *db->GeometryCache();
  EXPECT_EQ(cache.meshes.count("al_l01_lens"), 0u);
  EXPECT_EQ(cache.meshes.count("al_l02_lens"), 1u);
  EXPECT_EQ(cache.meshes.count("al_l05_lens"), 1u);
  EXPECT_EQ(db.use_count(), 1);  // the thread dropped its copy before it ended
  EXPECT_EQ(Starts(), 0);
}

// A copy of the sample database whose file a test rewrites, with the registry pointed at it.
class LookupScopeTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("talvo_scope_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "projectors.db.enc";
    std::filesystem::copy_file(TALVO_SAMPLE_DATABASE, path_, std::filesystem::copy_options::overwrite_existing);
    common_drave::GetProjectorDatabaseRegistry().SetLocations({path_});
  }
  void TearDown() override {
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    std::filesystem::remove_all(dir_);
    ModuleTest::TearDown();
  }
  // The file's time moved on, as a rewrite of the file moves it.
  void Rewrite() { std::filesystem::last_write_time(path_, std::filesystem::last_write_time(path_) + std::chrono::seconds(5)); }
  std::filesystem::path dir_, path_;
};

TEST_F(LookupScopeTest, AScopeLooksTheDatabaseUpOnceAndTheNextOneSeesAChangedFile) {
  const auto before = GetSharedProjectorDatabase();
  ASSERT_NE(before, nullptr);
  {
    const DatabaseLookupScope outer;
    const common_drave::ProjectorDatabaseRegistry::Acquired first = AcquireSharedProjectorDatabase();
    EXPECT_EQ(first.database, before);
    Rewrite();
    {
      const DatabaseLookupScope inner;  // a nested scope keeps the outer one's answer
      EXPECT_EQ(GetSharedProjectorDatabase(), before);
    }
    const common_drave::ProjectorDatabaseRegistry::Acquired again = AcquireSharedProjectorDatabase();
    EXPECT_EQ(again.database, before);
    EXPECT_EQ(again.stamp, first.stamp);
    // Another thread's lookups are its own: it reads the file's new time and reloads.
    std::shared_ptr<const common_drave::ProjectorDatabase> elsewhere;
    std::thread([&] { elsewhere = GetSharedProjectorDatabase(); }).join();
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_NE(elsewhere, before);
  }
  Rewrite();
  const auto after = GetSharedProjectorDatabase();  // no scope open: the file is read again
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
}

// A database projector rebuilt at each pass looks its database up in each: a file changed
// between two passes is loaded again by the second, an unchanged one is not.
TEST_F(LookupScopeTest, AFileChangedBetweenPassesIsReadAgainByTheNext) {
  ASSERT_TRUE(RegisterAmGadgets());
  ASSERT_TRUE(RegisterProjectorGenerator());
  cinema::BaseDocument* doc = cinema::BaseDocument::Alloc();
  cinema::BaseObject* op = cinema::BaseObject::Alloc(kProjectorGeneratorId);
  ASSERT_NE(op, nullptr);
  op->GetDataInstance()->SetInt32(kProjSource, 0);
  op->GetDataInstance()->SetInt32(kProjModel, 1);
  doc->InsertObject(op, nullptr, nullptr);
  auto& registry = common_drave::GetProjectorDatabaseRegistry();
  doc->ExecutePasses(true, true, true);
  const uint64_t loaded = registry.Generation();
  op->SetDirty(cinema::kDirtyData);
  doc->ExecutePasses(true, true, true);
  EXPECT_EQ(registry.Generation(), loaded);
  Rewrite();
  op->SetDirty(cinema::kDirtyData);
  doc->ExecutePasses(true, true, true);
  EXPECT_EQ(registry.Generation(), loaded + 1);
  cinema::BaseDocument::Free(doc);
}

TEST_F(PrefetchTest, NoPrefetchStartsAfterTheEndOfActivity) {
  StopBackgroundThreads();
  PrefetchLensMeshesAsync(3, 0);
  EXPECT_EQ(RunningBackgroundThreads(), 0);
  EXPECT_TRUE(GetSharedProjectorDatabase()->GeometryCache()->meshes.empty());
}

#endif

}  // namespace
