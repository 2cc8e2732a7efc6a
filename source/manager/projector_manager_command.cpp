/*
 * Registers a command plugin whose execution opens the manager dialog without blocking the
 * application. The dialog is a member of the command object, so opening and layout restoring work
 * on the same instance. Registration returns false when the command cannot be allocated, and
 * otherwise whatever the plugin call reports.
 */
#include "manager/projector_manager_command.h"

#include <new>

#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"
#include "manager/projector_manager_dialog.h"

namespace cinema {

// Opens the manager window beside the application; the dialog lives as long as the command.
class ProjectorManagerCommand : public CommandData {
 public:
  bool Execute(BaseDocument*) override {
    return dialog.Open(kDialogAsync, talvo::kProjectorManagerCommandId, kDialogDefaultPosition, kDialogDefaultPosition,
                       500, 560);
  }
  // The id here has to be the one Execute opens the dialog with, because a saved layout finds its
  // window by that id.
  bool RestoreLayout(void* secret) override {
    return dialog.RestoreLayout(talvo::kProjectorManagerCommandId, 0, secret);
  }

  ProjectorManagerDialog dialog;
};

}  // namespace cinema

namespace talvo {

using namespace cinema;

bool RegisterProjectorManagerCommand() {
  ProjectorManagerCommand* command = new (std::nothrow) ProjectorManagerCommand;
  if (!command) return false;
  return RegisterCommandPlugin(kProjectorManagerCommandId, "Projector Manager", 0, GetCommandIcon(kIconManager).get(),
                               "Every projector in the scene on one list: what each one sees, whether it is active, "
                               "whether its lamp is on, whether it projects its slide or a flat colour -- plus lock, "
                               "solo and groups.",
                               command);
}

}  // namespace talvo
