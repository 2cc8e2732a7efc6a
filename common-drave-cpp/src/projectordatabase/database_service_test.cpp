/*
 * Exercises the database service through a scripted update client, real files in a scratch folder
 * and a real registry. A test fills a Script with answers, ScriptedNetwork turns it into the
 * network side, and the service builds a ScriptedClient from it that writes back what it was
 * asked. The fixture starts with its registry loaded from a separate database, so an emptied
 * registry path afterwards shows that the run dropped the open database. The download flag belongs
 * to the whole process, so the fixture checks after each of its tests that it is clear, and
 * BlockedSync holds it on a second thread for the tests about overlap. The install tests swap the
 * text file for real SQLite files, since there the schema, the write-ahead log and the staged
 * files matter.
 */
#include "projectordatabase/database_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "projectordatabase/database_test_support.h"
#include "projectordatabase/database_writer_test_support.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::BuildSqliteFile;
using testing::ReadTextFile;
using testing::ScratchFolder;
using testing::WriteText;

// What a scripted client answers and what it was asked.
struct Script {
  // The answer of CheckForUpdate, apart from the two sync answers, so one script can serve a sync
  // and a check in the same test.
  DatabaseCheckResult check;
  DatabaseUpdateResult update;  // the answer of Update
  DatabaseUpdateResult full;    // the answer of FullUpdate
  // Runs after the call is recorded and before the answer is handed back. Tests use it to block,
  // to throw or to replace the database file in mid-run; an empty function is skipped.
  std::function<void()> during_run;  // runs inside Update and FullUpdate

  // Zero here proves that a run ended before it asked for a client.
  int clients_made = 0;
  // Overwritten by each client made, so it holds the arguments of the latest one.
  DatabaseUpdateClientArgs args;
  // One entry for each SetBearerToken call. An empty list therefore means the method was not
  // called, which differs from a call with an empty text.
  std::vector<std::string> tokens;
  std::vector<std::string> calls;
};

// Keeps a reference and no state of its own: the service owns the client and may destroy it before
// the test looks, while the script stays readable. The script has to outlive the client.
class ScriptedClient : public DatabaseUpdateClient {
 public:
  explicit ScriptedClient(Script& script) : script_(script) {}
  void SetBearerToken(const std::string& token) override { script_.tokens.push_back(token); }
  DatabaseCheckResult CheckForUpdate() override {
    script_.calls.push_back("CheckForUpdate");
    return script_.check;
  }
  DatabaseUpdateResult Update() override { return Run("Update", script_.update); }
  DatabaseUpdateResult FullUpdate() override { return Run("FullUpdate", script_.full); }

 private:
  // The call is recorded before the hook, so it is still on record when the hook throws. The
  // answer is copied only after the hook returns.
  DatabaseUpdateResult Run(const char* name, const DatabaseUpdateResult& answer) {
    script_.calls.push_back(name);
    if (script_.during_run) script_.during_run();
    return answer;
  }
  Script& script_;
};

// Builds a network around one script. The factory captures the script by reference, so the script
// must outlive the returned object, while the token is moved into its closure and owned there.
DatabaseUpdateNetwork ScriptedNetwork(Script& script, std::string installation_token = {}) {
  DatabaseUpdateNetwork network;
  network.make_client = [&script](DatabaseUpdateClientArgs args) -> std::unique_ptr<DatabaseUpdateClient> {
    ++script.clients_made;
    script.args = std::move(args);
    return std::make_unique<ScriptedClient>(script);
  };
  // The two trailing slashes are deliberate: a feed address built without stripping them all would
  // not match the expected one.
  network.server_base_url = [] { return std::string("https://updates.example//"); };
  network.installation_token = [token = std::move(installation_token)] { return token; };
  return network;
}

// The defaults describe a run that left things as they were: version 1.2.3 is what the fixture's
// manifest holds, and the change count is 0. The error text is used only when ok is false.
DatabaseUpdateResult Answer(bool ok, int32_t http_status, std::string version = "1.2.3", int32_t changes = 0,
                            std::string error = {}, bool needs_newer_plugin = false) {
  DatabaseUpdateResult result;
  result.status = ok ? Status() : Status::Error(std::move(error));
  result.needs_newer_plugin = needs_newer_plugin;
  result.changes = changes;
  result.version = std::move(version);
  result.http_status = http_status;
  return result;
}

// The size of 1 does not describe the 14 bytes of "local database" that the fixture writes beside
// it, yet the version is expected to read. Reading a version thus needs a complete manifest, not
// one that matches its file.
std::string ManifestText(const std::string& version) {
  return "version=" + version + "\nsha256=00\nsize_bytes=1\nencrypted=0\nschema=1.10\n";
}

// A small loadable database whose one brand is labelled with the version.
std::string DatabaseSql(int version, int user_version = 1010) {
  // The user_version packs the schema as major times 1000 plus minor: 1010 reads as 1.10, 2000 as
  // 2.0 and 12 as 0.12. The label in the only brand lets a test tell which file was loaded.
  std::string sql = testing::Fixtures({"base_tables.sql", "series.sql", "projectors_v1.sql", "lenses_v1.sql",
                                       "relations_v1.sql", "frames_v1.sql"});
  sql += "DELETE FROM Projectors; DELETE FROM Brands; INSERT INTO Brands VALUES (1, 'version " +
         std::to_string(version) + "');";
  return sql + "PRAGMA user_version = " + std::to_string(user_version) + ";";
}

// Gives an empty text unless there is exactly one brand, so a database with any other content
// fails the label comparison instead of crashing it.
std::string BrandOf(const ProjectorDatabase& db) { return db.Brands().size() == 1 ? db.Brands()[0].Label : ""; }

// Sorted because a directory iterator promises no order. Listing the whole folder also brings up
// leftover staging files and "-wal" or "-shm" companions, which a check of the expected files
// alone would miss.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A local database folder with a file and its manifest at version 1.2.3, and
// a registry holding a separate database, so that a reset shows as its path
// being forgotten.
class DatabaseServiceTest : public ::testing::Test {
 protected:
  // The local database is plain text here, which is enough for the sync tests because the scripted
  // client does not open it. The registry gets a real SQLite file of its own.
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    fs::create_directories(scratch_ / "db");
    paths_ = DatabaseFilePaths(scratch_ / "db");
    ASSERT_TRUE(WriteText(paths_.database_file, "local database"));
    ASSERT_TRUE(WriteText(paths_.manifest_file, ManifestText("1.2.3")));
    ASSERT_EQ(BuildSqliteFile(scratch_ / "registry.db", DatabaseSql(1)), "");
    registry_.SetLocations({scratch_ / "registry.db"});
    // The registry must really be loaded before a test begins: with an empty path,
    // RegistryWasReset would report a reset that did not happen.
    ASSERT_NE(registry_.Acquire(), nullptr);
  }
  // A flag left set would turn later syncs in this process into busy ones, so the leak is reported
  // in the test that caused it.
  void TearDown() override { EXPECT_FALSE(IsDatabaseDownloadRunning()); }

  // Uses the beta channel, so feed addresses end in "test". The automatic check stays at its
  // default of true; tests of the skip switch it off themselves.
  DatabaseSyncRequest Request(int32_t mode, std::string token = {}) const {
    DatabaseSyncRequest request;
    request.channel = kDatabaseChannelBeta;
    request.database_file = paths_.database_file;
    request.manifest_file = paths_.manifest_file;
    request.mode = mode;
    request.bearer_token = std::move(token);
    return request;
  }
  // Means something only after a successful Acquire, which is why tests that loop over cases
  // acquire again before each run.
  bool RegistryWasReset() const { return registry_.Path().empty(); }

  ScratchFolder scratch_;
  DatabasePaths paths_;
  ProjectorDatabaseRegistry registry_;
};

// A sync on another thread whose client waits inside Update until released.
class BlockedSync {
 public:
  // Returns only once the sync thread is inside the client, so the download flag is certain to be
  // held from then on. The request must be one that reaches the client: after an early exit the
  // entered_ promise would stay unset and this constructor would wait forever.
  BlockedSync(const DatabaseSyncRequest& request, ProjectorDatabaseRegistry& registry) {
    script_.update = Answer(true, 200);
    // Shared because std::function needs a copyable callable, and a plain std::future cannot be
    // copied into the lambda.
    std::shared_future<void> release = release_.get_future().share();
    script_.during_run = [this, release] {
      // A promise can be set only once, so one BlockedSync serves exactly one client run.
      entered_.set_value();
      release.wait();
    };
    // The request is copied into the thread, but the registry is captured by reference and must
    // outlive this object.
    thread_ = std::thread([this, request, &registry] {
      outcome_ = RunDatabaseSync(request, ScriptedNetwork(script_), registry);
    });
    entered_.get_future().wait();
  }
  // Covers a test that leaves early. Destroying a joinable thread would terminate the process, and
  // joining without the release would hang.
  ~BlockedSync() {
    if (thread_.joinable()) Finish();
  }
  // Releases before joining, as the thread is waiting for that release. May be called once only,
  // because setting the promise a second time throws.
  DatabaseSyncOutcome Finish() {
    release_.set_value();
    thread_.join();
    return outcome_;
  }

 private:
  Script script_;
  std::promise<void> entered_;
  std::promise<void> release_;
  // Written by the sync thread and read only after the join, which orders the two accesses without
  // a lock.
  DatabaseSyncOutcome outcome_;
  std::thread thread_;
};

// Only the exact value 1 selects the beta feed. Other values, negative ones included, fall back to
// production rather than failing.
TEST(DatabaseServiceNamesTest, ChannelNamesAndFeedAddresses) {
  EXPECT_EQ(DatabaseChannelName(1), "test");
  for (int32_t channel : {0, -1, 2, 7, std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(DatabaseChannelName(channel), "prod") << channel;
  }
  struct Case {
    const char* base;
    int32_t channel;
    const char* url;
  };
  const Case cases[] = {
      {"https://updates.example//", 1, "https://updates.example/api/downloads/db/test"},
      {"https://updates.example//", 0, "https://updates.example/api/downloads/db/prod"},
      {"https://updates.example//", 7, "https://updates.example/api/downloads/db/prod"},
      {"https://updates.example", 1, "https://updates.example/api/downloads/db/test"},
      {"https://updates.example/base/", 0, "https://updates.example/base/api/downloads/db/prod"},
      {"", 0, "/api/downloads/db/prod"},
      {"///", 1, "/api/downloads/db/test"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildDatabaseFeedUrl(c.base, c.channel), c.url) << c.base;
}

TEST(DatabaseServiceNamesTest, StatusFromHttp) {
  struct Case {
    int32_t http, status;
  };
  // The neighbours 199, 201 and 1 pin the edges: only exactly 0 and 200 count as a transfer that
  // worked, so 201 gives 7 although HTTP counts it as a success. The lowest int32 value stands for
  // the far end of the negative range.
  const Case cases[] = {{401, 5}, {403, 5}, {-1, 6}, {std::numeric_limits<int32_t>::min(), 6}, {0, 9},
                        {200, 9}, {404, 7}, {500, 7}, {402, 7}, {201, 7}, {199, 7}, {1, 7}};
  for (const Case& c : cases) EXPECT_EQ(SyncStatusFromHttp(c.http), c.status) << c.http;
}

// The manifest's name is fixed and does not follow the database's name, so "custom.sqlite" still
// maps to "projectors.manifest". A bare "file.db" has no parent folder, and the result is then a
// relative name.
TEST(DatabaseServiceNamesTest, FilePaths) {
  const DatabasePaths paths = DatabaseFilePaths("/plugin/modules/common_drave/data/db");
  EXPECT_EQ(paths.database_file, fs::path("/plugin/modules/common_drave/data/db/projectors.db.enc"));
  EXPECT_EQ(paths.manifest_file, fs::path("/plugin/modules/common_drave/data/db/projectors.manifest"));
  EXPECT_EQ(ManifestPathBeside("/data/custom.sqlite"), fs::path("/data/projectors.manifest"));
  EXPECT_EQ(ManifestPathBeside("/data/projectors.db.enc"), fs::path("/data/projectors.manifest"));
  EXPECT_EQ(ManifestPathBeside("file.db"), fs::path("projectors.manifest"));
}

TEST(DatabaseServiceNamesTest, DeltaKeyIsAnEd25519PublicKeyPem) {
  const std::string pem = DeltaSignaturePublicKey();
  // The size adds up as 27 for the first line with its line break, 60 for the base64 body and 26
  // for the closing line with the breaks around it. An Ed25519 public key is 44 bytes in DER form,
  // which is 60 characters in base64.
  ASSERT_EQ(pem.size(), 113u);
  EXPECT_TRUE(pem.starts_with("-----BEGIN PUBLIC KEY-----\n"));
  EXPECT_TRUE(pem.ends_with("\n-----END PUBLIC KEY-----\n"));
  // The search starts at 27, just past the first line, so the next break must be at 87: the body
  // is a single line.
  EXPECT_EQ(pem.find('\n', 27), 27u + 60u);
  // The memory BIO reads straight from the string's buffer without copying, so pem has to stay
  // alive and unchanged until the key is parsed.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  ASSERT_NE(bio, nullptr);
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(key), EVP_PKEY_ED25519);
  EVP_PKEY_free(key);
  EXPECT_EQ(DeltaSignaturePublicKey(), pem);
}

// The lookup depends on the folder alone: "other-name.db" does not exist, but it still yields
// 1.2.3 from the manifest in its folder. A file that has a version line and lacks the other keys
// counts as unreadable, so no partial result comes back.
TEST_F(DatabaseServiceTest, InstalledAndManifestVersions) {
  EXPECT_EQ(ReadInstalledDatabaseVersion(paths_.database_file), "1.2.3");
  EXPECT_EQ(ReadInstalledDatabaseVersion(scratch_ / "db" / "other-name.db"), "1.2.3");
  EXPECT_EQ(ReadManifestVersion(paths_.manifest_file), "1.2.3");
  EXPECT_EQ(ReadInstalledDatabaseVersion(fs::path()), "");
  EXPECT_EQ(ReadInstalledDatabaseVersion(scratch_ / "projectors.db.enc"), "");  // no manifest there
  EXPECT_EQ(ReadManifestVersion(scratch_ / "missing.manifest"), "");
  ASSERT_TRUE(WriteText(paths_.manifest_file, "version=1.2.3\n"));  // required keys missing
  EXPECT_EQ(ReadInstalledDatabaseVersion(paths_.database_file), "");
  EXPECT_EQ(ReadManifestVersion(paths_.manifest_file), "");
}

// Each row runs one client answer through a sync and checks the status, the text and whether the
// registry was dropped. The manifest stays at 1.2.3 throughout, which is the installed version the
// answers are compared with.
TEST_F(DatabaseServiceTest, SyncTranslatesTheClientResult) {
  const char* kReady = "Projector database ready (version 1.2.3).";
  const char* kNewer = "The server database uses a newer format than this version of the plugin supports.";
  struct Case {
    const char* name;
    int32_t mode;
    bool local_file;
    DatabaseUpdateResult answer;
    const char* ran;
    bool ok;
    int32_t status;
    bool changed;
    const char* message;
  };
  // A successful run counts as a change when the whole file was downloaded, the change count is
  // above 0, or the version differs from the installed one. So 1.2.3 with 4 changes is a change,
  // 1.2.3 with -1 is not, and "1.2.3 " with its extra space is, as the comparison is exact. A need
  // for a newer plug-in takes precedence: with HTTP 200 it gives status 8 where 9 would otherwise
  // follow.
  const Case cases[] = {
      {"no change", 1, true, Answer(true, 0), "Update", true, 0, false, kReady},
      {"start-up check, no change", 0, true, Answer(true, 200), "Update", true, 0, false, kReady},
      {"no change, count below zero", 1, true, Answer(true, 0, "1.2.3", -1), "Update", true, 0, false, kReady},
      {"changes applied", 1, true, Answer(true, 200, "1.2.3", 4), "Update", true, 0, true, kReady},
      {"new version", 1, true, Answer(true, 200, "1.3.0"), "Update", true, 0, true,
       "Projector database ready (version 1.3.0)."},
      {"version differs by a byte", 1, true, Answer(true, 200, "1.2.3 "), "Update", true, 0, true,
       "Projector database ready (version 1.2.3 )."},
      {"empty version", 1, true, Answer(true, 200, ""), "Update", true, 0, true,
       "Projector database ready (version ?)."},
      {"forced, same version", 2, true, Answer(true, 200), "FullUpdate", true, 0, true, kReady},
      {"first download", 1, false, Answer(true, 200, "1.0.0", 0), "FullUpdate", true, 0, true,
       "Projector database ready (version 1.0.0)."},
      {"first download at start-up", 0, false, Answer(true, 200), "FullUpdate", true, 0, true, kReady},
      {"ok but needs a newer plug-in", 1, true, Answer(true, 0, "1.2.3", 0, "", true), "Update", false, 8, false,
       kNewer},
      {"failed, needs a newer plug-in", 2, true,
       Answer(false, 200, "", 0, "The server database uses schema 2.0", true), "FullUpdate", false, 8, false,
       "The server database uses schema 2.0"},
      {"failed, needs a newer plug-in, no text", 1, true, Answer(false, 0, "", 0, "", true), "Update", false, 8,
       false, kNewer},
      {"HTTP 401", 1, true, Answer(false, 401, "", 0, "unauthorised"), "Update", false, 5, false, "unauthorised"},
      {"HTTP 403", 2, true, Answer(false, 403, "", 0, "forbidden"), "FullUpdate", false, 5, false, "forbidden"},
      {"network", 1, true, Answer(false, -1, "", 0, "no route"), "Update", false, 6, false, "no route"},
      {"network, other code", 1, false, Answer(false, -28, "", 0, "timeout"), "FullUpdate", false, 6, false,
       "timeout"},
      {"HTTP 404", 1, true, Answer(false, 404, "", 0, "not found"), "Update", false, 7, false, "not found"},
      {"HTTP 500", 1, true, Answer(false, 500, "", 0, "server error"), "Update", false, 7, false, "server error"},
      {"HTTP 402", 1, true, Answer(false, 402, "", 0, "payment"), "Update", false, 7, false, "payment"},
      {"after the transfer, HTTP 200", 1, true, Answer(false, 200, "", 0, "database hash mismatch"), "Update",
       false, 9, false, "database hash mismatch"},
      {"after the transfer, HTTP 0", 1, true, Answer(false, 0, "", 0, "cannot install"), "Update", false, 9, false,
       "cannot install"},
      {"failed without a text", 1, true, Answer(false, 0, "", 0, ""), "Update", false, 9, false,
       "The database update failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up afresh for each row, since an earlier row may have removed the file. A missing file
    // must lead to FullUpdate in modes 0 and 1 too.
    if (c.local_file) {
      ASSERT_TRUE(WriteText(paths_.database_file, "local database"));
    } else {
      fs::remove(paths_.database_file);
    }
    // A row that changed the file has emptied the registry. Without loading it again, the next row
    // would see that old reset as its own.
    ASSERT_NE(registry_.Acquire(), nullptr);
    Script script;
    // Both methods give the same answer, so only the recorded call tells which one the service
    // chose.
    script.update = c.answer;
    script.full = c.answer;
    const DatabaseSyncOutcome outcome = RunDatabaseSync(Request(c.mode), ScriptedNetwork(script), registry_);
    EXPECT_THAT(script.calls, ElementsAre(c.ran));
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.changed, c.changed);
    // The two must agree in both directions: a missed reset would keep the old database in use,
    // and a needless one would force a reload.
    EXPECT_EQ(RegistryWasReset(), c.changed);
    EXPECT_EQ(outcome.first_download, !c.local_file);
    EXPECT_FALSE(outcome.skipped);
    EXPECT_FALSE(outcome.busy);
    EXPECT_EQ(outcome.needs_newer_plugin, c.answer.needs_newer_plugin);
    EXPECT_EQ(outcome.http_status, c.answer.http_status);
    // The client's version passes through as it is, even when empty; the "?" appears only in the
    // message.
    EXPECT_EQ(outcome.version, c.answer.version);
    EXPECT_EQ(outcome.changes, c.answer.changes);
    EXPECT_FALSE(IsDatabaseDownloadRunning());
  }
}

// The factory's arguments are the only way the service tells a client where to work, so they are
// checked for a sync and for a check. The address also shows the two trailing slashes of the base
// being removed.
TEST_F(DatabaseServiceTest, ClientIsBuiltForTheChannelAndTheLocalFiles) {
  Script script;
  script.update = Answer(true, 0);
  RunDatabaseSync(Request(1), ScriptedNetwork(script), registry_);
  ASSERT_EQ(script.clients_made, 1);
  EXPECT_EQ(script.args.feed_url, "https://updates.example/api/downloads/db/test");
  EXPECT_EQ(script.args.database_path, paths_.database_file);
  EXPECT_EQ(script.args.manifest_path, paths_.manifest_file);
  EXPECT_EQ(script.args.public_key_pem, DeltaSignaturePublicKey());
  EXPECT_THAT(script.args.delta_key, IsEmpty());
  EXPECT_THAT(script.args.delta_iv, IsEmpty());

  // A script of its own, so the client count and the recorded call belong to the check alone.
  Script check;
  RunDatabaseUpdateCheck(0, paths_, "", ScriptedNetwork(check));
  ASSERT_EQ(check.clients_made, 1);
  EXPECT_EQ(check.args.feed_url, "https://updates.example/api/downloads/db/prod");
  EXPECT_EQ(check.args.database_path, paths_.database_file);
  EXPECT_EQ(check.args.manifest_path, paths_.manifest_file);
  EXPECT_EQ(check.args.public_key_pem, DeltaSignaturePublicKey());
  EXPECT_THAT(check.calls, ElementsAre("CheckForUpdate"));
}

// The request's token wins and the installation's token fills in only when the request has none.
// When both are empty, SetBearerToken is not called at all.
TEST_F(DatabaseServiceTest, BearerTokenComesFromTheRequestElseTheInstallation) {
  struct Case {
    const char* request;
    const char* installation;
    std::vector<std::string> set;  // no call at all for an empty token
  };
  const Case cases[] = {
      {"request-token", "installation-token", {"request-token"}},
      {"", "installation-token", {"installation-token"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Script sync;
    sync.update = Answer(true, 0);
    RunDatabaseSync(Request(1, c.request), ScriptedNetwork(sync, c.installation), registry_);
    EXPECT_EQ(sync.tokens, c.set);
    Script check;
    RunDatabaseUpdateCheck(1, paths_, c.request, ScriptedNetwork(check, c.installation));
    EXPECT_EQ(check.tokens, c.set);
  }
  // No token source at all.
  Script bare;
  bare.update = Answer(true, 0);
  DatabaseUpdateNetwork network = ScriptedNetwork(bare);
  // Null functions are allowed and count as empty texts. The feed address is then just the path,
  // here "/api/downloads/db/test", and the run still goes ahead.
  network.installation_token = nullptr;
  network.server_base_url = nullptr;
  RunDatabaseSync(Request(1), network, registry_);
  EXPECT_THAT(bare.tokens, IsEmpty());
  EXPECT_EQ(bare.args.feed_url, "/api/downloads/db/test");
}

TEST_F(DatabaseServiceTest, TokenNeverReachesAMessage) {
  const std::string token = "s3cr3t-t0ken";
  // The token appears twice, so removing only its first occurrence fails the test. The word
  // "refused" between the two shows that the rest of the message is kept and not simply dropped.
  const std::string leak = "Authorization: Bearer " + token + " refused, " + token;
  // For the sync these codes lead to the statuses 5, 5, 6, 7, 9 and, with the newer plug-in flag
  // set for 200, 8. Each failure path that passes on a client text is covered that way.
  for (const int32_t http : {401, 403, -1, 404, 0, 200}) {
    for (const bool from_request : {true, false}) {
      SCOPED_TRACE(::testing::PrintToString(http) + (from_request ? " request" : " installation"));
      Script script;
      script.update = Answer(false, http, "", 0, leak);
      script.update.needs_newer_plugin = http == 200;
      script.check.status = Status::Error(leak);
      script.check.http_status = http;
      // Exactly one of the two sources holds the token in each pass, because the text must be
      // filtered for the token actually used, wherever it came from.
      const DatabaseUpdateNetwork network = ScriptedNetwork(script, from_request ? "" : token);
      const std::string request_token = from_request ? token : "";
      const DatabaseSyncOutcome sync = RunDatabaseSync(Request(1, request_token), network, registry_);
      EXPECT_THAT(sync.message, Not(HasSubstr(token)));
      EXPECT_THAT(sync.message, HasSubstr("refused"));
      const UpdateCheckOutcome check = RunDatabaseUpdateCheck(1, paths_, request_token, network);
      EXPECT_THAT(check.message, Not(HasSubstr(token)));
      EXPECT_THAT(check.message, HasSubstr("refused"));
    }
  }
  Script echoed;
  // The success message includes the version, which is text supplied by the client, so a token
  // echoed there has to be removed as well.
  echoed.update = Answer(true, 200, "9.9.9-" + token);
  const DatabaseSyncOutcome ready = RunDatabaseSync(Request(1, token), ScriptedNetwork(echoed), registry_);
  EXPECT_TRUE(ready.ok);
  EXPECT_THAT(ready.message, Not(HasSubstr(token)));
}

TEST_F(DatabaseServiceTest, StartUpSkipWhenSwitchedOff) {
  // Something at the path, file or folder: skipped without a client or the flag.
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    // The second pass needs the path free for a folder, so what the first pass left there is
    // removed. The test for a local database asks only whether something exists at the path.
    fs::remove_all(paths_.database_file);
    if (folder) {
      fs::create_directories(paths_.database_file);
    } else {
      ASSERT_TRUE(WriteText(paths_.database_file, "local database"));
    }
    Script script;
    DatabaseSyncRequest request = Request(kDatabaseSyncStartupCheck);
    request.automatic_check = false;
    const DatabaseSyncOutcome outcome = RunDatabaseSync(request, ScriptedNetwork(script), registry_);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.skipped);
    EXPECT_EQ(outcome.status, 0);
    // No client ran, so this version can only come from the manifest beside the database.
    EXPECT_EQ(outcome.version, "1.2.3");
    EXPECT_EQ(outcome.message, "Update check skipped: switched off in the preferences.");
    EXPECT_FALSE(outcome.changed);
    EXPECT_FALSE(outcome.first_download);
    EXPECT_EQ(script.clients_made, 0);
    EXPECT_FALSE(RegistryWasReset());
  }
  fs::remove_all(paths_.database_file);
  ASSERT_TRUE(WriteText(paths_.database_file, "local database"));

  // The skip does not touch the flag, even while another sync holds it.
  {
    // The skip is decided before the flag is looked at. If the order were reversed, this start-up
    // check would report busy instead of a successful skip.
    BlockedSync running(Request(1), registry_);
    DatabaseSyncRequest request = Request(kDatabaseSyncStartupCheck);
    request.automatic_check = false;
    Script script;
    const DatabaseSyncOutcome outcome = RunDatabaseSync(request, ScriptedNetwork(script), registry_);
    EXPECT_TRUE(outcome.skipped);
    EXPECT_FALSE(outcome.busy);
    EXPECT_TRUE(IsDatabaseDownloadRunning());
    EXPECT_TRUE(running.Finish().ok);
  }

  // Asked-for updates are never skipped.
  Script asked;
  asked.update = Answer(true, 0);
  DatabaseSyncRequest request = Request(kDatabaseSyncUpdate);
  // The preference governs the start-up check alone; mode 1 has to reach the client even with the
  // check switched off.
  request.automatic_check = false;
  EXPECT_FALSE(RunDatabaseSync(request, ScriptedNetwork(asked), registry_).skipped);
  EXPECT_THAT(asked.calls, ElementsAre("Update"));

  // Without a local database the start-up check downloads it.
  fs::remove(paths_.database_file);
  Script first;
  first.full = Answer(true, 200, "1.0.0");
  request = Request(kDatabaseSyncStartupCheck);
  // Switching the check off does not leave an installation without a database: with no local file
  // there is nothing to keep, and the full download runs.
  request.automatic_check = false;
  const DatabaseSyncOutcome outcome = RunDatabaseSync(request, ScriptedNetwork(first), registry_);
  EXPECT_FALSE(outcome.skipped);
  EXPECT_TRUE(outcome.first_download);
  EXPECT_TRUE(outcome.ok);
  EXPECT_THAT(first.calls, ElementsAre("FullUpdate"));
}

TEST_F(DatabaseServiceTest, LocationNotSet) {
  struct Case {
    bool database, manifest;
  };
  // With only the manifest path missing, the database file is still found, so the start-up run is
  // skipped successfully before the location is checked. With the database path missing there is
  // nothing to find, and the same request gives status 4.
  for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(::testing::PrintToString(c.database) + ::testing::PrintToString(c.manifest));
    DatabaseSyncRequest request = Request(kDatabaseSyncStartupCheck);
    request.automatic_check = false;  // no skip without a database path
    if (!c.database) request.database_file.clear();
    if (!c.manifest) request.manifest_file.clear();
    Script script;
    const DatabaseSyncOutcome sync = RunDatabaseSync(request, ScriptedNetwork(script), registry_);
    EXPECT_FALSE(sync.busy);
    EXPECT_EQ(sync.skipped, c.database);  // a present database file is still skipped at start-up
    EXPECT_EQ(sync.ok, sync.skipped);
    if (!sync.skipped) {
      EXPECT_EQ(sync.status, 4);
      EXPECT_EQ(sync.message, "The database location is not set.");
    }
    // A forced download cannot be skipped, so this run reaches the location check in all three
    // cases.
    request.mode = kDatabaseSyncForcedDownload;
    const DatabaseSyncOutcome forced = RunDatabaseSync(request, ScriptedNetwork(script), registry_);
    EXPECT_EQ(forced.status, 4);
    EXPECT_EQ(forced.message, "The database location is not set.");

    const DatabasePaths paths{request.database_file, request.manifest_file};
    // The update check has no skip, so one missing path is enough for status 4, again before a
    // client is made.
    const UpdateCheckOutcome check = RunDatabaseUpdateCheck(1, paths, "", ScriptedNetwork(script));
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.status, 4);
    EXPECT_EQ(check.message, "The database location is not set.");
    EXPECT_EQ(script.clients_made, 0);
    EXPECT_FALSE(RegistryWasReset());
  }
}

TEST_F(DatabaseServiceTest, OnlyOneSyncAtATime) {
  EXPECT_FALSE(IsDatabaseDownloadRunning());
  // The first sync is now held inside its client, and the syncs in the loop run on this thread.
  // They must return at once; waiting for the first would hang the test, as only Finish releases
  // it.
  BlockedSync first(Request(1), registry_);
  EXPECT_TRUE(IsDatabaseDownloadRunning());

  for (const int32_t mode : {0, 1, 2}) {
    Script second;
    const DatabaseSyncOutcome outcome = RunDatabaseSync(Request(mode), ScriptedNetwork(second), registry_);
    EXPECT_TRUE(outcome.busy);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.message, "A database download is already running.");
    EXPECT_EQ(second.clients_made, 0);
    // A busy return must leave the flag alone, since it belongs to the first sync. Clearing it
    // would let the next pass start a second download.
    EXPECT_TRUE(IsDatabaseDownloadRunning());
  }
  // The check takes no flag and runs meanwhile.
  Script check;
  // The remote version has to be filled in, because a check that reports none counts as failed
  // even with HTTP 200.
  check.check.remote_version = "1.2.4";
  check.check.http_status = 200;
  EXPECT_TRUE(RunDatabaseUpdateCheck(1, paths_, "", ScriptedNetwork(check)).ok);
  EXPECT_TRUE(IsDatabaseDownloadRunning());

  const DatabaseSyncOutcome done = first.Finish();
  EXPECT_TRUE(done.ok);
  EXPECT_FALSE(done.busy);
  EXPECT_FALSE(IsDatabaseDownloadRunning());

  Script after;
  after.update = Answer(true, 0);
  EXPECT_TRUE(RunDatabaseSync(Request(1), ScriptedNetwork(after), registry_).ok);
}

TEST_F(DatabaseServiceTest, FlagIsClearedWhenTheClientThrowsOrIsMissing) {
  Script script;
  // Mode 2 goes through FullUpdate, which runs this hook, so the exception crosses the service
  // while the flag is held. It must reach the caller and leave the flag clear on its way out.
  script.during_run = [] { throw std::runtime_error("client failed"); };
  EXPECT_THROW(RunDatabaseSync(Request(2), ScriptedNetwork(script), registry_), std::runtime_error);
  EXPECT_FALSE(IsDatabaseDownloadRunning());
  EXPECT_FALSE(RegistryWasReset());

  // A missing factory and a factory that returns null are treated alike, with status 9 instead of
  // a call through a null pointer. The flag is free again after both.
  DatabaseUpdateNetwork none;
  const DatabaseSyncOutcome sync = RunDatabaseSync(Request(1), none, registry_);
  EXPECT_FALSE(sync.ok);
  EXPECT_EQ(sync.status, 9);
  EXPECT_EQ(sync.message, "The database update client is not available.");
  EXPECT_FALSE(IsDatabaseDownloadRunning());

  none.make_client = [](DatabaseUpdateClientArgs) { return std::unique_ptr<DatabaseUpdateClient>(); };
  EXPECT_EQ(RunDatabaseSync(Request(1), none, registry_).status, 9);
  const UpdateCheckOutcome check = RunDatabaseUpdateCheck(1, paths_, "", none);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.status, 9);
  EXPECT_FALSE(IsDatabaseDownloadRunning());
}

TEST_F(DatabaseServiceTest, ChangedFileIsLoadedByTheNextAcquire) {
  const fs::path file = paths_.database_file;
  ASSERT_EQ(BuildSqliteFile(file, DatabaseSql(1)), "");
  // Pins the last-write time so that the later replacement can be given the same one. A registry
  // that relied on the time alone could not then notice the new file.
  testing::SetStamp(file, 0);
  // Unlike the fixture's registry, this one reads the very file the sync updates, so a reload can
  // be seen in the data itself.
  ProjectorDatabaseRegistry registry;
  registry.SetLocations({file});
  const std::shared_ptr<const ProjectorDatabase> held = registry.Acquire();
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(BrandOf(*held), "version 1");
  const uint64_t generation = registry.Generation();

  // No change: the open database stays and is not reloaded.
  Script same;
  same.update = Answer(true, 200, "1.2.3", 0);
  EXPECT_FALSE(RunDatabaseSync(Request(1), ScriptedNetwork(same), registry).changed);
  // The same pointer and the same generation show that the open database was kept, not loaded
  // again with equal content.
  EXPECT_EQ(registry.Acquire(), held);
  EXPECT_EQ(registry.Generation(), generation);

  // The download replaces the file with the same last-write time, so only the
  // reset makes the registry load it.
  Script forced;
  forced.full = Answer(true, 200, "1.3.0");
  // The file is replaced while the client is running, so the reset has to come after the client
  // returns. A reset before it would let an Acquire in between load the old content again.
  forced.during_run = [&] {
    ASSERT_EQ(BuildSqliteFile(file, DatabaseSql(2)), "");
    testing::SetStamp(file, 0);
  };
  const DatabaseSyncOutcome outcome = RunDatabaseSync(Request(2), ScriptedNetwork(forced), registry);
  EXPECT_TRUE(outcome.ok);
  EXPECT_TRUE(outcome.changed);
  const std::shared_ptr<const ProjectorDatabase> fresh = registry.Acquire();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(BrandOf(*fresh), "version 2");
  // The reset makes the registry forget its database but does not destroy it. A holder of the
  // shared pointer keeps reading the old data until it lets go.
  EXPECT_EQ(BrandOf(*held), "version 1");
  EXPECT_GT(registry.Generation(), generation);
}

TEST_F(DatabaseServiceTest, CheckTranslatesTheClientResult) {
  const char* kNoVersion = "The update server reported no database version.";
  struct Case {
    const char* name;
    const char* error;
    const char* remote;
    int32_t http;
    bool ok;
    int32_t status;
    const char* message;
  };
  // An error text from the client decides first, even when a remote version came with it, as in
  // the "unparsable manifest" row. Without an error, an empty remote version still makes the check
  // fail with status 9.
  const Case cases[] = {
      {"update found", "", "1.2.4", 200, true, 0, ""},
      {"no remote version", "", "", 200, false, 9, kNoVersion},
      {"no remote version, no transfer", "", "", 0, false, 9, kNoVersion},
      {"HTTP 401", "Failed to fetch remote manifest (HTTP 401", "", 401, false, 5,
       "Failed to fetch remote manifest (HTTP 401"},
      {"HTTP 403", "Failed to fetch remote manifest (HTTP 403", "", 403, false, 5,
       "Failed to fetch remote manifest (HTTP 403"},
      {"network", "Failed to fetch remote manifest (HTTP -1", "", -1, false, 6,
       "Failed to fetch remote manifest (HTTP -1"},
      {"HTTP 404", "Failed to fetch remote manifest (HTTP 404", "", 404, false, 7,
       "Failed to fetch remote manifest (HTTP 404"},
      {"HTTP 500", "Failed to fetch remote manifest (HTTP 500", "", 500, false, 7,
       "Failed to fetch remote manifest (HTTP 500"},
      {"unparsable manifest", "Cannot parse remote manifest: manifest is missing required keys", "1.2.4", 200,
       false, 9, "Cannot parse remote manifest: manifest is missing required keys"},
      {"local manifest", "Cannot read local manifest: unable to open manifest file", "", 0, false, 9,
       "Cannot read local manifest: unable to open manifest file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    script.check.has_update = c.ok;
    // Set in all rows, including the successful one. In a check the flag is only passed on and
    // does not turn the status into 8 as it does in a sync.
    script.check.needs_newer_plugin = true;
    script.check.remote_version = c.remote;
    script.check.local_version = "1.2.3";
    script.check.status = *c.error ? Status::Error(c.error) : Status();
    script.check.http_status = c.http;
    const UpdateCheckOutcome outcome = RunDatabaseUpdateCheck(1, paths_, "", ScriptedNetwork(script));
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.has_update, c.ok);
    EXPECT_TRUE(outcome.needs_newer_plugin);
    EXPECT_EQ(outcome.http_status, c.http);
    EXPECT_EQ(outcome.local_version, "1.2.3");
    EXPECT_EQ(outcome.remote_version, c.remote);
    EXPECT_THAT(script.calls, ElementsAre("CheckForUpdate"));
    EXPECT_FALSE(RegistryWasReset());
  }
}

// A destination folder with an installed database and its manifest, and a
// source folder to install from.
class InstallTest : public DatabaseServiceTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, as it creates the folders and paths. The text file it wrote
    // is then replaced by a real database, which the writer and loader tests can open.
    DatabaseServiceTest::SetUp();
    fs::create_directories(scratch_ / "source");
    ASSERT_EQ(BuildSqliteFile(paths_.database_file, DatabaseSql(1)), "");
    old_database_ = ReadTextFile(paths_.database_file);
    old_manifest_ = ReadTextFile(paths_.manifest_file);
  }
  // Sources are labelled "version 2" while the installed file is "version 1", so the brand tells
  // which of them ended up at the destination. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  fs::path Source(const char* name, int user_version = 1010) {
    const fs::path path = scratch_ / "source" / name;
    EXPECT_EQ(BuildSqliteFile(path, DatabaseSql(2, user_version)), "");
    return path;
  }
  // The folder listing matters as much as the contents: a staging file left behind by a refused
  // install would show up there.
  void ExpectInstalledUnchanged() {
    EXPECT_EQ(ReadTextFile(paths_.database_file), old_database_);
    EXPECT_EQ(ReadTextFile(paths_.manifest_file), old_manifest_);
    EXPECT_THAT(FileNames(scratch_ / "db"), ElementsAre("projectors.db.enc", "projectors.manifest"));
  }

  std::string old_database_;
  std::string old_manifest_;
};

TEST_F(InstallTest, RefusalsLeaveTheInstalledFilesAlone) {
  fs::create_directories(scratch_ / "source" / "folder.db");
  ASSERT_TRUE(WriteText(scratch_ / "source" / "notes.txt", "not a database"));
  // The expected message is built from the reader's own error, so the table tests how the two
  // texts are joined. The check after the loop pins the error text itself.
  const Result<SchemaVersion> probe = ReadDatabaseSchemaVersion(scratch_ / "source" / "notes.txt");
  ASSERT_FALSE(probe);
  const std::string probe_error = probe.message();
  struct Case {
    fs::path source;
    int32_t status;
    std::string message;
    SchemaVersion schema;
  };
  // When no schema could be read, the outcome carries 1.0. Otherwise it reports what was found
  // even though it is refused: 2000 gives 2.0 and 12 gives 0.12. The Source calls run while the
  // table is built, so those files exist before the first install.
  const Case cases[] = {
      {fs::path(), 1, "Fichier introuvable", {1, 0}},
      {scratch_ / "source" / "missing.db", 1, "Fichier introuvable", {1, 0}},
      {scratch_ / "source" / "folder.db", 1, "Fichier introuvable", {1, 0}},
      {scratch_ / "source" / "notes.txt", 2, "Schéma illisible : " + probe_error, {1, 0}},
      {Source("v2.db", 2000), 3, "Schéma 2.0 incompatible (attendu 1.x)", {2, 0}},
      {Source("v0.db", 12), 3, "Schéma 0.12 incompatible (attendu 1.x)", {0, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.string());
    const DatabaseInstallOutcome outcome = InstallDatabaseFile(c.source, paths_.database_file, registry_);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.schema, c.schema);
    ExpectInstalledUnchanged();
    EXPECT_FALSE(RegistryWasReset());
  }
  EXPECT_EQ(probe_error, "unable to read PRAGMA user_version");
}

TEST_F(InstallTest, CopiesTheDatabaseAndItsManifestUnderTheReadersName) {
  struct Case {
    const char* source;
    const char* source_manifest;  // beside the source; null for none
  };
  // The stem drops only the last extension, so "projectors.db.enc" looks for
  // "projectors.db.manifest" first. The second row has no such file and falls back to
  // "projectors.manifest". Whatever the source's manifest is called, the copy gets the one name
  // the reader looks for.
  const Case cases[] = {
      {"new.db", "new.manifest"},
      {"projectors.db.enc", "projectors.manifest"},
      {"projectors.db.enc", "projectors.db.manifest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.source_manifest);
    // Clears the folder because a manifest from the previous row could otherwise be picked up in
    // place of this row's.
    fs::remove_all(scratch_ / "source");
    fs::create_directories(scratch_ / "source");
    const fs::path source = Source(c.source);
    const std::string manifest = ManifestText(std::string("2.0.0 from ") + c.source_manifest);
    ASSERT_TRUE(WriteText(scratch_ / "source" / c.source_manifest, manifest));
    // Puts the old manifest back, so that finding the new text later proves this row's install
    // wrote it.
    ASSERT_TRUE(WriteText(paths_.manifest_file, old_manifest_));
    ASSERT_NE(registry_.Acquire(), nullptr);

    const DatabaseInstallOutcome outcome = InstallDatabaseFile(source, paths_.database_file, registry_);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.schema, (SchemaVersion{1, 10}));
    EXPECT_EQ(ReadTextFile(paths_.database_file), ReadTextFile(source));
    EXPECT_EQ(ReadTextFile(paths_.manifest_file), manifest);
    EXPECT_EQ(ReadInstalledDatabaseVersion(paths_.database_file), std::string("2.0.0 from ") + c.source_manifest);
    EXPECT_THAT(FileNames(scratch_ / "db"), ElementsAre("projectors.db.enc", "projectors.manifest"));
    EXPECT_TRUE(RegistryWasReset());
  }
}

// The installed file gets no old write-ahead log: a log that a crashed writer
// left beside the destination is never replayed onto the new file, and while
// a connection holds the destination open nothing is installed.
TEST_F(InstallTest, OldWriteAheadLogOfTheDestinationIsNeverReplayedOntoTheNewFile) {
  const fs::path source = Source("new.db");
  fs::path wal = paths_.database_file;
  // Appending with += adds to the file name itself; the / operator would make "-wal" an entry in a
  // folder.
  wal += "-wal";
  fs::path shm = paths_.database_file;
  shm += "-shm";
  {
    // The destination as a writer that died left it: committed edits in its log.
    ProjectorDatabaseWriter writer(paths_.database_file);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.UpdateBrand(1, "stale edit"));
    ASSERT_GT(fs::file_size(wal), 0u);
    // The copies are taken while the writer is still open, because SQLite folds the log in and
    // removes it when the last connection closes normally.
    fs::copy_file(wal, scratch_ / "stale-wal");
    fs::copy_file(shm, scratch_ / "stale-shm");
  }
  // With the writer closed, the saved log and its index go back beside the database, as a crash
  // would have left them. If the install kept them, opening the new file could bring back "stale
  // edit".
  fs::copy_file(scratch_ / "stale-wal", wal);
  fs::copy_file(scratch_ / "stale-shm", shm);

  const DatabaseInstallOutcome stale = InstallDatabaseFile(source, paths_.database_file, registry_);
  EXPECT_TRUE(stale.ok) << stale.message;
  EXPECT_THAT(FileNames(scratch_ / "db"), ElementsAre("projectors.db.enc", "projectors.manifest"));
  ProjectorDatabase installed(paths_.database_file);
  ASSERT_TRUE(installed.Load());
  EXPECT_EQ(BrandOf(installed), "version 2");

  // A live writer on the destination, its commit still in the log.
  ProjectorDatabaseWriter writer(paths_.database_file);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.UpdateBrand(1, "live edit"));
  // The first install reset the registry. It is loaded again so that the check below can show that
  // the refused install left it alone.
  registry_.SetLocations({scratch_ / "registry.db"});
  ASSERT_NE(registry_.Acquire(), nullptr);
  const DatabaseInstallOutcome live = InstallDatabaseFile(Source("newer.db"), paths_.database_file, registry_);
  EXPECT_FALSE(live.ok);
  EXPECT_EQ(live.status, kDatabaseInstallCopyFailed);
  EXPECT_EQ(live.message, "Copie impossible : la base de destination est en cours d'utilisation");
  EXPECT_FALSE(RegistryWasReset());
  // Closed before loading, so the kept file is read without a writer on it. The label "live edit"
  // shows that the refusal lost none of the committed work.
  writer.Close();
  ProjectorDatabase kept(paths_.database_file);
  ASSERT_TRUE(kept.Load());
  EXPECT_EQ(BrandOf(kept), "live edit");
}

// A source whose edits are still in its own log is installed with them, and
// the schema reported is the installed copy's.
TEST_F(InstallTest, SourceEditsStillInItsLogAreInstalled) {
  const fs::path source = Source("new.db");
  ProjectorDatabaseWriter editor(source);
  ASSERT_TRUE(editor.Open());
  // The source was built as 1.10 and this change is still in its log. An outcome of 1.12 therefore
  // proves that the log was taken into account before the schema was reported.
  ASSERT_TRUE(editor.SetSchemaVersion(1, 12));
  ASSERT_TRUE(editor.UpdateBrand(1, "version 2, edited"));
  fs::path source_wal = source;
  source_wal += "-wal";
  ASSERT_GT(fs::file_size(source_wal), 0u);

  const DatabaseInstallOutcome outcome = InstallDatabaseFile(source, paths_.database_file, registry_);
  EXPECT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(outcome.schema, (SchemaVersion{1, 12}));
  editor.Close();
  EXPECT_THAT(FileNames(scratch_ / "db"), ElementsAre("projectors.db.enc", "projectors.manifest"));
  ProjectorDatabase installed(paths_.database_file);
  ASSERT_TRUE(installed.Load());
  EXPECT_EQ(installed.Schema(), (SchemaVersion{1, 12}));
  EXPECT_EQ(BrandOf(installed), "version 2, edited");

  // An editor in the middle of a write: its log cannot be folded in.
  ASSERT_TRUE(editor.Open());
  ASSERT_TRUE(editor.UpdateBrand(1, "committed"));
  sqlite::Connection reader = testing::OpenReadOnly(source);
  // BEGIN alone takes no snapshot; the SELECT does. The open transaction pins the reader to the
  // state before the next edit, so that edit cannot be folded from the log into the file while the
  // reader remains. The order of these steps is what makes the install fail.
  ASSERT_EQ(sqlite3_exec(reader.get(), "BEGIN; SELECT COUNT(*) FROM Brands;", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_TRUE(editor.UpdateBrand(1, "after the reader's snapshot"));
  // A hash of the whole file catches any changed byte, including changes that the brand label
  // would not show.
  const std::string before = Sha256FileHex(paths_.database_file);
  const DatabaseInstallOutcome busy = InstallDatabaseFile(source, paths_.database_file, registry_);
  EXPECT_FALSE(busy.ok);
  EXPECT_EQ(busy.status, kDatabaseInstallCopyFailed);
  EXPECT_EQ(busy.message, "Copie impossible : le journal de la source ne peut être intégré (database is locked)");
  EXPECT_EQ(Sha256FileHex(paths_.database_file), before);
}

// A database without a manifest is still installed, and the destination's manifest stays as it
// was. The registry is reset all the same, because the database file did change.
TEST_F(InstallTest, MissingManifestKeepsTheInstalledOne) {
  const fs::path source = Source("new.db");
  const DatabaseInstallOutcome outcome = InstallDatabaseFile(source, paths_.database_file, registry_);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(ReadTextFile(paths_.database_file), ReadTextFile(source));
  EXPECT_EQ(ReadTextFile(paths_.manifest_file), old_manifest_);
  EXPECT_TRUE(RegistryWasReset());
}

TEST_F(InstallTest, CreatesTheDestinationFolders) {
  const fs::path source = Source("new.db");
  ASSERT_TRUE(WriteText(scratch_ / "source" / "new.manifest", ManifestText("2.0.0")));
  // Neither "a" nor "b" exists yet. The install has to create both before it can stage anything
  // beside the target.
  const fs::path destination = scratch_ / "a" / "b" / "projectors.db.enc";
  EXPECT_TRUE(InstallDatabaseFile(source, destination, registry_).ok);
  EXPECT_EQ(ReadTextFile(destination), ReadTextFile(source));
  EXPECT_EQ(ReadInstalledDatabaseVersion(destination), "2.0.0");
}

TEST_F(InstallTest, SameFileIsNotCopied) {
  // If the install went on to copy, this is the manifest that the source's stem would select. The
  // unchanged "projectors.manifest" therefore shows that a source equal to its destination is left
  // alone entirely.
  ASSERT_TRUE(WriteText(scratch_ / "db" / "projectors.db.manifest", ManifestText("9.9.9")));
  // Spelled differently from the destination but naming the same file, so comparing the two path
  // texts would not recognise it.
  const fs::path same = scratch_ / "db" / ".." / "db" / "." / "projectors.db.enc";
  const DatabaseInstallOutcome outcome = InstallDatabaseFile(same, paths_.database_file, registry_);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadTextFile(paths_.database_file), old_database_);
  EXPECT_EQ(ReadTextFile(paths_.manifest_file), old_manifest_);
  // Nothing was copied, but the call counts as a success, and a success drops the open database.
  EXPECT_TRUE(RegistryWasReset());
}

TEST_F(InstallTest, FailedCopyLeavesTheDestinationAsItWas) {
  const fs::path source = Source("new.db");
  ASSERT_TRUE(WriteText(scratch_ / "source" / "new.manifest", ManifestText("2.0.0")));
  const fs::path occupied = scratch_ / "db" / "occupied";
  // The folder is not empty, so it cannot be replaced by a file. The failure comes at the
  // destination, after the source has been accepted.
  fs::create_directories(occupied / "inside");
  const DatabaseInstallOutcome outcome = InstallDatabaseFile(source, occupied, registry_);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.status, 4);
  EXPECT_EQ(outcome.message, "Copie impossible : " + std::error_code(EISDIR, std::system_category()).message());
  EXPECT_TRUE(fs::is_directory(occupied / "inside"));
  EXPECT_THAT(FileNames(scratch_ / "db"), ElementsAre("occupied", "projectors.db.enc", "projectors.manifest"));
  // A failed database copy must stop before the manifest, or the folder would report version 2.0.0
  // for a database that was not installed.
  EXPECT_EQ(ReadTextFile(paths_.manifest_file), old_manifest_);
  EXPECT_FALSE(RegistryWasReset());

  // Destinations without a file name; nothing is staged anywhere.
  const fs::path cwd = fs::current_path();
  // An empty destination resolves against the working folder. Moving into the watched folder makes
  // a file staged there show up in the listing below.
  fs::current_path(scratch_ / "db");
  const DatabaseInstallOutcome empty = InstallDatabaseFile(source, fs::path(), registry_);
  // The empty last part leaves a trailing separator, so this path has no file name. It is reported
  // as a folder, while the fully empty path is reported as a missing file.
  const DatabaseInstallOutcome folder = InstallDatabaseFile(source, scratch_ / "db" / "occupied" / "", registry_);
  // Restored before the checks, because the working folder is shared by the whole process and this
  // one lies inside the scratch folder.
  fs::current_path(cwd);
  EXPECT_EQ(empty.status, 4);
  EXPECT_EQ(empty.message,
            "Copie impossible : " + std::make_error_code(std::errc::no_such_file_or_directory).message());
  EXPECT_EQ(folder.status, 4);
  EXPECT_EQ(folder.message, "Copie impossible : " + std::make_error_code(std::errc::is_a_directory).message());
  EXPECT_THAT(FileNames(scratch_ / "db"), ElementsAre("occupied", "projectors.db.enc", "projectors.manifest"));
  EXPECT_FALSE(RegistryWasReset());
}

}  // namespace
}  // namespace common_drave
