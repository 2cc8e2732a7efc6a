// libFuzzer target: the deployment file "talvo.json" as an administrator may leave it. The input
// is written to a private folder and read through the reader; what it keeps must be what the
// JSON says, a refused file keeps nothing, and the choices made from it (server, proxy, CA
// bundle) read as a connection reads them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "networkconfig/deployment_config.h"
#include "networkconfig/network_settings.h"
#include "networkconfig/url.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::filesystem::path& InputPath() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "deployment_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern) / "talvo.json";
  }();
  return path;
}

// What the file should give for a key: absent (null or missing), a text, or a refusal.
enum class Field { kAbsent, kText, kRefused };

Field Expect(const nlohmann::json& doc, const char* key, std::string* text) {
  const auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return Field::kAbsent;
  if (!it->is_string()) return Field::kRefused;
  *text = it->get<std::string>();
  return Field::kText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace common_drave;
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    Check(bool(out.flush()));
  }
  const DeploymentConfig config = ReadDeploymentConfig(InputPath());
  Check(config.path == InputPath());
  Check(config.read != !config.error.empty());
  Check(DeploymentConfigNotice(config).empty() == config.error.empty());
  if (!config.read) {
    Check(config.server.empty() && config.proxy.empty() && config.ca_bundle.empty() && config.database.empty() &&
          config.token.empty());
    Check(config.error.starts_with(InputPath().string() + ": "));
  }

  // The same text read independently.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  bool usable = size <= 64 * 1024 && !doc.is_discarded() && doc.is_object();
  std::string server, proxy, ca_bundle, database, token;
  if (usable) {
    for (const auto& [key, value] : {std::pair{"server", &server}, std::pair{"proxy", &proxy},
                                     std::pair{"ca_bundle", &ca_bundle}, std::pair{"database", &database},
                                     std::pair{"token", &token}})
      if (Expect(doc, key, value) == Field::kRefused) usable = false;
  }
  Check(config.read == usable);
  if (!usable) return 0;
  Check(config.server == server && config.proxy == proxy && config.database == database && config.token == token);
  if (ca_bundle.empty()) {
    Check(config.ca_bundle.empty());
  } else {
    Check(std::filesystem::path(config.ca_bundle).is_absolute());
    Check(config.ca_bundle.ends_with(ca_bundle));
  }

  // The choices a connection makes from the file, without preferences.
  ApplyNetworkPreferences("", "");
  const ProxyChoice choice = ResolveProxy("updates.example.com", config);
  if (choice.source == "talvo.json") {
    Check(!choice.proxy.empty() && config.proxy.find(choice.proxy) != std::string::npos);
    const Result<ParsedUrl> proxy_url = ParseUrl(choice.proxy, "http");
    if (proxy_url) Check(!proxy_url->host.empty());
    (void)RedactUrl(choice.proxy);
  }
  const CaBundleChoice ca = ResolveCaBundle(config);
  if (ca.source == "talvo.json") Check(ca.path == config.ca_bundle);
  const Result<ParsedUrl> server_url = ParseUrl(config.server);
  if (server_url) Check(server_url->port >= 1 && server_url->port <= 65535);
  return 0;
}
