#include "projector/projector_config_dialog_command.h"

#include "cinema/object.h"
#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"
#include "ui/command_icons.h"
#include "projector/projector_generator.h"

namespace talvo {

using namespace cinema;

bool RegisterProjectorGenerator() {
  return RegisterObjectPlugin(kProjectorGeneratorId, "Custom Projector", kObjectGenerator | kObjectCallAddExecution,
                              ProjectorGenerator::Alloc, "projector", GetCommandIcon(kIconGenerator).get(), 1);
}

bool RegisterProjectorBuilder() {
  return RegisterObjectPlugin(kProjectorBuilderId, "Projector Builder", kObjectGenerator,
                              PendingNodeData<ObjectData>::Alloc, "oprojectorbuilder", GetCommandIcon(kIconGenerator).get(), 0);
}

bool RegisterProjectorConfigCommand() {
  return RegisterCommandPlugin(kConfigCommandId, "Projector Configuration", kPluginHideInMenus,
                               GetCommandIcon(kIconConfigure).get(), "",
                               new PendingCommand("Projector Configuration"));
}

}  // namespace talvo
