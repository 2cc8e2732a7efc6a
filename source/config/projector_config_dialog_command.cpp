/*
 * Registers the Projector Builder object and the configuration command, and connects projectors to
 * the configuration window. The command and the installed opener both end in talvo functions that
 * use the one window of the process, so several ways in never give several windows. Registration
 * has to run before a projector's button is pressed, because the opener is installed there.
 */
#include "config/projector_config_dialog_command.h"

#include <new>

#include "cinema/object.h"
#include "cinema/plugins.h"
#include "config/projector_builder.h"
#include "config/projector_config_dialog.h"
#include "core/command_icons.h"
#include "core/info_sheet_data.h"
#include "core/plugin_ids.h"
#include "projector/installed_calls.h"

namespace cinema {

// Opens the one configuration window for the current projector.
class ProjectorConfigDialogCommand : public CommandData {
 public:
  bool Execute(BaseDocument*) override { return talvo::OpenProjectorQuickConfig(nullptr); }
  bool RestoreLayout(void* secret) override {
    ProjectorQuickConfigDialog& dialog = talvo::GetQuickConfigDialog();
    // A window that is already open counts as restored; otherwise the target is resolved first, so
    // the layout is restored for the current projector.
    if (dialog.IsOpen()) return true;
    dialog.ResolveTarget();
    return dialog.RestoreLayout(talvo::kConfigCommandId, 0, secret);
  }
};

}  // namespace cinema

namespace talvo {

using namespace cinema;

bool RegisterProjectorBuilder() {
  return RegisterObjectPlugin(kProjectorBuilderId, "Projector Builder", kObjectGenerator,
                              ProjectorBuilder::Alloc, "oprojectorbuilder", GetCommandIcon(kIconGenerator).get(), 0);
}

bool RegisterProjectorConfigCommand() {
  // A failed allocation gives null here instead of throwing, and is reported as a failed
  // registration.
  auto* command = new (std::nothrow) ProjectorConfigDialogCommand;
  if (!command) return false;
  // The projector's button and its queued job reach the window through this entry.
  if (!ProjectorQuickConfigOpener().Installed())
    ProjectorQuickConfigOpener().Install([](BaseObject* op) {
      // The button passes its own projector; null means the current selection decides.
      if (op)
        OpenProjectorQuickConfig(op);
      else
        OpenQuickConfigForSelection();
    });
  return RegisterCommandPlugin(kConfigCommandId, "Projector Configuration", kPluginHideInMenus,
                               GetCommandIcon(kIconConfigure).get(),
                               "Open the floating Projector Configuration panel for the selected projector", command);
}

}  // namespace talvo
