#include "database/database_update.h"

#include "cinema/config_vars.h"
#include "core/plugin_folder.h"
#include "networkconfig/database_sync_client.h"
#include "networkconfig/url.h"
#include "records/ascii.h"

namespace talvo {

std::filesystem::path DatabaseFolder() {
  const std::filesystem::path& root = GetPluginPathString();
  if (root.empty()) return {};
  return root / "modules" / "common_drave" / "data" / "db";
}

int32_t SelectedDatabaseChannel() {
  const std::string v = cinema::GetConfigVariable("g_talvo_beta_database").value_or("");
  return v == "1" || v == "true" || v == "TRUE" || v == "True" ? common_drave::kDatabaseChannelBeta
                                                                : common_drave::kDatabaseChannelProduction;
}

DatabaseStatus CheckDatabaseStatus() {
  DatabaseStatus status;
  const std::filesystem::path folder = DatabaseFolder();
  if (folder.empty()) {
    status.error = kPluginRootNotSetMessage;
    return status;
  }
  const common_drave::UpdateCheckOutcome check = common_drave::RunDatabaseUpdateCheck(
      SelectedDatabaseChannel(), common_drave::DatabaseFilePaths(folder), "", common_drave::UpdateServerNetwork());
  status.ok = check.ok;
  status.has_update = check.has_update;
  status.needs_newer_plugin = check.needs_newer_plugin;
  status.local_version = check.local_version;
  status.remote_version = check.remote_version;
  status.error = common_drave::RedactUrlsInText(check.message);
  return status;
}

common_drave::DatabaseSyncOutcome SyncPluginDatabase(int32_t mode, bool automatic_check, std::stop_token stop) {
  const common_drave::DatabasePaths paths = common_drave::DatabaseFilePaths(DatabaseFolder());
  common_drave::DatabaseSyncRequest request;
  request.channel = SelectedDatabaseChannel();
  request.database_file = paths.database_file;
  request.manifest_file = paths.manifest_file;
  request.mode = mode;
  request.automatic_check = automatic_check;
  request.stop = std::move(stop);
  common_drave::DatabaseSyncOutcome outcome = common_drave::RunDatabaseSync(request, common_drave::UpdateServerNetwork());
  // Texts from the server are shown with their control characters escaped.
  outcome.message = common_drave::EscapeControlCharacters(common_drave::RedactUrlsInText(outcome.message));
  return outcome;
}

bool ForceUpdate(std::string* version, std::string* error, bool* needs_newer_plugin) {
  if (needs_newer_plugin) *needs_newer_plugin = false;
  if (DatabaseFolder().empty()) {
    if (error) *error = kPluginRootNotSetMessage;
    return false;
  }
  const common_drave::DatabaseSyncOutcome outcome =
      SyncPluginDatabase(common_drave::kDatabaseSyncForcedDownload, true);
  if (needs_newer_plugin) *needs_newer_plugin = outcome.needs_newer_plugin;
  if (!outcome.ok) {
    if (error) *error = outcome.message;
    return false;
  }
  if (version) *version = outcome.version;
  return true;
}

}  // namespace talvo
