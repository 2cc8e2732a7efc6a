#include "networkconfig/https_get.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <utility>

#include "networkconfig/ca_bundle.h"
#include "networkconfig/network_settings.h"
#include "networkconfig/network_test_support.h"

namespace common_drave {
namespace {

using testing::NetworkEnvironment;

class HttpsGetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new testing::ScratchDir("talvo-https");
    pki_ = new testing::ThrowawayPki(testing::MakeThrowawayPki(scratch_->path()));
    nginx_ = new testing::NginxServer(scratch_->path() / "nginx", *pki_);
    testing::WriteFileText(nginx_->root() / "hello.txt", "hello");
    testing::WriteFileText(nginx_->root() / "big.bin", std::string(100000, 'x'));
    testing::WriteFileText(nginx_->root() / "token/secret.txt", "for the token only");
  }
  static void TearDownTestSuite() {
    delete nginx_;
    delete pki_;
    delete scratch_;
  }
  void SetUp() override {
    NetworkEnvironment::Set("TALVO_CONFIG", (scratch_->path() / "absent.json").string());
    NetworkEnvironment::Set("TALVO_CA_BUNDLE", pki_->ca_certificate.string());
    ApplyNetworkPreferences("", "");
    SetNetworkTimeouts({std::chrono::milliseconds(3000), std::chrono::milliseconds(1000)});
  }
  void TearDown() override { ApplyNetworkPreferences("", ""); }

  static HttpsResult Get(const std::string& url, std::string* body, std::string authorization = {},
                         uint64_t max_bytes = 1 << 20) {
    return HttpsGetText({url, std::move(authorization), max_bytes}, body);
  }

  NetworkEnvironment environment_;
  static testing::ScratchDir* scratch_;
  static testing::ThrowawayPki* pki_;
  static testing::NginxServer* nginx_;
};

testing::ScratchDir* HttpsGetTest::scratch_ = nullptr;
testing::ThrowawayPki* HttpsGetTest::pki_ = nullptr;
testing::NginxServer* HttpsGetTest::nginx_ = nullptr;

TEST_F(HttpsGetTest, FetchesAFileAndNamesTheBundleItTrusted) {
  std::string body;
  const HttpsResult got = Get(nginx_->BaseUrl() + "/hello.txt", &body);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(got.ca_bundle, pki_->ca_certificate.string());
  EXPECT_EQ(got.ca_source, "TALVO_CA_BUNDLE");
  EXPECT_EQ(got.proxy, "");
  EXPECT_EQ(got.proxy_source, "none");
}

TEST_F(HttpsGetTest, ACertificateFromAnUnknownCaIsRefusedUntilItsBundleIsConfigured) {
  ::unsetenv("TALVO_CA_BUNDLE");
  std::string body;
  HttpsResult got = Get(nginx_->BaseUrl() + "/hello.txt", &body);
  EXPECT_EQ(got.status, kHttpTlsFailed);
  EXPECT_NE(got.error.find("certificate"), std::string::npos) << got.error;
  EXPECT_EQ(body, "");
  EXPECT_EQ(got.ca_source, "system");

  ApplyNetworkPreferences("", pki_->ca_certificate.string());
  got = Get(nginx_->BaseUrl() + "/hello.txt", &body);
  EXPECT_EQ(got.status, 200) << got.error;
  EXPECT_EQ(got.ca_source, "preferences");
}

TEST_F(HttpsGetTest, AMissingBundleIsAnErrorNotAFallback) {
  ApplyNetworkPreferences("", (scratch_->path() / "no-such-ca.pem").string());
  std::string body;
  const HttpsResult got = Get(nginx_->BaseUrl() + "/hello.txt", &body);
  EXPECT_EQ(got.status, kHttpLocalError);
  EXPECT_NE(got.error.find("cannot load the CA bundle"), std::string::npos) << got.error;
}

// A bundle that is no bounded regular file of certificates is refused at once with the reason,
// from the environment and from the deployment file alike: a named pipe used to block the
// request in the TLS library outside its deadline and stop, for as long as no writer came.
TEST_F(HttpsGetTest, ABundleThatIsNoBoundedFileOfCertificatesIsRefusedAtOnce) {
  const std::filesystem::path dir = scratch_->path() / "bad-bundles";
  std::filesystem::create_directories(dir / "folder");
  const std::filesystem::path pipe = dir / "pipe.pem";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(dir / "huge.pem").close();
  std::filesystem::resize_file(dir / "huge.pem", kMaxCaBundleBytes + 1);  // sparse
  testing::WriteFileText(dir / "text.pem", "no certificate here\n");
  testing::WriteFileText(dir / "config.json", R"({"ca_bundle": "pipe.pem"})");
  struct Case {
    const char* source;  // where the bundle is named
    std::filesystem::path path;
    std::string reason;
  };
  const Case cases[] = {
      {"TALVO_CA_BUNDLE", pipe, "it is not a regular file"},
      {"talvo.json", pipe, "it is not a regular file"},
      {"TALVO_CA_BUNDLE", "/dev/zero", "it is not a regular file"},
      {"TALVO_CA_BUNDLE", dir / "folder", "it is a folder"},
      {"TALVO_CA_BUNDLE", dir / "missing.pem", "No such file or directory"},
      // 8 MiB = 8388608 bytes is the bound.
      {"TALVO_CA_BUNDLE", dir / "huge.pem", "it holds 8388609 bytes, more than the 8388608 allowed"},
      {"TALVO_CA_BUNDLE", dir / "text.pem", "it holds no certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    if (std::string_view(c.source) == "talvo.json") {
      ::unsetenv("TALVO_CA_BUNDLE");
      NetworkEnvironment::Set("TALVO_CONFIG", (dir / "config.json").string());
    } else {
      NetworkEnvironment::Set("TALVO_CA_BUNDLE", c.path.string());
    }
    // Bounded even where the request would wait on the pipe: after 20 s a writer opens it and
    // goes, which lets the reader go on, and the case fails.
    std::string body;
    std::future<HttpsResult> got = std::async(std::launch::async, [&] { return Get(nginx_->BaseUrl() + "/hello.txt", &body); });
    if (got.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the request waited on the bundle";
      const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    const HttpsResult result = got.get();
    EXPECT_EQ(result.status, kHttpLocalError);
    EXPECT_EQ(result.error,
              "cannot load the CA bundle \"" + c.path.string() + "\" (" + c.source + "): " + c.reason);
    EXPECT_EQ(body, "");
  }
}

TEST_F(HttpsGetTest, OnlyHttpsAddressesAndRedirectsAreFollowed) {
  std::string body;
  HttpsResult got = Get("http://127.0.0.1:" + std::to_string(nginx_->http_port()) + "/hello.txt", &body);
  EXPECT_EQ(got.status, kHttpLocalError);
  EXPECT_NE(got.error.find("only https"), std::string::npos);

  got = Get(nginx_->BaseUrl("tohttp/hello.txt"), &body, "Bearer s3cret-token");
  EXPECT_EQ(got.status, 302);
  EXPECT_NE(got.error.find("refused a redirect"), std::string::npos) << got.error;
  EXPECT_EQ(body, "");
  // Nothing went to the plain-http server.
  EXPECT_EQ(nginx_->AccessLog().find(std::to_string(nginx_->http_port()) + " /tohttp"), std::string::npos);
}

TEST_F(HttpsGetTest, AuthorizationIsSentToTheFirstHostOnlyAndRedirectsToAnotherHostDropIt) {
  std::string body;
  HttpsResult got = Get(nginx_->BaseUrl("token/secret.txt"), &body, "Bearer s3cret-token");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(body, "for the token only");
  got = Get(nginx_->BaseUrl("token/secret.txt"), &body);
  EXPECT_EQ(got.status, 401);

  got = Get(nginx_->BaseUrl("tohost/token/secret.txt"), &body, "Bearer s3cret-token");
  EXPECT_EQ(got.status, 401) << "the redirect to localhost must arrive without the token";
  const std::string log = nginx_->AccessLog();
  EXPECT_NE(log.find("/tohost/token/secret.txt \"Bearer s3cret-token\""), std::string::npos) << log;
  EXPECT_NE(log.find(" /token/secret.txt \"-\""), std::string::npos) << log;

  got = Get(nginx_->BaseUrl("tohost/hello.txt"), &body);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(body, "hello");
}

TEST_F(HttpsGetTest, ABodyAboveTheCapIsRefused) {
  std::string body;
  HttpsResult got = Get(nginx_->BaseUrl() + "/big.bin", &body, {}, 99999);
  EXPECT_TRUE(got.too_large);
  EXPECT_FALSE(got.error.empty());
  EXPECT_LE(body.size(), 99999u);
  got = Get(nginx_->BaseUrl() + "/big.bin", &body, {}, 100000);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(body.size(), 100000u);
}

TEST_F(HttpsGetTest, NetworkFailuresGiveNegativeStatuses) {
  std::string body;
  const int closed_port = testing::FreeLoopbackPort();
  HttpsResult got = Get("https://127.0.0.1:" + std::to_string(closed_port) + "/x", &body);
  EXPECT_EQ(got.status, kHttpConnectFailed);
  EXPECT_NE(got.error.find("cannot connect to 127.0.0.1:" + std::to_string(closed_port)), std::string::npos);

  got = Get("https://updates.talvo.invalid/x", &body);
  EXPECT_EQ(got.status, kHttpCannotResolve);
  EXPECT_EQ(got.error, "cannot resolve the host name \"updates.talvo.invalid\"");

  testing::MisbehavingServer stall(*pki_, testing::MisbehavingServer::Mode::kStall, "", "");
  got = Get(stall.BaseUrl() + "/x", &body);
  EXPECT_EQ(got.status, kHttpReadFailed) << got.error;
  EXPECT_NE(got.error.find("timed out"), std::string::npos);
}

// Runs one request in a program of its own (its SIGPIPE at the default, which the test
// process does not keep: a server of the test support ignores it); how it ended and what
// it printed.
std::pair<int, std::string> RunRequestInAChild(const std::string& url, const std::string& stop_after_ms,
                                               const std::filesystem::path& log) {
  std::vector<std::string> argv = {HTTPS_GET_CHILD_PROGRAM, url};
  if (!stop_after_ms.empty()) argv.push_back(stop_after_ms);
  std::filesystem::remove(log);
  testing::ChildProcess child(argv, log);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (child.Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return {child.Running() ? -1 : child.Status(), testing::ReadFileText(log)};
}

std::string Ending(int status) {
  if (status == -1) return "still running";
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

TEST_F(HttpsGetTest, APeerThatHangsUpOrAStopNeverRaisesSigpipe) {
  // Reads the first 10 bytes of each ClientHello and hangs up.
  int port = 0;
  const int listener = testing::ListenOnLoopback(&port);
  std::atomic<bool> done{false};
  std::thread hang_up([&] {
    while (!done) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      char hello[10];
      std::size_t got = 0;
      while (got < sizeof hello) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(fd, hello + got, sizeof hello - got, 0);
        if (n <= 0) break;
        got += std::size_t(n);
      }
      ::close(fd);
    }
  });
  testing::MisbehavingServer stall(*pki_, testing::MisbehavingServer::Mode::kStall, "", "");
  const std::string hang_up_url = "https://127.0.0.1:" + std::to_string(port) + "/x";
  struct Case {
    const char* label;
    std::string url, stop_after_ms, said;
  };
  const std::vector<Case> cases = {
      {"a server that hangs up mid-handshake", hang_up_url, "", "status -"},
      {"a stop while connecting to it", hang_up_url, "0", "status -"},
      {"a stop while a server stalls", stall.BaseUrl() + "/x", "300", "status -7: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [status, said] = RunRequestInAChild(c.url, c.stop_after_ms, scratch_->path() / "child.log");
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << Ending(status) << "\n" << said;
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
  }
  done = true;
  hang_up.join();
  ::close(listener);
}

TEST_F(HttpsGetTest, ThroughTheProxyWithCredentialsThatNeverShow) {
  testing::TinyProxy proxy(scratch_->path(), "pr0xy-pass");
  const std::string proxy_url = "http://ann:pr0xy-pass@127.0.0.1:" + std::to_string(proxy.port());
  NetworkEnvironment::Set("HTTPS_PROXY", proxy_url);
  std::string body;
  HttpsResult got = Get(nginx_->BaseUrl() + "/hello.txt", &body);
  EXPECT_EQ(got.status, 200) << got.error << proxy.Log();
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(got.proxy, "http://ann:***@127.0.0.1:" + std::to_string(proxy.port()));
  EXPECT_EQ(got.proxy_source, "HTTPS_PROXY");
  EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();

  // The preference wins over the environment; a wrong password fails
  // without the password in the message.
  ApplyNetworkPreferences("http://ann:wr0ng-pass@127.0.0.1:" + std::to_string(proxy.port()),
                          pki_->ca_certificate.string());
  got = Get(nginx_->BaseUrl() + "/hello.txt", &body);
  EXPECT_NE(got.status, 200);
  EXPECT_EQ(got.proxy_source, "preferences");
  EXPECT_EQ(got.error.find("wr0ng-pass"), std::string::npos) << got.error;
  EXPECT_EQ(got.proxy.find("wr0ng-pass"), std::string::npos);

  NetworkEnvironment::Set("NO_PROXY", "127.0.0.1");
  ApplyNetworkPreferences("", pki_->ca_certificate.string());
  got = Get(nginx_->BaseUrl() + "/hello.txt", &body);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.proxy_source, "none");
}

}  // namespace
}  // namespace common_drave
