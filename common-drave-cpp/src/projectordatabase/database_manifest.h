#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "projectordatabase/schema_version.h"
#include "records/status.h"

namespace common_drave {

// The side manifest "projectors.manifest" of a database file.
struct DatabaseManifest {
  std::string version;
  std::string sha256;  // lower-case hexadecimal
  uint64_t size_bytes = 0;
  bool encrypted = false;
  SchemaVersion schema;
  std::string payload_hash;  // lower-case hexadecimal
  uint64_t payload_bytes = 0;

  friend bool operator==(const DatabaseManifest&, const DatabaseManifest&) = default;
};

// The manifest's file name beside a database file.
inline constexpr std::string_view kManifestFileName = "projectors.manifest";

// Reads a manifest file into manifest. The optional keys (payload_hash,
// payload_bytes) that the file lacks keep manifest's values. On failure
// manifest is unchanged.
Status ReadDatabaseManifest(const std::filesystem::path& manifest_path, DatabaseManifest& manifest);

// The same over the manifest's text.
Status ParseDatabaseManifest(std::string_view text, DatabaseManifest& manifest);

// Succeeds only when the manifest reads and the database file's size and SHA-256 match it.
Status VerifyDatabaseAgainstManifest(const std::filesystem::path& manifest_path,
                                     const std::filesystem::path& database_path);

// The value after the first occurrence of key + "=" anywhere in the text, up
// to the next line feed, with blank space stripped.
std::optional<std::string> FindManifestValue(std::string_view text, std::string_view key);

using Sha256Digest = std::array<uint8_t, 32>;

// Standard SHA-256 of a byte range.
Sha256Digest Sha256(std::span<const uint8_t> bytes);

// 64 lower-case hexadecimal digits, high half of each byte first.
std::string DigestToHex(const Sha256Digest& digest);

// SHA-256 of a file's bytes as lower-case hex; empty when the file does not open.
std::string Sha256FileHex(const std::filesystem::path& path);

}  // namespace common_drave
