// Folders the host knows and its world preferences.
#pragma once

#include "cinema/container.h"
#include "cinema/types.h"

namespace cinema {

// Folder of the running plug-in module; empty when the host has none.
CINEMA_API Filename GeGetPluginPath();
// The host's writable start-up folder (host path code 8); empty when the host has none.
CINEMA_API Filename GeGetStartupWritePath();

// World preferences container of a plug-in; null when none is stored.
CINEMA_API BaseContainer* GetWorldPluginData(Int32 id);
// Stores (add: merges into) the plug-in's world container; false when it cannot be stored.
CINEMA_API bool SetWorldPluginData(Int32 id, const BaseContainer& bc, bool add);

// Writes a whole file; false when it cannot be written (tests inject write failures).
CINEMA_API bool WriteHostFile(const Filename& path, std::string_view bytes);

}  // namespace cinema
