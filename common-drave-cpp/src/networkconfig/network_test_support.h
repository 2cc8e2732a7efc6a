// Real servers on 127.0.0.1 for the network tests: nginx over HTTPS with a
// throwaway CA made by the openssl command, tinyproxy as the proxy, and a small
// TLS server of our own for what nginx cannot play (a body cut mid-stream, a
// stall). Every process is started on free ports, bounded in time, and stopped
// with its owner (the kernel kills it too if the test process dies).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace common_drave::testing {

inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileText(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A private folder removed with its owner.
class ScratchDir {
 public:
  explicit ScratchDir(const char* stem = "talvo-net-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A child process that dies with its owner.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log) { Start(argv, log); }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Start(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    Stop();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string log_text = log.string();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int fd = ::open(log_text.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      const int null_in = ::open("/dev/null", O_RDONLY);
      if (null_in >= 0) ::dup2(null_in, 0);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }

  // True while the process runs.
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Runs a program to its end (at most 30 s); its exit code.
inline int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  ChildProcess child(argv, log);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (child.Running()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

inline bool PortAccepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Waits until the child listens on the port; false when it ended or 5 s passed.
inline bool WaitUntilListening(ChildProcess& child, int port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (PortAccepts(port)) return true;
    if (!child.Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A CA and a server certificate for 127.0.0.1 and localhost, made now.
struct ThrowawayPki {
  std::filesystem::path ca_certificate;
  std::filesystem::path server_certificate;
  std::filesystem::path server_key;
};

inline ThrowawayPki MakeThrowawayPki(const std::filesystem::path& dir) {
  const std::string d = dir.string() + "/";
  const std::filesystem::path log = dir / "openssl.log";
  WriteFileText(dir / "server.ext",
                "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
  const std::string openssl = "/usr/bin/openssl";
  RunProgram({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", d + "ca.key", "-out", d + "ca.pem", "-days", "2", "-subj", "/CN=Talvo Test CA",
              "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
             log);
  RunProgram({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
              d + "server.key", "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"},
             log);
  RunProgram({openssl, "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
              "-set_serial", "2", "-out", d + "server.pem", "-days", "2", "-extfile", d + "server.ext"},
             log);
  ThrowawayPki pki{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  if (!std::filesystem::exists(pki.server_certificate))
    throw std::runtime_error("openssl failed: " + ReadFileText(log));
  std::filesystem::remove(dir / "ca.key");
  return pki;
}

// nginx serving `root` over HTTPS, with fixed misbehaving locations:
//   /s401/, /s403/, /s404/, /s500/   answer that status
//   /tohttp/...   redirects to the same path over plain http
//   /tohost/X     redirects to https://localhost:<port>/X (another host name)
//   /token/...    serves files only with "Authorization: Bearer s3cret-token"
// The access log records each request with its Authorization header.
class NginxServer {
 public:
  NginxServer(const std::filesystem::path& dir, const ThrowawayPki& pki) : dir_(dir), root_(dir / "www") {
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(dir_ / "temp");
    for (int attempt = 0; attempt < 5; ++attempt) {
      https_port_ = FreeLoopbackPort();
      http_port_ = FreeLoopbackPort();
      if (http_port_ == https_port_) continue;
      WriteConfig(pki);
      process_.Start({"/usr/sbin/nginx", "-p", dir_.string(), "-e", (dir_ / "error.log").string(), "-c",
                      (dir_ / "nginx.conf").string()},
                     dir_ / "nginx.out");
      if (WaitUntilListening(process_, https_port_) && PortAccepts(http_port_)) return;
      process_.Stop();
    }
    throw std::runtime_error("nginx did not start: " + ReadFileText(dir_ / "error.log") +
                             ReadFileText(dir_ / "nginx.out"));
  }

  const std::filesystem::path& root() const { return root_; }
  int https_port() const { return https_port_; }
  int http_port() const { return http_port_; }
  std::string BaseUrl(std::string_view prefix = {}) const {
    std::string url = "https://127.0.0.1:" + std::to_string(https_port_);
    if (!prefix.empty()) url += "/" + std::string(prefix);
    return url;
  }
  // nginx logs a request just after answering it: read until the log stops growing.
  std::string AccessLog() const {
    std::string log = ReadFileText(dir_ / "access.log");
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      std::string again = ReadFileText(dir_ / "access.log");
      if (again == log) break;
      log = std::move(again);
    }
    return log;
  }

 private:
  void WriteConfig(const ThrowawayPki& pki) {
    const std::string d = dir_.string();
    const std::string https = std::to_string(https_port_);
    const std::string http = std::to_string(http_port_);
    WriteFileText(dir_ / "nginx.conf",
                  "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + d + "/nginx.pid;\n"
                  "error_log " + d + "/error.log warn;\n"
                  "events { worker_connections 64; }\n"
                  "http {\n"
                  "  log_format talvo '$server_port $request_uri \"$http_authorization\"';\n"
                  "  access_log " + d + "/access.log talvo;\n"
                  "  client_body_temp_path " + d + "/temp/body;\n  proxy_temp_path " + d + "/temp/proxy;\n"
                  "  fastcgi_temp_path " + d + "/temp/fastcgi;\n  uwsgi_temp_path " + d + "/temp/uwsgi;\n"
                  "  scgi_temp_path " + d + "/temp/scgi;\n"
                  "  types { }\n  default_type application/octet-stream;\n  sendfile off;\n"
                  "  server {\n"
                  "    listen 127.0.0.1:" + https + " ssl;\n"
                  "    ssl_certificate " + pki.server_certificate.string() + ";\n"
                  "    ssl_certificate_key " + pki.server_key.string() + ";\n"
                  "    root " + root_.string() + ";\n"
                  "    location /s401/ { return 401; }\n    location /s403/ { return 403; }\n"
                  "    location /s404/ { return 404; }\n    location /s500/ { return 500; }\n"
                  "    location /tohttp/ { return 302 http://127.0.0.1:" + http + "$request_uri; }\n"
                  "    location /tohost/ { rewrite ^/tohost/(.*)$ https://localhost:" + https + "/$1 redirect; }\n"
                  "    location /token/ { if ($http_authorization != \"Bearer s3cret-token\") { return 401; } }\n"
                  "  }\n"
                  "  server {\n    listen 127.0.0.1:" + http + ";\n    root " + root_.string() + ";\n  }\n"
                  "}\n");
  }

  std::filesystem::path dir_;
  std::filesystem::path root_;
  int https_port_ = 0;
  int http_port_ = 0;
  ChildProcess process_;
};

// tinyproxy on 127.0.0.1 asking for the user "ann" with the password given.
class TinyProxy {
 public:
  TinyProxy(const std::filesystem::path& dir, std::string_view password) : dir_(dir) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreeLoopbackPort();
      WriteFileText(dir_ / "tinyproxy.conf",
                    "Port " + std::to_string(port_) + "\nListen 127.0.0.1\nTimeout 10\n"
                    "LogFile \"" + (dir_ / "tinyproxy.log").string() + "\"\nLogLevel Connect\n"
                    "PidFile \"" + (dir_ / "tinyproxy.pid").string() + "\"\nMaxClients 16\n"
                    "Allow 127.0.0.1\nBasicAuth ann " + std::string(password) + "\nDisableViaHeader Yes\n");
      process_.Start({"/usr/bin/tinyproxy", "-d", "-c", (dir_ / "tinyproxy.conf").string()}, dir_ / "tinyproxy.out");
      if (WaitUntilListening(process_, port_)) return;
      process_.Stop();
    }
    throw std::runtime_error("tinyproxy did not start: " + ReadFileText(dir_ / "tinyproxy.out"));
  }
  int port() const { return port_; }
  std::string Log() const { return ReadFileText(dir_ / "tinyproxy.log") + ReadFileText(dir_ / "tinyproxy.out"); }

 private:
  std::filesystem::path dir_;
  int port_ = 0;
  ChildProcess process_;
};

// A TLS server of our own: serves `manifest` for paths ending in
// "projectors.manifest"; for every other path it either sends half of
// `body` after announcing all of it and closes (truncate), or answers
// nothing until the client gives up (stall).
class MisbehavingServer {
 public:
  enum class Mode { kTruncateBody, kStall };

  MisbehavingServer(const ThrowawayPki& pki, Mode mode, std::string manifest, std::string body)
      : mode_(mode), manifest_(std::move(manifest)), body_(std::move(body)) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, pki.server_certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, pki.server_key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("cannot load the test certificate");
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 8) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~MisbehavingServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
    SSL_CTX_free(ctx_);
  }
  MisbehavingServer(const MisbehavingServer&) = delete;
  MisbehavingServer& operator=(const MisbehavingServer&) = delete;

  std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (WaitReadable(listen_fd_)) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      std::string request;
      if (SSL_accept(ssl) == 1) {
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(fd)) {
          const int n = SSL_read(ssl, buffer, sizeof buffer);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        Answer(ssl, fd, request);
      }
      SSL_free(ssl);
      ::close(fd);
    }
  }

  void Answer(SSL* ssl, int fd, const std::string& request) {
    const std::string line = request.substr(0, request.find("\r\n"));
    const auto send = [ssl](const std::string& bytes) { SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())); };
    if (line.find("projectors.manifest ") != std::string::npos && mode_ != Mode::kStall) {
      send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(manifest_.size()) +
           "\r\nConnection: close\r\n\r\n" + manifest_);
      SSL_shutdown(ssl);
      return;
    }
    if (mode_ == Mode::kTruncateBody) {
      send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" +
           body_.substr(0, body_.size() / 2));
      return;  // closed without the rest
    }
    // Stall: keep the connection open, answering nothing, until the client leaves.
    char byte;
    while (WaitReadable(fd) && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  Mode mode_;
  std::string manifest_;
  std::string body_;
  SSL_CTX* ctx_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Clears every variable that could point a test at another server, proxy, CA
// or deployment file, and restores them afterwards.
class NetworkEnvironment {
 public:
  NetworkEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~NetworkEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  static void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {
      "TALVO_SERVER", "TALVO_CONFIG", "TALVO_TOKEN", "TALVO_CA_BUNDLE", "SSL_CERT_FILE", "PROGRAMDATA",
      "HTTPS_PROXY",  "https_proxy",  "ALL_PROXY",   "all_proxy",       "NO_PROXY",      "no_proxy"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace common_drave::testing
