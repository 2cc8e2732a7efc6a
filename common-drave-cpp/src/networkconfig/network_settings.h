#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "networkconfig/deployment_config.h"

namespace common_drave {

// The built-in update server: a name that cannot resolve, so that nothing
// leaves the machine until an address is configured.
inline constexpr std::string_view kDefaultServerBaseUrl = "https://updates.talvo.invalid";

// TALVO_SERVER when set and not empty; else the deployment file's "server"
// when the file was read and the value is not empty; else the default.
std::string ResolveServerBaseUrl();

// Whether an update server is configured (TALVO_SERVER, or the deployment
// file's "server"): without one, ResolveServerBaseUrl gives the default.
bool UpdateServerConfigured();

// TALVO_TOKEN when set and not empty, else the deployment file's "token";
// may be empty. Never log or show it.
std::string ResolveUpdateServerToken();

// Stores the preferences' proxy text and certificate file, under the
// configuration's mutex, as the override used by later connections.
void ApplyNetworkPreferences(const std::string& proxy, const std::string& certificate_path);
void GetNetworkPreferences(std::string* proxy, std::string* certificate_path);

// The proxy for a connection and where it came from: "preferences",
// "talvo.json", the environment variable's name, or "none" (direct; also
// when NO_PROXY names the host).
struct ProxyChoice {
  std::string proxy;
  std::string source = "none";
};
ProxyChoice ResolveProxy(std::string_view host, const DeploymentConfig& config);

// The CA bundle added to the system roots and where it came from:
// "preferences", "TALVO_CA_BUNDLE", "talvo.json", "SSL_CERT_FILE", or
// "system" (path empty: the system roots alone).
struct CaBundleChoice {
  std::string path;
  std::string source = "system";
};
CaBundleChoice ResolveCaBundle(const DeploymentConfig& config);

// Time limits of the connections. connect and read bound each step; the
// totals bound a whole download, however slowly its bytes come: the remote
// manifest within manifest_total, the database within database_total plus
// its size at database_floor_rate bytes per second.
struct NetworkTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds read{30000};
  std::chrono::milliseconds manifest_total{60000};
  std::chrono::milliseconds database_total{60000};
  uint64_t database_floor_rate = 32 * 1024;
};
void SetNetworkTimeouts(const NetworkTimeouts& timeouts);
NetworkTimeouts GetNetworkTimeouts();

// The time a database of `size_bytes` may take to download.
std::chrono::milliseconds DatabaseDownloadDeadline(const NetworkTimeouts& timeouts, uint64_t size_bytes);

// Whether a NO_PROXY list ("host,.domain,*") names the host.
bool NoProxyMatches(std::string_view list, std::string_view host);

}  // namespace common_drave
