#include "catalog/catalog_commands.h"

#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"
#include "ui/command_icons.h"

namespace talvo {

bool RegisterCatalogCommand() {
  return cinema::RegisterCommandPlugin(kCatalogCommandId, "Projector Catalog", 0, GetCommandIcon(kIconCatalog).get(),
                                       "Search the catalog and add a projector with its default lens",
                                       new PendingCommand("Projector Catalog"));
}

bool RegisterProjectorSearchCommand() {
  return cinema::RegisterCommandPlugin(kSearchCommandId, "Projector Search", 0, GetCommandIcon(kIconSearch).get(), "",
                                       new PendingCommand("Projector Search"));
}

}  // namespace talvo
