/*
 * Describes a database file in a small text manifest: it takes the file's size, hash and schema
 * version, builds the key=value lines in memory and only then touches the manifest. The new text
 * goes to a temporary file that is renamed into place, so a failure at any earlier step leaves the
 * previous manifest as it was.
 */
#include "projectordatabase/manifest_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "projectordatabase/database_manifest.h"
#include "projectordatabase/schema_version.h"

namespace common_drave {
namespace {

// write may accept only part of the bytes, so the loop drops what was taken and continues with the
// rest. A call interrupted by a signal is repeated.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes the text to a new file beside the target and renames it over the
// target, so the target holds either its old or its new content.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view text) {
  // The temporary file shares the target's folder because rename cannot move a file between file
  // systems. A bare file name has no parent, hence ".".
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::random_device entropy;
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    name += std::to_string(entropy());
    name += ".tmp";
    temporary = folder / name;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL makes open fail with EEXIST when the name is taken, and only that is worth another
    // random name.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The data is flushed before the rename, so the new name does not appear ahead of its content.
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  std::error_code ec;
  if (written && closed) {
    std::filesystem::rename(temporary, target, ec);
    if (!ec) return true;
  }
  std::filesystem::remove(temporary, ec);
  return false;
}

}  // namespace

Status WriteManifestFile(const std::filesystem::path& database_path,
                         const std::filesystem::path& manifest_path, std::string_view version,
                         bool encrypted) {
  auto fail = [](const char* message) { return Status::Error(message); };
  std::error_code ec;
  if (!std::filesystem::exists(database_path, ec)) return fail("database file does not exist");
  const uintmax_t size = std::filesystem::file_size(database_path, ec);
  if (ec) return fail("unable to read database file size");
  const std::string sha256 = Sha256FileHex(database_path);
  if (sha256.empty()) return fail("unable to compute database sha256");
  // An unreadable schema version is no failure: the default SchemaVersion is written instead.
  const SchemaVersion schema = ReadDatabaseSchemaVersion(database_path).value_or(SchemaVersion{});

  std::string text;
  text += "version=";
  text += version;
  text += "\nsha256=" + sha256;
  text += "\nsize_bytes=" + std::to_string(size);
  text += encrypted ? "\nencrypted=1" : "\nencrypted=0";
  text += "\nschema=" + FormatSchemaVersion(schema) + "\n";
  if (!ReplaceFileContent(manifest_path, text)) return fail("unable to create manifest file");
  return {};
}

}  // namespace common_drave
