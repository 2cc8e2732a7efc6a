/*
 * Chooses the update server, token, proxy and CA bundle for connections and computes how long a
 * database download may take. Each choice takes the first usable source: stored preferences (proxy
 * and CA bundle only), then environment variables and the deployment file in an order that differs
 * per setting. Preferences and timeouts share one process-wide object, copied in and out under its
 * mutex. Server and token lookups read the deployment file on each call, while proxy and CA
 * lookups use the config passed in.
 */
#include "networkconfig/network_settings.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "records/ascii.h"

namespace common_drave {
namespace {

struct Settings {
  std::mutex mutex;
  std::string proxy;
  std::string certificate;
  NetworkTimeouts timeouts;
};

Settings& GetSettings() {
  static Settings settings;
  return settings;
}

// An empty variable counts as unset, so lookups fall through to the next source. The pointer
// refers to the environment itself, so callers copy the text.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

std::string ResolveServerBaseUrl() {
  if (const char* server = NonEmptyEnv("TALVO_SERVER")) return server;
  const DeploymentConfig config = ReadDeploymentConfig();
  if (config.read && !config.server.empty()) return config.server;
  return std::string(kDefaultServerBaseUrl);
}

// Compares the resolved text, so configuring the default address itself still counts as not
// configured.
bool UpdateServerConfigured() { return ResolveServerBaseUrl() != kDefaultServerBaseUrl; }

std::string ResolveUpdateServerToken() {
  if (const char* token = NonEmptyEnv("TALVO_TOKEN")) return token;
  const DeploymentConfig config = ReadDeploymentConfig();
  return config.read ? config.token : std::string();
}

void ApplyNetworkPreferences(const std::string& proxy, const std::string& certificate_path) {
  Settings& s = GetSettings();
  std::lock_guard lock(s.mutex);
  s.proxy = proxy;
  s.certificate = certificate_path;
}

// A null output is skipped. Both values are copied under one lock, so they come from the same
// ApplyNetworkPreferences call.
void GetNetworkPreferences(std::string* proxy, std::string* certificate_path) {
  Settings& s = GetSettings();
  std::lock_guard lock(s.mutex);
  if (proxy) *proxy = s.proxy;
  if (certificate_path) *certificate_path = s.certificate;
}

bool NoProxyMatches(std::string_view list, std::string_view host) {
  const std::string lower_host = ToLowerAscii(std::string(host));
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string entry = ToLowerAscii(std::string(Trim(list.substr(0, comma))));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.front() == '.') entry.erase(0, 1);
    if (lower_host == entry) return true;
    // The character before the suffix must be a dot: for "corp", "db.corp" matches, but "notcorp"
    // has 't' there and does not.
    if (lower_host.size() > entry.size() && lower_host.ends_with(entry) &&
        lower_host[lower_host.size() - entry.size() - 1] == '.')
      return true;
  }
  return false;
}

ProxyChoice ResolveProxy(std::string_view host, const DeploymentConfig& config) {
  std::string preference;
  GetNetworkPreferences(&preference, nullptr);
  if (const std::string_view p = Trim(preference); !p.empty()) return {std::string(p), "preferences"};
  if (const std::string_view p = Trim(config.proxy); config.read && !p.empty()) return {std::string(p), "talvo.json"};
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    const char* value = NonEmptyEnv(name);
    if (!value) continue;
    // Exclusion lists apply only to proxies from the environment; those from preferences or the
    // file have already returned. A match in either list means a direct connection, without trying
    // the remaining proxy variables.
    for (const char* no_proxy : {"NO_PROXY", "no_proxy"})
      if (const char* list = NonEmptyEnv(no_proxy); list && NoProxyMatches(list, host)) return {};
    return {std::string(Trim(value)), name};
  }
  return {};
}

CaBundleChoice ResolveCaBundle(const DeploymentConfig& config) {
  std::string preference;
  GetNetworkPreferences(nullptr, &preference);
  if (!preference.empty()) return {preference, "preferences"};
  // This variable outranks the deployment file, while SSL_CERT_FILE ranks below it.
  if (const char* bundle = NonEmptyEnv("TALVO_CA_BUNDLE")) return {bundle, "TALVO_CA_BUNDLE"};
  if (config.read && !config.ca_bundle.empty()) return {config.ca_bundle, "talvo.json"};
  if (const char* bundle = NonEmptyEnv("SSL_CERT_FILE")) return {bundle, "SSL_CERT_FILE"};
  return {};
}

void SetNetworkTimeouts(const NetworkTimeouts& timeouts) {
  Settings& s = GetSettings();
  std::lock_guard lock(s.mutex);
  s.timeouts = timeouts;
}

NetworkTimeouts GetNetworkTimeouts() {
  Settings& s = GetSettings();
  std::lock_guard lock(s.mutex);
  return s.timeouts;
}

std::chrono::milliseconds DatabaseDownloadDeadline(const NetworkTimeouts& timeouts, uint64_t size_bytes) {
  const uint64_t rate = std::max<uint64_t>(timeouts.database_floor_rate, 1);
  // Whole milliseconds, rounded up; saturated far beyond any real download.
  constexpr int64_t kLongest = int64_t(1) << 50;
  // The 128-bit product cannot overflow, and adding rate - 1 rounds up: 1 byte at rate 3 gives
  // (1000 + 2) / 3 = 334 ms.
  const unsigned __int128 transfer_ms = (static_cast<unsigned __int128>(size_bytes) * 1000 + rate - 1) / rate;
  const int64_t ms = transfer_ms > static_cast<unsigned __int128>(kLongest) ? kLongest : static_cast<int64_t>(transfer_ms);
  return timeouts.database_total + std::chrono::milliseconds(ms);
}

}  // namespace common_drave
