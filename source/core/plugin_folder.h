// The plug-in folder: where the module's resources and database lie.
#pragma once

#include <filesystem>

namespace talvo {

// The plug-in folder recorded by PluginStart; empty before it ran or when the host has none.
const std::filesystem::path& GetPluginPathString();

// PluginStart records the host's folder; PluginEnd clears it, so a later start finds its own.
void SetPluginPathString(std::filesystem::path folder);

}  // namespace talvo
