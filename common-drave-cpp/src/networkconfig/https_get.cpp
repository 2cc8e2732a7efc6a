#include "networkconfig/https_get.h"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <chrono>
#include <optional>

#include "records/ascii.h"
#include "networkconfig/ca_bundle.h"
#include "networkconfig/deployment_config.h"
#include "networkconfig/http_reply.h"
#include "networkconfig/network_settings.h"
#include "networkconfig/url.h"
#include "records/status.h"

namespace common_drave {
namespace {

constexpr int kMaxRedirects = 5;

// Reserved names that never resolve are refused at once, without a lookup.
bool IsReservedInvalidName(std::string_view host) {
  return host == "invalid" || host.ends_with(".invalid");
}

Status ResolvesLocally(const std::string& host) {
  if (IsReservedInvalidName(host)) return Status::Error("cannot resolve the host name \"" + host + "\"");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (found) ::freeaddrinfo(found);
  if (rc != 0) return Status::Error("cannot resolve the host name \"" + host + "\" (" + ::gai_strerror(rc) + ")");
  return {};
}

template <class Duration>
void SplitTimeout(Duration d, time_t* sec, time_t* usec) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  *sec = static_cast<time_t>(us / 1000000);
  *usec = static_cast<time_t>(us % 1000000);
}

std::string Base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

using Clock = std::chrono::steady_clock;

// Keeps SIGPIPE from the calling thread while alive: OpenSSL writes to its socket with
// write(), so a peer that hung up (or a socket the stop shut down) would raise the signal,
// whose default ends the process. The signal is blocked on this thread only, and one that
// arose meanwhile is taken before the mask is put back; the process's disposition stays.
class QuietSigpipe {
 public:
  QuietSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    already_pending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    blocked_ = ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
  }
  ~QuietSigpipe() {
    if (!blocked_) return;
    sigset_t pending;
    sigemptyset(&pending);
    if (!already_pending_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{0, 0};
      while (::sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  QuietSigpipe(const QuietSigpipe&) = delete;
  QuietSigpipe& operator=(const QuietSigpipe&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool already_pending_ = false;
  bool blocked_ = false;
};

// Ends a request when its total time runs out or a stop is asked for: every
// socket of the request is shut down, which wakes whatever waits on it, the
// HTTP client's reads included (those have only per-read time-outs, so a
// server that drips its answer would hold them for ever).
class RequestWatch {
 public:
  enum class Reason { kNone, kTimedOut, kStopped };

  RequestWatch(Clock::time_point deadline, std::stop_token stop)
      : deadline_(deadline), stop_(std::move(stop)), thread_([this] { Watch(); }) {}
  ~RequestWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    Release();
  }
  RequestWatch(const RequestWatch&) = delete;
  RequestWatch& operator=(const RequestWatch&) = delete;

  // Watches a socket of the request through a descriptor of its own, so that
  // a number the client closed and the process reused is never shut down.
  void Add(int fd) {
    const int mine = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (mine < 0) return;
    std::lock_guard lock(mutex_);
    sockets_.push_back(mine);
    if (reason_ != Reason::kNone) ::shutdown(mine, SHUT_RDWR);
  }
  // Lets the watched sockets go once their users closed them.
  void Release() {
    std::lock_guard lock(mutex_);
    for (const int fd : sockets_) ::close(fd);
    sockets_.clear();
  }
  // Why the request must end: also once its time is up before the watch
  // noticed.
  Reason Fired() const {
    std::lock_guard lock(mutex_);
    if (reason_ == Reason::kNone && Clock::now() >= deadline_) return Reason::kTimedOut;
    return reason_;
  }
  // What is left of the total time, rounded up, at least 1 ms: a wait of
  // that long ends at the deadline or after it.
  std::chrono::milliseconds Left() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    return std::max(left, std::chrono::milliseconds(1));
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_until(lock, stop_, deadline_, [this] { return done_; })) return;
    reason_ = stop_.stop_requested() ? Reason::kStopped : Reason::kTimedOut;
    for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }

  const Clock::time_point deadline_;
  const std::stop_token stop_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<int> sockets_;
  Reason reason_ = Reason::kNone;
  bool done_ = false;
  std::thread thread_;  // last: starts once the rest is set
};

std::string SecondsText(std::chrono::milliseconds ms) {
  char text[32];
  if (ms.count() % 1000 == 0) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(ms.count() / 1000));
  } else {
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms.count()) / 1000.0);
  }
  return text;
}

// The status and text of a request that its watch ended.
int32_t FiredStatus(RequestWatch::Reason reason, const std::string& where, std::chrono::milliseconds total,
                    std::string* error) {
  if (reason == RequestWatch::Reason::kStopped) {
    *error = "the request to " + where + " was stopped";
    return kHttpStopped;
  }
  *error = "the request to " + where + " did not end within its time limit of " + SecondsText(total);
  return kHttpTimedOut;
}

// Asks the proxy for a tunnel and closes it again: the proxy's answer (200
// when it opens tunnels for us), or a negative status with *error set. The
// HTTP client hangs on some refusals of its own tunnel request, so a refusal
// is caught here first. The whole answer head is read, within the request's
// time, so that a proxy that drips it is caught here too.
int32_t ProbeProxyTunnel(const ParsedUrl& proxy, const ParsedUrl& target, std::chrono::milliseconds connect_timeout,
                         std::chrono::milliseconds read_timeout, RequestWatch& watch, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(proxy.host.c_str(), std::to_string(proxy.port).c_str(), &hints, &found) != 0 || !found) {
    *error = "cannot resolve the proxy host name \"" + proxy.host + "\"";
    return kHttpCannotResolve;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    watch.Add(fd);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
      ::close(fd);
      fd = -1;
      continue;
    }
    pollfd p{fd, POLLOUT, 0};
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (::poll(&p, 1, static_cast<int>(std::min(connect_timeout, watch.Left()).count())) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    watch.Release();
    if (watch.Fired() != RequestWatch::Reason::kNone) return kHttpReadFailed;
    *error = "cannot connect to the proxy " + HostPort(proxy);
    return kHttpConnectFailed;
  }
  std::string request = "CONNECT " + HostPort(target) + " HTTP/1.1\r\nHost: " + HostPort(target) + "\r\n";
  if (!proxy.user.empty()) request += "Proxy-Authorization: Basic " + Base64(proxy.user + ":" + proxy.password) + "\r\n";
  request += "\r\n";
  std::string answer;
  bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  bool whole = false;
  while (sent && answer.size() < 4096) {
    if ((whole = answer.find("\r\n\r\n") != std::string::npos)) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min(read_timeout, watch.Left()).count())) != 1) break;
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  watch.Release();
  const int status = ProxyAnswerStatus(answer);
  if (watch.Fired() != RequestWatch::Reason::kNone) return kHttpReadFailed;
  if (status <= 0 || (status == 200 && !whole)) {
    *error = "no answer from the proxy " + HostPort(proxy) + " (read failed or timed out)";
    return kHttpReadFailed;
  }
  return status;
}

// The peer's certificate must name the host in its subjectAltName; the
// subject's common name is never used (the HTTP client alone would fall back
// to it). OpenSSL checks this during its chain verification, whose result the
// client refuses on any error.
bool RequireSubjectAltName(SSL_CTX* context, const std::string& host) {
  X509_VERIFY_PARAM* param = context ? SSL_CTX_get0_param(context) : nullptr;
  if (!param) return false;
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1) return true;
  return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

struct Hop {
  int32_t status = 0;
  std::string location;
  bool redirect = false;
};

// What a request reads once before its first hop.
struct RequestSetup {
  DeploymentConfig config;
  CaBundleChoice ca;
  NetworkTimeouts timeouts;
  std::chrono::milliseconds total{0};
  std::optional<std::string> bundle;  // the CA bundle's text, when one is named
};

// The token must not carry a line break (it would end the header and start another), and
// the bundle is read once, as a bounded regular file: a named pipe there would block the
// request outside its deadline and its stop. False with result failed otherwise.
bool CheckTokenAndReadBundle(const HttpsRequest& request, RequestSetup& setup, HttpsResult& result) {
  if (std::any_of(request.authorization.begin(), request.authorization.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
      })) {
    result.status = kHttpLocalError;
    result.error = "the update server token holds a control character; it was not sent";
    return false;
  }
  if (!setup.ca.path.empty()) {
    Result<std::string> bundle = ReadCaBundleFile(setup.ca.path);
    if (!bundle) {
      result.status = kHttpLocalError;
      result.error =
          "cannot load the CA bundle \"" + setup.ca.path + "\" (" + setup.ca.source + "): " + bundle.message();
      return false;
    }
    setup.bundle = std::move(bundle).value();
  }
  return true;
}

// The address of a hop, which must be https; a refused redirect answers with the status of
// the redirect that led there.
bool ParseHopUrl(const std::string& url_text, int hop, int32_t redirect_status, ParsedUrl* url,
                 HttpsResult& result) {
  Result<ParsedUrl> parsed = ParseUrl(url_text);
  if (!parsed) {
    result.status = kHttpLocalError;
    result.error = "invalid address " + RedactUrl(url_text) + ": " + parsed.message();
    return false;
  }
  *url = std::move(parsed).value();
  if (url->scheme != "https") {
    result.error = hop == 0 ? "refused the address " + RedactUrl(url_text) + ": only https is allowed"
                            : "refused a redirect to " + RedactUrl(url_text) + ": only https is allowed";
    result.status = hop == 0 ? kHttpLocalError : redirect_status;
    return false;
  }
  return true;
}

// The way to the hop's host: a usable http proxy, or else a host name that resolves here.
bool ChooseRoute(const ParsedUrl& url, const DeploymentConfig& config, ProxyChoice* proxy, ParsedUrl* proxy_url,
                 HttpsResult& result) {
  *proxy = ResolveProxy(url.host, config);
  result.proxy = RedactUrl(proxy->proxy);
  result.proxy_source = proxy->source;
  if (!proxy->proxy.empty()) {
    Result<ParsedUrl> parsed = ParseUrl(proxy->proxy, "http");
    if (parsed) *proxy_url = std::move(parsed).value();
    if (!parsed || proxy_url->scheme != "http") {
      result.status = kHttpLocalError;
      result.error = "unusable proxy " + result.proxy + " (" + proxy->source + "): " +
                     (parsed.message().empty() ? "only http proxies are supported" : parsed.message());
      return false;
    }
    return true;
  }
  if (const Status resolved = ResolvesLocally(url.host); !resolved) {
    result.status = kHttpCannotResolve;
    result.error = resolved.message();
    return false;
  }
  return true;
}

// The system's roots and the named bundle in one store; null with result failed when they
// cannot be loaded.
X509_STORE* MakeCaStore(const RequestSetup& setup, HttpsResult& result) {
  X509_STORE* store = X509_STORE_new();
  Status added;
  if (!store || X509_STORE_set_default_paths(store) != 1 ||
      (!setup.ca.path.empty() && !(added = AddCaBundleToStore(store, *setup.bundle)))) {
    if (store) X509_STORE_free(store);
    result.status = kHttpLocalError;
    result.error = "cannot load the CA bundle \"" + setup.ca.path + "\" (" + setup.ca.source + ")";
    if (!added.message().empty()) result.error += ": " + added.message();
    return nullptr;
  }
  return store;
}

// Verification against the store (which the client owns from here) and the host name, no
// redirects or keep-alive of its own, time-outs within what is left, every socket watched.
bool ConfigureClient(httplib::SSLClient& client, X509_STORE* store, const ParsedUrl& url,
                     const RequestSetup& setup, RequestWatch& watch, HttpsResult& result) {
  client.set_ca_cert_store(store);
  client.enable_server_certificate_verification(true);
  if (!RequireSubjectAltName(client.ssl_context(), url.host)) {
    result.status = kHttpLocalError;
    result.error = "cannot set up the host name check for " + url.host;
    return false;
  }
  client.set_follow_location(false);
  client.set_keep_alive(false);
  time_t sec = 0, usec = 0;
  SplitTimeout(std::min(setup.timeouts.connect, watch.Left()), &sec, &usec);
  client.set_connection_timeout(sec, usec);
  SplitTimeout(setup.timeouts.read, &sec, &usec);
  client.set_read_timeout(sec, usec);
  client.set_write_timeout(sec, usec);
  client.set_socket_options([&watch](socket_t sock) { watch.Add(sock); });
  return true;
}

// Opens the proxy's tunnel to the hop's host and sends the client through the proxy; false
// with result failed when the proxy does not open the way.
bool OpenProxyTunnel(httplib::SSLClient& client, const ProxyChoice& proxy, const ParsedUrl& proxy_url,
                     const ParsedUrl& url, const RequestSetup& setup, RequestWatch& watch,
                     const std::string& where, HttpsResult& result) {
  std::string tunnel_error;
  const int32_t tunnel =
      ProbeProxyTunnel(proxy_url, url, setup.timeouts.connect, setup.timeouts.read, watch, &tunnel_error);
  if (const auto fired = watch.Fired(); fired != RequestWatch::Reason::kNone) {
    result.status = FiredStatus(fired, where, setup.total, &result.error);
    result.error += fired == RequestWatch::Reason::kTimedOut
                        ? " (the proxy " + result.proxy + ", " + proxy.source + ", did not open the way in time)"
                        : " (at the proxy " + result.proxy + ", " + proxy.source + ")";
    return false;
  }
  if (tunnel != 200) {
    // The server was never reached: a failure of the way there.
    result.status = tunnel < 0 ? tunnel : kHttpConnectFailed;
    result.error = tunnel < 0 ? tunnel_error + " (" + result.proxy + ", " + proxy.source + ")"
                              : "the proxy " + result.proxy + " (" + proxy.source +
                                    ") refused the connection (HTTP " + std::to_string(tunnel) + ")";
    return false;
  }
  client.set_proxy(proxy_url.host, proxy_url.port);
  if (!proxy_url.user.empty()) client.set_proxy_basic_auth(proxy_url.user, proxy_url.password);
  return true;
}

// What one GET of a hop gave: the answer's head, why the body stopped, the client's error
// and whether the watch had fired.
struct HopOutcome {
  Hop answer;
  bool sink_stopped = false;
  std::optional<std::string> bad_length;  // a Content-Length that is no number
  httplib::Error err = httplib::Error::Success;
  RequestWatch::Reason fired = RequestWatch::Reason::kNone;
};

// One GET: the head decides between a redirect, a refusal and a body, which goes to the
// sink within the byte limit (result.bytes counts it, result.too_large tells an excess).
HopOutcome FetchHop(httplib::SSLClient& client, const ParsedUrl& url, const HttpsRequest& request, bool same_host,
                    const BodySink& sink, RequestWatch& watch, HttpsResult& result) {
  httplib::Headers headers{{"Accept-Encoding", "identity"}};
  if (!request.authorization.empty() && same_host) headers.emplace("Authorization", request.authorization);

  HopOutcome out;
  const auto on_response = [&](const httplib::Response& response) {
    out.answer.status = response.status;
    const auto header = [&](const char* name) -> std::optional<std::string> {
      if (!response.has_header(name)) return std::nullopt;
      return response.get_header_value(name);
    };
    const std::optional<std::string> length = header("Content-Length");
    ReplyHead head = ReadReplyHead(response.status, header("Location"), length, request.max_bytes);
    switch (head.action) {
      case ReplyHead::Action::kRedirect:
        out.answer.redirect = true;
        out.answer.location = std::move(head.location);
        return false;
      case ReplyHead::Action::kTooLarge:
        result.too_large = true;
        return false;
      case ReplyHead::Action::kBadLength:
        out.bad_length = length;
        return false;
      case ReplyHead::Action::kRefused:
        return false;
      case ReplyHead::Action::kBody:
        break;
    }
    return true;
  };
  const auto on_body = [&](const char* data, size_t size) {
    if (result.bytes + size > request.max_bytes) {
      result.too_large = true;
      return false;
    }
    result.bytes += size;
    if (!sink(std::string_view(data, size))) {
      out.sink_stopped = true;
      return false;
    }
    return true;
  };
  const httplib::Result response = client.Get(url.target, headers, on_response, on_body);
  out.err = response.error();
  out.fired = watch.Fired();
  watch.Release();
  // An answer without a body (204, 304) reaches no handler.
  if (out.answer.status == 0 && response) out.answer.status = response->status;
  return out;
}

// The result of a hop that the server answered (no redirect).
void ReportAnswer(const HopOutcome& hop, const HttpsRequest& request, const std::string& where,
                  HttpsResult& result) {
  result.status = hop.answer.status;
  if (hop.answer.status != 200) {
    result.error = "the server answered HTTP " + std::to_string(hop.answer.status);
  } else if (result.too_large) {
    result.error = "the download is larger than " + std::to_string(request.max_bytes) + " bytes";
  } else if (hop.bad_length) {
    result.error = "the server's Content-Length \"" + EscapeControlCharacters(hop.bad_length->substr(0, 32)) +
                   "\" is not a number";
  } else if (hop.sink_stopped) {
    result.error = "cannot store the download";
  } else if (hop.err != httplib::Error::Success) {
    // The body did not arrive whole: a failure of the network, whatever the status said.
    result.status = kHttpReadFailed;
    result.error = "the download from " + where + " broke off after " + std::to_string(result.bytes) +
                   " bytes (" + httplib::to_string(hop.err) + ")";
  }
}

// The result of a hop that no answer came back from: the client's error, named.
void ReportNoAnswer(httplib::Error err, const httplib::SSLClient& client, const std::string& where,
                    const RequestSetup& setup, const ProxyChoice& proxy, HttpsResult& result) {
  switch (err) {
    case httplib::Error::SSLServerVerification: {
      result.status = kHttpTlsFailed;
      const long verify = client.get_openssl_verify_result();
      result.error = "the certificate of " + where + " was refused";
      if (verify != X509_V_OK) result.error += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
      break;
    }
    case httplib::Error::SSLConnection:
      result.status = kHttpTlsFailed;
      result.error = "the secure connection to " + where + " failed";
      break;
    case httplib::Error::SSLLoadingCerts:
      result.status = kHttpLocalError;
      result.error = "cannot load the CA bundle \"" + setup.ca.path + "\" (" + setup.ca.source + ")";
      break;
    case httplib::Error::Read:
    case httplib::Error::Write:
      result.status = kHttpReadFailed;
      result.error = "no answer from " + where + " (read failed or timed out)";
      break;
    case httplib::Error::ConnectionTimeout:
      result.status = kHttpConnectFailed;
      result.error = "the connection to " + where + " timed out";
      break;
    default:
      result.status = kHttpConnectFailed;
      result.error = "cannot connect to " + where + " (" + httplib::to_string(err) + ")";
      break;
  }
  if (!proxy.proxy.empty()) result.error += " through the proxy " + result.proxy;
}

}  // namespace

HttpsResult HttpsGet(const HttpsRequest& request, const BodySink& sink) {
  const QuietSigpipe quiet_sigpipe;  // first: outlives every socket of the request
  HttpsResult result;
  RequestSetup setup;
  setup.config = ReadDeploymentConfig();
  setup.ca = ResolveCaBundle(setup.config);
  result.ca_bundle = setup.ca.path;
  result.ca_source = setup.ca.source;
  setup.timeouts = GetNetworkTimeouts();
  setup.total = request.total_time > std::chrono::milliseconds::zero() ? request.total_time
                                                                       : setup.timeouts.manifest_total;
  std::optional<RequestWatch> watch;
  try {
    watch.emplace(Clock::now() + setup.total, request.stop);
  } catch (const std::system_error&) {
    result.status = kHttpLocalError;
    result.error = "cannot start the request's timer";
    return result;
  }
  if (!CheckTokenAndReadBundle(request, setup, result)) return result;

  std::string url_text = request.url;
  int32_t redirect_status = 0;
  ParsedUrl first;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    ParsedUrl url;
    if (!ParseHopUrl(url_text, hop, redirect_status, &url, result)) return result;
    if (hop == 0) first = url;
    const bool same_host = url.host == first.host && url.port == first.port;
    const std::string where = HostPort(url);
    if (const auto fired = watch->Fired(); fired != RequestWatch::Reason::kNone) {
      result.status = FiredStatus(fired, where, setup.total, &result.error);
      return result;
    }
    ProxyChoice proxy;
    ParsedUrl proxy_url;
    if (!ChooseRoute(url, setup.config, &proxy, &proxy_url, result)) return result;
    X509_STORE* store = MakeCaStore(setup, result);
    if (!store) return result;
    httplib::SSLClient client(url.host, url.port);
    if (!ConfigureClient(client, store, url, setup, *watch, result)) return result;
    if (!proxy.proxy.empty() && !OpenProxyTunnel(client, proxy, proxy_url, url, setup, *watch, where, result)) {
      return result;
    }

    const HopOutcome outcome = FetchHop(client, url, request, same_host, sink, *watch, result);
    if (outcome.fired != RequestWatch::Reason::kNone && outcome.err != httplib::Error::Success) {
      result.status = FiredStatus(outcome.fired, where, setup.total, &result.error);
      if (result.bytes > 0) result.error += " (" + std::to_string(result.bytes) + " bytes arrived)";
      if (!proxy.proxy.empty()) result.error += " through the proxy " + result.proxy;
      return result;
    }
    if (outcome.answer.redirect) {
      url_text = ResolveLocation(url, outcome.answer.location);
      redirect_status = outcome.answer.status;
      result.bytes = 0;
      continue;
    }
    if (outcome.answer.status != 0) {
      ReportAnswer(outcome, request, where, result);
    } else {
      ReportNoAnswer(outcome.err, client, where, setup, proxy, result);
    }
    return result;
  }
  result.status = redirect_status;
  result.error = "too many redirects from " + RedactUrl(request.url);
  return result;
}

HttpsResult HttpsGetText(const HttpsRequest& request, std::string* body) {
  body->clear();
  return HttpsGet(request, [body](std::string_view bytes) {
    body->append(bytes);
    return true;
  });
}

}  // namespace common_drave
