/*
 * Writes manifests for small databases in a scratch folder and compares them with the exact
 * expected text or reads them back through the manifest reader and verifier. The failure tests
 * break one step at a time, from a missing database to a write cut off by a file size limit, and
 * check the message, the earlier manifest and that no temporary file is left. They rely on POSIX
 * calls for the limit, the signal and the user check.
 */
#include "projectordatabase/manifest_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "projectordatabase/database_manifest.h"
#include "projectordatabase/database_test_support.h"
#include "projectordatabase/packed_database.h"

namespace common_drave {
namespace {

// Every test gets its own scratch folder with one fixed manifest path in it. Others lists what a
// test did not expect to find there, which is how leftovers of the writer's temporary files are
// noticed.
class WriteManifestFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works with an unusable
    // folder.
    ASSERT_TRUE(scratch_.ok());
    folder_ = scratch_.path();
    manifest_ = folder_ / "projectors.manifest";
  }

  // Builds a real SQLite file whose user_version carries the schema version the writer later
  // reads. BuildSqliteFile reports problems as text, so an empty result means success.
  std::filesystem::path MakeDatabase(const std::filesystem::path& name, int user_version) {
    const std::filesystem::path path = folder_ / name;
    EXPECT_EQ(testing::BuildSqliteFile(path, "CREATE TABLE Brands(IdBrand INTEGER PRIMARY KEY, Name TEXT);"
                                             "INSERT INTO Brands(Name) VALUES('Acme'),('Lumen');"
                                             "PRAGMA user_version=" + std::to_string(user_version) + ";"),
              "");
    return path;
  }

  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) {
    const std::filesystem::path path = folder_ / name;
    testing::WriteBytes(path, bytes.data(), bytes.size());
    return path;
  }

  static std::string Contents(const std::filesystem::path& path) { return testing::ReadTextFile(path); }

  testing::ScratchFolder scratch_;

  // Names in the folder other than the given ones: leftover temporary files.
  std::vector<std::string> Others(std::initializer_list<std::filesystem::path> expected) const {
    std::vector<std::string> others;
    // The iteration includes names starting with a dot, as the writer's temporary files do.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (std::find(expected.begin(), expected.end(), entry.path()) == expected.end()) {
        others.push_back(entry.path().filename().string());
      }
    }
    return others;
  }

  std::filesystem::path folder_;
  std::filesystem::path manifest_;
};

TEST_F(WriteManifestFileTest, WritesTheFiveLines) {
  // The user_version holds the major number in thousands and the minor number in the rest: 1010 is
  // written as schema=1.10.
  const std::filesystem::path database = MakeDatabase("projectors.db", 1010);
  const Status written = WriteManifestFile(database, manifest_, "2024.3.1", false);
  ASSERT_TRUE(written) << written.message();
  EXPECT_EQ(written.message(), "");
  EXPECT_EQ(Contents(manifest_), "version=2024.3.1\nsha256=" + Sha256FileHex(database) +
                                     "\nsize_bytes=" + std::to_string(std::filesystem::file_size(database)) +
                                     "\nencrypted=0\nschema=1.10\n");

  // Writes over the manifest just made. An empty version is accepted and leaves "version=" with
  // nothing after it, and the encrypted line follows the argument, not the file, which is a plain
  // database here.
  ASSERT_TRUE(WriteManifestFile(database, manifest_, "", true));
  EXPECT_EQ(Contents(manifest_), "version=\nsha256=" + Sha256FileHex(database) +
                                     "\nsize_bytes=" + std::to_string(std::filesystem::file_size(database)) +
                                     "\nencrypted=1\nschema=1.10\n");
  EXPECT_EQ(Others({database, manifest_}), std::vector<std::string>{});
}

TEST_F(WriteManifestFileTest, UnreadableSchemaIsWrittenAsOnePointZero) {
  std::vector<uint8_t> packed;
  // The packed image is not a plain SQLite file, so no schema version can be read from it, yet
  // size and hash are still taken from its bytes as they are.
  ASSERT_TRUE(PackDatabaseImage(std::vector<uint8_t>(3000, 7), &packed).ok());
  const std::filesystem::path database =
      Write("projectors.db.enc", std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
  ASSERT_TRUE(WriteManifestFile(database, manifest_, "7", false));
  DatabaseManifest manifest;
  ASSERT_TRUE(ReadDatabaseManifest(manifest_, manifest));
  EXPECT_EQ(manifest.schema, SchemaVersion{});
  EXPECT_EQ(manifest.size_bytes, packed.size());
  EXPECT_NE(Contents(manifest_).find("\nschema=1.0\n"), std::string::npos);
}

TEST_F(WriteManifestFileTest, TheWrittenManifestVerifiesItsDatabase) {
  // 0 stands for a database without a schema version and is expected to give the default one. 1999
  // has the largest minor number below the next major, and it is also the round that sets the
  // encrypted flag.
  for (const int user_version : {0, 1000, 1999, 2003}) {
    // The accented letters and the space check that such paths work for writing, hashing and
    // verifying alike.
    const std::filesystem::path database =
        MakeDatabase(std::filesystem::path(u8"base \u00e9t\u00e9 ") += std::to_string(user_version) + ".db",
                     user_version);
    const std::string version = "1.2." + std::to_string(user_version);
    ASSERT_TRUE(WriteManifestFile(database, manifest_, version, user_version == 1999));
    const Status verified = VerifyDatabaseAgainstManifest(manifest_, database);
    EXPECT_TRUE(verified) << verified.message();
    DatabaseManifest manifest;
    ASSERT_TRUE(ReadDatabaseManifest(manifest_, manifest));
    EXPECT_EQ(manifest.version, version);
    EXPECT_EQ(manifest.sha256, Sha256FileHex(database));
    EXPECT_EQ(manifest.size_bytes, std::filesystem::file_size(database));
    EXPECT_EQ(manifest.encrypted, user_version == 1999);
    EXPECT_EQ(manifest.schema, user_version == 0 ? SchemaVersion{} : DecodeSchemaUserVersion(user_version));

    // One byte changed after writing: the check now fails.
    std::fstream(database, std::ios::in | std::ios::out | std::ios::binary).seekp(100).put('\x5a');
    // The overwritten byte leaves the size unchanged, so the message has to come from the hash
    // comparison.
    const Status changed = VerifyDatabaseAgainstManifest(manifest_, database);
    EXPECT_FALSE(changed);
    EXPECT_EQ(changed.message(), "database hash mismatch");
  }
}

TEST_F(WriteManifestFileTest, ReplacesALongerEarlierManifest) {
  const std::filesystem::path database = Write("projectors.db", "");
  // Far longer than the new manifest, so writing in place without truncating would leave a visible
  // tail of '#'.
  Write("projectors.manifest", std::string(10000, '#'));
  ASSERT_TRUE(WriteManifestFile(database, manifest_, "9", false));
  EXPECT_EQ(Contents(manifest_),
            "version=9\nsha256=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
            "size_bytes=0\nencrypted=0\nschema=1.0\n");
}

TEST_F(WriteManifestFileTest, FailuresKeepTheEarlierManifest) {
  const std::filesystem::path database = MakeDatabase("projectors.db", 1001);
  std::filesystem::create_directory(folder_ / "folder.db");
  std::filesystem::create_directory(folder_ / "folder.manifest");
  const std::string earlier = "version=old\n";
  struct Case {
    const char* name;
    std::filesystem::path database;
    std::filesystem::path manifest;
    const char* message;
  };
  // Each row stops the writer at a different step: the existence test, the size query, the
  // creation of the temporary file, and the rename. In the last row the temporary file has already
  // been written in full, so its removal is tested too.
  const Case cases[] = {
      {"missing database", folder_ / "missing.db", manifest_, "database file does not exist"},
      {"database is a folder", folder_ / "folder.db", manifest_, "unable to read database file size"},
      {"manifest folder missing", database, folder_ / "none" / "projectors.manifest",
       "unable to create manifest file"},
      {"manifest is a folder", database, folder_ / "folder.manifest", "unable to create manifest file"},
  };
  for (const Case& c : cases) {
    // Written afresh for each row, so one row's damage cannot carry over into the next.
    Write("projectors.manifest", earlier);
    const Status written = WriteManifestFile(c.database, c.manifest, "new", false);
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(written.message(), c.message) << c.name;
    EXPECT_EQ(Contents(manifest_), earlier) << c.name;
    // A repeated attempt must fail again, showing that the first one left nothing behind that lets
    // it succeed.
    EXPECT_FALSE(WriteManifestFile(c.database, c.manifest, "new", false)) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "folder.manifest"));
  // The manifest that is a folder has the scratch folder as its parent, so a forgotten temporary
  // file would be listed here.
  EXPECT_EQ(Others({database, manifest_, folder_ / "folder.db", folder_ / "folder.manifest"}),
            std::vector<std::string>{});
}

TEST_F(WriteManifestFileTest, UnreadableDatabaseFailsToHash) {
  // Permission bits do not stop the superuser from reading, so the hash would succeed and the test
  // would fail.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  const std::filesystem::path database = MakeDatabase("projectors.db", 1001);
  // Existence and size need no read permission on the file itself, so the writer passes both
  // checks and fails only when it opens the file to hash it.
  std::filesystem::permissions(database, std::filesystem::perms::none);
  const Status written = WriteManifestFile(database, manifest_, "1", false);
  EXPECT_FALSE(written);
  EXPECT_EQ(written.message(), "unable to compute database sha256");
  EXPECT_FALSE(std::filesystem::exists(manifest_));
}

TEST_F(WriteManifestFileTest, AFailedWriteKeepsTheEarlierManifestIntact) {
  // The database and the earlier manifest must be made before the limit is lowered, since it
  // applies to every file the process writes.
  const std::filesystem::path database = MakeDatabase("projectors.db", 1001);
  const std::string earlier = "version=old\nsha256=00\nsize_bytes=1\nencrypted=0\n";
  Write("projectors.manifest", earlier);

  // A file size limit below the manifest's length makes its write fail (even
  // for the superuser); the process then gets EFBIG instead of SIGXFSZ.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ would end the test process.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards. The hash line alone is
  // longer than 20 bytes, so the manifest cannot fit: a first write can take at most 20 bytes, and
  // WriteAll's next attempt then fails.
  limit.rlim_cur = 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const Status written = WriteManifestFile(database, manifest_, "new", false);
  // Limit and handler are restored before the checks, so neither these nor later tests run under
  // them.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(written.message(), "unable to create manifest file");
  EXPECT_EQ(Contents(manifest_), earlier);
  // The cut-off temporary file must have been removed, not merely left unrenamed.
  EXPECT_EQ(Others({database, manifest_}), std::vector<std::string>{});
}

}  // namespace
}  // namespace common_drave
