#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "projectordatabase/database_registry.h"
#include "projectordatabase/schema_version.h"
#include "projectordatabase/update_client.h"

namespace common_drave {

// The database file's name in the database folder; the manifest beside it is
// kManifestFileName ("projectors.manifest").
inline constexpr std::string_view kDatabaseFileName = "projectors.db.enc";
// The feed's path after the server's base address.
inline constexpr std::string_view kDatabaseFeedPath = "/api/downloads/db/";

// Update channels.
inline constexpr int32_t kDatabaseChannelProduction = 0;
inline constexpr int32_t kDatabaseChannelBeta = 1;

// Sync modes.
inline constexpr int32_t kDatabaseSyncStartupCheck = 0;
inline constexpr int32_t kDatabaseSyncUpdate = 1;
inline constexpr int32_t kDatabaseSyncForcedDownload = 2;

// Status codes of the sync and check outcomes.
inline constexpr int32_t kDatabaseSyncOk = 0;  // also: skipped by preference
inline constexpr int32_t kDatabaseSyncBusy = 1;
inline constexpr int32_t kDatabaseSyncNoLocation = 4;
inline constexpr int32_t kDatabaseSyncAuthRejected = 5;  // HTTP 401 or 403
inline constexpr int32_t kDatabaseSyncNetworkFailed = 6;  // negative HTTP value
inline constexpr int32_t kDatabaseSyncHttpFailed = 7;  // any other HTTP status but 200
inline constexpr int32_t kDatabaseSyncNeedsNewerPlugin = 8;
inline constexpr int32_t kDatabaseSyncFailed = 9;  // the transfer worked (HTTP 0 or 200)

// Status codes of the manual install.
inline constexpr int32_t kDatabaseInstallOk = 0;
inline constexpr int32_t kDatabaseInstallNoSource = 1;
inline constexpr int32_t kDatabaseInstallUnreadableSchema = 2;
inline constexpr int32_t kDatabaseInstallIncompatibleSchema = 3;
inline constexpr int32_t kDatabaseInstallCopyFailed = 4;

struct DatabasePaths {
  std::filesystem::path database_file;
  std::filesystem::path manifest_file;
};

struct DatabaseSyncRequest {
  int32_t channel = kDatabaseChannelProduction;  // 1 beta, 0 production
  std::filesystem::path database_file;
  std::filesystem::path manifest_file;
  int32_t mode = kDatabaseSyncStartupCheck;
  bool automatic_check = true;  // the preference that allows the start-up check
  std::string bearer_token;     // may be empty
  std::stop_token stop;         // a stop request ends the downloads at once (a network failure)
};

struct DatabaseSyncOutcome {
  bool ok = false;
  bool skipped = false;         // the start-up check was switched off
  bool first_download = false;  // no local file was there; the whole database was downloaded
  bool changed = false;         // the file may have changed; the open database was dropped
  bool busy = false;            // another download was running
  bool needs_newer_plugin = false;
  int32_t status = kDatabaseSyncOk;
  int32_t http_status = 0;
  std::string version;  // the installed one when skipped, else the client's
  int32_t changes = 0;
  std::string message;
};

struct UpdateCheckOutcome {
  bool ok = false;
  bool has_update = false;
  bool needs_newer_plugin = false;
  int32_t status = kDatabaseSyncOk;
  int32_t http_status = 0;
  std::string local_version;
  std::string remote_version;
  std::string message;
};

struct DatabaseInstallOutcome {
  bool ok = false;
  int32_t status = kDatabaseInstallOk;
  SchemaVersion schema;
  std::string message;
};

// What the entries take from the network side, which sits above this
// library: the update client for one run, the server's base address and the
// token that the installation's configuration holds. The two texts are asked
// for only after a run's early exits (skip, busy, no location), which
// therefore come before any file or network work. A null function gives an
// empty text.
struct DatabaseUpdateNetwork {
  DatabaseUpdateClientFactory make_client;
  std::function<std::string()> server_base_url;
  std::function<std::string()> installation_token;
};

// The PEM text of the Ed25519 public key that checks signed delta packages.
std::string DeltaSignaturePublicKey();

// "test" for the beta channel (1), "prod" for every other value.
std::string_view DatabaseChannelName(int32_t channel);

// The base without its trailing "/" characters, then kDatabaseFeedPath and
// the channel's name.
std::string BuildDatabaseFeedUrl(std::string_view server_base_url, int32_t channel);

// The database file and its manifest in a database folder.
DatabasePaths DatabaseFilePaths(const std::filesystem::path& folder);

// "projectors.manifest" in the database file's folder.
std::filesystem::path ManifestPathBeside(const std::filesystem::path& database_file);

// The version of the manifest beside a database file; empty when the path is
// empty or the manifest does not read.
std::string ReadInstalledDatabaseVersion(const std::filesystem::path& database_file);

// The version a manifest file holds; empty when it does not read.
std::string ReadManifestVersion(const std::filesystem::path& manifest_file);

// 401 and 403 give 5, a negative value 6, 0 and 200 give 9, any other 7.
int32_t SyncStatusFromHttp(int32_t http_status);

// Whether a sync holds the process's download flag. Any thread.
bool IsDatabaseDownloadRunning();
void ClearDatabaseDownloadFlag();

// Brings the local database up to date through one update client. Only one
// sync runs at a time in the process; a second returns status 1 at once.
// When the file may have changed, the registry is reset so that the next
// Acquire loads the new file. Client exceptions unwind with the flag cleared.
DatabaseSyncOutcome RunDatabaseSync(const DatabaseSyncRequest& request,
                                    const DatabaseUpdateNetwork& network,
                                    ProjectorDatabaseRegistry& registry = GetProjectorDatabaseRegistry());

// Asks the server whether an update exists. Takes no download flag and
// leaves the registry alone.
UpdateCheckOutcome RunDatabaseUpdateCheck(int32_t channel, const DatabasePaths& paths,
                                          const std::string& bearer_token,
                                          const DatabaseUpdateNetwork& network);

// Copies a plain SQLite database of schema major 1 over the destination,
// with its manifest ("<source stem>.manifest", else the "projectors.manifest"
// beside the source) to the "projectors.manifest" beside the destination.
// Each file is staged beside its target and renamed over it, so a failed copy
// leaves the old file as it was. Resets the registry on success.
DatabaseInstallOutcome InstallDatabaseFile(const std::filesystem::path& source,
                                           const std::filesystem::path& destination,
                                           ProjectorDatabaseRegistry& registry = GetProjectorDatabaseRegistry());

}  // namespace common_drave
