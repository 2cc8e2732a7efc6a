// The scene hook's registration and the plug-in's access to the shared projector database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "projectordatabase/projector_database.h"

namespace talvo {

bool RegisterProjectorSceneHook();

// The candidate database files for a plug-in root (empty: none) and the recorded source file
// of this translation unit: the file under the root, then the development fallbacks (only
// when the recorded path is absolute and its folders exist).
std::vector<std::filesystem::path> ProjectorDatabaseCandidates(const std::filesystem::path& plugin_root,
                                                               const std::filesystem::path& recorded_source);

// Hands the candidates to the registry (which resets). Called once by PluginStart.
void SetProjectorDatabaseCandidates();

std::shared_ptr<const common_drave::ProjectorDatabase> GetSharedProjectorDatabase();
std::wstring GetProjectorDatabasePath();

}  // namespace talvo
