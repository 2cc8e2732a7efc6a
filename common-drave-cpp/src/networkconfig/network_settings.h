#pragma once

#include <chrono>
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

// Time-outs of every connection.
struct NetworkTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds read{30000};
};
void SetNetworkTimeouts(const NetworkTimeouts& timeouts);
NetworkTimeouts GetNetworkTimeouts();

// Whether a NO_PROXY list ("host,.domain,*") names the host.
bool NoProxyMatches(std::string_view list, std::string_view host);

}  // namespace common_drave
