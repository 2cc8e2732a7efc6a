/*
 * Exercises ProjectorDatabaseRegistry against real SQLite files built in a scratch folder. Each
 * generated database carries its own number twice, in its brand label and in its projector count,
 * so a test can tell which file was loaded and whether it was read whole. The single-threaded
 * tests steer reloads through the file's last-write time and watch status, path, schema and
 * generation for the effect. The closing parameterized test replaces the file while sixteen
 * threads acquire it, once with plain and once with packed databases.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "projectordatabase/database_registry.h"
#include "projectordatabase/database_test_support.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;
using testing::BuildSqliteFile;
using testing::ScratchFolder;

// A small database whose one brand names its version and which holds that
// many projectors.
std::string VersionSql(int version, int user_version = 1010) {
  // The fixtures supply tables and rows of their own; both tables counted later are emptied before
  // the numbered rows go in. Version 3 gives the brand "version 3" and projectors 1, 2, 3 with
  // Refs P0, P1, P2.
  std::string sql = testing::Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql",
                                       "relations_v1.sql", "frames_v1.sql"});
  sql += "DELETE FROM Projectors; DELETE FROM Brands; INSERT INTO Brands VALUES (1, 'version " +
         std::to_string(version) + "');";
  for (int i = 0; i < version; ++i) {
    sql += "INSERT INTO Projectors (IdProjector, IdBrand, Ref) VALUES (" + std::to_string(i + 1) + ", 1, 'P" +
           std::to_string(i) + "');";
  }
  // The schema version is major * 1000 + minor: 1010 reads as 1.10, 1004 as 1.4, 2000 as 2.0 and
  // 3001 as 3.1.
  return sql + "PRAGMA user_version = " + std::to_string(user_version) + ";";
}

// Reverses VersionSql: "version " is 8 characters long, so "version 12" leaves "12" for stoi. A
// brand count other than one gives -1, which matches no generated database.
int VersionOf(const ProjectorDatabase& db) {
  if (db.Brands().size() != 1) return -1;
  return std::stoi(db.Brands()[0].Label.substr(8));
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

  // Returns a value, so a failed build is reported with EXPECT: the ASSERT macros need a void
  // function. The test then goes on with the path. Names are reused within a test, for instance to
  // put a database where a text file was.
  fs::path MakeDatabase(const char* name, int version, int user_version = 1010) {
    const fs::path path = scratch_ / name;
    EXPECT_EQ(BuildSqliteFile(path, VersionSql(version, user_version)), "");
    return path;
  }

  // Declared before registry_, so the registry drops its database before the folder object is
  // destroyed.
  ScratchFolder scratch_;
  ProjectorDatabaseRegistry registry_;
};

TEST_F(RegistryTest, StartsEmpty) {
  EXPECT_EQ(registry_.Status(), 0);
  EXPECT_EQ(registry_.DatabaseStatus(), 0);
  EXPECT_EQ(registry_.Schema(), SchemaVersion{});
  EXPECT_EQ(registry_.Generation(), 0u);
  EXPECT_TRUE(registry_.Path().empty());
  EXPECT_TRUE(registry_.Locations().empty());
}

TEST_F(RegistryTest, NoCandidatesScansAgainAtEveryCall) {
  EXPECT_EQ(registry_.Acquire(), nullptr);
  EXPECT_EQ(registry_.Status(), ProjectorDatabaseRegistry::kStatusNoFile);
  // Finding no file is not a publish, so the generation stays at 0 and nothing is remembered that
  // could block a later scan.
  EXPECT_EQ(registry_.Generation(), 0u);

  const fs::path later = scratch_ / "later.db";
  registry_.SetLocations({later});
  EXPECT_EQ(registry_.Locations(), std::vector<fs::path>{later});
  EXPECT_EQ(registry_.Acquire(), nullptr);
  EXPECT_EQ(registry_.Status(), ProjectorDatabaseRegistry::kStatusNoFile);
  // The file appears with no Reset or SetLocations in between; the next Acquire has to find it by
  // scanning again.
  MakeDatabase("later.db", 3);
  const auto db = registry_.Acquire();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(VersionOf(*db), 3);
  EXPECT_EQ(registry_.Status(), ProjectorDatabaseRegistry::kStatusLoaded);
  EXPECT_EQ(registry_.Generation(), 1u);
}

TEST_F(RegistryTest, ChoosesTheFirstSupportedCandidate) {
  // A directory with a database-like name: it exists, but must be passed over because it is not a
  // regular file.
  fs::create_directories(scratch_ / "folder.db");
  const fs::path v2 = MakeDatabase("v2.db", 1, 2000);
  const fs::path v14 = MakeDatabase("v14.db", 2, 1004);
  // Every reason to skip a candidate comes before the usable one: empty path, directory, missing
  // file, schema 2.0. Only v14, with schema 1.4, may be chosen.
  registry_.SetLocations({fs::path(), scratch_ / "folder.db", scratch_ / "missing.db", v2, v14});
  const auto db = registry_.Acquire();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->Path(), v14);
  EXPECT_EQ(db->Schema(), (SchemaVersion{1, 4}));
  EXPECT_EQ(registry_.Path(), v14);
  EXPECT_EQ(registry_.Status(), ProjectorDatabaseRegistry::kStatusLoaded);
  EXPECT_EQ(registry_.DatabaseStatus(), 0);
  // After a successful load the registry's own Schema stays at its default, even though the scan
  // met 2.0 on the way; the loaded version is read from the database itself.
  EXPECT_EQ(registry_.Schema(), SchemaVersion{});

  const DatabaseScanResult scan = FindUsableDatabase(registry_.Locations());
  EXPECT_EQ(scan.status, 0);
  EXPECT_EQ(scan.path, v14);
  EXPECT_EQ(scan.unsupported_paths, std::vector<fs::path>{v2});
  EXPECT_EQ(scan.first_unsupported_version, (SchemaVersion{2, 0}));
}

TEST_F(RegistryTest, OnlyUnsupportedSchemasPublishNothing) {
  const fs::path v2 = MakeDatabase("v2.db", 1, 2000);
  const fs::path v3 = MakeDatabase("v3.db", 1, 3001);
  registry_.SetLocations({v2, v3});
  EXPECT_EQ(registry_.Acquire(), nullptr);
  EXPECT_EQ(registry_.Status(), ProjectorDatabaseRegistry::kStatusUnsupportedSchema);
  // With several unsupported files the first in candidate order is reported, so 2.0 and not 3.1.
  EXPECT_EQ(registry_.Schema(), (SchemaVersion{2, 0}));
  EXPECT_EQ(registry_.DatabaseStatus(), 0);
  EXPECT_TRUE(registry_.Path().empty());
  EXPECT_EQ(registry_.Generation(), 0u);

  const DatabaseScanResult scan = FindUsableDatabase({v2, v3});
  EXPECT_EQ(scan.status, 2);
  EXPECT_TRUE(scan.path.empty());
  EXPECT_EQ(scan.unsupported_paths, (std::vector<fs::path>{v2, v3}));
  EXPECT_EQ(FindUsableDatabase({}).status, 1);
}

TEST_F(RegistryTest, FailedLoadsReportTheirKind) {
  // Not SQLite: the probe fails, the load decides.
  ASSERT_TRUE(testing::WriteText(scratch_ / "text.db", "not a database"));
  // A packed database of an unsupported schema.
  const fs::path v2 = MakeDatabase("v2.db", 1, 2000);
  // Packing hides the schema from the probe. A plain 2.0 file is skipped by the scan, while this
  // one is chosen and refused only by the load, so it is published with database status 2.
  ASSERT_EQ(testing::PackFile(v2, scratch_ / "v2.enc"), "");
  // SQLite header, damaged pages.
  ASSERT_TRUE(testing::WriteText(scratch_ / "damaged.db",
                                 std::string("SQLite format 3\0", 16) + std::string(200, '\xff')));
  // A sound header and schema, but a table page overwritten with noise.
  const fs::path damaged_table = MakeDatabase("damaged-table.db", 3);
  ASSERT_EQ(testing::OverwriteTableRootPage(damaged_table, "Projectors"), "");
  ASSERT_EQ(testing::PackFile(damaged_table, scratch_ / "damaged-table.enc"), "");
  struct Case {
    const char* name;
    int32_t status, database_status;
    SchemaVersion schema;
  };
  // Columns are the file, the registry status, the database's own status and the schema reported.
  // The same damaged table gives different statuses plain and packed.
  const Case cases[] = {
      {"text.db", ProjectorDatabaseRegistry::kStatusNotADatabase, 3, {1, 0}},
      {"v2.enc", ProjectorDatabaseRegistry::kStatusUnsupportedSchema, 2, {2, 0}},
      {"damaged.db", ProjectorDatabaseRegistry::kStatusLoadFailed, 1, {1, 0}},
      {"damaged-table.db", ProjectorDatabaseRegistry::kStatusLoadFailed, 1, {1, 0}},
      {"damaged-table.enc", ProjectorDatabaseRegistry::kStatusNotADatabase, 3, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A loadable second candidate shows that the choice is made by the scan alone: once a file is
    // chosen, its failed load does not fall back to the next one.
    const fs::path good = MakeDatabase("good.db", 1);
    registry_.SetLocations({scratch_ / c.name, good});
    // The registry is shared by all cases and SetLocations does not restart the count, so each
    // case compares with the generation before its own load.
    const uint64_t generation = registry_.Generation();
    EXPECT_EQ(registry_.Acquire(), nullptr);
    EXPECT_EQ(registry_.Status(), c.status);
    EXPECT_EQ(registry_.DatabaseStatus(), c.database_status);
    EXPECT_EQ(registry_.Schema(), c.schema);
    EXPECT_EQ(registry_.Path(), scratch_ / c.name);  // the failed database stays published
    EXPECT_EQ(registry_.Generation(), generation + 1);
  }
}

TEST_F(RegistryTest, FailedLoadIsRetriedOnlyWhenTheFileChanges) {
  const fs::path path = scratch_ / "projectors.db";
  ASSERT_TRUE(testing::WriteText(path, "not yet a database"));
  // Fixed stamps make the test independent of the clock: without them, rewriting the file would
  // normally change its time and trigger a reload.
  testing::SetStamp(path, 10);
  registry_.SetLocations({path});
  EXPECT_EQ(registry_.Acquire(), nullptr);
  EXPECT_EQ(registry_.Generation(), 1u);
  EXPECT_EQ(registry_.Acquire(), nullptr);
  EXPECT_EQ(registry_.Generation(), 1u);  // not loaded again

  // The content changes but the stamp does not: still not retried.
  MakeDatabase("projectors.db", 4);
  // Must follow the rebuild, which gives the file a new time, and precede Acquire, which would
  // otherwise see that time and reload.
  testing::SetStamp(path, 10);
  EXPECT_EQ(registry_.Acquire(), nullptr);
  EXPECT_EQ(registry_.Generation(), 1u);

  testing::SetStamp(path, 11);
  const auto db = registry_.Acquire();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(VersionOf(*db), 4);
  EXPECT_EQ(registry_.Generation(), 2u);
  EXPECT_EQ(registry_.Status(), ProjectorDatabaseRegistry::kStatusLoaded);
}

TEST_F(RegistryTest, UnchangedFileGivesTheSameDatabase) {
  const fs::path path = MakeDatabase("projectors.db", 2);
  registry_.SetLocations({path});
  const auto a = registry_.Acquire();
  const auto b = registry_.Acquire();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(registry_.Generation(), 1u);
}

TEST_F(RegistryTest, AcquireWithStampGivesTheTimeOfTheFileItChecked) {
  EXPECT_EQ(registry_.AcquireWithStamp().database, nullptr);  // no candidates
  EXPECT_FALSE(registry_.AcquireWithStamp().has_stamp);
  const fs::path path = MakeDatabase("a.db", 1);
  registry_.SetLocations({path});
  // Raw tick count of the file clock, the same unit as Acquired::stamp, so the two compare
  // exactly.
  const auto stamp_of = [&path] { return int64_t(fs::last_write_time(path).time_since_epoch().count()); };
  const ProjectorDatabaseRegistry::Acquired loaded = registry_.AcquireWithStamp();  // the load
  ASSERT_NE(loaded.database, nullptr);
  EXPECT_TRUE(loaded.has_stamp);
  EXPECT_EQ(loaded.stamp, stamp_of());
  const ProjectorDatabaseRegistry::Acquired again = registry_.AcquireWithStamp();  // the fast path
  EXPECT_EQ(again.database, loaded.database);
  EXPECT_EQ(again.stamp, loaded.stamp);

  // Only the time moves, the content stays. Five seconds is ample for the change to show even
  // where file times are coarse.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  const ProjectorDatabaseRegistry::Acquired reloaded = registry_.AcquireWithStamp();
  ASSERT_NE(reloaded.database, nullptr);
  EXPECT_NE(reloaded.database, loaded.database);
  EXPECT_EQ(reloaded.stamp, stamp_of());
  EXPECT_NE(reloaded.stamp, loaded.stamp);
}

TEST_F(RegistryTest, HoldersKeepTheirDatabaseAcrossAReload) {
  const fs::path path = MakeDatabase("projectors.db", 2);
  testing::SetStamp(path, 1);
  registry_.SetLocations({path});
  const auto old_db = registry_.Acquire();
  ASSERT_NE(old_db, nullptr);

  const fs::path next = MakeDatabase("next.db", 5);
  // The rename swaps in another file instead of writing into the one old_db was loaded from.
  fs::rename(next, path);
  testing::SetStamp(path, 2);
  const auto new_db = registry_.Acquire();
  ASSERT_NE(new_db, nullptr);
  EXPECT_NE(new_db, old_db);
  EXPECT_EQ(VersionOf(*new_db), 5);
  EXPECT_EQ(VersionOf(*old_db), 2);
  EXPECT_EQ(old_db->Projectors().size(), 2u);
  // Ids start at 1 and Refs at P0, so projector 2 is "P1".
  EXPECT_EQ(old_db->FindProjector(2)->Ref, "P1");
  EXPECT_EQ(registry_.Generation(), 2u);
}

TEST_F(RegistryTest, ResetLoadsAfreshAndKeepsTheReport) {
  const fs::path path = MakeDatabase("projectors.db", 2);
  registry_.SetLocations({path});
  const auto first = registry_.Acquire();
  ASSERT_NE(first, nullptr);
  registry_.Reset();
  EXPECT_EQ(registry_.Status(), ProjectorDatabaseRegistry::kStatusLoaded);
  EXPECT_EQ(registry_.DatabaseStatus(), 0);
  EXPECT_EQ(registry_.Generation(), 1u);
  // Reset clears the path but leaves status and generation as the last load set them, so a report
  // can still be read before the next Acquire.
  EXPECT_TRUE(registry_.Path().empty());
  const auto second = registry_.Acquire();
  ASSERT_NE(second, nullptr);
  // first is still held here, so its address cannot be reused and different pointers prove a
  // second load.
  EXPECT_NE(second, first);
  EXPECT_EQ(registry_.Generation(), 2u);
  EXPECT_EQ(registry_.Path(), path);
}

TEST_F(RegistryTest, MarkLensModelPrefetchOncePerPublish) {
  // Ids of zero and below are refused outright, even when never marked before.
  EXPECT_FALSE(registry_.MarkLensModelPrefetch(-1));
  EXPECT_FALSE(registry_.MarkLensModelPrefetch(0));
  EXPECT_TRUE(registry_.MarkLensModelPrefetch(42));
  EXPECT_FALSE(registry_.MarkLensModelPrefetch(42));
  EXPECT_TRUE(registry_.MarkLensModelPrefetch(43));

  registry_.Reset();
  EXPECT_TRUE(registry_.MarkLensModelPrefetch(42));

  const fs::path path = MakeDatabase("projectors.db", 1);
  // SetLocations also resets, which is why 42 can be marked again before anything is loaded.
  registry_.SetLocations({path});
  EXPECT_TRUE(registry_.MarkLensModelPrefetch(42));
  ASSERT_NE(registry_.Acquire(), nullptr);  // a publish clears the set
  EXPECT_TRUE(registry_.MarkLensModelPrefetch(42));
  ASSERT_NE(registry_.Acquire(), nullptr);  // the fast path does not
  EXPECT_FALSE(registry_.MarkLensModelPrefetch(42));
}

TEST_F(RegistryTest, CheckDatabaseFileSchema) {
  // A user_version of 0, SQLite's default for a file that never set one, counts as schema 1.0.
  const fs::path v10 = MakeDatabase("v10.db", 1, 0);
  const fs::path v31 = MakeDatabase("v31.db", 1, 3001);
  ASSERT_TRUE(testing::WriteText(scratch_ / "text.db", "hello"));

  // 7.7 is a marker no file here carries: if it survives a call, the version was not written.
  SchemaVersion version{7, 7};
  EXPECT_EQ(CheckDatabaseFileSchema(v10, &version), 0);
  EXPECT_EQ(version, (SchemaVersion{1, 0}));
  EXPECT_EQ(CheckDatabaseFileSchema(v31, &version), 2);
  EXPECT_EQ(version, (SchemaVersion{3, 1}));
  version = {7, 7};
  EXPECT_EQ(CheckDatabaseFileSchema(scratch_ / "text.db", &version), 1);
  EXPECT_EQ(version, (SchemaVersion{7, 7}));
  EXPECT_EQ(CheckDatabaseFileSchema(v10), 0);

  EXPECT_TRUE(IsSupportedDatabaseFile(v10));
  EXPECT_FALSE(IsSupportedDatabaseFile(v31));
  // A file that cannot be probed counts as supported, since it might be packed; only the load can
  // tell.
  EXPECT_TRUE(IsSupportedDatabaseFile(scratch_ / "text.db"));
}

TEST(GetProjectorDatabaseRegistryTest, OneRegistryPerProcess) {
  EXPECT_EQ(&GetProjectorDatabaseRegistry(), &GetProjectorDatabaseRegistry());
}

// Many threads acquire while the file is replaced under them, by plain or by
// packed databases. Every database handed out stays complete for its holder,
// and connections opened meanwhile read a whole database.
class RegistryLoadTest : public RegistryTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RegistryLoadTest, AcquireWhileTheFileIsReplaced) {
  const bool packed = GetParam();
  constexpr int kVersions = 6;
  constexpr int kReplacements = 40;
  constexpr int kThreads = 16;
  std::vector<fs::path> sources;
  for (int v = 1; v <= kVersions; ++v) {
    const std::string name = "source" + std::to_string(v);
    // The six sources hold 3, 6, 9, 12, 15 and 18 projectors, so no two can be mistaken for each
    // other.
    const fs::path plain = MakeDatabase((name + ".db").c_str(), v * 3);
    if (packed) {
      ASSERT_EQ(testing::PackFile(plain, scratch_ / (name + ".enc")), "");
      sources.push_back(scratch_ / (name + ".enc"));
    } else {
      sources.push_back(plain);
    }
  }
  const fs::path path = scratch_ / "live" / "projectors.db";
  fs::create_directories(path.parent_path());
  fs::copy_file(sources[0], path);
  testing::SetStamp(path, 0);
  registry_.SetLocations({path});

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::atomic<int> acquired{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::shared_ptr<const ProjectorDatabase>> held;
      // Runs until the replacements end, but at least 50 rounds, so a thread that starts late
      // still does its share.
      for (int i = 0; !done.load() || i < 50; ++i) {
        auto db = registry_.Acquire();
        if (!db) {  // the file is replaced by rename, so it is always whole
          ++failures;
          continue;
        }
        ++acquired;
        const int version = VersionOf(*db);
        if (version <= 0 || db->Projectors().size() != static_cast<std::size_t>(version)) ++failures;
        // Keeps every eighth database, at an offset that depends on the thread, so that old
        // versions stay referenced through many reloads.
        if (i % 8 == t % 8) held.push_back(db);
        if (i % 16 == 0) {
          if (sqlite3* connection = db->OpenConnection()) {
            const int64_t projectors = testing::QueryInt(connection, "SELECT COUNT(*) FROM Projectors");
            // SUBSTR counts from 1, so position 9 is the same character as substr(8) in VersionOf.
            // Both counts come from one connection and must agree whichever version it reads.
            const int64_t brand = testing::QueryInt(connection, "SELECT CAST(SUBSTR(Label, 9) AS INTEGER) FROM Brands");
            if (projectors != brand) ++failures;
            sqlite3_close(connection);
          }
        }
      }
      // Databases held across many reloads are still whole.
      for (const auto& db : held) {
        if (db->Projectors().size() != static_cast<std::size_t>(VersionOf(*db))) ++failures;
      }
    });
  }
  for (int r = 1; r <= kReplacements; ++r) {
    // Staged in the live file's own folder, so the rename stays within one file system and readers
    // see either the old file or the new one.
    const fs::path staged = scratch_ / "live" / "staged.tmp";
    fs::copy_file(sources[r % kVersions], staged, fs::copy_options::overwrite_existing);
    fs::rename(staged, path);
    // Each round gets its own stamp. Between the rename and this call the file still bears the
    // copy's time, so a thread may load the same content twice.
    testing::SetStamp(path, r);
    std::this_thread::yield();
  }
  // Has to be set before the joins, as the threads loop until they see it.
  done = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(acquired.load(), 0);
  // How many reloads happen depends on scheduling, so only the first is certain; the actual number
  // is recorded as a test property.
  EXPECT_GE(registry_.Generation(), 1u);
  RecordProperty("generations", static_cast<int>(registry_.Generation()));

  // Once the file rests, the registry settles on its last version.
  const auto last = registry_.Acquire();
  ASSERT_NE(last, nullptr);
  // The last round copies sources[40 % 6] = sources[4], the fifth source, which holds 5 * 3 = 15
  // projectors.
  EXPECT_EQ(VersionOf(*last), (kReplacements % kVersions + 1) * 3);
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, RegistryLoadTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
}  // namespace common_drave
