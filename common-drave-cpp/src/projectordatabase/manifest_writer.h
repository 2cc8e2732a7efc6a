#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace common_drave {

// Writes the manifest of a database file (version, sha256, size_bytes,
// encrypted, schema; one key=value line each). The manifest is written to a
// temporary file beside it and renamed over the old one.
bool WriteManifestFile(const std::filesystem::path& database_path,
                       const std::filesystem::path& manifest_path, std::string_view version,
                       bool encrypted, std::string* error = nullptr);

}  // namespace common_drave
