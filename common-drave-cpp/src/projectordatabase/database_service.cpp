#include "projectordatabase/database_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

#include "records/ascii.h"
#include "projectordatabase/database_manifest.h"
#include "projectordatabase/schema_version.h"
#include "projectordatabase/sqlite_handles.h"
#include "projectordatabase/wal_checkpoint.h"

namespace common_drave {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBusyMessage = "A database download is already running.";
constexpr std::string_view kNoLocationMessage = "The database location is not set.";
constexpr std::string_view kSkippedMessage = "Update check skipped: switched off in the preferences.";
constexpr std::string_view kNewerPluginMessage =
    "The server database uses a newer format than this version of the plugin supports.";
// For a client that fails without saying why.
constexpr std::string_view kNoClientMessage = "The database update client is not available.";
constexpr std::string_view kUpdateFailedMessage = "The database update failed.";
constexpr std::string_view kNoRemoteVersionMessage = "The update server reported no database version.";

// Stands for the bearer token wherever a client's text repeats it.
constexpr std::string_view kTokenMask = "***";

std::atomic<bool> download_busy{false};

// Clears the download flag when the sync leaves, also by an exception.
struct DownloadFlagHold {
  DownloadFlagHold() = default;
  DownloadFlagHold(const DownloadFlagHold&) = delete;
  DownloadFlagHold& operator=(const DownloadFlagHold&) = delete;
  ~DownloadFlagHold() { ClearDatabaseDownloadFlag(); }
};

// Tokens shorter than this are not searched for: a short one would mask
// unrelated digits and words of the text ("version ***.***.0").
constexpr std::size_t kShortestMaskedToken = 8;

std::string Redacted(std::string text, std::string_view token) {
  if (token.size() < kShortestMaskedToken) return text;
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + kTokenMask.size())) {
    text.replace(at, token.size(), kTokenMask);
  }
  return text;
}

// The client for one run, with its bearer token: the caller's when given,
// else the installation's. An empty token is never set, so the client sends
// no Authorization header. *token gets the token in use.
std::unique_ptr<DatabaseUpdateClient> MakeClient(int32_t channel, const fs::path& database_file,
                                                 const fs::path& manifest_file,
                                                 const std::string& bearer_token,
                                                 const DatabaseUpdateNetwork& network,
                                                 std::string* token, std::stop_token stop = {}) {
  *token = bearer_token;
  if (token->empty() && network.installation_token) *token = network.installation_token();
  if (!network.make_client) return nullptr;
  DatabaseUpdateClientArgs args;
  args.feed_url =
      BuildDatabaseFeedUrl(network.server_base_url ? network.server_base_url() : std::string(), channel);
  args.database_path = database_file;
  args.manifest_path = manifest_file;
  args.public_key_pem = DeltaSignaturePublicKey();
  args.stop = std::move(stop);
  std::unique_ptr<DatabaseUpdateClient> client = network.make_client(std::move(args));
  if (client && !token->empty()) client->SetBearerToken(*token);
  return client;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec_a;
  std::error_code ec_b;
  const fs::path absolute_a = fs::absolute(a, ec_a).lexically_normal();
  const fs::path absolute_b = fs::absolute(b, ec_b).lexically_normal();
  return !ec_a && !ec_b && absolute_a == absolute_b;
}

std::error_code LastError() { return {errno, std::system_category()}; }

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies the bytes from fd `in` to fd `out` and flushes them to disk.
std::error_code CopyBytes(int in, int out) {
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (got == 0) break;
    if (!WriteAll(out, block, static_cast<std::size_t>(got))) return LastError();
  }
  if (::fsync(out) != 0) return LastError();
  return {};
}

// Copies the source to a new file beside the target and renames it over the
// target, so the target holds either its old or its new content. `accept`,
// when given, checks the copy first; a copy it refuses is removed, the
// target stays and the result is operation_canceled.
std::error_code ReplaceWithCopy(const fs::path& source, const fs::path& target,
                                const std::function<bool(const fs::path&)>& accept = nullptr) {
  // What the system would answer for a target with no file name.
  if (target.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (!target.has_filename()) return std::make_error_code(std::errc::is_a_directory);
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return LastError();

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device entropy;
  fs::path staged;
  int out = -1;
  for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
    staged = folder / ("." + target.filename().string() + "." + std::to_string(entropy()) + ".tmp");
    out = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const std::error_code error = LastError();
    ::close(in);
    return error;
  }

  std::error_code error = CopyBytes(in, out);
  ::close(in);
  if (::close(out) != 0 && !error) error = LastError();
  if (!error && accept && !accept(staged)) error = std::make_error_code(std::errc::operation_canceled);
  if (!error) fs::rename(staged, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(staged, ignored);
  }
  return error;
}

// Whether another connection holds the database file open: taking the file
// for this connection alone then fails. A file that is no database, or that
// this process cannot open, has no connection to protect. Closing this
// connection, as the last one, also moves a log left by a writer that died
// into the old file and removes that log.
bool DatabaseFileInUse(const fs::path& file) {
  if (!IsRegularFile(file)) return false;
  const std::string name = SqlitePathText(file);
  sqlite3* db = nullptr;
  if (name.empty() || sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  const sqlite::Connection connection(db);
  if (sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) ==
      SQLITE_OK) {
    return false;
  }
  const int code = sqlite3_errcode(db);
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Removes the "-wal" and "-shm" companions of a database file, so that no
// log of an earlier file is replayed onto a new one.
void RemoveDatabaseCompanions(const fs::path& file) {
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path companion = file;
    companion += suffix;
    std::error_code ignored;
    fs::remove(companion, ignored);
  }
}

// The manifest that travels with a source file: "<stem>.manifest" beside it,
// else the "projectors.manifest" beside it. Empty when neither is a file.
fs::path SourceManifest(const fs::path& source) {
  fs::path by_extension = source;
  by_extension.replace_extension(".manifest");
  if (IsRegularFile(by_extension)) return by_extension;
  fs::path beside = ManifestPathBeside(source);
  if (IsRegularFile(beside)) return beside;
  return {};
}

}  // namespace

std::string DeltaSignaturePublicKey() {
  return "-----BEGIN PUBLIC KEY-----\n"
         "MCowBQYDK2VwAyEAXJa1I24wdFQlXCi2hMk/OVyQqmBcRSXT/3myi43w8bk=\n"
         "-----END PUBLIC KEY-----\n";
}

std::string_view DatabaseChannelName(int32_t channel) {
  return channel == kDatabaseChannelBeta ? "test" : "prod";
}

std::string BuildDatabaseFeedUrl(std::string_view server_base_url, int32_t channel) {
  while (!server_base_url.empty() && server_base_url.back() == '/') server_base_url.remove_suffix(1);
  std::string url(server_base_url);
  url += kDatabaseFeedPath;
  url += DatabaseChannelName(channel);
  return url;
}

DatabasePaths DatabaseFilePaths(const fs::path& folder) {
  return {folder / kDatabaseFileName, folder / kManifestFileName};
}

fs::path ManifestPathBeside(const fs::path& database_file) {
  return database_file.parent_path() / kManifestFileName;
}

std::string ReadInstalledDatabaseVersion(const fs::path& database_file) {
  if (database_file.empty()) return {};
  return ReadManifestVersion(ManifestPathBeside(database_file));
}

std::string ReadManifestVersion(const fs::path& manifest_file) {
  DatabaseManifest manifest;
  if (!ReadDatabaseManifest(manifest_file, manifest).ok()) return {};
  return manifest.version;
}

int32_t SyncStatusFromHttp(int32_t http_status) {
  if (http_status == 401 || http_status == 403) return kDatabaseSyncAuthRejected;
  if (http_status < 0) return kDatabaseSyncNetworkFailed;
  if (http_status == 0 || http_status == 200) return kDatabaseSyncFailed;
  return kDatabaseSyncHttpFailed;
}

bool IsDatabaseDownloadRunning() { return download_busy.load(std::memory_order_acquire); }

void ClearDatabaseDownloadFlag() { download_busy.store(false, std::memory_order_release); }

DatabaseSyncOutcome RunDatabaseSync(const DatabaseSyncRequest& request, const DatabaseUpdateNetwork& network,
                                    ProjectorDatabaseRegistry& registry) {
  DatabaseSyncOutcome outcome;

  if (request.mode == kDatabaseSyncStartupCheck && !request.automatic_check &&
      !request.database_file.empty()) {
    std::error_code ec;
    if (fs::exists(fs::status(request.database_file, ec))) {
      outcome.ok = true;
      outcome.skipped = true;
      outcome.version = ReadManifestVersion(request.manifest_file);
      outcome.message = kSkippedMessage;
      return outcome;
    }
  }

  if (download_busy.exchange(true, std::memory_order_acq_rel)) {
    outcome.busy = true;
    outcome.status = kDatabaseSyncBusy;
    outcome.message = kBusyMessage;
    return outcome;
  }
  const DownloadFlagHold hold;

  if (request.database_file.empty() || request.manifest_file.empty()) {
    outcome.status = kDatabaseSyncNoLocation;
    outcome.message = kNoLocationMessage;
    return outcome;
  }

  std::error_code ec;
  outcome.first_download = !fs::exists(request.database_file, ec);
  const std::string installed_version =
      outcome.first_download ? std::string() : ReadManifestVersion(request.manifest_file);

  std::string token;
  std::unique_ptr<DatabaseUpdateClient> client = MakeClient(
      request.channel, request.database_file, request.manifest_file, request.bearer_token, network, &token,
      request.stop);
  if (!client) {
    outcome.status = kDatabaseSyncFailed;
    outcome.message = kNoClientMessage;
    return outcome;
  }
  const bool full_download = outcome.first_download || request.mode == kDatabaseSyncForcedDownload;
  const DatabaseUpdateResult result = full_download ? client->FullUpdate() : client->Update();
  client.reset();

  outcome.needs_newer_plugin = result.needs_newer_plugin;
  outcome.version = result.version;
  outcome.changes = result.changes;
  outcome.http_status = result.http_status;

  if (!result.status) {
    outcome.status =
        result.needs_newer_plugin ? kDatabaseSyncNeedsNewerPlugin : SyncStatusFromHttp(result.http_status);
    outcome.message = Redacted(result.status.message(), token);
    if (outcome.message.empty()) {
      outcome.message = result.needs_newer_plugin ? kNewerPluginMessage : kUpdateFailedMessage;
    }
    return outcome;
  }
  if (result.needs_newer_plugin) {
    outcome.status = kDatabaseSyncNeedsNewerPlugin;
    outcome.message = kNewerPluginMessage;
    return outcome;
  }

  outcome.ok = true;
  outcome.changed = full_download || result.changes > 0 || result.version != installed_version;
  if (outcome.changed) registry.Reset();
  // The version comes from the server: its control characters are shown, not obeyed.
  outcome.message =
      "Projector database ready (version " +
      (result.version.empty() ? std::string("?") : EscapeControlCharacters(Redacted(result.version, token))) + ").";
  return outcome;
}

UpdateCheckOutcome RunDatabaseUpdateCheck(int32_t channel, const DatabasePaths& paths,
                                          const std::string& bearer_token,
                                          const DatabaseUpdateNetwork& network) {
  UpdateCheckOutcome outcome;
  if (paths.database_file.empty() || paths.manifest_file.empty()) {
    outcome.status = kDatabaseSyncNoLocation;
    outcome.message = kNoLocationMessage;
    return outcome;
  }

  std::string token;
  const std::unique_ptr<DatabaseUpdateClient> client =
      MakeClient(channel, paths.database_file, paths.manifest_file, bearer_token, network, &token);
  if (!client) {
    outcome.status = kDatabaseSyncFailed;
    outcome.message = kNoClientMessage;
    return outcome;
  }
  const DatabaseCheckResult result = client->CheckForUpdate();

  outcome.local_version = result.local_version;
  outcome.remote_version = result.remote_version;
  outcome.has_update = result.has_update;
  outcome.needs_newer_plugin = result.needs_newer_plugin;
  outcome.http_status = result.http_status;
  outcome.message = Redacted(result.status.message(), token);
  outcome.ok = result.status.ok() && !result.remote_version.empty();
  if (!outcome.ok) {
    outcome.status = SyncStatusFromHttp(result.http_status);
    if (outcome.message.empty()) outcome.message = kNoRemoteVersionMessage;
  }
  return outcome;
}

DatabaseInstallOutcome InstallDatabaseFile(const fs::path& source, const fs::path& destination,
                                           ProjectorDatabaseRegistry& registry) {
  DatabaseInstallOutcome outcome;
  if (!IsRegularFile(source)) {
    outcome.status = kDatabaseInstallNoSource;
    outcome.message = "Fichier introuvable";
    return outcome;
  }

  // Refuses a file whose schema cannot be read or is not of major version 1.
  auto schema_accepted = [&outcome](const fs::path& file) {
    const Result<SchemaVersion> read = ReadDatabaseSchemaVersion(file);
    if (!read) {
      outcome.status = kDatabaseInstallUnreadableSchema;
      outcome.message = "Schéma illisible : " + read.message();
      return false;
    }
    const SchemaVersion version = read.value();
    outcome.schema = version;
    if (version.major != 1) {
      outcome.status = kDatabaseInstallIncompatibleSchema;
      outcome.message = "Schéma " + FormatSchemaVersion(version) + " incompatible (attendu 1.x)";
      return false;
    }
    return true;
  };
  if (!schema_accepted(source)) return outcome;

  std::error_code ignored;
  if (destination.has_parent_path()) fs::create_directories(destination.parent_path(), ignored);

  if (!SameFile(source, destination)) {
    // Edits still in the source's own log go into its file first, or the
    // copy would lack them.
    if (const Status checkpoint = CheckpointDatabaseFile(source); !checkpoint) {
      outcome.status = kDatabaseInstallCopyFailed;
      outcome.message =
          "Copie impossible : le journal de la source ne peut être intégré (" + checkpoint.message() + ")";
      return outcome;
    }
    if (DatabaseFileInUse(destination)) {
      outcome.status = kDatabaseInstallCopyFailed;
      outcome.message = "Copie impossible : la base de destination est en cours d'utilisation";
      return outcome;
    }
    // The copy itself is checked before it replaces anything; the probe of a
    // file in WAL mode leaves empty companions beside it.
    auto copy_accepted = [&](const fs::path& copy) {
      const bool accepted = schema_accepted(copy);
      RemoveDatabaseCompanions(copy);
      return accepted;
    };
    if (const std::error_code error = ReplaceWithCopy(source, destination, copy_accepted)) {
      if (error != std::errc::operation_canceled) {
        outcome.status = kDatabaseInstallCopyFailed;
        outcome.message = "Copie impossible : " + error.message();
      }
      return outcome;
    }
    // The old file's log would be replayed onto the new file.
    RemoveDatabaseCompanions(destination);
    // Every reader looks for "projectors.manifest", whatever the file's name.
    const fs::path source_manifest = SourceManifest(source);
    const fs::path destination_manifest = ManifestPathBeside(destination);
    if (!source_manifest.empty() && !SameFile(source_manifest, destination_manifest)) {
      ReplaceWithCopy(source_manifest, destination_manifest);  // a missing manifest does not fail the install
    }
  }

  registry.Reset();
  outcome.ok = true;
  return outcome;
}

}  // namespace common_drave
