#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "records/status.h"

namespace common_drave {

// Schema version of a projector database file. 1.0 also stands for a
// version that cannot be read. Files store it as major * 1000 + minor in
// SQLite's user_version.
struct SchemaVersion {
  int32_t major = 1;
  int32_t minor = 0;

  friend bool operator==(const SchemaVersion&, const SchemaVersion&) = default;
};

// Decodes a stored user_version: v > 0 gives v / 1000 and v % 1000, else 1.0.
SchemaVersion DecodeSchemaUserVersion(int64_t user_version);

// Reads "%d.%d"; fewer than two numbers, a major <= 0 or a negative minor give 1.0.
SchemaVersion ParseSchemaVersion(std::string_view text);

// "major.minor" in decimal, e.g. "1.10".
std::string FormatSchemaVersion(const SchemaVersion& version);

// Probes a plain SQLite file read-only. Fails with "unable to open database
// file" or "unable to read PRAGMA user_version".
Result<SchemaVersion> ReadDatabaseSchemaVersion(const std::filesystem::path& path);

// The UTF-8 text that SQLite's open calls take for a path.
std::string SqlitePathText(const std::filesystem::path& path);

}  // namespace common_drave
