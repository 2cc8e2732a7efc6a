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

// Runs on the detached start-up thread: the start-up sync of the plug-in's database. With
// the switch off the check is skipped (and logged) when a local database exists; without
// one the first download runs anyway. The outcome is posted to the main thread's console. A
// stop request (the module's end) ends the downloads at once.
void RunStartupUpdateCheck(const bool* check_enabled, std::stop_token stop = {});

// Tests the connection to the update server's manifest on the selected channel.
ConnectionReport TestServerConnection();

}  // namespace talvo
