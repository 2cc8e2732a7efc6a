/*
 * Registers two commands whose dialogs are absent from this build, so that running either one
 * opens a message saying so. Both share one command class that differs only in the name it is
 * given.
 */
#include "catalog/catalog_commands.h"

#include <string>

#include "cinema/dialogs.h"
#include "cinema/plugins.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"

namespace talvo {

namespace {

// A command whose dialog is not in this build: running it says so.
class CatalogCommand : public cinema::CommandData {
 public:
  explicit CatalogCommand(std::string name) : name_(std::move(name)) {}
  // The document is not used. Returning true reports the command as carried out, although all it
  // did was show the message.
  bool Execute(cinema::BaseDocument*) override {
    cinema::MessageDialog(cinema::String(name_ + " is not available in this build."));
    return true;
  }

 private:
  // Starts the message, so it is given the same text as the registered name.
  std::string name_;
};

}  // namespace

bool RegisterCatalogCommand() {
  return cinema::RegisterCommandPlugin(kCatalogCommandId, "Projector Catalog", 0, GetCommandIcon(kIconCatalog).get(),
                                       "Search the catalog and add a projector with its default lens",
                                       new CatalogCommand("Projector Catalog"));
}

bool RegisterProjectorSearchCommand() {
  return cinema::RegisterCommandPlugin(kSearchCommandId, "Projector Search", 0, GetCommandIcon(kIconSearch).get(), "",
                                       new CatalogCommand("Projector Search"));
}

}  // namespace talvo
