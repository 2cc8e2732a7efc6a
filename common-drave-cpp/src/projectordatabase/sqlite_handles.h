#pragma once

// Owning handles of SQLite connections and statements, and the column and
// row readers shared by the loader and the per-call reads of the database
// file.

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace common_drave::sqlite {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The prepared statement, or null when it does not prepare (a missing table).
inline Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

inline bool IsNull(sqlite3_stmt* statement, int column) {
  return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

// The column as an int32, read at 64 bits: a value beyond int32 gives
// `out_of_range` rather than a truncated, different number. NULL gives 0.
inline int32_t ColumnInt32(sqlite3_stmt* statement, int column, int32_t out_of_range = 0) {
  const sqlite3_int64 v = sqlite3_column_int64(statement, column);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return out_of_range;
  return static_cast<int32_t>(v);
}

// The column as UTF-8 text up to its first zero byte; NULL gives an empty text.
inline std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Steps the statement to its end, appending one row per result row, each
// filled by `fill` from a default-made row. True when the statement ran to
// its end (SQLITE_DONE); false when a step failed (a damaged page, a read
// error), with the rows read before it appended.
template <typename Row, typename Fill>
bool AppendRows(sqlite3_stmt* statement, std::vector<Row>& rows, Fill fill) {
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    Row row;
    fill(statement, row);
    rows.push_back(std::move(row));
  }
  return step == SQLITE_DONE;
}

}  // namespace common_drave::sqlite
