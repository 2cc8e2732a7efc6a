// The plug-in's database update inside the host: start-up rule, the forced download command,
// the status check and a plug-in root that is not set.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "cinema/config_vars.h"
#include "cinema/entry.h"
#include "cinema/files.h"
#include "cinema/host_app.h"
#include "cinema/plugins.h"
#include "core/background_threads.h"
#include "core/plugin_folder.h"
#include "core/plugin_ids.h"
#include "database/database_update.h"
#include "database/shared_database.h"
#include "database/startup_update.h"
#include "module_fixture.h"
#include "networkconfig/network_settings.h"
#include "networkconfig/network_test_support.h"
#include "parity/calc_parity.h"
#include "projectordatabase/database_manifest.h"

namespace {

using common_drave::testing::NetworkEnvironment;
using common_drave::testing::ReadFileText;
using common_drave::testing::WriteFileText;

bool AnyLineContains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether a wait status is that of a process that exited with the code.
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

class DatabaseUpdateTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    NetworkEnvironment::Set("TALVO_CONFIG", (scratch_.path() / "absent.json").string());
    common_drave::ApplyNetworkPreferences("", "");
    common_drave::SetNetworkTimeouts({std::chrono::milliseconds(3000), std::chrono::milliseconds(1000)});
  }

  // A plug-in folder, and nginx serving the sample database as version 1.1.0.
  void StartServerAndPlugin(const char* plugin_folder = "plugin") {
    pki_ = common_drave::testing::MakeThrowawayPki(scratch_.path());
    nginx_ = std::make_unique<common_drave::testing::NginxServer>(scratch_.path() / "nginx", pki_);
    NetworkEnvironment::Set("TALVO_CA_BUNDLE", pki_.ca_certificate.string());
    server_database_ = ReadFileText(TALVO_SAMPLE_PACKED_DATABASE);
    const std::string sha =
        common_drave::DigestToHex(common_drave::Sha256({reinterpret_cast<const uint8_t*>(server_database_.data()),
                                                        server_database_.size()}));
    server_manifest_ = "version=1.1.0\nsha256=" + sha + "\nsize_bytes=" + std::to_string(server_database_.size()) +
                       "\nencrypted=0\nschema=1.10\n";
    const std::filesystem::path feed = nginx_->root() / "api/downloads/db/prod";
    WriteFileText(feed / "manifest/projectors.manifest", server_manifest_);
    WriteFileText(feed / "full/projectors.db.enc", server_database_);
    NetworkEnvironment::Set("TALVO_SERVER", nginx_->BaseUrl());
    plugin_ = scratch_.path() / std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(plugin_folder)));
    std::filesystem::create_directories(plugin_);
    cinema::host::SetPluginFolder(cinema::Filename(plugin_));
    ASSERT_TRUE(PluginStart());
    ASSERT_EQ(talvo::GetPluginPathString(), plugin_);
  }
  std::filesystem::path DatabaseFile() const { return plugin_ / "modules/common_drave/data/db/projectors.db.enc"; }
  std::filesystem::path ManifestFile() const { return plugin_ / "modules/common_drave/data/db/projectors.manifest"; }

  NetworkEnvironment environment_;
  common_drave::testing::ScratchDir scratch_{"talvo-module-update"};
  common_drave::testing::ThrowawayPki pki_;
  std::unique_ptr<common_drave::testing::NginxServer> nginx_;
  std::filesystem::path plugin_;
  std::string server_database_, server_manifest_;
};

TEST_F(DatabaseUpdateTest, WithoutAPluginRootNothingIsWritten) {
  ASSERT_TRUE(PluginStart());
  ASSERT_TRUE(talvo::GetPluginPathString().empty());
  const auto before = std::filesystem::current_path();
  const bool had_modules = std::filesystem::exists("modules");

  const talvo::DatabaseStatus status = talvo::CheckDatabaseStatus();
  EXPECT_FALSE(status.ok);
  EXPECT_FALSE(status.has_update);
  EXPECT_FALSE(status.needs_newer_plugin);
  EXPECT_EQ(status.local_version, "");
  EXPECT_EQ(status.remote_version, "");
  EXPECT_EQ(status.error, "Plugin root path is not set.");

  std::string version = "kept", error;
  bool needs_newer = true;
  EXPECT_FALSE(talvo::ForceUpdate(&version, &error, &needs_newer));
  EXPECT_EQ(error, "Plugin root path is not set.");
  EXPECT_EQ(version, "kept");
  EXPECT_FALSE(needs_newer);

  cinema::CommandData* command = cinema::FindCommandPlugin(talvo::kForceDatabaseUpdateId);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->Execute(nullptr));
  const auto shown = cinema::testing::MessageDialogTexts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "The projector database could not be updated.\n\nPlugin root path is not set.\n\n"
            "The database in use stays as it was.");
  EXPECT_EQ(std::filesystem::exists("modules"), had_modules);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(DatabaseUpdateTest, WithoutALocalDatabaseTheFirstDownloadRunsEvenWithTheCheckOff) {
  StartServerAndPlugin();
  cinema::testing::ConsoleCapture capture;
  const bool off = false;
  talvo::RunStartupUpdateCheck(&off);
  cinema::testing::PumpJobs();
  EXPECT_TRUE(AnyLineContains(capture.Texts(), "no local database, first download: Projector database ready (version 1.1.0)."))
      << capture.Texts().back();
  EXPECT_EQ(ReadFileText(DatabaseFile()), server_database_);
  EXPECT_EQ(ReadFileText(ManifestFile()), server_manifest_);
  ASSERT_NE(talvo::GetSharedProjectorDatabase(), nullptr);
  EXPECT_EQ(talvo::GetSharedProjectorDatabase()->Manifest().version, "1.1.0");

  // With a database in place the switched-off check is skipped, logged, and asks nothing.
  const std::size_t requests = nginx_->AccessLog().size();
  capture.Clear();
  talvo::RunStartupUpdateCheck(&off);
  cinema::testing::PumpJobs();
  EXPECT_TRUE(AnyLineContains(capture.Texts(), "start-up check skipped (switched off in the preferences); database version 1.1.0"));
  EXPECT_EQ(nginx_->AccessLog().size(), requests);

  // Switched on, it asks and finds nothing newer.
  capture.Clear();
  const bool on = true;
  talvo::RunStartupUpdateCheck(&on);
  cinema::testing::PumpJobs();
  EXPECT_TRUE(AnyLineContains(capture.Texts(), "[Projector] db sync -- Projector database ready (version 1.1.0)."));
  EXPECT_GT(nginx_->AccessLog().size(), requests);
}

TEST_F(DatabaseUpdateTest, WithoutAConfiguredServerTheCheckIsNotAttemptedAndOneLineSaysHowToTurnItOn) {
  plugin_ = scratch_.path() / "plugin";
  std::filesystem::create_directories(plugin_);
  cinema::host::SetPluginFolder(cinema::Filename(plugin_));
  ASSERT_TRUE(PluginStart());
  for (const bool enabled : {true, false}) {
    cinema::testing::ConsoleCapture capture;
    talvo::RunStartupUpdateCheck(&enabled);
    cinema::testing::PumpJobs();
    const auto lines = capture.Texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(std::string("[Projector] db sync -- ") + talvo::kUpdatesOffMessage, 0), 0u) << lines[0];
    EXPECT_FALSE(std::filesystem::exists(DatabaseFile()));  // no first download either
  }
}

TEST_F(DatabaseUpdateTest, TheForcedDownloadCommandInstallsAndSaysSo) {
  StartServerAndPlugin();
  const talvo::DatabaseStatus missing = talvo::CheckDatabaseStatus();
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("Cannot read local manifest"), std::string::npos) << missing.error;

  cinema::CommandData* command = cinema::FindCommandPlugin(talvo::kForceDatabaseUpdateId);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->Execute(nullptr));
  auto shown = cinema::testing::MessageDialogTexts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "The projector database is up to date.\n\nVersion 1.1.0.");
  EXPECT_EQ(ReadFileText(DatabaseFile()), server_database_);

  const talvo::DatabaseStatus status = talvo::CheckDatabaseStatus();
  EXPECT_TRUE(status.ok) << status.error;
  EXPECT_FALSE(status.has_update);
  EXPECT_EQ(status.local_version, "1.1.0");
  EXPECT_EQ(status.remote_version, "1.1.0");
  EXPECT_EQ(status.error, "");

  // A server that fails leaves the installed files and shows why.
  const std::string manifest_before = ReadFileText(ManifestFile());
  std::filesystem::remove_all(nginx_->root() / "api");
  EXPECT_TRUE(command->Execute(nullptr));
  shown = cinema::testing::MessageDialogTexts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1],
            "The projector database could not be updated.\n\nFailed to fetch remote manifest (HTTP 404)\n\n"
            "The database in use stays as it was.");
  EXPECT_EQ(ReadFileText(DatabaseFile()), server_database_);
  EXPECT_EQ(ReadFileText(ManifestFile()), manifest_before);
}

TEST_F(DatabaseUpdateTest, TheServersVersionReachesTheDialogAndTheConsoleEscaped) {
  StartServerAndPlugin();
  const std::string version = "1.2.0\x1b]0;owned\x07\x1b[2J";
  const std::string shown = "1.2.0\\x1b]0;owned\\x07\\x1b[2J";
  const std::string sha = common_drave::DigestToHex(common_drave::Sha256(
      {reinterpret_cast<const uint8_t*>(server_database_.data()), server_database_.size()}));
  WriteFileText(nginx_->root() / "api/downloads/db/prod/manifest/projectors.manifest",
                "version=" + version + "\nsha256=" + sha + "\nsize_bytes=" + std::to_string(server_database_.size()) +
                    "\nencrypted=0\nschema=1.10\n");
  cinema::testing::ConsoleCapture capture;
  cinema::CommandData* command = cinema::FindCommandPlugin(talvo::kForceDatabaseUpdateId);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->Execute(nullptr));
  const auto shown_dialogs = cinema::testing::MessageDialogTexts();
  ASSERT_EQ(shown_dialogs.size(), 1u);
  EXPECT_EQ(shown_dialogs[0], "The projector database is up to date.\n\nVersion " + shown + ".");
  EXPECT_TRUE(AnyLineContains(capture.Texts(), "[Projector] forced database update -- version " + shown));
  for (const std::string& line : capture.Texts()) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;

  // The start-up line says the same of the installed version.
  capture.Clear();
  const bool on = true;
  talvo::RunStartupUpdateCheck(&on);
  cinema::testing::PumpJobs();
  EXPECT_TRUE(AnyLineContains(capture.Texts(), "Projector database ready (version " + shown + ")."));
  for (const std::string& line : capture.Texts()) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

TEST_F(DatabaseUpdateTest, AnUnusableDeploymentFileIsNamedInTheConsoleAndTheDialog) {
  plugin_ = scratch_.path() / "plugin";
  std::filesystem::create_directories(plugin_);
  cinema::host::SetPluginFolder(cinema::Filename(plugin_));
  ASSERT_TRUE(PluginStart());
  const std::filesystem::path fifo = scratch_.path() / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(scratch_.path() / "folder.json");
  const std::string server = "{\"server\": \"https://127.0.0.1:1\", \"token\": \"tok-in-the-file-1234\"}";
  WriteFileText(scratch_.path() / "malformed.json", server.substr(0, server.size() - 1));
  WriteFileText(scratch_.path() / "oversized.json", server + std::string(65 * 1024, ' '));
  const struct {
    std::filesystem::path file;
    const char* reason;
  } rows[] = {
      {scratch_.path() / "malformed.json", "not a JSON object"},
      {scratch_.path() / "oversized.json", "larger than 64 KiB"},
      {scratch_.path() / "folder.json", "not a regular file"},
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file.string());
    NetworkEnvironment::Set("TALVO_CONFIG", row.file.string());
    const std::string notice = "The deployment file was not used: " + row.file.string() + ": " + row.reason;
    cinema::testing::ConsoleCapture capture;
    const bool on = true;
    talvo::RunStartupUpdateCheck(&on);
    cinema::testing::PumpJobs();
    EXPECT_TRUE(AnyLineContains(capture.Texts(), "[Projector] db sync -- " + notice));
    // Unused, the file names no server: the start-up check is not attempted.
    EXPECT_TRUE(AnyLineContains(capture.Texts(), std::string("[Projector] db sync -- ") + talvo::kUpdatesOffMessage));
    EXPECT_FALSE(AnyLineContains(capture.Texts(), "cannot resolve the host name"));

    cinema::CommandData* command = cinema::FindCommandPlugin(talvo::kForceDatabaseUpdateId);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->Execute(nullptr));
    const auto shown = cinema::testing::MessageDialogTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("cannot resolve the host name"), std::string::npos) << shown.back();
    EXPECT_TRUE(shown.back().ends_with("\n\n" + notice + ".")) << shown.back();
    EXPECT_TRUE(AnyLineContains(capture.Texts(), "[Projector] forced database update -- "));
    EXPECT_TRUE(AnyLineContains(capture.Texts(), "; " + notice));
    for (const std::string& line : capture.Texts()) EXPECT_EQ(line.find("tok-in-the-file"), std::string::npos);
    EXPECT_EQ(shown.back().find("tok-in-the-file"), std::string::npos);
  }
}

// The beta channel's feed: the sample database as version 1.5.0.
std::string ServeBetaFeed(const common_drave::testing::NginxServer& nginx, const std::string& database) {
  const std::string sha = common_drave::DigestToHex(
      common_drave::Sha256({reinterpret_cast<const uint8_t*>(database.data()), database.size()}));
  const std::string manifest = "version=1.5.0\nsha256=" + sha + "\nsize_bytes=" + std::to_string(database.size()) +
                               "\nencrypted=0\nschema=1.10\n";
  const std::filesystem::path feed = nginx.root() / "api/downloads/db/test";
  WriteFileText(feed / "manifest/projectors.manifest", manifest);
  WriteFileText(feed / "full/projectors.db.enc", database);
  return manifest;
}

TEST_F(DatabaseUpdateTest, TheHostConfigurationVariableChoosesTheChannel) {
  StartServerAndPlugin();
  const std::string beta_manifest = ServeBetaFeed(*nginx_, server_database_);
  NetworkEnvironment::Set("g_talvo_beta_database", "1");  // the environment no longer chooses
  const struct {
    std::optional<std::string> value;
    int32_t channel;
    const char* feed;
    const char* version;
  } rows[] = {
      {std::nullopt, common_drave::kDatabaseChannelProduction, "/api/downloads/db/prod/", "1.1.0"},
      {"1", common_drave::kDatabaseChannelBeta, "/api/downloads/db/test/", "1.5.0"},
      {"0", common_drave::kDatabaseChannelProduction, "/api/downloads/db/prod/", "1.1.0"},
      {"true", common_drave::kDatabaseChannelBeta, "/api/downloads/db/test/", "1.5.0"},
      {"yes", common_drave::kDatabaseChannelProduction, "/api/downloads/db/prod/", "1.1.0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value.value_or("(not set)"));
    cinema::ClearConfigVariables();
    if (row.value) cinema::SetConfigVariable("g_talvo_beta_database", *row.value);
    EXPECT_EQ(talvo::SelectedDatabaseChannel(), row.channel);
    const std::size_t log_before = nginx_->AccessLog().size();
    std::string version, error;
    bool needs_newer = false;
    ASSERT_TRUE(talvo::ForceUpdate(&version, &error, &needs_newer)) << error;
    EXPECT_EQ(version, row.version);
    const std::string requests = nginx_->AccessLog().substr(log_before);
    EXPECT_NE(requests.find(std::string(row.feed) + "manifest/projectors.manifest"), std::string::npos) << requests;
    EXPECT_NE(requests.find(std::string(row.feed) + "full/projectors.db.enc"), std::string::npos) << requests;
    const talvo::DatabaseStatus status = talvo::CheckDatabaseStatus();
    EXPECT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.remote_version, row.version);
  }
  ::unsetenv("g_talvo_beta_database");
}

TEST_F(DatabaseUpdateTest, TheHeadlessHostSetsConfigurationVariablesFromItsCommandLine) {
  StartServerAndPlugin();
  ServeBetaFeed(*nginx_, server_database_);
  std::filesystem::copy_file(std::filesystem::path(TALVO_PLUGIN_DIR) / "talvo.so", plugin_ / "talvo.so");
  std::filesystem::copy(std::filesystem::path(TALVO_PLUGIN_DIR) / "res", plugin_ / "res",
                        std::filesystem::copy_options::recursive);
  // The scene is held back until the start-up sync (a first download) has ended.
  const std::filesystem::path go = scratch_.path() / "go";
  const std::filesystem::path log = scratch_.path() / "headless-host.log";
  common_drave::testing::ChildProcess host({HEADLESS_HOST_PROGRAM, "--plugins", plugin_.string(), "--config",
                                            "g_talvo_beta_database=1", "--wait-for", go.string(), TALVO_SAMPLE_SCENE},
                                           log);
  const auto started = std::chrono::steady_clock::now();
  while (!std::filesystem::exists(ManifestFile()) && host.Running() && SecondsSince(started) < 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  WriteFileText(go, "");
  while (host.Running() && SecondsSince(started) < 20) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(host.Running()) << ReadFileText(log);
  // A sanitizer's report at the host's exit shows in its status alone.
  EXPECT_TRUE(ExitedWith(host.Status(), 0)) << ReadFileText(log);
  EXPECT_NE(nginx_->AccessLog().find("/api/downloads/db/test/full/projectors.db.enc"), std::string::npos)
      << nginx_->AccessLog();
  EXPECT_EQ(common_drave::ReadManifestVersion(ManifestFile()), "1.5.0") << ReadFileText(log);

  // A setting without "=" is refused as a malformed argument (status 2).
  const std::filesystem::path refused_log = scratch_.path() / "refused.log";
  common_drave::testing::ChildProcess refused({HEADLESS_HOST_PROGRAM, "--plugins", plugin_.string(), "--config",
                                               "g_talvo_beta_database"},
                                              refused_log);
  while (refused.Running() && SecondsSince(started) < 30) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(refused.Running()) << ReadFileText(refused_log);
  EXPECT_TRUE(ExitedWith(refused.Status(), 2)) << ReadFileText(refused_log);
  EXPECT_NE(ReadFileText(refused_log).find("--config needs NAME=VALUE"), std::string::npos);
}

TEST_F(DatabaseUpdateTest, TheConnectionTestReportsTheServerAndTheCertificate) {
  StartServerAndPlugin();
  ::unsetenv("TALVO_CA_BUNDLE");
  common_drave::ApplyNetworkPreferences("", pki_.ca_certificate.string());
  common_drave::ConnectionReport report = talvo::TestServerConnection();
  EXPECT_EQ(report.message, "Connected to the update server (HTTP 200).\n\n" + nginx_->BaseUrl() +
                                "/api/downloads/db/prod/manifest/projectors.manifest");
  EXPECT_EQ(report.proxy_used, "");
  EXPECT_EQ(report.proxy_source, "none");
  EXPECT_EQ(report.company_certificate, pki_.ca_certificate.string());

  ::unsetenv("TALVO_SERVER");
  report = talvo::TestServerConnection();
  EXPECT_EQ(report.message,
            "Cannot reach the update server: cannot resolve the host name \"updates.talvo.invalid\".\n\n"
            "https://updates.talvo.invalid/api/downloads/db/prod/manifest/projectors.manifest");
}

TEST_F(DatabaseUpdateTest, TheModuleEndsAStartUpSyncThatADrippingServerHoldsWithinASecond) {
  StartServerAndPlugin();
  common_drave::testing::MisbehavingServer drip(pki_, common_drave::testing::MisbehavingServer::Mode::kDripHeaders,
                                                "", "");
  NetworkEnvironment::Set("TALVO_SERVER", drip.BaseUrl());
  for (const bool by_end_activity : {true, false}) {
    SCOPED_TRACE(by_end_activity ? "message 1001" : "PluginEnd");
    cinema::testing::ResetHost();
    cinema::host::SetPluginFolder(cinema::Filename(plugin_));
    ASSERT_TRUE(PluginStart());
    const int requests = drip.requests();
    PluginMessage(cinema::kMessageProgramStarted, nullptr);  // no local database: the first download starts
    const auto started = std::chrono::steady_clock::now();
    while (drip.requests() == requests && SecondsSince(started) < 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(drip.requests(), requests) << "the start-up sync reached the server";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(talvo::RunningBackgroundThreads(), 1);

    const auto ending = std::chrono::steady_clock::now();
    if (by_end_activity) {
      PluginMessage(cinema::kMessageEndActivity, nullptr);
    } else {
      PluginEnd();
    }
    EXPECT_LT(SecondsSince(ending), 1.0);
    EXPECT_EQ(talvo::RunningBackgroundThreads(), 0);
    EXPECT_FALSE(std::filesystem::exists(DatabaseFile()));
    EXPECT_FALSE(common_drave::IsDatabaseDownloadRunning());
  }
}

TEST_F(DatabaseUpdateTest, TheHeadlessHostEndsSoonAfterItsSceneWhileADrippingServerHoldsTheStartUpSync) {
  pki_ = common_drave::testing::MakeThrowawayPki(scratch_.path());
  common_drave::testing::MisbehavingServer drip(pki_, common_drave::testing::MisbehavingServer::Mode::kDripHeaders,
                                                "", "");
  NetworkEnvironment::Set("TALVO_CA_BUNDLE", pki_.ca_certificate.string());
  NetworkEnvironment::Set("TALVO_SERVER", drip.BaseUrl());
  // The module and its resources without a database: the start-up sync is a first download.
  const std::filesystem::path plugin = scratch_.path() / "plugin";
  std::filesystem::create_directories(plugin);
  std::filesystem::copy_file(std::filesystem::path(TALVO_PLUGIN_DIR) / "talvo.so", plugin / "talvo.so");
  std::filesystem::copy(std::filesystem::path(TALVO_PLUGIN_DIR) / "res", plugin / "res",
                        std::filesystem::copy_options::recursive);

  // The scene is held back until the sync is held by the server.
  const std::filesystem::path go = scratch_.path() / "go";
  const std::string scene = TALVO_SAMPLE_SCENE;
  const std::filesystem::path log = scratch_.path() / "headless-host.log";
  common_drave::testing::ChildProcess host(
      {HEADLESS_HOST_PROGRAM, "--plugins", plugin.string(), "--wait-for", go.string(), scene}, log);
  const auto started = std::chrono::steady_clock::now();
  while (drip.requests() == 0 && host.Running() && SecondsSince(started) < 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(drip.requests(), 1) << "the start-up sync is held by the server\n" << ReadFileText(log);
  WriteFileText(go, "");

  // From the scene's arrival to the end: its evaluation, then the end of the modules.
  const auto scene_given = std::chrono::steady_clock::now();
  while (host.Running() && SecondsSince(started) < 30) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LT(SecondsSince(scene_given), 2.0) << ReadFileText(log);
  ASSERT_FALSE(host.Running()) << ReadFileText(log);
  EXPECT_TRUE(ExitedWith(host.Status(), 0)) << ReadFileText(log);
  EXPECT_NE(ReadFileText(log).find("Scene " + scene), std::string::npos) << ReadFileText(log);
  EXPECT_FALSE(std::filesystem::exists(plugin / "modules/common_drave/data/db/projectors.db.enc"));
}

// Takes connections and hangs up on each once it has read the first 10 bytes of the
// ClientHello.
class HangUpServer {
 public:
  HangUpServer() : listener_(common_drave::testing::ListenOnLoopback(&port_)), thread_([this] { Serve(); }) {}
  ~HangUpServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  HangUpServer(const HangUpServer&) = delete;
  HangUpServer& operator=(const HangUpServer&) = delete;
  std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      char hello[10];
      std::size_t got = 0;
      while (got < sizeof hello) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(fd, hello + got, sizeof hello - got, 0);
        if (n <= 0) break;
        got += std::size_t(n);
      }
      ::close(fd);
    }
  }

  int port_ = 0;
  int listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;  // last: starts once the rest is set
};

// No peer ends the host with SIGPIPE, which the host keeps at its default: a server that
// hangs up in the middle of the handshake, nor the stop of a start-up sync that a server
// holds (the stop shuts the socket down under OpenSSL's next write).
TEST_F(DatabaseUpdateTest, APeerThatHangsUpOrAStoppedSyncNeverEndsTheHostWithSigpipe) {
  pki_ = common_drave::testing::MakeThrowawayPki(scratch_.path());
  NetworkEnvironment::Set("TALVO_CA_BUNDLE", pki_.ca_certificate.string());
  const std::filesystem::path plugin = scratch_.path() / "plugin";  // no database: a first download
  std::filesystem::create_directories(plugin);
  std::filesystem::copy_file(std::filesystem::path(TALVO_PLUGIN_DIR) / "talvo.so", plugin / "talvo.so");
  std::filesystem::copy(std::filesystem::path(TALVO_PLUGIN_DIR) / "res", plugin / "res",
                        std::filesystem::copy_options::recursive);
  HangUpServer hang_up;
  common_drave::testing::MisbehavingServer drip(pki_, common_drave::testing::MisbehavingServer::Mode::kDripHeaders,
                                                "", "");
  struct Case {
    const char* label;
    std::string server;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"a server that hangs up mid-handshake", hang_up.BaseUrl(),
       {"--wait-for", (scratch_.path() / "go").string(), "--tree", TALVO_SAMPLE_SCENE}},
      {"a sync held by a dripping server, stopped at the end", drip.BaseUrl(),
       {"--wait-for", (scratch_.path() / "go").string(), TALVO_SAMPLE_SCENE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NetworkEnvironment::Set("TALVO_SERVER", c.server);
    const std::filesystem::path log = scratch_.path() / "headless-host.log";
    std::filesystem::remove(log);
    std::filesystem::remove(scratch_.path() / "go");
    std::vector<std::string> argv = {HEADLESS_HOST_PROGRAM, "--plugins", plugin.string()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    common_drave::testing::ChildProcess host(argv, log);
    const auto started = std::chrono::steady_clock::now();
    // The scene once the sync has met its server (or the host has ended): a host that ended
    // first would have stopped the sync before it connected.
    const int hang_ups = hang_up.connections(), drips = drip.requests();
    while (hang_up.connections() == hang_ups && drip.requests() == drips && host.Running() && SecondsSince(started) < 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    WriteFileText(scratch_.path() / "go", "");
    while (host.Running() && SecondsSince(started) < 30) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(host.Running()) << ReadFileText(log);
    const int status = host.Status();
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << ReadFileText(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileText(log);
  }
  EXPECT_GT(hang_up.connections(), 0);
  EXPECT_GT(drip.requests(), 0);
}

}  // namespace

// The update lot's forced download and environment snapshot against the local server, in a
// plug-in folder whose name is not ASCII.
TEST_F(DatabaseUpdateTest, TheUpdateLotDownloadsAndDescribesTheInstalledDatabase) {
  StartServerAndPlugin("pl\u00fcgin \u00e9t\u00e9");
  const nlohmann::json lot = nlohmann::json::parse(R"({"cases": [
      {"name": "before", "function": "Env", "input": {}},
      {"name": "force", "function": "ForceUpdate", "input": {}},
      {"name": "after", "function": "Env", "input": {}}]})");
  const nlohmann::json r = talvo::RunParityLot("L10", lot, "in");
  ASSERT_EQ(r["recorded"], 3) << r.dump(1);
  const nlohmann::json& before = r["cases"][0]["output"];
  const nlohmann::json& force = r["cases"][1]["output"];
  const nlohmann::json& after = r["cases"][2]["output"];

  EXPECT_EQ(before["db"]["found"], false);
  EXPECT_EQ(before["db"]["resolved"], "");
  EXPECT_EQ(before["db"]["loaded"], false);
  EXPECT_EQ(before["db"]["schema_supported"], false);
  EXPECT_EQ(before["db"]["projectors"], 0);
  EXPECT_FALSE(before.contains("cycles") || before.contains("models"));
  EXPECT_EQ(before["version_check"]["ok"], false);
  EXPECT_EQ(before["feed"]["prod"], nginx_->BaseUrl() + "/api/downloads/db/prod");
  EXPECT_EQ(before["feed"]["beta"], nginx_->BaseUrl() + "/api/downloads/db/test");

  const auto db = talvo::GetSharedProjectorDatabase();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(force, nlohmann::json({{"ok", true}, {"version", "1.1.0"}, {"error", ""}, {"waited_ms", 0},
                                   {"requires_plugin_update", false}, {"on_disk", "1.1.0"}, {"loaded", true},
                                   {"projectors", db->Projectors().size()}}));
  EXPECT_EQ(ReadFileText(DatabaseFile()), server_database_);

  const std::u8string resolved = DatabaseFile().u8string();
  EXPECT_EQ(after["db"]["resolved"], std::string(resolved.begin(), resolved.end()));
  EXPECT_EQ(after["db"]["shared_path"], after["db"]["resolved"]);
  EXPECT_EQ(after["db"]["version"], "1.1.0");
  EXPECT_EQ(after["db"]["schema_supported"], true);
  EXPECT_EQ(after["db"]["brands"], db->Brands().size());
  EXPECT_EQ(after["version_check"],
            nlohmann::json({{"ok", true}, {"has_update", false}, {"requires_plugin_update", false},
                            {"local", "1.1.0"}, {"remote", "1.1.0"}, {"error", ""}}));

  // Brands 0 and -1 list every projector, 999999 none, then one entry per brand row.
  const nlohmann::json& cycles = after["cycles"];
  ASSERT_EQ(cycles.size(), 3 + db->Brands().size());
  EXPECT_EQ(cycles[0]["items"].size(), db->Projectors().size());
  EXPECT_EQ(cycles[1]["items"], cycles[0]["items"]);
  EXPECT_EQ(cycles[2], nlohmann::json({{"brand", 999999}, {"items", nlohmann::json::array()}}));
  size_t listed = 0;
  for (size_t i = 3; i < cycles.size(); ++i) listed += cycles[i]["items"].size();
  EXPECT_EQ(listed, db->Projectors().size());

  // A frame accessory of the projector yields its frame twice (its own rows, then the full
  // accessory list); lens 0 lists the projector's own accessories without conflicts.
  const nlohmann::json& models = after["models"];
  ASSERT_EQ(models.size(), db->Projectors().size());
  size_t frames_seen = 0;
  for (size_t i = 0; i < models.size(); ++i) {
    const int32_t id = db->Projectors()[i].IdProjector;
    EXPECT_EQ(models[i]["id"], id);
    size_t own_frames = 0;
    for (const auto* row : db->ProjectorAccessoriesOf(id)) {
      if (db->FindAccessoryFrame(row->IdAccessory) != nullptr) ++own_frames;
    }
    EXPECT_EQ(models[i]["frames"].size(), 2 * own_frames) << id;
    frames_seen += own_frames;
    const nlohmann::json& lens0 = models[i]["accessories"].at(0);
    EXPECT_EQ(lens0["lens"], 0);
    EXPECT_EQ(lens0["rows"].size(), db->ProjectorAccessoriesOf(id).size());
    for (const auto& row : lens0["rows"]) EXPECT_EQ(row[1], "");
    EXPECT_EQ(models[i]["accessories"].size(), 1 + db->LensesOfProjector(id).size());
  }
  EXPECT_GT(frames_seen, 0u) << "the sample database has frames";
}

// Credentials in the configured server address never reach the result.
TEST_F(DatabaseUpdateTest, TheUpdateLotWritesAddressesAndErrorsWithoutCredentials) {
  ASSERT_TRUE(PluginStart());
  plugin_ = scratch_.path() / "plugin";
  std::filesystem::create_directories(plugin_);
  cinema::host::SetPluginFolder(cinema::Filename(plugin_));
  NetworkEnvironment::Set("TALVO_SERVER", "https://alice:s3cret@127.0.0.1:9");
  const nlohmann::json lot = nlohmann::json::parse(R"({"cases": [
      {"name": "feed", "function": "DatabaseFeedUrl", "input": {"channel": "Production"}},
      {"name": "env", "function": "Env", "input": {}},
      {"name": "force", "function": "ForceUpdate", "input": {}}]})");
  const std::string text = talvo::RunParityLot("L10", lot, "in").dump();
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_NE(text.find("alice:***@127.0.0.1:9/api/downloads/db/prod"), std::string::npos) << text;
  EXPECT_NE(text.find("\"ok\":false"), std::string::npos) << text;
}
