#include "projectordatabase/schema_version.h"

#include <sqlite3.h>

#include <limits>
#include <optional>

#include "records/decimal_text.h"

namespace common_drave {

SchemaVersion DecodeSchemaUserVersion(int64_t user_version) {
  if (user_version <= 0) return {};
  const int64_t major = user_version / 1000;
  if (major > std::numeric_limits<int32_t>::max()) return {};
  return {static_cast<int32_t>(major), static_cast<int32_t>(user_version % 1000)};
}

SchemaVersion ParseSchemaVersion(std::string_view text) {
  std::size_t pos = 0;
  const std::optional<int32_t> major = ScanLeadingInt32(text, pos);
  if (!major || pos >= text.size() || text[pos] != '.') return {};
  ++pos;
  const std::optional<int32_t> minor = ScanLeadingInt32(text, pos);
  if (!minor || *major <= 0 || *minor < 0) return {};
  return {*major, *minor};
}

std::string FormatSchemaVersion(const SchemaVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor);
}

std::string SqlitePathText(const std::filesystem::path& path) {
  std::string text;
  try {
    const std::u8string utf8 = path.u8string();
    text.assign(utf8.begin(), utf8.end());
  } catch (...) {
    return {};  // no UTF-8 form
  }
  // SQLite would stop at an embedded NUL and open another file.
  if (text.find('\0') != std::string::npos) return {};
  // This SQLite reads names that start with "file:" as URIs.
  if (text.starts_with("file:")) text.insert(0, "./");
  return text;
}

Result<SchemaVersion> ReadDatabaseSchemaVersion(const std::filesystem::path& path) {
  auto fail = [](const char* message) { return Status::Error(message); };
  // An empty name would make SQLite open a private temporary database.
  const std::string name = SqlitePathText(path);
  if (name.empty()) return fail("unable to open database file");

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return fail("unable to open database file");
  }
  bool read = false;
  int64_t stored = 0;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version;", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    stored = sqlite3_column_int64(statement, 0);
    read = true;
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  if (!read) return fail("unable to read PRAGMA user_version");
  return DecodeSchemaUserVersion(stored);
}

}  // namespace common_drave
