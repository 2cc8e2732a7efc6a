#include "database/startup_update.h"

#include <mutex>

#include "cinema/console.h"
#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"
#include "projector/projector_scenehook.h"
#include "projectordatabase/database_registry.h"

namespace talvo {

namespace {

struct NetworkPreferences {
  std::mutex mutex;
  std::string proxy;
  std::string certificate;
};

NetworkPreferences& GetNetwork() {
  static NetworkPreferences prefs;
  return prefs;
}

const char* RegistryStatusText(int32_t status) {
  using R = common_drave::ProjectorDatabaseRegistry;
  switch (status) {
    case R::kStatusLoaded: return "loaded";
    case R::kStatusNoFile: return "no database file found";
    case R::kStatusUnsupportedSchema: return "unsupported schema";
    case R::kStatusNotADatabase: return "not a database";
    case R::kStatusLoadFailed: return "load failed";
    default: return "not asked";
  }
}

}  // namespace

bool RegisterForceDatabaseDownloadCommand() {
  return cinema::RegisterCommandPlugin(kForceDatabaseUpdateId, "Force Database Update", 0, nullptr, "",
                                       new PendingCommand("Force Database Update"));
}

void RunStartupUpdateCheck(const bool* check_enabled) {
  if (!check_enabled || !*check_enabled) {
    cinema::ApplicationOutput("[Projector] start-up database update check skipped (switched off)");
    return;
  }
  const auto db = GetSharedProjectorDatabase();
  const int32_t status = common_drave::GetProjectorDatabaseRegistry().Status();
  const std::wstring path = GetProjectorDatabasePath();
  cinema::ApplicationOutput("[Projector] start-up database update check is not built; database: @@@", RegistryStatusText(status),
                            db ? " " : "", db ? std::filesystem::path(path).string() : std::string());
}

void ApplyNetworkPreferences(const std::string& proxy, const std::string& certificate_path) {
  auto& n = GetNetwork();
  std::lock_guard lock(n.mutex);
  n.proxy = proxy;
  n.certificate = certificate_path;
}

ConnectionReport TestServerConnection() {
  ConnectionReport report;
  report.message = "The connection test is not available in this build.";
  GetNetworkPreferences(&report.proxy_used, &report.company_certificate);
  if (!report.proxy_used.empty()) report.proxy_source = "preferences";
  return report;
}

void GetNetworkPreferences(std::string* proxy, std::string* certificate_path) {
  auto& n = GetNetwork();
  std::lock_guard lock(n.mutex);
  if (proxy) *proxy = n.proxy;
  if (certificate_path) *certificate_path = n.certificate;
}

}  // namespace talvo
