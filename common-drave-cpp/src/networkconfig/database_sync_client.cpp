/*
 * Keeps an installed projector database in step with an update server. A check compares the local
 * manifest with the remote one, and an update then fetches the manifest again and hands it, with a
 * download callback, to InstallDatabaseDownload. That function stages both files, verifies and
 * opens the staged database, and only then replaces the installed pair, keeping the old database
 * until the manifest is in place too. Failures travel back as result values with a message and an
 * HTTP status.
 */
#include "networkconfig/database_sync_client.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <system_error>

#include "records/ascii.h"
#include "networkconfig/https_get.h"
#include "networkconfig/network_settings.h"
#include "networkconfig/private_files.h"
#include "projectordatabase/projector_database.h"
#include "projectordatabase/schema_version.h"
#include "projectordatabase/sqlite_handles.h"

namespace common_drave {
namespace {

// Reads up to three dot-separated numbers and stops at the first part that has no digits, leaving
// the rest zero. "2.1" gives {2, 1, 0}, "1.x.5" gives {1, 0, 0}, and the suffix of "2.0.1-beta" is
// ignored.
std::array<int64_t, 3> VersionParts(std::string_view text) {
  std::array<int64_t, 3> parts{0, 0, 0};
  std::size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= text.size() || text[i] != '.') break;
      ++i;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) break;
    int64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      // Once the value reaches 2^40, further digits are skipped over but no longer added, so a
      // very long number cannot overflow int64_t.
      if (value < (int64_t(1) << 40)) value = value * 10 + (text[i] - '0');
      ++i;
    }
    parts[k] = negative ? -value : value;
  }
  return parts;
}

DatabaseUpdateResult Failed(std::string error, int32_t http_status, bool needs_newer_plugin = false) {
  DatabaseUpdateResult result;
  result.status = Status::Error(std::move(error));
  result.http_status = http_status;
  result.needs_newer_plugin = needs_newer_plugin;
  return result;
}

std::string WithDetail(std::string text, const std::string& detail) {
  return detail.empty() ? text : text + ": " + detail;
}

// The old database stays reachable under a private name until the new one and
// its manifest are both in place; Restore puts back what was there before.
class Backup {
 public:
  // With no file to keep this succeeds and leaves kept_ false, which tells Restore that there was
  // no database before.
  Status Make(const std::filesystem::path& file) {
    target_ = file;
    if (::access(file.c_str(), F_OK) != 0) return {};
    if (Status created = slot_.Create(file.parent_path(), file.filename().string() + ".old"); !created) {
      return created;
    }
    // The slot serves to reserve a free name in the database's own folder, where a hard link is
    // possible. link() refuses a name that exists, so the placeholder is unlinked first.
    slot_.Close();
    // A hard link keeps the old bytes without copying them.
    if (::unlink(slot_.path().c_str()) != 0 || ::link(file.c_str(), slot_.path().c_str()) != 0) {
      return Status::Error("cannot keep the old database");
    }
    kept_ = true;
    return {};
  }
  // Must run only after the new database was renamed into place: with nothing kept, it deletes
  // whatever stands at the target, returning to the state without a database.
  void Restore() {
    if (kept_) {
      static_cast<void>(slot_.RenameOver(target_));
    } else {
      ::unlink(target_.c_str());
    }
  }

 private:
  StagedFile slot_;  // removed when done
  std::filesystem::path target_;
  bool kept_ = false;
};

// SQLite's companions of a database file: a WAL-mode file opened read-only
// leaves them beside it.
void RemoveSqliteCompanions(const std::filesystem::path& file) {
  // The error code overload keeps remove from throwing, and a companion that does not exist is no
  // error.
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path companion = file;
    companion += suffix;
    std::filesystem::remove(companion, ec);
  }
}

// Removes the companions when the probe of a download ends, on every path.
struct CompanionsRemoved {
  std::filesystem::path file;
  ~CompanionsRemoved() { RemoveSqliteCompanions(file); }
};

// The tables without which a file holds no projector database.
constexpr const char* kProjectorTables[] = {"Brands", "Projectors", "Lenses", "Relations"};

// The projector tables that the database lacks, comma-separated; empty when
// it has them all.
std::string MissingProjectorTables(const ProjectorDatabase& database) {
  const sqlite::Connection connection(database.OpenConnection());
  std::string missing;
  for (const char* table : kProjectorTables) {
    // Stays false when the connection could not be opened or the query fails, so an unreadable
    // file reports its tables as missing instead of passing.
    bool found = false;
    if (connection) {
      const sqlite::Statement statement =
          sqlite::Prepare(connection.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
      // SQLITE_STATIC makes SQLite use the name without copying it, which is fine here because the
      // names are string literals that outlive the statement.
      found = statement && sqlite3_bind_text(statement.get(), 1, table, -1, SQLITE_STATIC) == SQLITE_OK &&
              sqlite3_step(statement.get()) == SQLITE_ROW;
    }
    // The separator goes in front of each name but the first, as in "Lenses, Relations".
    if (!found) missing += (missing.empty() ? "" : ", ") + std::string(table);
  }
  return missing;
}

// A detail that adds to "(HTTP n)": the reason of a network failure, a
// refused redirect or a broken-off body.
bool ShowsDetail(int32_t status) { return status < 0 || status == 200 || (status >= 300 && status < 400); }

}  // namespace

std::string RemoteManifestUrl(std::string_view feed_url) {
  return std::string(feed_url) + "/manifest/projectors.manifest";
}

// Compares numerically, part by part, so 1.10.0 is newer than 1.9.0, which a plain text comparison
// would get wrong. Missing parts count as zero, making "2" equal to "2.0.0".
int CompareDatabaseVersions(std::string_view a, std::string_view b) {
  const auto pa = VersionParts(a);
  const auto pb = VersionParts(b);
  for (int k = 0; k < 3; ++k)
    if (pa[k] != pb[k]) return pa[k] < pb[k] ? -1 : 1;
  return 0;
}

DatabaseSyncClient::DatabaseSyncClient(std::string feed_url, std::filesystem::path database_path,
                                       std::filesystem::path manifest_path, std::string public_key_pem,
                                       std::vector<uint8_t> delta_key, std::vector<uint8_t> delta_iv)
    : feed_url_(std::move(feed_url)),
      database_path_(std::move(database_path)),
      manifest_path_(std::move(manifest_path)),
      public_key_pem_(std::move(public_key_pem)),
      delta_key_(std::move(delta_key)),
      delta_iv_(std::move(delta_iv)),
      started_(std::filesystem::file_time_type::clock::now()) {}

// Clears leftovers of earlier runs. The names must match those given to StagedFile::Create in
// Backup::Make and InstallDatabaseDownload, or leftovers would not be found; started_, taken when
// this client was built, is passed along as the time limit.
void DatabaseSyncClient::RemoveStaleStaging() const {
  const std::filesystem::path folder =
      database_path_.has_parent_path() ? database_path_.parent_path() : std::filesystem::path(".");
  const std::string database = database_path_.filename().string();
  RemoveStaleStagedFiles(folder, {database, database + ".old", manifest_path_.filename().string()}, started_);
  // The manifest may live in a different folder from the database, and its staged file is created
  // there.
  if (manifest_path_.has_parent_path() && manifest_path_.parent_path() != folder)
    RemoveStaleStagedFiles(manifest_path_.parent_path(), {manifest_path_.filename().string()}, started_);
}

DatabaseSyncClient::~DatabaseSyncClient() = default;

void DatabaseSyncClient::SetBearerToken(const std::string& token) {
  // An empty token leaves the header value empty instead of sending "Bearer " with nothing after
  // it.
  authorization_ = token.empty() ? std::string() : "Bearer " + token;
}

// Collects the manifest in memory as well as in a staged file. The raw text is kept beside the
// parsed form because an install writes exactly that text to disk.
DatabaseSyncClient::RemoteManifest DatabaseSyncClient::FetchRemoteManifest() const {
  RemoteManifest remote;
  const Result<std::filesystem::path> temp = PrivateTempFolder();
  std::error_code ec;
  StagedFile file;
  // Starts as the temp folder's status, so a missing temp folder and a failed Create both end in
  // the one check below.
  Status staged = temp.status();
  if (temp) {
    const std::filesystem::path check_folder = temp.value() / "common-drave-check";
    // A folder left from an earlier check is not an error here; ec is set only when it cannot be
    // made.
    std::filesystem::create_directory(check_folder, ec);
    if (!ec) staged = file.Create(check_folder, "projectors.manifest");
  }
  if (ec || !staged) {
    remote.http_status = kHttpLocalError;
    remote.status = Status::Error("Failed to fetch remote manifest (HTTP " + std::to_string(remote.http_status) +
                                  "): " + (ec ? ec.message() : staged.message()));
    return remote;
  }
  const HttpsResult got = HttpsGet({RemoteManifestUrl(feed_url_), authorization_, kMaxRemoteManifestBytes,
                                    GetNetworkTimeouts().manifest_total, stop_},
                                   [&](std::string_view bytes) {
                                     remote.text.append(bytes);
                                     return file.Write(bytes);
                                   });
  remote.http_status = got.status;
  // A non-empty error decides the failure, whatever the status is: a body can break off or be
  // refused after the server has answered 200.
  if (!got.error.empty()) {
    const std::string what = "Failed to fetch remote manifest (HTTP " + std::to_string(got.status) + ")";
    remote.status = Status::Error(WithDetail(what, ShowsDetail(got.status) ? got.error : ""));
    return remote;
  }
  if (const Status parsed = ParseDatabaseManifest(remote.text, remote.manifest); !parsed)
    remote.status = Status::Error("Cannot parse remote manifest: " + parsed.message());
  return remote;
}

DatabaseCheckResult DatabaseSyncClient::CheckForUpdate() {
  DatabaseCheckResult result;
  DatabaseManifest local;
  // The local manifest comes first, so an unreadable one ends the check before any request is
  // made.
  if (const Status read = ReadDatabaseManifest(manifest_path_, local); !read) {
    result.status = Status::Error("Cannot read local manifest: " + read.message());
    return result;
  }
  result.local_version = local.version;
  result.local_schema = FormatSchemaVersion(local.schema);
  const RemoteManifest remote = FetchRemoteManifest();
  result.http_status = remote.http_status;
  if (!remote.status) {
    result.status = remote.status;
    return result;
  }
  const DatabaseManifest& m = remote.manifest;
  result.remote_version = m.version;
  result.remote_schema = FormatSchemaVersion(m.schema);
  // Reported beside has_update and not as an error; Update is what declines to install on it.
  result.needs_newer_plugin = m.schema.major > kSupportedSchemaMajor;
  const int order = CompareDatabaseVersions(m.version, local.version);
  // An equal version still counts as an update when both digests are present and differ, which
  // picks up a database republished under the same number. Digests are compared without regard to
  // case, and a lower remote version is never an update.
  result.has_update = order > 0 || (order == 0 && !m.sha256.empty() && !local.sha256.empty() &&
                                    ToLowerAscii(m.sha256) != ToLowerAscii(local.sha256));
  return result;
}

DatabaseUpdateResult DatabaseSyncClient::Update() {
  RemoveStaleStaging();
  const DatabaseCheckResult check = CheckForUpdate();
  if (!check.status) return Failed(check.status.message(), check.http_status);
  // Neither case is a failure: the result is OK and names the version that stays installed.
  if (check.needs_newer_plugin || !check.has_update) {
    DatabaseUpdateResult result;
    result.status = {};
    result.needs_newer_plugin = check.needs_newer_plugin;
    result.version = check.local_version;
    return result;
  }
  // Both paths take the full download; a delta key changes only how a failure is worded.
  if (delta_key_.empty()) return FullUpdate();
  // Delta packages are not read by this client: take the full download.
  const std::string delta_error = "delta packages are not supported by this plugin";
  DatabaseUpdateResult full = FullUpdate();
  if (!full.status)
    full.status = Status::Error("delta failed (" + delta_error + "); full-DB fallback failed (" +
                                full.status.message() + ")");
  return full;
}

DatabaseUpdateResult DatabaseSyncClient::FullUpdate() {
  RemoveStaleStaging();
  // Fetched afresh instead of reusing the check's copy, so the size, digest and text used below
  // all come from one response.
  const RemoteManifest remote = FetchRemoteManifest();
  if (!remote.status) return Failed(remote.status.message(), remote.http_status);
  // The manifest's size is both the limit on the body and the basis for the deadline, so a larger
  // database is given its own time allowance.
  return InstallDatabaseDownload(database_path_, manifest_path_, remote.manifest, remote.text, remote.http_status,
                                 [&](const BodySink& sink) {
                                   return HttpsGet({feed_url_ + "/full/projectors.db.enc", authorization_,
                                                    remote.manifest.size_bytes,
                                                    DatabaseDownloadDeadline(GetNetworkTimeouts(),
                                                                             remote.manifest.size_bytes),
                                                    stop_},
                                                   sink);
                                 });
}

// Works in a fixed order: refusals that need only the manifest, staging, download, verification,
// and last the swap. Nothing installed is changed before the swap, so an earlier return leaves the
// old database and manifest as they were. The download is passed in, which lets a caller supply
// the body without a network.
DatabaseUpdateResult InstallDatabaseDownload(const std::filesystem::path& database_path,
                                             const std::filesystem::path& manifest_path, const DatabaseManifest& m,
                                             const std::string& manifest_text, int32_t http,
                                             const DatabaseDownload& download) {
  if (m.schema.major > kSupportedSchemaMajor)
    return Failed("The server database uses schema " + FormatSchemaVersion(m.schema) +
                      ", which needs a newer version of the plugin (this one reads schema " +
                      std::to_string(kSupportedSchemaMajor) + ".x).",
                  http, true);
  if (m.encrypted) return Failed("The server database is encrypted; this plugin has no key for it.", http);
  if (m.size_bytes == 0) return Failed("The remote manifest gives no database size.", http);
  if (m.size_bytes > kMaxDatabaseDownloadBytes)
    return Failed("The server database (" + std::to_string(m.size_bytes) +
                      " bytes) is larger than the 512 MiB this plugin accepts.",
                  http);

  const std::filesystem::path folder =
      database_path.has_parent_path() ? database_path.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  // The error code is not looked at, because a folder that could not be created makes the staging
  // below fail with its own message.
  std::filesystem::create_directories(folder, ec);
  StagedFile database;
  StagedFile manifest;
  // Staged in the target's own folder, so the later rename stays within one file system.
  Status staged = database.Create(folder, database_path.filename().string());
  if (staged) {
    staged = manifest.Create(manifest_path.has_parent_path() ? manifest_path.parent_path() : folder,
                             manifest_path.filename().string());
  }
  if (!staged) return Failed("Cannot stage the database download: " + staged.message(), 0);

  const HttpsResult got = download([&](std::string_view bytes) { return database.Write(bytes); });
  if (!got.error.empty()) {
    if (got.too_large)
      return Failed("Database download refused: larger than the " + std::to_string(m.size_bytes) +
                        " bytes its manifest gives.",
                    got.status);
    return Failed(WithDetail("Failed to download the database (HTTP " + std::to_string(got.status) + ")",
                             ShowsDetail(got.status) ? got.error : ""),
                  got.status);
  }
  // Both files are written and closed before verification opens them again by path. The chain
  // stops at the first step that fails.
  if (!database.TakeModeOf(database_path) || !database.Close() || !manifest.Write(manifest_text) ||
      !manifest.TakeModeOf(manifest_path) || !manifest.Close())
    return Failed("Cannot write the database download.", got.status);
  // Checks the staged files themselves, the same two that are renamed into place later, and not
  // the copies in memory.
  if (const Status verified = VerifyDatabaseAgainstManifest(manifest.path(), database.path()); !verified)
    return Failed("The downloaded database does not match its manifest: " + verified.message(), got.status);
  {
    // Declared before the probe and therefore destroyed after it, so the companions are deleted
    // once the probe is gone.
    const CompanionsRemoved probe_companions{database.path()};
    ProjectorDatabase probe(database.path());
    if (!probe.Load() || !probe.IsLoaded())
      return Failed("The downloaded database cannot be read.", got.status);
    // The schema is now read from the database itself, since the manifest's figure was only a
    // claim about it. A newer major also asks for a newer plugin, while an older one is just
    // refused.
    if (probe.Schema().major != kSupportedSchemaMajor)
      return Failed("The server database uses schema " + FormatSchemaVersion(probe.Schema()) +
                        ", which this plugin does not read.",
                    got.status, probe.Schema().major > kSupportedSchemaMajor);
    // A file that opens but holds other tables (or none) would install as an empty database.
    if (const std::string missing = MissingProjectorTables(probe); !missing.empty())
      return Failed("The downloaded database is not a projector database: it has no table " + missing + ".",
                    got.status);
  }

  Backup backup;
  if (Status kept = backup.Make(database_path); !kept) {
    return Failed("Cannot install the database: " + kept.message(), got.status);
  }
  // No Restore is needed if this fails, as the old database still has its place.
  if (Status installed = database.RenameOver(database_path); !installed) {
    return Failed("Cannot install the database: " + installed.message(), got.status);
  }
  // A write-ahead log of the old file would be replayed into the new one.
  RemoveSqliteCompanions(database_path);
  // The manifest goes last. Two renames are not one atomic step, so if this one fails the old
  // database is put back, and the installed pair describes itself correctly again.
  if (Status installed = manifest.RenameOver(manifest_path); !installed) {
    backup.Restore();
    return Failed("Cannot install the database manifest: " + installed.message(), got.status);
  }
  DatabaseUpdateResult result;
  result.status = {};
  result.version = m.version;
  result.http_status = got.status;
  return result;
}

DatabaseUpdateClientFactory MakeDatabaseSyncClientFactory() {
  return [](DatabaseUpdateClientArgs args) -> std::unique_ptr<DatabaseUpdateClient> {
    auto client = std::make_unique<DatabaseSyncClient>(std::move(args.feed_url), std::move(args.database_path),
                                                       std::move(args.manifest_path), std::move(args.public_key_pem),
                                                       std::move(args.delta_key), std::move(args.delta_iv));
    // Handed over before the client is returned, so its first request can already be stopped.
    client->SetStopToken(std::move(args.stop));
    return client;
  };
}

// Passes the two resolvers as functions, not their results, so address and token are looked up
// when they are called.
DatabaseUpdateNetwork UpdateServerNetwork() {
  return {MakeDatabaseSyncClientFactory(), ResolveServerBaseUrl, ResolveUpdateServerToken};
}

}  // namespace common_drave
