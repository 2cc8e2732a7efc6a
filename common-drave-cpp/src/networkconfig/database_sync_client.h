#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "networkconfig/https_get.h"
#include "projectordatabase/database_manifest.h"
#include "projectordatabase/database_service.h"
#include "projectordatabase/update_client.h"

namespace common_drave {

// The schema major version this plug-in reads.
inline constexpr int32_t kSupportedSchemaMajor = 1;
// Hard caps of the downloads.
inline constexpr uint64_t kMaxRemoteManifestBytes = 64 * 1024;
inline constexpr uint64_t kMaxDatabaseDownloadBytes = 512ull * 1024 * 1024;

// The update client over HTTPS: the remote manifest at
// feed + "/manifest/projectors.manifest", the database at
// feed + "/full/projectors.db.enc". A download lands in a private file in the
// database's folder, is checked against the remote manifest and for loading,
// and only then replaces the database and its manifest; on any failure both
// stay as they were.
class DatabaseSyncClient : public DatabaseUpdateClient {
 public:
  DatabaseSyncClient(std::string feed_url, std::filesystem::path database_path,
                     std::filesystem::path manifest_path, std::string public_key_pem,
                     std::vector<uint8_t> delta_key, std::vector<uint8_t> delta_iv);
  ~DatabaseSyncClient() override;

  // No Authorization header is sent while the token is empty.
  void SetBearerToken(const std::string& token) override;
  // A stop request ends the downloads at once, as a network failure.
  void SetStopToken(std::stop_token stop) { stop_ = std::move(stop); }
  DatabaseCheckResult CheckForUpdate() override;
  DatabaseUpdateResult Update() override;
  DatabaseUpdateResult FullUpdate() override;

 private:
  struct RemoteManifest {
    DatabaseManifest manifest;
    std::string text;
    Status status;
    int32_t http_status = 0;
  };
  RemoteManifest FetchRemoteManifest() const;
  // Removes what earlier runs staged in the database's folder and left (a
  // host killed mid-download), older than this client.
  void RemoveStaleStaging() const;

  std::string feed_url_;
  std::filesystem::path database_path_;
  std::filesystem::path manifest_path_;
  std::string public_key_pem_;
  std::vector<uint8_t> delta_key_;
  std::vector<uint8_t> delta_iv_;
  std::string authorization_;
  std::stop_token stop_;
  std::filesystem::file_time_type started_;
};

// The download of a database body: hands the body to the sink and answers how it went.
using DatabaseDownload = std::function<HttpsResult(const BodySink& sink)>;

// The full update after its remote manifest `m` (read from `manifest_text`, fetched with
// status `http`): refuses a manifest this plug-in cannot install from, stages what `download`
// delivers in a private file beside the database, checks it against the manifest and for
// loading, and only then puts it and the manifest in place of the database and its manifest;
// on any failure both stay as they were.
DatabaseUpdateResult InstallDatabaseDownload(const std::filesystem::path& database_path,
                                             const std::filesystem::path& manifest_path, const DatabaseManifest& m,
                                             const std::string& manifest_text, int32_t http,
                                             const DatabaseDownload& download);

// The remote manifest's address under a feed address.
std::string RemoteManifestUrl(std::string_view feed_url);

// Reads "%d.%d.%d"; missing parts count as 0. Negative, equal or positive as
// a is older than, the same as or newer than b.
int CompareDatabaseVersions(std::string_view a, std::string_view b);

// Makes DatabaseSyncClient for the database service.
DatabaseUpdateClientFactory MakeDatabaseSyncClientFactory();

// What the database service runs on: this client, ResolveServerBaseUrl and
// ResolveUpdateServerToken.
DatabaseUpdateNetwork UpdateServerNetwork();

}  // namespace common_drave
