#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "records/status.h"

namespace common_drave {

// Outcome of asking the update server whether a newer database exists.
struct DatabaseCheckResult {
  bool has_update = false;
  bool needs_newer_plugin = false;
  std::string remote_version;
  std::string local_version;
  std::string remote_schema;
  std::string local_schema;
  Status status;            // fails exactly when the check did not work
  int32_t http_status = 0;  // negative for a network failure
};

// Outcome of one update run.
struct DatabaseUpdateResult {
  Status status = Status::Error({});  // a failure, without a text, until the run succeeds
  bool needs_newer_plugin = false;
  int32_t changes = 0;
  std::string version;
  int32_t http_status = 0;  // negative when the network failed, 0 when nothing was downloaded
};

// What an update client is made from for one run.
struct DatabaseUpdateClientArgs {
  std::string feed_url;
  std::filesystem::path database_path;
  std::filesystem::path manifest_path;
  std::string public_key_pem;
  std::vector<uint8_t> delta_key;   // empty: updates take the full download
  std::vector<uint8_t> delta_iv;
  std::stop_token stop;  // a stop request ends the run's downloads at once
};

// The update client as the database service sees it. The network client
// implements it; tests give the service a scripted one.
class DatabaseUpdateClient {
 public:
  virtual ~DatabaseUpdateClient() = default;
  // "Bearer " + token becomes the Authorization value of the downloads.
  virtual void SetBearerToken(const std::string& token) = 0;
  virtual DatabaseCheckResult CheckForUpdate() = 0;
  virtual DatabaseUpdateResult Update() = 0;
  virtual DatabaseUpdateResult FullUpdate() = 0;
};

using DatabaseUpdateClientFactory =
    std::function<std::unique_ptr<DatabaseUpdateClient>(DatabaseUpdateClientArgs args)>;

}  // namespace common_drave
