#pragma once

#include <filesystem>
#include <string>

namespace common_drave {

// The deployment file "talvo.json" that an administrator places for every
// user of a machine.
struct DeploymentConfig {
  std::filesystem::path path;  // the file that was looked for
  bool read = false;           // the file existed and parsed
  std::string error;           // why an existing file could not be used; empty otherwise
  std::string server;
  std::string proxy;
  std::string ca_bundle;  // a relative path is taken from the file's folder
  std::string database;
  std::string token;  // never logged, shown or written anywhere
};

// TALVO_CONFIG when set and not empty; else "talvo.json" in PROGRAMDATA when
// set and not empty; else /etc/talvo/talvo.json.
std::filesystem::path DeploymentConfigPath();

// Reads the file at DeploymentConfigPath(). A missing file is not an error:
// read stays false and error empty.
DeploymentConfig ReadDeploymentConfig();
DeploymentConfig ReadDeploymentConfig(const std::filesystem::path& path);

// For the user when an existing file could not be used: "The deployment file
// was not used: " + the file and why; empty otherwise.
std::string DeploymentConfigNotice(const DeploymentConfig& config);

}  // namespace common_drave
