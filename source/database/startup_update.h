// The database update client's start-up check, its command and the network preference
// override, as far as they are built.
#pragma once

#include <string>

namespace talvo {

bool RegisterForceDatabaseDownloadCommand();

// Runs on the detached start-up thread: skips the check (logging it) when the switch is off.
// The update client itself is not built: the routine reports the local database and ends.
void RunStartupUpdateCheck(const bool* check_enabled);

// Stores the proxy text and the certificate file as the override for later connections.
void ApplyNetworkPreferences(const std::string& proxy, const std::string& certificate_path);
void GetNetworkPreferences(std::string* proxy, std::string* certificate_path);

// What a connection test found.
struct ConnectionReport {
  std::string message;
  std::string proxy_used;          // empty: direct
  std::string proxy_source;        // "none" or empty: none
  std::string company_certificate; // empty: none
  std::string remark;              // empty: none
};

// Tests the connection to the update server; the update client is not built, so the report
// says so.
ConnectionReport TestServerConnection();

}  // namespace talvo
