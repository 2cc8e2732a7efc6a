#pragma once

// Helpers shared by the tests of this folder: a private scratch folder,
// fixture scripts, and SQLite files built from SQL text.

#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "projectordatabase/packed_database.h"

namespace common_drave::testing {

// A folder made with mkdtemp (mode 0700) under the system temporary folder,
// removed with its contents at the end of the scope.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvo_db_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

inline bool WriteText(const std::filesystem::path& path, const std::string& text) {
  return WriteBytes(path, text.data(), text.size());
}

// The test data folder: TALVO_TEST_DATA_DIR from the environment when set
// (a copy that an unprivileged run can read), else the source folder's.
inline std::filesystem::path TestDataFolder() {
  const char* copy = std::getenv("TALVO_TEST_DATA_DIR");
  return copy != nullptr && *copy != '\0' ? std::filesystem::path(copy) : std::filesystem::path(TALVO_TEST_DATA_DIR);
}

// The concatenated text of fixture scripts in the test data folder.
inline std::string Fixtures(std::initializer_list<const char*> names) {
  std::string sql;
  for (const char* name : names) sql += ReadTextFile(TestDataFolder() / name) + "\n";
  return sql;
}

// Creates (or replaces) a SQLite file from SQL text; the error text on failure, else empty.
inline std::string BuildSqliteFile(const std::filesystem::path& path, const std::string& sql) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return message;
  }
  char* error = nullptr;
  std::string message;
  sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;", nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    message = error ? error : "sqlite3_exec failed";
  }
  sqlite3_free(error);
  sqlite3_close(db);
  return message;
}

// Packs a plain SQLite file into a container file; the error text on failure, else empty.
inline std::string PackFile(const std::filesystem::path& plain, const std::filesystem::path& packed) {
  std::vector<uint8_t> container;
  if (const Status packed_image = PackDatabaseImage(ReadBytes(plain), &container); !packed_image) {
    return packed_image.message();
  }
  return WriteBytes(packed, container.data(), container.size()) ? "" : "cannot write " + packed.string();
}

// Sets the last-write time to a fixed point plus the given seconds, so that
// tests never depend on the file system's time resolution.
inline void SetStamp(const std::filesystem::path& path, int seconds) {
  static const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(path, base + std::chrono::seconds(seconds));
}

// The first column of the first row of a query, or -1.
inline int64_t QueryInt(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return value;
}

// Overwrites the root page of a table with random bytes, as a damaged disk
// would; the schema on page 1 stays readable, so the table's query still
// prepares. The error text on failure, else empty.
inline std::string OverwriteTableRootPage(const std::filesystem::path& path, const char* table,
                                          uint32_t seed = 7) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const std::string root_sql = std::string("SELECT rootpage FROM sqlite_master WHERE name = '") + table + "'";
  const int64_t page_size = QueryInt(db, "PRAGMA page_size;");
  const int64_t root = QueryInt(db, root_sql.c_str());
  sqlite3_close(db);
  if (page_size <= 0 || root <= 1) return std::string("no root page for ") + table;
  std::mt19937 random(seed);
  std::string noise(static_cast<std::size_t>(page_size), '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp((root - 1) * page_size);
  file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  return file ? "" : "cannot write " + path.string();
}

}  // namespace common_drave::testing
