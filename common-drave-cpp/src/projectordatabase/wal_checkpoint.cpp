#include "projectordatabase/wal_checkpoint.h"

#include <sqlite3.h>

#include <cstdint>
#include <system_error>
#include <utility>

#include "projectordatabase/schema_version.h"
#include "projectordatabase/sqlite_handles.h"

namespace common_drave {
namespace {


}  // namespace

bool WalFileHasContent(const std::filesystem::path& database_path) {
  std::filesystem::path wal = database_path;
  wal += "-wal";
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(wal, ec);
  return !ec && size > 0;
}

Status CheckpointWal(sqlite3* db, const std::filesystem::path& database_path) {
  int wal_frames = -1;
  int copied_frames = -1;
  const int result = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, &wal_frames, &copied_frames);
  const bool all_copied = result == SQLITE_OK || (wal_frames >= 0 && copied_frames == wal_frames);
  if (all_copied || !WalFileHasContent(database_path)) return {};
  return Status::Error(sqlite3_errmsg(db));
}

Status CheckpointDatabaseFile(const std::filesystem::path& database_path) {
  if (!WalFileHasContent(database_path)) return {};
  const std::string name = SqlitePathText(database_path);
  sqlite3* db = nullptr;
  if (name.empty() || sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "unable to open database";
    sqlite3_close(db);
    return Status::Error(std::move(message));
  }
  const sqlite::Connection connection(db);
  // A new connection sees the file's WAL mode only once it has read the
  // file; a checkpoint before that does nothing.
  if (sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Status::Error(sqlite3_errmsg(db));
  }
  return CheckpointWal(db, database_path);
}

}  // namespace common_drave
