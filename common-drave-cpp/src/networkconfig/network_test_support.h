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
#include <cstdio>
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

// A child process that dies with its owner. It starts with the default disposition of
// SIGPIPE, as a program a user starts does (the test process may ignore the signal, which
// a child would inherit).
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log) { Start(argv, log); }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Start(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    Stop();
    status_ = -1;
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
      ::signal(SIGPIPE, SIG_DFL);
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
      status_ = status;
      return false;
    }
    return true;
  }
  // How the process ended (as waitpid tells), once Running() saw it end; -1 before.
  int Status() const { return status_; }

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
  int status_ = -1;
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

// 127.0.0.1 at the port (0: any).
inline sockaddr_in LoopbackAddress(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

// A socket listening on 127.0.0.1 at a port the system chose, and that port.
inline int ListenOnLoopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = LoopbackAddress(0);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot listen");
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = LoopbackAddress(0);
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
  sockaddr_in addr = LoopbackAddress(port);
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

// Whether a server on the port answers a plain HTTP request within 5 s. A port accepts
// connections into its backlog before the server's loop runs (tinyproxy reads its
// configuration again after it starts listening), so listening alone is not ready.
inline bool PortAnswers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = LoopbackAddress(port);
  bool answered = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    static constexpr char kRequest[] = "GET http://127.0.0.1/ HTTP/1.0\r\n\r\n";
    if (::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1)) {
      pollfd p{fd, POLLIN, 0};
      char byte = 0;
      answered = ::poll(&p, 1, 5000) == 1 && ::recv(fd, &byte, 1, 0) == 1;
    }
  }
  ::close(fd);
  return answered;
}

// A CA and a server certificate for 127.0.0.1 and localhost, made now, with
// variants of the server certificate on the same key and CA: one that expired,
// one for another name, and one that names 127.0.0.1 only in its CN (no
// subjectAltName).
struct ThrowawayPki {
  std::filesystem::path ca_certificate;
  std::filesystem::path server_certificate;
  std::filesystem::path server_key;
  std::filesystem::path expired_certificate;
  std::filesystem::path wrong_name_certificate;
  std::filesystem::path cn_only_certificate;

  // The same PKI presenting another of its certificates.
  ThrowawayPki Presenting(const std::filesystem::path& certificate) const {
    ThrowawayPki other = *this;
    other.server_certificate = certificate;
    return other;
  }
};

inline ThrowawayPki MakeThrowawayPki(const std::filesystem::path& dir) {
  const std::string d = dir.string() + "/";
  const std::filesystem::path log = dir / "openssl.log";
  const std::string usage = "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
  WriteFileText(dir / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n" + usage);
  WriteFileText(dir / "wrong-name.ext", "subjectAltName=DNS:wrong.example\n" + usage);
  WriteFileText(dir / "cn-only.ext", usage);
  const std::string openssl = "/usr/bin/openssl";
  RunProgram({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", d + "ca.key", "-out", d + "ca.pem", "-days", "2", "-subj", "/CN=Talvo Test CA",
              "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
             log);
  RunProgram({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
              d + "server.key", "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"},
             log);
  RunProgram({openssl, "req", "-new", "-key", d + "server.key", "-out", d + "wrong-name.csr", "-subj",
              "/CN=wrong.example"},
             log);
  int serial = 2;
  const auto sign = [&](const std::string& out, const std::string& ext, const std::string& csr = "server.csr") {
    RunProgram({openssl, "x509", "-req", "-in", d + csr, "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
                "-set_serial", std::to_string(serial++), "-out", d + out, "-days", "2", "-extfile", d + ext},
               log);
  };
  sign("server.pem", "server.ext");
  sign("wrong-name.pem", "wrong-name.ext", "wrong-name.csr");
  sign("cn-only.pem", "cn-only.ext");
  // Fixed dates in the past need the ca command and its bookkeeping files.
  std::filesystem::create_directories(dir / "ca-issued");
  WriteFileText(dir / "ca-index.txt", "");
  WriteFileText(dir / "ca.cnf", "[ca]\ndefault_ca=test\n[test]\ndatabase=" + d + "ca-index.txt\nnew_certs_dir=" + d +
                                    "ca-issued\nserial=" + d + "ca-serial\ndefault_md=sha256\npolicy=any\n"
                                    "unique_subject=no\n[any]\ncommonName=supplied\n");
  WriteFileText(dir / "ca-serial", "10\n");
  RunProgram({openssl, "ca", "-batch", "-notext", "-config", d + "ca.cnf", "-cert", d + "ca.pem", "-keyfile",
              d + "ca.key", "-in", d + "server.csr", "-out", d + "expired.pem", "-startdate", "20200101000000Z",
              "-enddate", "20200102000000Z", "-extfile", d + "server.ext"},
             log);
  ThrowawayPki pki{dir / "ca.pem",         dir / "server.pem",     dir / "server.key",
                   dir / "expired.pem",    dir / "wrong-name.pem", dir / "cn-only.pem"};
  for (const auto& made : {pki.server_certificate, pki.expired_certificate, pki.wrong_name_certificate,
                           pki.cn_only_certificate})
    if (!std::filesystem::exists(made) || std::filesystem::file_size(made) == 0)
      throw std::runtime_error("openssl failed: " + ReadFileText(log));
  std::filesystem::remove(dir / "ca.key");
  return pki;
}

// nginx serving `root` over HTTPS, with fixed misbehaving locations:
//   /s204/, /s401/, /s403/, /s404/, /s500/   answer that status
//   /tohttp/...   redirects to the same path over plain http
//   /tohost/X     redirects to https://localhost:<port>/X (another host name)
//   /token/...    serves files only with "Authorization: Bearer s3cret-token"
// The access log records each request with its Authorization and X-Injected headers.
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
                  "  log_format talvo '$server_port $request_uri \"$http_authorization\" \"$http_x_injected\"';\n"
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
                  "    location /s204/ { return 204; }\n    location /s401/ { return 401; }\n    location /s403/ { return 403; }\n"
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
      if (WaitUntilListening(process_, port_) && PortAnswers(port_)) return;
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

// A TLS server of our own for what nginx cannot play. For paths ending in
// "projectors.manifest" it serves `manifest`, except in the modes that
// misbehave on every path (stall, drip headers); for every other
// path:
//   kServe          `body` with its length
//   kTruncateBody   announces all of `body`, sends half and closes
//   kStallBody      announces all of `body`, sends half and then nothing
//   kStall          answers nothing until the client leaves
//   kDripHeaders    a status line, then one header byte every 100 ms
//   kDripBody       announces all of `body`, then one byte every 100 ms
//   kBadLength      `body` under the Content-Length text `length`
//   kChunked        `body` in chunks, without a Content-Length
class MisbehavingServer {
 public:
  enum class Mode { kServe, kTruncateBody, kStallBody, kStall, kDripHeaders, kDripBody, kBadLength, kChunked };

  MisbehavingServer(const ThrowawayPki& pki, Mode mode, std::string manifest, std::string body,
                    std::string length = {})
      : mode_(mode), manifest_(std::move(manifest)), body_(std::move(body)), length_(std::move(length)) {
    ::signal(SIGPIPE, SIG_IGN);  // a client that leaves makes our writes fail, not the test end
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, pki.server_certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, pki.server_key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("cannot load the test certificate");
    listen_fd_ = ListenOnLoopback(&port_);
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
  int port() const { return port_; }
  // Requests read so far.
  int requests() const { return requests_; }

 private:
  bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  // Whether the client still holds the connection.
  bool ClientThere(int fd) {
    char byte;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return true;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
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
        ++requests_;
        Answer(ssl, fd, request);
      }
      SSL_free(ssl);
      ::close(fd);
    }
  }

  // Sends one byte every 100 ms until the client leaves or the server stops.
  void Drip(SSL* ssl, int fd, std::string_view bytes) {
    for (std::size_t i = 0; !stop_ && ClientThere(fd); ++i) {
      if (SSL_write(ssl, &bytes[i % bytes.size()], 1) != 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void Answer(SSL* ssl, int fd, const std::string& request) {
    const std::string line = request.substr(0, request.find("\r\n"));
    const auto send = [ssl](const std::string& bytes) {
      return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    };
    const bool every_path = mode_ == Mode::kStall || mode_ == Mode::kDripHeaders;
    if (line.find("projectors.manifest ") != std::string::npos && !every_path) {
      send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(manifest_.size()) +
           "\r\nConnection: close\r\n\r\n" + manifest_);
      SSL_shutdown(ssl);
      return;
    }
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    switch (mode_) {
      case Mode::kServe:
        send(head + "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n" + body_);
        SSL_shutdown(ssl);
        return;
      case Mode::kTruncateBody:
        send(head + "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n" +
             body_.substr(0, body_.size() / 2));
        return;  // closed without the rest
      case Mode::kStallBody:
        send(head + "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n" +
             body_.substr(0, body_.size() / 2));
        [[fallthrough]];
      case Mode::kStall:
        while (WaitReadable(fd) && ClientThere(fd)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
      case Mode::kDripHeaders:
        if (send("HTTP/1.1 200 OK\r\n")) Drip(ssl, fd, "X-Drip: still coming\r\n");
        return;
      case Mode::kDripBody:
        if (send(head + "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n")) Drip(ssl, fd, body_);
        return;
      case Mode::kBadLength:
        send(head + "Content-Length: " + length_ + "\r\n\r\n" + body_);
        SSL_shutdown(ssl);
        return;
      case Mode::kChunked: {
        std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
        for (std::size_t at = 0; at < body_.size(); at += 4096) {
          const std::string piece = body_.substr(at, 4096);
          char size[16];
          std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
          chunked += size + piece + "\r\n";
        }
        send(chunked + "0\r\n\r\n");
        SSL_shutdown(ssl);
        return;
      }
    }
  }

  Mode mode_;
  std::string manifest_;
  std::string body_;
  std::string length_;
  SSL_CTX* ctx_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A plain-TCP proxy that answers every CONNECT with "200 Connection
// established" and then drips one header byte every 100 ms, never ending
// its answer.
class DrippingProxy {
 public:
  DrippingProxy() {
    listen_fd_ = ListenOnLoopback(&port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~DrippingProxy() {
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
  }
  DrippingProxy(const DrippingProxy&) = delete;
  DrippingProxy& operator=(const DrippingProxy&) = delete;
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve() {
    pollfd p{listen_fd_, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buffer[1024];
      pollfd c{fd, POLLIN, 0};
      while (!stop_ && request.find("\r\n\r\n") == std::string::npos && ::poll(&c, 1, 50) >= 0) {
        if (!(c.revents & POLLIN)) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string status = "HTTP/1.1 200 Connection established\r\n";
      const std::string drip = "X-Drip: still coming\r\n";
      bool open = ::send(fd, status.data(), status.size(), MSG_NOSIGNAL) > 0;
      for (std::size_t i = 0; open && !stop_; ++i) {
        open = ::send(fd, &drip[i % drip.size()], 1, MSG_NOSIGNAL) == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ::close(fd);
    }
  }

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
