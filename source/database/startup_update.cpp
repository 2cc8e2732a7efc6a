/*
 * Brings the plug-in's database up to date at start-up and prints how that went, and offers a
 * separate connection test that returns its report instead of printing. The start-up check first
 * rules out a missing database folder, then a missing server, and leaves the rest to
 * SyncPluginDatabase. Its results go through PostConsoleLine, which moves the printing to the main
 * thread.
 */
#include "database/startup_update.h"

#include <exception>

#include "cinema/console.h"
#include "cinema/threads.h"
#include "database/database_update.h"
#include "records/ascii.h"
#include "networkconfig/database_sync_client.h"
#include "networkconfig/deployment_config.h"
#include "networkconfig/network_settings.h"

namespace talvo {

namespace {

// Prints on the main thread; directly when no job can be queued.
void PostConsoleLine(std::string line) {
  // Captures the line by value, because a queued job can run after this function has returned.
  auto print = [line] { cinema::ApplicationOutput("@", line); };
  if (!cinema::EnqueueMainThreadJob(print)) print();
}

}  // namespace

void RunStartupUpdateCheck(const bool* check_enabled, std::stop_token stop) {
  // An exception leaving a thread's function would end the whole process, so both handlers turn it
  // into a console line.
  try {
    if (DatabaseFolder().empty()) {
      PostConsoleLine("[Projector] db sync -- start-up check not run: " + std::string(kPluginRootNotSetMessage));
      return;
    }
    // A deployment file that could not be used explains an unexpected server or proxy.
    if (const std::string notice = common_drave::DeploymentConfigNotice(common_drave::ReadDeploymentConfig());
        !notice.empty())
      PostConsoleLine("[Projector] db sync -- " + notice);
    // Without a configured server nothing would answer: the check is not attempted.
    if (!common_drave::UpdateServerConfigured()) {
      PostConsoleLine(std::string("[Projector] db sync -- ") + kUpdatesOffMessage);
      return;
    }
    // A null pointer counts as switched off. Off does not return here, since the sync still has to
    // decide whether a first download is due.
    const bool enabled = check_enabled && *check_enabled;
    const common_drave::DatabaseSyncOutcome outcome =
        SyncPluginDatabase(common_drave::kDatabaseSyncStartupCheck, enabled, stop);
    // Tested before ok, so that a skipped check is not reported as a failure.
    if (outcome.skipped) {
      PostConsoleLine("[Projector] db sync -- start-up check skipped (switched off in the preferences); database " +
                      (outcome.version.empty() ? std::string("version unknown")
                                               : "version " + common_drave::EscapeControlCharacters(outcome.version)));
      return;
    }
    std::string line = "[Projector] db sync -- ";
    if (outcome.first_download) line += "no local database, first download: ";
    line += outcome.message;
    if (!outcome.ok) {
      line += " (status " + std::to_string(outcome.status) + ")";
      const std::string installed =
          common_drave::ReadInstalledDatabaseVersion(common_drave::DatabaseFilePaths(DatabaseFolder()).database_file);
      // An empty version drops this part: with status 503 and version 7 the line ends in "(status
      // 503); the installed database stays in use (version 7)", otherwise in "(status 503)".
      if (!installed.empty()) line += "; the installed database stays in use (version " + installed + ")";
    }
    PostConsoleLine(line);
  } catch (const std::exception& e) {
    PostConsoleLine(std::string("[Projector] db sync -- start-up check failed: ") + e.what());
  } catch (...) {
    PostConsoleLine("[Projector] db sync -- start-up check failed");
  }
}

ConnectionReport TestServerConnection() {
  const std::string feed =
      common_drave::BuildDatabaseFeedUrl(common_drave::ResolveServerBaseUrl(), SelectedDatabaseChannel());
  return common_drave::TestServerConnection(common_drave::RemoteManifestUrl(feed));
}

}  // namespace talvo
