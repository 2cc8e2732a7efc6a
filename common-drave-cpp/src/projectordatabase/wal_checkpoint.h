#pragma once

// Moving committed pages out of a database's write-ahead log ("-wal") into
// the database file, so that the file alone holds every committed change:
// before its bytes are hashed for a manifest or copied elsewhere.

#include <filesystem>
#include <string>

#include "records/status.h"

struct sqlite3;

namespace common_drave {

// Whether the "-wal" companion of the database file holds anything.
bool WalFileHasContent(const std::filesystem::path& database_path);

// Checkpoints the connection's log into its file and empties the log. Succeeds
// when every committed page is in the file; fails with SQLite's message when
// the checkpoint cannot complete (another connection is writing, or reads a
// snapshot that needs the log).
Status CheckpointWal(sqlite3* db, const std::filesystem::path& database_path);

// The same through a connection of its own, for a file that no connection of
// the caller's holds. Succeeds at once when the file has no log with content.
Status CheckpointDatabaseFile(const std::filesystem::path& database_path);

}  // namespace common_drave
