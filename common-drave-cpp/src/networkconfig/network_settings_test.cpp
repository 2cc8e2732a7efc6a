/*
 * Checks which source wins for each network setting, how the deployment file is found and parsed,
 * and the arithmetic of the download deadline. The fixture tests start without a deployment file,
 * network variables or preferences, then add sources and look at the value and, for proxy and CA
 * bundle, its reported source. State builds up within a test, so the order of its steps matters.
 * The host matching and deadline tests call pure functions and need no fixture.
 */
#include "networkconfig/network_settings.h"

#include <gtest/gtest.h>

#include "networkconfig/deployment_config.h"
#include "networkconfig/network_test_support.h"

namespace common_drave {
namespace {

using testing::NetworkEnvironment;

class NetworkSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = dir_.path() / "talvo.json";
    // Only the path is set here; the file does not exist until a test calls WriteConfig, and each
    // later call replaces its whole content.
    NetworkEnvironment::Set("TALVO_CONFIG", config_.string());
    ApplyNetworkPreferences("", "");
  }
  // Preferences are process-wide and outlive the fixture, so they are blanked again for whichever
  // test runs next.
  void TearDown() override { ApplyNetworkPreferences("", ""); }
  void WriteConfig(const std::string& json) { testing::WriteFileText(config_, json); }

  // Its constructor clears the variables before SetUp sets TALVO_CONFIG, and its destructor
  // restores them, which also undoes the changes tests make to the names it saved.
  NetworkEnvironment environment_;
  testing::ScratchDir dir_;
  std::filesystem::path config_;
};

TEST_F(NetworkSettingsTest, TheDeploymentFileIsFoundByEnvironmentThenProgramDataThenEtc) {
  EXPECT_EQ(DeploymentConfigPath(), config_);
  ::unsetenv("TALVO_CONFIG");
  NetworkEnvironment::Set("PROGRAMDATA", "/srv/programdata");
  EXPECT_EQ(DeploymentConfigPath(), std::filesystem::path("/srv/programdata/talvo.json"));
  // An empty PROGRAMDATA is treated like an unset one, so the lookup moves on to /etc.
  NetworkEnvironment::Set("PROGRAMDATA", "");
  EXPECT_EQ(DeploymentConfigPath(), std::filesystem::path("/etc/talvo/talvo.json"));
}

TEST_F(NetworkSettingsTest, DeploymentFileStates) {
  DeploymentConfig c = ReadDeploymentConfig();
  EXPECT_FALSE(c.read);
  EXPECT_EQ(c.error, "") << "a missing file is not an error";

  // The unknown key "other" holds a number, yet the file is still accepted; the type check below
  // concerns known keys.
  WriteConfig(R"({"server": "https://db.example", "proxy": "proxy:3128", "ca_bundle": "/etc/ca.pem",
                  "database": "x", "token": "t0k", "other": 5})");
  c = ReadDeploymentConfig();
  EXPECT_TRUE(c.read);
  EXPECT_EQ(c.server, "https://db.example");
  EXPECT_EQ(c.proxy, "proxy:3128");
  EXPECT_EQ(c.ca_bundle, "/etc/ca.pem");
  EXPECT_EQ(c.database, "x");
  EXPECT_EQ(c.token, "t0k");

  // An array instead of an object, cut-off JSON and two known keys of the wrong type: each leaves
  // the file unread with an error, unlike the missing file above, which has none.
  for (const char* bad : {"[1]", "{", "{\"server\": 3}", "{\"token\": true}"}) {
    WriteConfig(bad);
    c = ReadDeploymentConfig();
    EXPECT_FALSE(c.read) << bad;
    EXPECT_FALSE(c.error.empty()) << bad;
    EXPECT_EQ(c.server, "") << bad;
  }
  WriteConfig("{\"server\": 3}");
  EXPECT_NE(ReadDeploymentConfig().error.find("\"server\" must be a string"), std::string::npos);
  // The 70000-character value alone exceeds 64 KiB (65536 bytes), so the size limit is what the
  // error reports.
  WriteConfig("{\"server\": \"" + std::string(70000, 'a') + "\"}");
  EXPECT_NE(ReadDeploymentConfig().error.find("64 KiB"), std::string::npos);
}

TEST_F(NetworkSettingsTest, ServerAddressAndTokenOrder) {
  EXPECT_EQ(ResolveServerBaseUrl(), "https://updates.talvo.invalid");
  EXPECT_EQ(ResolveUpdateServerToken(), "");
  WriteConfig(R"({"server": "https://file.example", "token": "file-token"})");
  EXPECT_EQ(ResolveServerBaseUrl(), "https://file.example");
  EXPECT_EQ(ResolveUpdateServerToken(), "file-token");
  // Empty variables must not hide the file's values.
  NetworkEnvironment::Set("TALVO_SERVER", "");
  NetworkEnvironment::Set("TALVO_TOKEN", "");
  EXPECT_EQ(ResolveServerBaseUrl(), "https://file.example");
  EXPECT_EQ(ResolveUpdateServerToken(), "file-token");
  NetworkEnvironment::Set("TALVO_SERVER", "https://env.example/");
  NetworkEnvironment::Set("TALVO_TOKEN", "env-token");
  EXPECT_EQ(ResolveServerBaseUrl(), "https://env.example/");
  EXPECT_EQ(ResolveUpdateServerToken(), "env-token");
  ::unsetenv("TALVO_SERVER");
  // With TALVO_SERVER removed the file is consulted again, and its empty "server" falls through to
  // the default.
  WriteConfig(R"({"server": ""})");
  EXPECT_EQ(ResolveServerBaseUrl(), "https://updates.talvo.invalid");
}

TEST_F(NetworkSettingsTest, ProxyOrderAndSources) {
  EXPECT_EQ(ResolveProxy("db.example", ReadDeploymentConfig()).source, "none");
  // Last of the four proxy variables tried, so setting HTTPS_PROXY next takes over while this one
  // stays set.
  NetworkEnvironment::Set("all_proxy", "http://all:1");
  EXPECT_EQ(ResolveProxy("db.example", ReadDeploymentConfig()).source, "all_proxy");
  NetworkEnvironment::Set("HTTPS_PROXY", "http://env:2");
  ProxyChoice p = ResolveProxy("db.example", ReadDeploymentConfig());
  EXPECT_EQ(p.proxy, "http://env:2");
  EXPECT_EQ(p.source, "HTTPS_PROXY");
  // The blank after the comma is trimmed and the leading dot dropped, leaving "example": it
  // matches db.example as a domain suffix, but not db.example.org.
  NetworkEnvironment::Set("NO_PROXY", "localhost, .example");
  EXPECT_EQ(ResolveProxy("db.example", ReadDeploymentConfig()).proxy, "");
  EXPECT_EQ(ResolveProxy("db.example.org", ReadDeploymentConfig()).proxy, "http://env:2");
  // NO_PROXY still names db.example here, yet the file's proxy is used, because the exclusion
  // lists cover only proxies from the environment.
  WriteConfig(R"({"proxy": "http://file:3"})");
  p = ResolveProxy("db.example", ReadDeploymentConfig());
  EXPECT_EQ(p.proxy, "http://file:3");
  EXPECT_EQ(p.source, "talvo.json");
  ApplyNetworkPreferences("  http://pref:4 ", "");
  p = ResolveProxy("db.example", ReadDeploymentConfig());
  EXPECT_EQ(p.proxy, "http://pref:4");
  EXPECT_EQ(p.source, "preferences");
}

TEST_F(NetworkSettingsTest, CaBundleOrderAndSources) {
  EXPECT_EQ(ResolveCaBundle(ReadDeploymentConfig()).source, "system");
  EXPECT_EQ(ResolveCaBundle(ReadDeploymentConfig()).path, "");
  // Sources are added from weakest to strongest and left in place, so each check shows the new one
  // overriding those before it.
  NetworkEnvironment::Set("SSL_CERT_FILE", "/ssl.pem");
  EXPECT_EQ(ResolveCaBundle(ReadDeploymentConfig()).source, "SSL_CERT_FILE");
  WriteConfig(R"({"ca_bundle": "/file.pem"})");
  EXPECT_EQ(ResolveCaBundle(ReadDeploymentConfig()).path, "/file.pem");
  EXPECT_EQ(ResolveCaBundle(ReadDeploymentConfig()).source, "talvo.json");
  NetworkEnvironment::Set("TALVO_CA_BUNDLE", "/env.pem");
  EXPECT_EQ(ResolveCaBundle(ReadDeploymentConfig()).source, "TALVO_CA_BUNDLE");
  ApplyNetworkPreferences("", "/pref.pem");
  const CaBundleChoice c = ResolveCaBundle(ReadDeploymentConfig());
  EXPECT_EQ(c.path, "/pref.pem");
  EXPECT_EQ(c.source, "preferences");
  std::string proxy, certificate;
  GetNetworkPreferences(&proxy, &certificate);
  EXPECT_EQ(certificate, "/pref.pem");
}

TEST(NoProxyMatches, HostsAndDomains) {
  EXPECT_TRUE(NoProxyMatches("*", "anything"));
  EXPECT_TRUE(NoProxyMatches("a.com,B.org", "b.org"));
  EXPECT_TRUE(NoProxyMatches(".corp", "db.corp"));
  EXPECT_TRUE(NoProxyMatches("corp", "x.db.corp"));
  // The suffix matches but no dot precedes it, so this is another name and not a host inside
  // "corp".
  EXPECT_FALSE(NoProxyMatches("corp", "notcorp"));
  EXPECT_FALSE(NoProxyMatches("", "host"));
  EXPECT_FALSE(NoProxyMatches(" , ", "host"));
}

TEST(DatabaseDownloadDeadline, GivesTheBaseTimePlusTheSizeAtTheFloorRate) {
  NetworkTimeouts t;
  EXPECT_EQ(t.manifest_total, std::chrono::seconds(60));
  EXPECT_EQ(DatabaseDownloadDeadline(t, 0), std::chrono::seconds(60));
  EXPECT_EQ(DatabaseDownloadDeadline(t, 32 * 1024), std::chrono::seconds(61));
  // 512 MiB at 32 KiB per second is 16384 seconds, on top of the 60-second base.
  EXPECT_EQ(DatabaseDownloadDeadline(t, 512ull << 20), std::chrono::seconds(60 + 16384));
  t.database_total = std::chrono::milliseconds(500);
  t.database_floor_rate = 3;
  EXPECT_EQ(DatabaseDownloadDeadline(t, 1), std::chrono::milliseconds(500 + 334));  // rounded up
  t.database_floor_rate = 0;  // read as 1 byte per second
  // Two bytes at 1 byte per second take 2000 ms, plus the 500 ms base set above.
  EXPECT_EQ(DatabaseDownloadDeadline(t, 2), std::chrono::milliseconds(2500));
  // About 9.2e18 bytes at 1 byte per second would need more milliseconds than int64_t holds, so
  // the transfer time is capped at 2^50 ms before the base is added.
  EXPECT_GT(DatabaseDownloadDeadline(t, UINT64_MAX / 2).count(), 0) << "no overflow";
}

}  // namespace
}  // namespace common_drave
