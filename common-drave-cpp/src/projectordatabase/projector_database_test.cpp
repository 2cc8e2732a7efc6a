/*
 * Exercises the projector database from the outside: the free helpers that pack identifier pairs
 * and parse digits, the state of the object before loading, after loading and after a reset, and
 * the default file paths. The tests of loaded data share a fixture that builds a SQLite file in a
 * scratch folder from SQL fixtures plus a few extra statements, then loads it into a new object
 * for each test. Expected values therefore depend on both the fixture files and those statements.
 * Lookups return pointers to rows, or null when nothing matches.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "projectordatabase/database_test_support.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;

TEST(MakePairKeyTest, PacksProjectorHighAndLensLow) {
  EXPECT_EQ(MakePairKey(1, 2), 4294967298u);
  // The projector's 32 bits move up unsigned, so -1 fills the upper half: 0xFFFFFFFF00000000.
  // Likewise (1, 2) gives 1 * 2^32 + 2 = 4294967298.
  EXPECT_EQ(MakePairKey(-1, 0), 18446744069414584320u);
  EXPECT_NE(MakePairKey(3, 7), MakePairKey(7, 3));
  // The fixed seed repeats the same pairs on each run. About half the values are negative, which
  // matters for the lens: sign-extending it while packing would overwrite the projector half, and
  // the round trip below would fail.
  std::mt19937 rng(7);
  for (int i = 0; i < 10000; ++i) {
    const auto p = static_cast<int32_t>(rng());
    const auto l = static_cast<int32_t>(rng());
    const uint64_t key = MakePairKey(p, l);
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(key >> 32)), p);
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(key & 0xffffffffu)), l);
  }
}

TEST(ParseDecimalDigitsTest, Cases) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Text that is empty, holds a non-digit or exceeds 2147483647 yields 0, so a caller cannot tell
  // it from a real "0". Leading zeros do not count towards overflow: the 21-character text still
  // gives 12, so length alone cannot decide the range check.
  const Case cases[] = {
      {"", 0},          {"007", 7},  {"2147483647", 2147483647}, {"2147483648", 0}, {"99999999999", 0},
      {"12a", 0},       {"-1", 0},   {" 5", 0},                  {"5 ", 0},         {"+5", 0},
      {"0", 0},         {"42", 42},  {"000000000000000000012", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimalDigits(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseDecimalDigitsTest, EveryDecimalTextOfAnInt32ReadsBack) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    // Drawing from 0 to 2^33 - 1 puts about three quarters of the values above the int32 limit.
    // Some would look valid if merely truncated: 4294967301 would become 5, but 0 is expected.
    const auto v = static_cast<int64_t>(rng() % (uint64_t{1} << 33));
    const int32_t expected = v <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(v) : 0;
    EXPECT_EQ(ParseDecimalDigits(std::to_string(v)), expected) << v;
  }
}

TEST(ProjectorDatabaseTest, FreshObject) {
  ProjectorDatabase db("/nowhere/projectors.db");
  EXPECT_EQ(db.Path(), fs::path("/nowhere/projectors.db"));
  EXPECT_FALSE(db.IsLoaded());
  EXPECT_EQ(db.Status(), 0);
  EXPECT_EQ(db.Schema(), SchemaVersion{});
  EXPECT_EQ(db.Manifest(), DatabaseManifest{});
  // The geometry cache exists before any load, so callers can hold it early.
  EXPECT_NE(db.GeometryCache(), nullptr);
  EXPECT_TRUE(db.Projectors().empty());
  EXPECT_EQ(db.FindProjector(0), nullptr);
  EXPECT_EQ(db.FindDefaultRelation(1), nullptr);
  // Constructing the object and querying it must not create the folder of its path.
  EXPECT_FALSE(fs::exists("/nowhere"));
}

// Gives each test its own loaded database. A failed ASSERT in SetUp keeps the test body from
// running, so bodies can use db_ without checking it.
class LoadedDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    path_ = scratch_ / "projectors.db";
    // Brands without a key, so that two rows can share an id.
    const std::string sql =
        testing::Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql",
                           "relations_v1.sql", "frames_v1.sql"}) +
        "DROP TABLE Brands; CREATE TABLE Brands (IdBrand INTEGER, Label TEXT);"
        "INSERT INTO Brands VALUES (5, 'Second'), (5, 'First'), (1, 'Aurora Lumen');"
        "INSERT INTO Relations (IdProjector, IdLens, IsDefault) VALUES (10, 1, 1);"
        "UPDATE Relations SET IsDefault = 1 WHERE IdProjector = 1 AND IdLens = 10;";
    // The builder returns an error text, empty on success, so a failing statement shows up in the
    // test output.
    ASSERT_EQ(testing::BuildSqliteFile(path_, sql), "");
    db_ = std::make_unique<ProjectorDatabase>(path_);
    ASSERT_TRUE(db_->Load());
  }

  // Members are destroyed in reverse order, so the database object goes before the folder object
  // that its file lives under.
  testing::ScratchFolder scratch_;
  fs::path path_;
  std::unique_ptr<ProjectorDatabase> db_;
};

TEST_F(LoadedDatabaseTest, FindsByIdentifier) {
  const ProjectorDatabase& db = *db_;
  EXPECT_EQ(db.FindBrand(1)->Label, "Aurora Lumen");
  EXPECT_EQ(db.FindSeries(2)->Label, "Zeta");
  EXPECT_EQ(db.FindChassisColor(2)->Label, "White");
  EXPECT_EQ(db.FindLensMounting(1)->Label, "Interchangeable");
  EXPECT_EQ(db.FindChipTechnology(2)->Label, "3LCD");
  EXPECT_EQ(db.FindLampType(1)->Label, "Laser");
  EXPECT_EQ(db.FindLensType(2)->Label, "Fixed");
  EXPECT_EQ(db.FindAccessoryType(2)->Label, "Filter");
  EXPECT_EQ(db.FindFrameType(2)->Label, "Half frame");
  EXPECT_EQ(db.FindProjector(2)->Ref, "A-100");
  EXPECT_EQ(db.FindLens(12)->Label, "Adapter");
  EXPECT_EQ(db.FindAccessory(103)->Label, "Blue filter");
  EXPECT_EQ(db.FindAccessoryFrame(101)->IdFrameType, 2);
  EXPECT_EQ(db.FindPbrMaterial(3)->Label, "Matte black");

  // Zero, negative and absent identifiers are ordinary misses that give null.
  for (const int32_t unknown : {0, -1, 999, std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(db.FindBrand(unknown), nullptr);
    EXPECT_EQ(db.FindProjector(unknown), nullptr);
    EXPECT_EQ(db.FindLens(unknown), nullptr);
    EXPECT_EQ(db.FindAccessory(unknown), nullptr);
    EXPECT_EQ(db.FindPbrMaterial(unknown), nullptr);
    EXPECT_EQ(db.FindDefaultRelation(unknown), nullptr);
  }
}

TEST_F(LoadedDatabaseTest, PairKeysAreOrdered) {
  // (10, 1) exists, (1, 10) exists too, and they are different rows.
  const RelationRow* a = db_->FindRelation(1, 10);
  const RelationRow* b = db_->FindRelation(10, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->IdProjector, 1);
  EXPECT_EQ(b->IdProjector, 10);
  // (1, 11) exists, so a lookup that ignored the order of the pair would wrongly find (11, 1).
  EXPECT_EQ(db_->FindRelation(11, 1), nullptr);
  EXPECT_EQ(db_->FindRelation(2, 11), nullptr);
}

TEST_F(LoadedDatabaseTest, LaterRowWinsForASharedIdentifier) {
  // Loaded by Label: 'First' then 'Second'.
  ASSERT_NE(db_->FindBrand(5), nullptr);
  // Each row loaded later replaces the index entry for its identifier, so label order decides
  // here, not insertion order, which had 'Second' first.
  EXPECT_EQ(db_->FindBrand(5)->Label, "Second");
  // Only the index drops the duplicate; the table keeps both rows with id 5 beside the one with id
  // 1.
  EXPECT_EQ(db_->Brands().size(), 3u);
}

TEST_F(LoadedDatabaseTest, DefaultRelationIsTheFirstMarkedInTableOrder) {
  // Projector 1 has (1, 10) and (1, 11) marked; (1, 10) comes first.
  ASSERT_NE(db_->FindDefaultRelation(1), nullptr);
  // The opposite of the identifier rule: here the first marked row is kept and later ones are
  // ignored.
  EXPECT_EQ(db_->FindDefaultRelation(1)->IdLens, 10);
  // Projector 2 has relations, none marked.
  EXPECT_NE(db_->FindRelation(2, 10), nullptr);
  // There is no fallback to an unmarked relation, so callers must handle null even for a projector
  // that has lenses.
  EXPECT_EQ(db_->FindDefaultRelation(2), nullptr);
}

TEST_F(LoadedDatabaseTest, FoundRowsAreTheTableRows) {
  // Compares addresses, not contents: a lookup points into the table itself, so its result must
  // not be used after Reset empties that table. The check needs unique identifiers; with a shared
  // one, the earlier row would not be the row found.
  for (const ProjectorRow& row : db_->Projectors()) EXPECT_EQ(db_->FindProjector(row.IdProjector), &row);
  for (const RelationRow& row : db_->Relations()) EXPECT_EQ(db_->FindRelation(row.IdProjector, row.IdLens), &row);
}

TEST_F(LoadedDatabaseTest, ResetKeepsPathAndGeometryCache) {
  const auto cache = db_->GeometryCache();
  // An entry in the cache lets the test tell a kept cache from one that is the same object but was
  // cleared.
  cache->meshes.emplace("body_a", std::make_unique<Mesh3D>());
  db_->Reset();
  EXPECT_EQ(db_->Path(), path_);
  EXPECT_EQ(db_->GeometryCache(), cache);
  EXPECT_EQ(cache->meshes.count("body_a"), 1u);
  EXPECT_FALSE(db_->IsLoaded());
  EXPECT_EQ(db_->Status(), 0);
  EXPECT_EQ(db_->Schema(), SchemaVersion{});
  EXPECT_EQ(db_->Manifest(), DatabaseManifest{});
  EXPECT_TRUE(db_->Brands().empty());
  EXPECT_TRUE(db_->Relations().empty());
  EXPECT_TRUE(db_->Model3DMaterials().empty());
  // The lookup indexes must be emptied along with the tables, or they would still lead to rows
  // that are gone.
  EXPECT_EQ(db_->FindProjector(1), nullptr);
  EXPECT_EQ(db_->FindRelation(1, 10), nullptr);
  EXPECT_EQ(db_->FindDefaultRelation(1), nullptr);

  // Loading again refills the same object; the cache survives.
  ASSERT_TRUE(db_->Load());
  EXPECT_EQ(db_->FindProjector(1)->Ref, "B-200");
  EXPECT_EQ(db_->GeometryCache(), cache);
}

TEST(DefaultPathsTest, AbsoluteOrEmptyNeverRelative) {
  const fs::path db = DefaultProjectorDatabasePath();
  const fs::path manifest = DefaultProjectorManifestPath();
  // The two paths are set together or not at all.
  EXPECT_EQ(db.empty(), manifest.empty());
  // The skip returns from the test, so the checks below run only on non-empty paths.
  if (db.empty()) GTEST_SKIP() << "a build without development paths";
  EXPECT_TRUE(db.is_absolute());
  EXPECT_TRUE(manifest.is_absolute());
  EXPECT_EQ(db.filename(), "projectors.db");
  EXPECT_EQ(manifest.filename(), "projectors.manifest");
  // Both files share one folder, giving a layout that ends in data/db/projectors.db and
  // data/db/projectors.manifest.
  EXPECT_EQ(db.parent_path(), manifest.parent_path());
  EXPECT_EQ(db.parent_path().filename(), "db");
  EXPECT_EQ(db.parent_path().parent_path().filename(), "data");
}

}  // namespace
}  // namespace common_drave
