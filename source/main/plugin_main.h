// The module's start, messages and end (PluginStart, PluginMessage, PluginEnd in the entry
// header) and the plug-in root folder.
#pragma once

#include <filesystem>

namespace talvo {

// The plug-in folder recorded by PluginStart; empty before it ran or when the host has none.
const std::filesystem::path& GetPluginPathString();

}  // namespace talvo
