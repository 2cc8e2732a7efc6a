// The start-up database update, the network preference override and the connection test.
#pragma once

#include <stop_token>
#include <string>

#include "database/force_database_download_command.h"
#include "networkconfig/connection_report.h"
#include "networkconfig/network_settings.h"

namespace talvo {

using common_drave::ApplyNetworkPreferences;
using common_drave::ConnectionReport;
using common_drave::GetNetworkPreferences;

// The start-up line when no update server is configured, and how to configure one.
inline constexpr const char* kUpdatesOffMessage =
    "updates are off: no update server is configured (set TALVO_SERVER, or \"server\" in the talvo.json "
    "named by TALVO_CONFIG, in PROGRAMDATA or in /etc/talvo, to turn them on)";

// Runs on the detached start-up thread: the start-up sync of the plug-in's database. With
// no update server configured it is not attempted (one line says so); with the switch off the
// check is skipped (and logged) when a local database exists; without one the first download
// runs anyway. The outcome is posted to the main thread's console. A
// stop request (the module's end) ends the downloads at once.
void RunStartupUpdateCheck(const bool* check_enabled, std::stop_token stop = {});

// Tests the connection to the update server's manifest on the selected channel.
ConnectionReport TestServerConnection();

}  // namespace talvo
