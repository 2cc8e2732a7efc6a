#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace common_drave {

// One HTTPS GET. Only https addresses are fetched, certificates and host
// names are always verified (system roots plus the configured CA bundle),
// redirects are followed only to https, and the Authorization value is not
// sent to another host than the first.
struct HttpsRequest {
  std::string url;
  std::string authorization;  // empty: no Authorization header
  uint64_t max_bytes = 0;     // a longer body is refused
  // The whole request, redirects and proxy tunnel included, ends within this
  // time; zero: the remote manifest's limit (NetworkTimeouts::manifest_total).
  std::chrono::milliseconds total_time{0};
  std::stop_token stop{};  // a stop request ends the request at once
};

// Receives the body in pieces; false stops the download.
using BodySink = std::function<bool(std::string_view bytes)>;

struct HttpsResult {
  int32_t status = 0;  // the server's HTTP status; negative when no answer came
  std::string error;   // empty exactly when the status is 200 and the whole body arrived
  uint64_t bytes = 0;  // body bytes handed to the sink
  bool too_large = false;
  // What the connection used, for diagnostics (credentials masked).
  std::string proxy;
  std::string proxy_source;
  std::string ca_bundle;
  std::string ca_source;
};

// Network failure codes (negative statuses).
inline constexpr int32_t kHttpLocalError = -1;  // bad address, CA bundle or proxy setting
inline constexpr int32_t kHttpCannotResolve = -2;
inline constexpr int32_t kHttpConnectFailed = -3;
inline constexpr int32_t kHttpTlsFailed = -4;
inline constexpr int32_t kHttpReadFailed = -5;
inline constexpr int32_t kHttpTimedOut = -6;  // the request's total time ran out
inline constexpr int32_t kHttpStopped = -7;   // the request was asked to stop

HttpsResult HttpsGet(const HttpsRequest& request, const BodySink& sink);

// The body in memory (for small documents such as manifests).
HttpsResult HttpsGetText(const HttpsRequest& request, std::string* body);

}  // namespace common_drave
