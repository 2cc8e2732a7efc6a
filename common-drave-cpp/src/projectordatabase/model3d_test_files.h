#pragma once

// Test helper: SQLite files whose Model3D table holds given documents.

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "projectordatabase/database_test_support.h"

namespace common_drave::testing {

struct Model3DFileRow {
  std::string name;
  std::optional<std::string> model_file;   // nullopt: NULL
  std::optional<std::string> file_format;  // nullopt: NULL
  std::optional<std::string> created_at;   // nullopt: NULL
};

// Creates the file from the SQL text, then adds a Model3D table with the rows
// (values bound, never spliced into SQL). The error text, else empty.
inline std::string BuildModel3DFile(const std::filesystem::path& path, const std::string& sql,
                                    const std::vector<Model3DFileRow>& rows) {
  std::string error = BuildSqliteFile(
      path, sql + "\nCREATE TABLE Model3D (Model3DName TEXT PRIMARY KEY, ModelFile TEXT, "
                  "FileFormat TEXT, CreatedAt TEXT);");
  if (!error.empty()) return error;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot reopen " + path.string();
  }
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Model3D VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
  auto bind = [&](int index, const std::optional<std::string>& value) {
    if (value) {
      sqlite3_bind_text(insert, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(insert, index);
    }
  };
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const Model3DFileRow& row : rows) {
    sqlite3_reset(insert);
    bind(1, row.name);
    bind(2, row.model_file);
    bind(3, row.file_format);
    bind(4, row.created_at);
    if (sqlite3_step(insert) != SQLITE_DONE && error.empty()) error = sqlite3_errmsg(db);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return error;
}

}  // namespace common_drave::testing
