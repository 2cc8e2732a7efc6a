#pragma once

// Helpers of the writer's tests: databases in the newest layout and in older
// ages, a schema dump to compare layouts, and small queries.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "projectordatabase/database_test_support.h"
#include "projectordatabase/database_writer.h"
#include "projectordatabase/sqlite_handles.h"

namespace common_drave::testing {

// The sample database's base tables, without what the upgrades add.
inline std::string SampleBaseTables() {
  return ReadTextFile(std::filesystem::path(TALVO_SAMPLE_DATA_DIR) / "projectors_base_tables.sql");
}

// The base tables, then an age script of the test data folder on top of them.
inline std::string BaseTablesAtAge(const char* age_script) {
  return SampleBaseTables() + "\n" + Fixtures({age_script});
}

// A file in the newest layout as the build makes it: the base tables, then
// the writer's upgrades. The error text on failure, else empty.
inline std::string BuildNewestDatabase(const std::filesystem::path& path) {
  std::string error = BuildSqliteFile(path, SampleBaseTables());
  if (!error.empty()) return error;
  ProjectorDatabaseWriter writer(path);
  return writer.Open().message();
}

inline sqlite::Connection OpenReadOnly(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  return sqlite::Connection(db);
}

// Every row of a query as text: columns joined by "|", rows by "\n"; NULL as "NULL".
inline std::string QueryRows(sqlite3* db, const std::string& sql) {
  sqlite::Statement statement = sqlite::Prepare(db, sql.c_str());
  if (!statement) return std::string("<error: ") + sqlite3_errmsg(db) + ">";
  std::string rows;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(statement.get()); ++c) {
      if (c > 0) rows += '|';
      rows += sqlite3_column_type(statement.get(), c) == SQLITE_NULL ? std::string("NULL")
                                                                      : sqlite::ColumnText(statement.get(), c);
    }
    rows += '\n';
  }
  return rows;
}

inline std::string QueryRows(const std::filesystem::path& path, const std::string& sql) {
  sqlite::Connection db = OpenReadOnly(path);
  return QueryRows(db.get(), sql);
}

inline int64_t QueryInt(const std::filesystem::path& path, const char* sql) {
  sqlite::Connection db = OpenReadOnly(path);
  return QueryInt(db.get(), sql);
}

// The layout of a database: per table (by name) its columns with type, NOT
// NULL, default and key position, its foreign keys with their actions, and
// its indices with their columns. SQLite's own tables are left out.
inline std::string SchemaDump(sqlite3* db) {
  std::string dump;
  const std::string tables = QueryRows(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  std::size_t start = 0;
  while (start < tables.size()) {
    const std::size_t end = tables.find('\n', start);
    const std::string table = tables.substr(start, end - start);
    start = end + 1;
    const std::string quoted = "'" + table + "'";
    dump += "table " + table + "\n";
    dump += QueryRows(db, "SELECT '  column', name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(" +
                              quoted + ") ORDER BY cid");
    dump += QueryRows(db, "SELECT '  foreign key', \"table\", \"from\", \"to\", on_update, on_delete "
                          "FROM pragma_foreign_key_list(" + quoted + ") ORDER BY \"table\", \"from\"");
    dump += QueryRows(db, "SELECT '  index', il.name, il.\"unique\", il.origin, il.partial, "
                          "(SELECT group_concat(ii.name, ',') FROM pragma_index_info(il.name) ii) "
                          "FROM pragma_index_list(" + quoted + ") il ORDER BY il.name");
  }
  return dump;
}

inline std::string SchemaDump(const std::filesystem::path& path) {
  sqlite::Connection db = OpenReadOnly(path);
  return SchemaDump(db.get());
}

}  // namespace common_drave::testing
