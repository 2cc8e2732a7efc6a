#include "projectordatabase/schema_version.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <random>

#include "projectordatabase/database_test_support.h"

namespace common_drave {
namespace {

TEST(ParseSchemaVersion, ReadsTwoNumbersOrFallsBackToOnePointZero) {
  struct Case {
    const char* text;
    SchemaVersion expected;
  };
  const Case cases[] = {
      {"1.10", {1, 10}},
      {"3.0", {3, 0}},
      {" 1.7 beta", {1, 7}},
      {"\t2.3\n", {2, 3}},
      {"1. 7", {1, 7}},  // the second number may follow blank space, as with "%d"
      {"+1.+2", {1, 2}},
      {"1.5.6", {1, 5}},
      {"2147483647.0", {2147483647, 0}},
      {"2", {1, 0}},
      {"0.5", {1, 0}},
      {"1.-1", {1, 0}},
      {"-1.5", {1, 0}},
      {"", {1, 0}},
      {".5", {1, 0}},
      {"1.", {1, 0}},
      {"1 .5", {1, 0}},
      {"1,5", {1, 0}},  // a decimal comma is never accepted, whatever the locale
      {"v1.2", {1, 0}},
      {"2147483648.0", {1, 0}},  // beyond int32
      {"1.99999999999", {1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSchemaVersion(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(DecodeSchemaUserVersion, SplitsThousands) {
  struct Case {
    int64_t stored;
    SchemaVersion expected;
  };
  const Case cases[] = {
      {1010, {1, 10}},  {1999, {1, 999}}, {2000, {2, 0}},  {1000, {1, 0}},
      {0, {1, 0}},      {-5, {1, 0}},     {1, {0, 1}},     {2147483647, {2147483, 647}},
      {INT64_MAX, {1, 0}},  // no int32 major: unreadable
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeSchemaUserVersion(c.stored), c.expected) << c.stored;
}

TEST(FormatSchemaVersion, WritesMajorPointMinor) {
  EXPECT_EQ(FormatSchemaVersion({}), "1.0");
  EXPECT_EQ(FormatSchemaVersion({1, 10}), "1.10");
  EXPECT_EQ(FormatSchemaVersion({1, 9}), "1.9");
  EXPECT_EQ(FormatSchemaVersion({-2, -3}), "-2.-3");
}

TEST(FormatSchemaVersion, ParseReadsBackEveryValidVersion) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> major(1, INT32_MAX);
  std::uniform_int_distribution<int32_t> minor(0, INT32_MAX);
  for (int i = 0; i < 10000; ++i) {
    const SchemaVersion version{i % 2 ? major(random) : major(random) % 5 + 1,
                                i % 3 ? minor(random) : minor(random) % 1000};
    EXPECT_EQ(ParseSchemaVersion(FormatSchemaVersion(version)), version);
  }
}

TEST(SqlitePathText, GivesUtf8AndNeverAUri) {
  EXPECT_EQ(SqlitePathText(std::filesystem::path(u8"/tmp/donn\u00e9es/\u043f.db")),
            "/tmp/donn\xc3\xa9" "es/\xd0\xbf.db");
  EXPECT_EQ(SqlitePathText("file:x.db?mode=rwc"), "./file:x.db?mode=rwc");
  EXPECT_EQ(SqlitePathText("/srv/file:x.db"), "/srv/file:x.db");
  EXPECT_EQ(SqlitePathText(std::filesystem::path(std::string("a\0b", 3))), "");
}

class ReadDatabaseSchemaVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    folder_ = scratch_.path();
  }

  std::filesystem::path MakeDatabase(const std::filesystem::path& name, int64_t user_version) {
    const std::filesystem::path path = folder_ / name;
    EXPECT_EQ(testing::BuildSqliteFile(path, "CREATE TABLE Brands(IdBrand INTEGER PRIMARY KEY, Name TEXT);"
                                             "PRAGMA user_version=" + std::to_string(user_version) + ";"),
              "");
    return path;
  }

  std::filesystem::path WriteFile(const std::filesystem::path& name, std::string_view bytes) {
    const std::filesystem::path path = folder_ / name;
    testing::WriteBytes(path, bytes.data(), bytes.size());
    return path;
  }

  static std::string Contents(const std::filesystem::path& path) { return testing::ReadTextFile(path); }

  testing::ScratchFolder scratch_;
  std::filesystem::path folder_;
};

TEST_F(ReadDatabaseSchemaVersionTest, DecodesTheStoredVersion) {
  const std::pair<int64_t, SchemaVersion> cases[] = {
      {1010, {1, 10}}, {1999, {1, 999}}, {2000, {2, 0}}, {0, {1, 0}}, {-5, {1, 0}}};
  for (const auto& [stored, expected] : cases) {
    const std::filesystem::path path = MakeDatabase("v" + std::to_string(stored) + ".db", stored);
    const Result<SchemaVersion> version = ReadDatabaseSchemaVersion(path);
    ASSERT_TRUE(version) << stored;
    EXPECT_EQ(version.value(), expected) << stored;
    EXPECT_EQ(version.message(), "");
  }
}

TEST_F(ReadDatabaseSchemaVersionTest, ReadsANonAsciiPathAndLeavesTheFileAlone) {
  std::filesystem::create_directory(folder_ / u8"donn\u00e9es \u65e5\u672c");
  const std::filesystem::path path =
      MakeDatabase(std::filesystem::path(u8"donn\u00e9es \u65e5\u672c") / u8"\u043f\u0440\u043e.db", 1007);
  const std::string before = Contents(path);
  const Result<SchemaVersion> version = ReadDatabaseSchemaVersion(path);
  ASSERT_TRUE(version) << version.message();
  EXPECT_EQ(version.value(), (SchemaVersion{1, 7}));
  EXPECT_EQ(Contents(path), before);
}

TEST_F(ReadDatabaseSchemaVersionTest, EmptyDatabasesReadAsOnePointZero) {
  sqlite3* db = nullptr;
  const std::filesystem::path plain = folder_ / "plain.db";
  ASSERT_EQ(sqlite3_open(plain.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  for (const std::filesystem::path& path : {plain, WriteFile("zero-bytes.db", "")}) {
    const Result<SchemaVersion> version = ReadDatabaseSchemaVersion(path);
    ASSERT_TRUE(version) << path;
    EXPECT_EQ(version.value(), SchemaVersion{}) << path;
  }
}

TEST_F(ReadDatabaseSchemaVersionTest, MissingFileFailsAndCreatesNothing) {
  const std::filesystem::path paths[] = {folder_ / "missing.db", folder_ / "no-folder" / "missing.db",
                                         folder_ / u8"\u00e9t\u00e9.db"};
  for (const std::filesystem::path& path : paths) {
    const Result<SchemaVersion> version = ReadDatabaseSchemaVersion(path);
    EXPECT_FALSE(version);
    EXPECT_EQ(version.message(), "unable to open database file");
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
  EXPECT_FALSE(ReadDatabaseSchemaVersion(folder_ / "missing.db"));
  EXPECT_FALSE(ReadDatabaseSchemaVersion(""));
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(ReadDatabaseSchemaVersionTest, FilesThatAreNotPlainDatabasesFailToRead) {
  const std::filesystem::path paths[] = {
      WriteFile("packed.db.enc", std::string("TLVZ\x01\0\0\0\x10\0\0\0\0\0\0\0x\xda garbage", 24)),
      WriteFile("text.db", "version=1\nsha256=00\n"),
      WriteFile("header-only.db", std::string("SQLite format 3\0", 16) + std::string(200, '\xff')),
  };
  for (const std::filesystem::path& path : paths) {
    const std::string before = Contents(path);
    const Result<SchemaVersion> version = ReadDatabaseSchemaVersion(path);
    EXPECT_FALSE(version) << path;
    EXPECT_EQ(version.message(), "unable to read PRAGMA user_version") << path;
    EXPECT_EQ(Contents(path), before);
  }
}

}  // namespace
}  // namespace common_drave
