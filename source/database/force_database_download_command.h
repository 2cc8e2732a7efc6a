// The "Force Database Update" command: downloads the whole database now and shows the outcome.
#pragma once

#include <string>

namespace talvo {

bool RegisterForceDatabaseDownloadCommand();

// The text of the message dialog after a forced update.
std::string ForceUpdateDialogText(bool ok, const std::string& version, const std::string& error,
                                  bool needs_newer_plugin);

}  // namespace talvo
