// The plug-in's database update: the database folder under the plug-in root, the channel,
// the status check and the forced download that the harness and the command run.
#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

#include "projectordatabase/database_service.h"

namespace talvo {

inline constexpr const char* kPluginRootNotSetMessage = "Plugin root path is not set.";

// "modules/common_drave/data/db" under the plug-in root; empty while the root is not set.
std::filesystem::path DatabaseFolder();

// 1 (beta) when the host configuration variable g_talvo_beta_database is "1" or "true",
// else 0 (production).
int32_t SelectedDatabaseChannel();

struct DatabaseStatus {
  bool ok = false;
  bool has_update = false;
  bool needs_newer_plugin = false;
  std::string local_version;
  std::string remote_version;
  std::string error;
};

// The update check without download for the plug-in's database folder.
DatabaseStatus CheckDatabaseStatus();

// The forced download, synchronously on the calling thread. Always sets *needs_newer_plugin;
// on success sets *version and returns true, else sets *error and returns false.
bool ForceUpdate(std::string* version, std::string* error, bool* needs_newer_plugin);

// One sync of the plug-in's database in the given mode (the root must be set). A stop
// request ends its downloads at once.
common_drave::DatabaseSyncOutcome SyncPluginDatabase(int32_t mode, bool automatic_check,
                                                     std::stop_token stop = {});

}  // namespace talvo
