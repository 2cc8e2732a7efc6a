/*
 * Locates a machine-wide JSON settings file, checks it and turns it into a DeploymentConfig. The
 * reader refuses a file by kind and size before opening it, then parses the whole text and fills a
 * copy of the result. That copy is returned only when each key looked up is acceptable, so a
 * refused file gives its path and an error but no settings.
 */
#include "networkconfig/deployment_config.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

namespace common_drave {
namespace {

// Inclusive limit: 65536 bytes are still read, 65537 are refused.
constexpr std::uintmax_t kMaxDeploymentFileBytes = 64 * 1024;

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::filesystem::path DeploymentConfigPath() {
  if (const char* path = NonEmptyEnv("TALVO_CONFIG")) return std::filesystem::path(path);
  if (const char* folder = NonEmptyEnv("PROGRAMDATA")) return std::filesystem::path(folder) / "talvo.json";
  return "/etc/talvo/talvo.json";
}

DeploymentConfig ReadDeploymentConfig() { return ReadDeploymentConfig(DeploymentConfigPath()); }

DeploymentConfig ReadDeploymentConfig(const std::filesystem::path& path) {
  DeploymentConfig config;
  config.path = path;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return config;
  const auto fail = [&](std::string message) {
    config.error = path.string() + ": " + message;
    return config;
  };
  // Tested before opening, since opening a named pipe could block.
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail("cannot read the file size");
  if (size > kMaxDeploymentFileBytes) return fail("larger than 64 KiB");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be opened");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The false turns off parse exceptions, so bad syntax comes back as a discarded value.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  // Filled apart from config, which fail returns: {"server":"a","proxy":5} ends with an error and
  // an empty server.
  DeploymentConfig values = config;
  for (const auto& [key, field] : {std::pair{"server", &values.server}, std::pair{"proxy", &values.proxy},
                                   std::pair{"ca_bundle", &values.ca_bundle},
                                   std::pair{"database", &values.database}, std::pair{"token", &values.token}}) {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) continue;
    if (!it->is_string()) return fail(std::string("\"") + key + "\" must be a string");
    *field = it->get<std::string>();
  }
  // An empty path also counts as relative, so without the first test an unset bundle would become
  // the folder. Beside /etc/talvo/talvo.json, "ca.pem" becomes /etc/talvo/ca.pem.
  if (!values.ca_bundle.empty() && std::filesystem::path(values.ca_bundle).is_relative())
    values.ca_bundle = (path.parent_path() / values.ca_bundle).string();
  values.read = true;
  return values;
}

std::string DeploymentConfigNotice(const DeploymentConfig& config) {
  return config.error.empty() ? std::string() : "The deployment file was not used: " + config.error;
}

}  // namespace common_drave
