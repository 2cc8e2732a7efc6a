// The database service on the real update client against servers on
// 127.0.0.1: one scenario per server behaviour.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <set>
#include <thread>

#include "networkconfig/connection_report.h"
#include "networkconfig/database_sync_client.h"
#include "networkconfig/https_get.h"
#include "projectordatabase/manifest_writer.h"
#include "networkconfig/network_settings.h"
#include "networkconfig/network_test_support.h"
#include "networkconfig/private_files.h"
#include "projectordatabase/database_registry.h"
#include "projectordatabase/database_service.h"

namespace common_drave {
namespace {

using testing::NetworkEnvironment;
using testing::ReadFileText;
using testing::WriteFileText;

// Every scenario that sends a token checks that no output repeats it.
constexpr const char* kSecretToken = "tok-5ecret-9f3a";

std::string ManifestText(std::string_view version, const std::string& bytes, std::string_view schema = "1.10",
                         std::optional<uint64_t> size = std::nullopt, std::string sha256 = {}) {
  if (sha256.empty())
    sha256 = DigestToHex(Sha256({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  return "version=" + std::string(version) + "\nsha256=" + sha256 +
         "\nsize_bytes=" + std::to_string(size.value_or(bytes.size())) + "\nencrypted=0\nschema=" +
         std::string(schema) + "\n";
}

// The bytes of a plain SQLite file made by the statements.
std::string SqliteFileBytes(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot make " + path.string());
  }
  sqlite3_close(db);
  return ReadFileText(path);
}

class DatabaseUpdateScenarios : public ::testing::Test {
 public:
  void SetUp() override {
    pki_ = testing::MakeThrowawayPki(scratch_.path());
    nginx_ = std::make_unique<testing::NginxServer>(scratch_.path() / "nginx", pki_);
    NetworkEnvironment::Set("TALVO_CONFIG", (scratch_.path() / "absent.json").string());
    NetworkEnvironment::Set("TALVO_CA_BUNDLE", pki_.ca_certificate.string());
    ApplyNetworkPreferences("", "");
    SetNetworkTimeouts({std::chrono::milliseconds(3000), std::chrono::milliseconds(1000)});

    folder_ = scratch_.path() / "plugin/modules/common_drave/data/db";
    paths_ = DatabaseFilePaths(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(TALVO_SAMPLE_PLAIN_DATABASE, paths_.database_file);
    ASSERT_TRUE(WriteManifestFile(paths_.database_file, paths_.manifest_file, "1.0.0", false));
    local_database_ = ReadFileText(paths_.database_file);
    local_manifest_ = ReadFileText(paths_.manifest_file);
    server_database_ = ReadFileText(TALVO_SAMPLE_PACKED_DATABASE);
    registry_.SetLocations({paths_.database_file});
    before_ = registry_.Acquire();
    ASSERT_NE(before_, nullptr);
  }
  void TearDown() override { ApplyNetworkPreferences("", ""); }

  // Serves a feed under the prefix: the manifest text and the database bytes.
  void Serve(const std::string& prefix, const std::string& manifest, const std::string& database) {
    const std::filesystem::path feed = nginx_->root() / prefix / "api/downloads/db/prod";
    WriteFileText(feed / "manifest/projectors.manifest", manifest);
    WriteFileText(feed / "full/projectors.db.enc", database);
    NetworkEnvironment::Set("TALVO_SERVER", nginx_->BaseUrl(prefix));
  }

  // Serves the feed from a server of our own that behaves as `mode` says.
  void ServeOwn(const testing::ThrowawayPki& pki, testing::MisbehavingServer::Mode mode, const std::string& manifest,
                const std::string& database, const std::string& length = {}) {
    own_server_.reset();
    own_server_ = std::make_unique<testing::MisbehavingServer>(pki, mode, manifest, database, length);
    NetworkEnvironment::Set("TALVO_SERVER", own_server_->BaseUrl());
  }

  DatabaseSyncOutcome Sync(int32_t mode, std::stop_token stop = {}) {
    DatabaseSyncRequest request;
    request.database_file = paths_.database_file;
    request.manifest_file = paths_.manifest_file;
    request.mode = mode;
    request.stop = std::move(stop);
    return RunDatabaseSync(request, UpdateServerNetwork(), registry_);
  }

  std::set<std::string> FolderNames() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.insert(entry.path().filename());
    return names;
  }

  void ExpectLocalFilesUntouched() {
    EXPECT_EQ(ReadFileText(paths_.database_file), local_database_);
    EXPECT_EQ(ReadFileText(paths_.manifest_file), local_manifest_);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"projectors.db.enc", "projectors.manifest"}));
    // The process's temporary folder holds at most the empty check folder.
    for (const auto& entry : std::filesystem::directory_iterator(PrivateTempFolder().value()))
      EXPECT_EQ(entry.path().filename(), "common-drave-check") << entry.path();
    const std::filesystem::path checks = PrivateTempFolder().value() / "common-drave-check";
    if (std::filesystem::exists(checks)) {
      EXPECT_TRUE(std::filesystem::is_empty(checks));
    }
  }

  NetworkEnvironment environment_;
  testing::ScratchDir scratch_{"talvo-update"};
  testing::ThrowawayPki pki_;
  std::unique_ptr<testing::NginxServer> nginx_;
  std::unique_ptr<testing::MisbehavingServer> own_server_;
  std::filesystem::path folder_;
  DatabasePaths paths_;
  std::string local_database_, local_manifest_, server_database_;
  ProjectorDatabaseRegistry registry_;
  std::shared_ptr<const ProjectorDatabase> before_;
};

TEST_F(DatabaseUpdateScenarios, SameVersionChangesNothing) {
  Serve("same", local_manifest_, local_database_);
  const DatabaseSyncOutcome out = Sync(kDatabaseSyncUpdate);
  EXPECT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.status, kDatabaseSyncOk);
  EXPECT_FALSE(out.changed);
  EXPECT_EQ(out.version, "1.0.0");
  EXPECT_EQ(out.message, "Projector database ready (version 1.0.0).");
  EXPECT_EQ(registry_.Acquire(), before_) << "the registry keeps its database";
  ExpectLocalFilesUntouched();
}

TEST_F(DatabaseUpdateScenarios, NewerVersionIsInstalledAndTheRegistryReloads) {
  const std::string manifest = ManifestText("1.1.0", server_database_);
  Serve("newer", manifest, server_database_);
  UpdateCheckOutcome check = RunDatabaseUpdateCheck(kDatabaseChannelProduction, paths_, "", UpdateServerNetwork());
  EXPECT_TRUE(check.ok) << check.message;
  EXPECT_TRUE(check.has_update);
  EXPECT_EQ(check.remote_version, "1.1.0");
  EXPECT_EQ(check.local_version, "1.0.0");

  const DatabaseSyncOutcome out = Sync(kDatabaseSyncUpdate);
  EXPECT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.status, kDatabaseSyncOk);
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.http_status, 200);
  EXPECT_EQ(out.message, "Projector database ready (version 1.1.0).");
  EXPECT_EQ(ReadFileText(paths_.database_file), server_database_);
  EXPECT_EQ(ReadFileText(paths_.manifest_file), manifest);
  const auto after = registry_.Acquire();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before_);
  EXPECT_EQ(after->Manifest().version, "1.1.0");
  EXPECT_FALSE(before_->Projectors().empty()) << "holders of the old database keep it";

  check = RunDatabaseUpdateCheck(kDatabaseChannelProduction, paths_, "", UpdateServerNetwork());
  EXPECT_TRUE(check.ok);
  EXPECT_FALSE(check.has_update);
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(DatabaseUpdateScenarios, InstalledFilesGetTheModesOfTheFilesTheyReplace) {
  const std::string manifest = ManifestText("1.1.0", server_database_);
  Serve("modes", manifest, server_database_);
  const struct {
    const char* name;
    std::optional<std::pair<mode_t, mode_t>> old_modes;  // none: a first install
    mode_t database, manifest;
  } rows[] = {
      {"replacing files of their own modes", std::pair<mode_t, mode_t>{0640, 0604}, 0640, 0604},
      {"replacing files shared with everyone", std::pair<mode_t, mode_t>{0644, 0644}, 0644, 0644},
      {"a first install", std::nullopt, 0644, 0644},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.old_modes) {
      WriteFileText(paths_.database_file, local_database_);
      WriteFileText(paths_.manifest_file, local_manifest_);
      ::chmod(paths_.database_file.c_str(), row.old_modes->first);
      ::chmod(paths_.manifest_file.c_str(), row.old_modes->second);
    } else {
      std::filesystem::remove(paths_.database_file);
      std::filesystem::remove(paths_.manifest_file);
    }
    const DatabaseSyncOutcome out = Sync(kDatabaseSyncForcedDownload);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.first_download, !row.old_modes.has_value());
    EXPECT_EQ(ModeOf(paths_.database_file), row.database);
    EXPECT_EQ(ModeOf(paths_.manifest_file), row.manifest);
    EXPECT_EQ(ReadFileText(paths_.database_file), server_database_);
    EXPECT_EQ(ReadFileText(paths_.manifest_file), manifest);
  }
}

TEST_F(DatabaseUpdateScenarios, NothingStagedIsLeftBesideTheDatabase) {
  // A download in WAL mode: opening it to check it makes SQLite companions.
  std::filesystem::copy_file(TALVO_SAMPLE_PLAIN_DATABASE, scratch_.path() / "wal.db");
  const std::string wal = SqliteFileBytes(scratch_.path() / "wal.db", "PRAGMA journal_mode = WAL;");
  ASSERT_EQ(wal[18], 2) << "the header says WAL";
  Serve("wal", ManifestText("1.1.0", wal), wal);
  DatabaseSyncOutcome out = Sync(kDatabaseSyncForcedDownload);
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_EQ(ReadFileText(paths_.database_file), wal);
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"projectors.db.enc", "projectors.manifest"}));

  // What a killed host left is removed at the next sync; what is not ours, or is newer
  // than the sync (another run's), stays.
  const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  const auto in_an_hour = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
  const std::vector<std::pair<std::string, bool>> planted = {
      {".projectors.db.enc.Ab12Cd.part", false},     {".projectors.db.enc.Ab12Cd.part-wal", false},
      {".projectors.db.enc.Ab12Cd.part-shm", false}, {".projectors.manifest.zX98yW.part", false},
      {".projectors.db.enc.old.Qw12Er.part", false}, {".projectors.db.enc.part", true},
      {".other.db.Ab12Cd.part", true},               {".projectors.db.enc.Ab-2Cd.part", true},
      {"projectors.db.enc.Ab12Cd.part", true},       {"notes.txt", true},
  };
  for (const auto& [name, stays] : planted) {
    WriteFileText(folder_ / name, "left");
    std::filesystem::last_write_time(folder_ / name, an_hour_ago);
  }
  WriteFileText(folder_ / ".projectors.db.enc.Nw34Rn.part", "another run's");
  std::filesystem::last_write_time(folder_ / ".projectors.db.enc.Nw34Rn.part", in_an_hour);
  std::filesystem::create_directory(folder_ / ".projectors.manifest.Dir123.part");  // not a file
  std::filesystem::last_write_time(folder_ / ".projectors.manifest.Dir123.part", an_hour_ago);

  out = Sync(kDatabaseSyncUpdate);  // the same version: nothing to download
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_FALSE(out.changed);
  std::set<std::string> expected{"projectors.db.enc", "projectors.manifest", ".projectors.db.enc.Nw34Rn.part",
                                 ".projectors.manifest.Dir123.part"};
  for (const auto& [name, stays] : planted)
    if (stays) expected.insert(name);
  EXPECT_EQ(FolderNames(), expected);
}

struct FailureRow {
  const char* name;
  std::function<void(DatabaseUpdateScenarios&)> setup;
  int32_t mode;
  int32_t status;
  std::function<bool(int32_t)> http;
  const char* message_part;
};

TEST_F(DatabaseUpdateScenarios, EachFailureKeepsTheDatabaseAndSaysWhy) {
  const std::string good = ManifestText("1.1.0", server_database_);
  const auto is = [](int32_t v) { return [v](int32_t h) { return h == v; }; };
  const auto negative = [](int32_t h) { return h < 0; };
  const std::vector<FailureRow> rows = {
      {"401", [&](auto& t) { t.Serve("s401", good, server_database_); }, kDatabaseSyncUpdate, 5, is(401),
       "Failed to fetch remote manifest (HTTP 401)"},
      {"403", [&](auto& t) { t.Serve("s403", good, server_database_); }, kDatabaseSyncForcedDownload, 5, is(403),
       "(HTTP 403)"},
      {"404", [&](auto& t) { t.Serve("s404", good, server_database_); }, kDatabaseSyncUpdate, 7, is(404),
       "(HTTP 404)"},
      {"500", [&](auto& t) { t.Serve("s500", good, server_database_); }, kDatabaseSyncUpdate, 7, is(500),
       "(HTTP 500)"},
      {"refused",
       [&](auto&) {
         NetworkEnvironment::Set("TALVO_SERVER", "https://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()));
       },
       kDatabaseSyncUpdate, 6, negative, "cannot connect to 127.0.0.1"},
      {"schema 2.0 forced",
       [&](auto& t) { t.Serve("schema2", ManifestText("2.0.0", server_database_, "2.0"), server_database_); },
       kDatabaseSyncForcedDownload, 8, is(200), "The server database uses schema 2.0"},
      {"schema 2.0 update",
       [&](auto& t) { t.Serve("schema2u", ManifestText("2.0.0", server_database_, "2.0"), server_database_); },
       kDatabaseSyncUpdate, 8, is(0), "newer format"},
      {"digest mismatch",
       [&](auto& t) {
         t.Serve("digest", ManifestText("1.1.0", server_database_, "1.10", std::nullopt, std::string(64, 'a')),
                 server_database_);
       },
       kDatabaseSyncForcedDownload, 9, is(200), "does not match its manifest"},
      {"oversized",
       [&](auto& t) {
         t.Serve("oversized", ManifestText("1.1.0", server_database_, "1.10", server_database_.size() - 1),
                 server_database_);
       },
       kDatabaseSyncForcedDownload, 9, is(200), "larger than the"},
      {"above 512 MiB",
       [&](auto& t) {
         t.Serve("huge", ManifestText("1.1.0", server_database_, "1.10", 600ull << 20), server_database_);
       },
       kDatabaseSyncForcedDownload, 9, is(200), "larger than the 512 MiB"},
      {"redirect to http", [&](auto& t) { t.Serve("tohttp", good, server_database_); }, kDatabaseSyncForcedDownload,
       7, is(302), "refused a redirect"},
      {"unknown CA",
       [&](auto& t) {
         t.Serve("unknownca", good, server_database_);
         ::unsetenv("TALVO_CA_BUNDLE");
       },
       kDatabaseSyncForcedDownload, 6, negative, "certificate"},
      {"204 has no database", [&](auto& t) { t.Serve("s204", good, server_database_); }, kDatabaseSyncUpdate, 7,
       is(204), "Failed to fetch remote manifest (HTTP 204)"},
      {"Content-Length abc",
       [&](auto& t) { t.ServeOwn(pki_, testing::MisbehavingServer::Mode::kBadLength, good, server_database_, "abc"); },
       kDatabaseSyncForcedDownload, 9, is(200), "the server's Content-Length \"abc\" is not a number"},
      {"Content-Length -5",
       [&](auto& t) { t.ServeOwn(pki_, testing::MisbehavingServer::Mode::kBadLength, good, server_database_, "-5"); },
       kDatabaseSyncForcedDownload, 9, is(200), "the server's Content-Length \"-5\" is not a number"},
      {"chunked body above its size",
       [&](auto& t) {
         t.ServeOwn(pki_, testing::MisbehavingServer::Mode::kChunked,
                    ManifestText("1.1.0", server_database_, "1.10", server_database_.size() - 1), server_database_);
       },
       kDatabaseSyncForcedDownload, 9, is(200), "larger than the"},
      {"token holding CR LF",
       [&](auto& t) {
         t.Serve("injected", good, server_database_);
         NetworkEnvironment::Set("TALVO_TOKEN", std::string(kSecretToken) + "\r\nX-Injected: evil");
       },
       kDatabaseSyncForcedDownload, 6, negative, "the update server token holds a control character; it was not sent"},
      {"token holding a tab",
       [&](auto& t) {
         t.Serve("tabbed", good, server_database_);
         NetworkEnvironment::Set("TALVO_TOKEN", std::string(kSecretToken) + "\tmore");
       },
       kDatabaseSyncUpdate, 6, negative, "holds a control character"},
      {"SQLite file without tables",
       [&](auto& t) {
         const std::string empty = SqliteFileBytes(scratch_.path() / "empty.db", "PRAGMA user_version = 1010;");
         t.Serve("notables", ManifestText("1.1.0", empty), empty);
       },
       kDatabaseSyncForcedDownload, 9, is(200),
       "The downloaded database is not a projector database: it has no table Brands, Projectors, Lenses, Relations."},
      {"SQLite file with an unrelated table",
       [&](auto& t) {
         const std::string other =
             SqliteFileBytes(scratch_.path() / "other.db", "CREATE TABLE Notes (Id INTEGER, Text TEXT); "
                                                           "INSERT INTO Notes VALUES (1, 'x');");
         t.Serve("unrelated", ManifestText("1.1.0", other), other);
       },
       kDatabaseSyncUpdate, 9, is(200), "it has no table Brands, Projectors, Lenses, Relations."},
      {"expired certificate",
       [&](auto& t) {
         t.ServeOwn(pki_.Presenting(pki_.expired_certificate), testing::MisbehavingServer::Mode::kServe, good,
                    server_database_);
       },
       kDatabaseSyncForcedDownload, 6, negative, "(certificate has expired)"},
      {"wrong-name certificate",
       [&](auto& t) {
         t.ServeOwn(pki_.Presenting(pki_.wrong_name_certificate), testing::MisbehavingServer::Mode::kServe, good,
                    server_database_);
       },
       kDatabaseSyncForcedDownload, 6, negative, "the certificate of 127.0.0.1"},
      {"certificate naming the host in its CN only",
       [&](auto& t) {
         t.ServeOwn(pki_.Presenting(pki_.cn_only_certificate), testing::MisbehavingServer::Mode::kServe, good,
                    server_database_);
       },
       kDatabaseSyncForcedDownload, 6, negative, "(IP address mismatch)"},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    NetworkEnvironment::Set("TALVO_CA_BUNDLE", pki_.ca_certificate.string());
    NetworkEnvironment::Set("TALVO_TOKEN", kSecretToken);
    row.setup(*this);
    const DatabaseSyncOutcome out = Sync(row.mode);
    EXPECT_EQ(out.message.find(kSecretToken), std::string::npos) << out.message;
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.status, row.status) << out.message;
    EXPECT_TRUE(row.http(out.http_status)) << out.http_status;
    EXPECT_NE(out.message.find(row.message_part), std::string::npos) << out.message;
    EXPECT_EQ(out.needs_newer_plugin, row.status == 8);
    EXPECT_FALSE(IsDatabaseDownloadRunning());
    ExpectLocalFilesUntouched();
  }
  EXPECT_EQ(nginx_->AccessLog().find("evil"), std::string::npos) << "no header was injected";
  NetworkEnvironment::Set("TALVO_TOKEN", kSecretToken);
  // Once the CA is configured, the same server is accepted, also when it is our own.
  NetworkEnvironment::Set("TALVO_CA_BUNDLE", pki_.ca_certificate.string());
  ServeOwn(pki_, testing::MisbehavingServer::Mode::kServe, good, server_database_);
  EXPECT_TRUE(Sync(kDatabaseSyncForcedDownload).ok);
}

TEST_F(DatabaseUpdateScenarios, ABodyCutMidStreamOrAStallLeavesNothingBehind) {
  using Mode = testing::MisbehavingServer::Mode;
  const std::string manifest = ManifestText("1.1.0", server_database_);
  // A body that did not arrive whole is a failure of the network (a negative
  // HTTP value), not of a download that worked.
  const struct {
    const char* name;
    Mode mode;
    int32_t sync_mode;
    const char* message_part;
  } rows[] = {
      {"cut mid-body", Mode::kTruncateBody, kDatabaseSyncForcedDownload, "broke off after"},
      {"stalled mid-body", Mode::kStallBody, kDatabaseSyncForcedDownload, "broke off after"},
      {"stalled before the headers", Mode::kStall, kDatabaseSyncUpdate, "timed out"},
  };
  NetworkEnvironment::Set("TALVO_TOKEN", kSecretToken);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ServeOwn(pki_, row.mode, manifest, server_database_);
    const DatabaseSyncOutcome out = Sync(row.sync_mode);
    EXPECT_EQ(out.status, kDatabaseSyncNetworkFailed) << out.message;
    EXPECT_LT(out.http_status, 0);
    EXPECT_NE(out.message.find(row.message_part), std::string::npos) << out.message;
    EXPECT_EQ(out.message.find(kSecretToken), std::string::npos) << out.message;
    ExpectLocalFilesUntouched();
  }
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(DatabaseUpdateScenarios, ADownloadEndsWithinItsTotalTimeHoweverSlowlyItsBytesCome) {
  using Mode = testing::MisbehavingServer::Mode;
  // Bytes every 100 ms never reach the 1 s read time-out; only the totals end these.
  NetworkTimeouts timeouts{std::chrono::milliseconds(3000), std::chrono::milliseconds(1000)};
  timeouts.manifest_total = std::chrono::milliseconds(1500);
  timeouts.database_total = std::chrono::milliseconds(1500);
  timeouts.database_floor_rate = uint64_t(1) << 30;  // the size adds about 1 ms
  SetNetworkTimeouts(timeouts);
  const std::string manifest = ManifestText("1.1.0", server_database_);
  testing::DrippingProxy proxy;
  const struct {
    const char* name;
    std::function<void(DatabaseUpdateScenarios&)> setup;
    int32_t mode;
  } rows[] = {
      {"manifest headers dripped", [&](auto& t) { t.ServeOwn(pki_, Mode::kDripHeaders, manifest, server_database_); },
       kDatabaseSyncUpdate},
      {"database body dripped", [&](auto& t) { t.ServeOwn(pki_, Mode::kDripBody, manifest, server_database_); },
       kDatabaseSyncForcedDownload},
      {"proxy answers 200 and drips",
       [&](auto& t) {
         t.Serve("dripproxy", manifest, server_database_);
         ApplyNetworkPreferences(proxy.Url(), "");
       },
       kDatabaseSyncUpdate},
  };
  NetworkEnvironment::Set("TALVO_TOKEN", kSecretToken);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ApplyNetworkPreferences("", "");
    row.setup(*this);
    const auto start = std::chrono::steady_clock::now();
    const DatabaseSyncOutcome out = Sync(row.mode);
    const double seconds = SecondsSince(start);
    // Without the total the drip would last for minutes; the slack past 1.5 s covers the
    // connection's teardown on a loaded machine or in a sanitizer build.
    EXPECT_LT(seconds, 1.5 + 3.0);
    EXPECT_GT(seconds, 1.4);
    EXPECT_EQ(out.status, kDatabaseSyncNetworkFailed) << out.message;
    EXPECT_EQ(out.http_status, kHttpTimedOut);
    EXPECT_NE(out.message.find("did not end within its time limit of 1.5 s"), std::string::npos) << out.message;
    EXPECT_EQ(out.message.find(kSecretToken), std::string::npos) << out.message;
    ExpectLocalFilesUntouched();
  }
}

TEST_F(DatabaseUpdateScenarios, AStopRequestEndsADownloadAtOnce) {
  // The default totals (a minute and more) would hold these for long.
  const std::string manifest = ManifestText("1.1.0", server_database_);
  NetworkEnvironment::Set("TALVO_TOKEN", kSecretToken);
  for (const auto mode : {testing::MisbehavingServer::Mode::kDripHeaders, testing::MisbehavingServer::Mode::kDripBody}) {
    ServeOwn(pki_, mode, manifest, server_database_);
    std::stop_source stop;
    DatabaseSyncOutcome out;
    std::thread runner([&] { out = Sync(kDatabaseSyncForcedDownload, stop.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto start = std::chrono::steady_clock::now();
    stop.request_stop();
    runner.join();
    // Without the stop the dripping server holds the download for a minute; the margin is for
    // sanitizer builds on a loaded machine, where ending it took 1.1 s.
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(out.status, kDatabaseSyncNetworkFailed) << out.message;
    EXPECT_EQ(out.http_status, kHttpStopped);
    EXPECT_NE(out.message.find("was stopped"), std::string::npos) << out.message;
    EXPECT_EQ(out.message.find(kSecretToken), std::string::npos) << out.message;
    ExpectLocalFilesUntouched();
  }
  // A run asked to stop before it starts contacts nobody.
  std::stop_source stopped;
  stopped.request_stop();
  const DatabaseSyncOutcome out = Sync(kDatabaseSyncForcedDownload, stopped.get_token());
  EXPECT_EQ(out.http_status, kHttpStopped) << out.message;
}

TEST_F(DatabaseUpdateScenarios, TheServersVersionIsShownEscapedAndOnlyALongTokenIsMasked) {
  const struct {
    const char* name;
    std::string version;
    std::string token;
    std::string shown;
  } rows[] = {
      {"escape codes", "1.1.0\x1b[2J\x1b]0;owned\x07", kSecretToken, "1.1.0\\x1b[2J\\x1b]0;owned\\x07"},
      {"a one-character token", "101.101.0", "1", "101.101.0"},
      {"a token of 7 characters", "1.2.3-abcdefg", "abcdefg", "1.2.3-abcdefg"},
      {"the token itself", std::string("1.3.0-") + kSecretToken, kSecretToken, "1.3.0-***"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Serve("version" + std::to_string(n++), ManifestText(row.version, server_database_), server_database_);
    NetworkEnvironment::Set("TALVO_TOKEN", row.token);
    const DatabaseSyncOutcome out = Sync(kDatabaseSyncForcedDownload);
    EXPECT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.message, "Projector database ready (version " + row.shown + ").");
  }
}

TEST_F(DatabaseUpdateScenarios, TwoSyncsAtOnceTellTheSecondThatADownloadRuns) {
  testing::MisbehavingServer stall(pki_, testing::MisbehavingServer::Mode::kStall, "", "");
  NetworkEnvironment::Set("TALVO_SERVER", stall.BaseUrl());
  DatabaseSyncOutcome first;
  std::thread runner([&] { first = Sync(kDatabaseSyncUpdate); });
  while (!IsDatabaseDownloadRunning()) std::this_thread::yield();
  const DatabaseSyncOutcome second = Sync(kDatabaseSyncUpdate);
  runner.join();
  EXPECT_TRUE(second.busy);
  EXPECT_EQ(second.status, kDatabaseSyncBusy);
  EXPECT_EQ(second.message, "A database download is already running.");
  EXPECT_EQ(first.status, kDatabaseSyncNetworkFailed);
  EXPECT_FALSE(IsDatabaseDownloadRunning());
}

TEST_F(DatabaseUpdateScenarios, TheTokenGoesToTheServerAndNowhereElse) {
  const std::string manifest = ManifestText("1.1.0", server_database_);
  Serve("token", manifest, server_database_);
  DatabaseSyncOutcome out = Sync(kDatabaseSyncUpdate);
  EXPECT_EQ(out.status, kDatabaseSyncAuthRejected);
  EXPECT_EQ(nginx_->AccessLog().find("Bearer"), std::string::npos) << "no token, no Authorization header";
  NetworkEnvironment::Set("TALVO_TOKEN", "s3cret-token");
  out = Sync(kDatabaseSyncUpdate);
  EXPECT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.message.find("s3cret"), std::string::npos);
  const ConnectionReport report = TestServerConnection(RemoteManifestUrl(nginx_->BaseUrl("token/api/downloads/db/prod")));
  EXPECT_NE(report.message.find("HTTP 200"), std::string::npos) << report.message;
  for (const std::string& text : {report.message, report.remark, report.proxy_used})
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

TEST_F(DatabaseUpdateScenarios, ThroughTheProxyTheReportNamesItAndHidesItsPassword) {
  testing::TinyProxy proxy(scratch_.path(), "pr0xy-pass");
  const std::string port = std::to_string(proxy.port());
  const std::string manifest = ManifestText("1.1.0", server_database_);
  Serve("proxied", manifest, server_database_);
  ApplyNetworkPreferences("http://ann:pr0xy-pass@127.0.0.1:" + port, "");
  const DatabaseSyncOutcome out = Sync(kDatabaseSyncUpdate);
  EXPECT_TRUE(out.ok) << out.message;
  EXPECT_NE(proxy.Log().find("CONNECT 127.0.0.1:" + std::to_string(nginx_->https_port())), std::string::npos);

  const std::string probe = RemoteManifestUrl(nginx_->BaseUrl("proxied/api/downloads/db/prod"));
  ConnectionReport report = TestServerConnection(probe);
  EXPECT_NE(report.message.find("Connected"), std::string::npos) << report.message;
  EXPECT_EQ(report.proxy_used, "http://ann:***@127.0.0.1:" + port);
  EXPECT_EQ(report.proxy_source, "preferences");
  EXPECT_EQ(report.company_certificate, pki_.ca_certificate.string());

  ApplyNetworkPreferences("", "");
  NetworkEnvironment::Set("HTTPS_PROXY", "http://ann:wr0ng-pass@127.0.0.1:" + port);
  const DatabaseSyncOutcome refused = Sync(kDatabaseSyncUpdate);
  EXPECT_FALSE(refused.ok);
  report = TestServerConnection(probe);
  EXPECT_EQ(report.proxy_source, "HTTPS_PROXY");
  for (const std::string& text : {refused.message, report.message, report.remark, report.proxy_used}) {
    EXPECT_EQ(text.find("wr0ng-pass"), std::string::npos) << text;
    EXPECT_EQ(text.find("pr0xy-pass"), std::string::npos) << text;
  }
  EXPECT_EQ(refused.status, kDatabaseSyncNetworkFailed);
  EXPECT_NE(refused.message.find("the proxy http://ann:***@127.0.0.1:" + port + " (HTTPS_PROXY) refused"),
            std::string::npos)
      << refused.message;
}

TEST_F(DatabaseUpdateScenarios, ARelativeCaBundleOfTheDeploymentFileIsTakenFromItsFolder) {
  const std::string manifest = ManifestText("1.1.0", server_database_);
  Serve("relativeca", manifest, server_database_);
  const std::filesystem::path config = scratch_.path() / "etc/talvo/talvo.json";
  std::filesystem::create_directories(config.parent_path() / "certs");
  std::filesystem::copy_file(pki_.ca_certificate, config.parent_path() / "certs/company-ca.pem");
  WriteFileText(config, "{\"ca_bundle\": \"certs/company-ca.pem\"}");
  ::unsetenv("TALVO_CA_BUNDLE");
  NetworkEnvironment::Set("TALVO_CONFIG", config.string());
  ASSERT_FALSE(std::filesystem::exists("certs/company-ca.pem")) << "the working folder does not hold it";
  const DatabaseSyncOutcome out = Sync(kDatabaseSyncUpdate);
  EXPECT_TRUE(out.ok) << out.message;
  EXPECT_EQ(ReadFileText(paths_.database_file), server_database_);
  EXPECT_EQ(ResolveCaBundle(ReadDeploymentConfig()).path, (config.parent_path() / "certs/company-ca.pem").string());
}

TEST_F(DatabaseUpdateScenarios, TheDefaultAddressFailsAtOnceWithoutTheNetwork) {
  ::unsetenv("TALVO_SERVER");
  const DatabaseSyncOutcome out = Sync(kDatabaseSyncUpdate);
  EXPECT_EQ(out.status, kDatabaseSyncNetworkFailed);
  EXPECT_NE(out.message.find("cannot resolve the host name \"updates.talvo.invalid\""), std::string::npos)
      << out.message;
  ExpectLocalFilesUntouched();
}

}  // namespace
}  // namespace common_drave
