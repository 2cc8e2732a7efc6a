#include "projector/projector_config_dialog_command.h"

#include "cinema/object.h"
#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"
#include "ui/command_icons.h"
#include "projector/projector_builder.h"
#include "projector/projector_generator.h"
#include "ui/info_sheet_data.h"

namespace talvo {

using namespace cinema;

bool RegisterAmGadgets() {
  struct Gadget {
    Int32 data_type, gui;
    const char* name;
  };
  for (const Gadget& g : {Gadget{kInfoSheetDataId, kInfoSheetGuiId, "Projector Info Sheet"},
                          Gadget{kCalcBlockDataId, kCalcBlockGuiId, "Projector Calculation Block"},
                          Gadget{kTrScaleDataId, kTrScaleGuiId, "Projector Throw Ratio Scale"}}) {
    CustomDataTypeClass* data_class = g.data_type == kInfoSheetDataId
                                          ? static_cast<CustomDataTypeClass*>(new InfoSheetDataClass)
                                          : new PendingCustomDataClass(g.data_type);
    if (!RegisterCustomDataTypePlugin(g.name, 8, data_class, 0)) return false;
    if (!RegisterCustomGuiPlugin(g.name, 0, new PendingCustomGui(g.gui, g.data_type))) return false;
  }
  return true;
}

bool RegisterProjectorGenerator() {
  return RegisterObjectPlugin(kProjectorGeneratorId, "Custom Projector", kObjectGenerator | kObjectCallAddExecution,
                              ProjectorGenerator::Alloc, "projector", GetCommandIcon(kIconGenerator).get(), 1);
}

bool RegisterProjectorBuilder() {
  return RegisterObjectPlugin(kProjectorBuilderId, "Projector Builder", kObjectGenerator,
                              ProjectorBuilder::Alloc, "oprojectorbuilder", GetCommandIcon(kIconGenerator).get(), 0);
}

bool RegisterProjectorConfigCommand() {
  return RegisterCommandPlugin(kConfigCommandId, "Projector Configuration", kPluginHideInMenus,
                               GetCommandIcon(kIconConfigure).get(), "",
                               new PendingCommand("Projector Configuration"));
}

}  // namespace talvo
