#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "records/status.h"

namespace common_drave {

// Writes the manifest of a database file (version, sha256, size_bytes,
// encrypted, schema; one key=value line each). The manifest is written to a
// temporary file beside it and renamed over the old one.
Status WriteManifestFile(const std::filesystem::path& database_path,
                         const std::filesystem::path& manifest_path, std::string_view version,
                         bool encrypted);

}  // namespace common_drave
