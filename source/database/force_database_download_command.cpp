/*
 * Runs a forced update of the projector database when the host calls the command, then reports the
 * result as a console line and as a message dialog. Execute gets the outcome from ForceUpdate and
 * passes it to ForceUpdateDialogText, which builds the text without calling the host. A notice
 * about the deployment file is added to both reports.
 */
#include "database/force_database_download_command.h"

#include "cinema/console.h"
#include "cinema/dialogs.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"
#include "database/database_update.h"
#include "networkconfig/deployment_config.h"
#include "records/ascii.h"

namespace talvo {

namespace {

class ForceDatabaseDownloadCommand : public cinema::CommandData {
 public:
  bool Execute(cinema::BaseDocument*) override {
    std::string version, error;
    bool needs_newer_plugin = false;
    const bool ok = ForceUpdate(&version, &error, &needs_newer_plugin);
    // A deployment file that could not be used explains an unexpected server or proxy.
    const std::string notice = common_drave::DeploymentConfigNotice(common_drave::ReadDeploymentConfig());
    // The second mark takes an empty string when there is no notice, so the argument count always
    // fits the format.
    cinema::ApplicationOutput("[Projector] forced database update -- @@",
                              ok ? "version " + common_drave::EscapeControlCharacters(version) : error,
                              notice.empty() ? "" : "; " + notice);
    std::string text = ForceUpdateDialogText(ok, version, error, needs_newer_plugin);
    if (!notice.empty()) text += "\n\n" + notice + ".";
    cinema::MessageDialog(cinema::String(text));
    // True after a failed update as well: the dialog has already told the user.
    return true;
  }
};

}  // namespace

std::string ForceUpdateDialogText(bool ok, const std::string& version, const std::string& error,
                                  bool needs_newer_plugin) {
  // Success ignores error and needs_newer_plugin. An empty version still gives a full sentence,
  // ending in "Version ?.".
  if (ok)
    return "The projector database is up to date.\n\nVersion " +
           (version.empty() ? "?" : common_drave::EscapeControlCharacters(version)) + ".";
  std::string text = "The projector database could not be updated.\n\n" + error;
  if (needs_newer_plugin) text += "\n\nInstall a newer version of the plugin to read the server's database.";
  text += "\n\nThe database in use stays as it was.";
  return text;
}

bool RegisterForceDatabaseDownloadCommand() {
  return cinema::RegisterCommandPlugin(kForceDatabaseUpdateId, "Force Database Update", 0,
                                       GetCommandIcon(kIconDatabaseUpdate).get(),
                                       "Download the whole projector database from the update server now",
                                       new ForceDatabaseDownloadCommand);
}

}  // namespace talvo
