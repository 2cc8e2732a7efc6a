/*
 * Registers the projector object, the builder object and the configuration command with the host,
 * each function returning whether that worked. The command opens the window and brings it back
 * with a saved layout. Registering it also fills the entry through which other code opens the
 * window, unless that entry is already set.
 */
#include "projector/projector_config_dialog_command.h"

#include <new>

#include "cinema/object.h"
#include "cinema/plugins.h"
#include "main/plugin_ids.h"
#include "ui/command_icons.h"
#include "projector/projector_builder.h"
#include "projector/projector_config_dialog.h"
#include "projector/projector_generator.h"
#include "projector/unbuilt_subsystems.h"
#include "ui/info_sheet_data.h"

namespace cinema {

// Opens the one configuration window for the current projector.
class ProjectorConfigDialogCommand : public CommandData {
 public:
  bool Execute(BaseDocument*) override { return talvo::OpenProjectorQuickConfig(nullptr); }
  bool RestoreLayout(void* secret) override {
    ProjectorQuickConfigDialog& dialog = talvo::GetQuickConfigDialog();
    // A window that is already open is left alone. Otherwise its target is resolved first, so that
    // the restored window has a projector to show from the start.
    if (dialog.IsOpen()) return true;
    dialog.ResolveTarget();
    return dialog.RestoreLayout(talvo::kConfigCommandId, 0, secret);
  }
};

}  // namespace cinema

namespace talvo {

using namespace cinema;

bool RegisterProjectorGenerator() {
  return RegisterObjectPlugin(kProjectorGeneratorId, "Custom Projector", kObjectGenerator | kObjectCallAddExecution,
                              ProjectorGenerator::Alloc, "projector", GetCommandIcon(kIconGenerator).get(), 1);
}

bool RegisterProjectorBuilder() {
  return RegisterObjectPlugin(kProjectorBuilderId, "Projector Builder", kObjectGenerator,
                              ProjectorBuilder::Alloc, "oprojectorbuilder", GetCommandIcon(kIconGenerator).get(), 0);
}

bool RegisterProjectorConfigCommand() {
  // The non-throwing form turns a failed allocation into a failed registration instead of an
  // exception.
  auto* command = new (std::nothrow) ProjectorConfigDialogCommand;
  if (!command) return false;
  // The projector's button and its queued job reach the window through this entry.
  if (!GetUnbuiltSubsystems().open_projector_quick_config)
    GetUnbuiltSubsystems().open_projector_quick_config = [](BaseObject* op) {
      // Without an object the current selection decides what the window opens for.
      if (op)
        OpenProjectorQuickConfig(op);
      else
        OpenQuickConfigForSelection();
    };
  return RegisterCommandPlugin(kConfigCommandId, "Projector Configuration", kPluginHideInMenus,
                               GetCommandIcon(kIconConfigure).get(),
                               "Open the floating Projector Configuration panel for the selected projector", command);
}

}  // namespace talvo
