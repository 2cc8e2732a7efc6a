/*
 * Finds a usable database among the candidate paths, loads it and shares it with callers until its
 * file changes. AcquireWithStamp takes a snapshot under the mutex and returns it when the file's
 * last-write time still matches. Otherwise it scans and loads without the lock, then publishes the
 * result under it. Databases are handed out as shared pointers, so a caller's copy outlives a
 * reload or Reset.
 */
#include "projectordatabase/database_registry.h"

#include <system_error>
#include <utility>

namespace common_drave {
namespace {

namespace fs = std::filesystem;

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// The file's last-write time (following symbolic links), or false when it cannot be read.
bool LastWriteStamp(const fs::path& path, int64_t* stamp) {
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(path, ec);
  if (ec) return false;
  *stamp = static_cast<int64_t>(time.time_since_epoch().count());
  return true;
}

// Translates the database's own status codes; those without a counterpart here count as a failed
// load.
int32_t RegistryStatusFromLoad(bool loaded, int32_t database_status) {
  if (loaded) return ProjectorDatabaseRegistry::kStatusLoaded;
  switch (database_status) {
    case ProjectorDatabase::kStatusUnsupportedSchema:
      return ProjectorDatabaseRegistry::kStatusUnsupportedSchema;
    case ProjectorDatabase::kStatusNotADatabase:
      return ProjectorDatabaseRegistry::kStatusNotADatabase;
    default:
      return ProjectorDatabaseRegistry::kStatusLoadFailed;
  }
}

}  // namespace

// Candidates are tried in order and the first acceptable one wins. Status 0 means found, 1 that no
// candidate is a regular file, and 2 that those present have an unsupported schema.
DatabaseScanResult FindUsableDatabase(const std::vector<fs::path>& candidates) {
  DatabaseScanResult result;
  for (const fs::path& candidate : candidates) {
    if (!IsRegularFile(candidate)) continue;
    const Result<SchemaVersion> read = ReadDatabaseSchemaVersion(candidate);
    // A file that cannot be probed (such as a packed database) goes to the load.
    if (!read || read->major == 1) {
      result.status = 0;
      result.path = candidate;
      return result;
    }
    // Tested before the append, so the version kept is that of the first refused file.
    if (result.unsupported_paths.empty()) result.first_unsupported_version = read.value();
    result.unsupported_paths.push_back(candidate);
  }
  result.status = result.unsupported_paths.empty() ? 1 : 2;
  return result;
}

int32_t CheckDatabaseFileSchema(const fs::path& path, SchemaVersion* version) {
  const Result<SchemaVersion> read = ReadDatabaseSchemaVersion(path);
  if (!read) return 1;
  if (version) *version = read.value();
  return read->major == 1 ? 0 : 2;
}

// A file whose version cannot be read also counts as supported here, so the load decides about it.
bool IsSupportedDatabaseFile(const fs::path& path) { return CheckDatabaseFileSchema(path) != 2; }

void ProjectorDatabaseRegistry::SetLocations(std::vector<fs::path> locations) {
  // Declared outside the locked block, so the old list is freed after the unlock.
  std::vector<fs::path> old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(locations_, std::move(locations));
  }
  // The mutex must be free here, because Reset locks it again.
  Reset();
}

std::vector<fs::path> ProjectorDatabaseRegistry::Locations() const {
  std::lock_guard lock(mutex_);
  return locations_;
}

std::shared_ptr<const ProjectorDatabase> ProjectorDatabaseRegistry::Acquire() { return AcquireWithStamp().database; }

ProjectorDatabaseRegistry::Acquired ProjectorDatabaseRegistry::AcquireWithStamp() {
  std::shared_ptr<const ProjectorDatabase> current;
  int64_t current_stamp = 0;
  bool current_loaded = false;
  {
    // Takes the three values together, so the stamp and flag belong to the same database.
    std::lock_guard lock(mutex_);
    current = database_;
    current_stamp = stamp_;
    current_loaded = loaded_;
  }

  // Fast path: the published database's file is unchanged. A failed load is
  // not retried until the file changes or the registry is reset. The
  // published database was made from the published path.
  if (current && !current->Path().empty()) {
    int64_t stamp = 0;
    if (LastWriteStamp(current->Path(), &stamp) && stamp == current_stamp) {
      if (!current_loaded) return {};
      return {std::move(current), true, stamp};
    }
  }
  // Gives up this call's own reference before the slow part; the registry keeps the old database
  // until a new one is published.
  current.reset();

  const DatabaseScanResult scan = FindUsableDatabase(Locations());
  if (scan.status != 0) {
    // Declared before the lock and so destroyed after it, which keeps a database's teardown
    // outside the mutex.
    std::shared_ptr<const ProjectorDatabase> dropped;
    std::lock_guard lock(mutex_);
    dropped = std::move(database_);
    path_.clear();
    loaded_ = false;
    status_ = scan.unsupported_paths.empty() ? kStatusNoFile : kStatusUnsupportedSchema;
    database_status_ = 0;
    schema_ = scan.first_unsupported_version;
    return {};
  }

  int64_t stamp = 0;
  // The stamp is read before the load. If the file changes during the load, the stamp is already
  // out of date and the next call loads again.
  const bool has_stamp = LastWriteStamp(scan.path, &stamp);
  if (!has_stamp) stamp = 0;
  auto database = std::make_shared<ProjectorDatabase>(scan.path);
  const bool loaded = database->Load();

  std::shared_ptr<const ProjectorDatabase> replaced;
  std::lock_guard lock(mutex_);
  // A failed load is published too, so that the fast path can recognise the unchanged file and
  // skip another try.
  replaced = std::exchange(database_, database);
  path_ = scan.path;
  stamp_ = stamp;
  loaded_ = loaded;
  database_status_ = database->Status();
  status_ = RegistryStatusFromLoad(loaded, database_status_);
  // A version is kept only for a failed load, where it can explain the refusal.
  schema_ = loaded ? SchemaVersion{} : database->Schema();
  // Counts published loads, failed ones included. The prefetch marks belonged to the replaced
  // database and start afresh.
  ++generation_;
  prefetch_set_.clear();
  if (!loaded) return {};
  return {std::move(database), has_stamp, stamp};
}

fs::path ProjectorDatabaseRegistry::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

int32_t ProjectorDatabaseRegistry::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

int32_t ProjectorDatabaseRegistry::DatabaseStatus() const {
  std::lock_guard lock(mutex_);
  return database_status_;
}

SchemaVersion ProjectorDatabaseRegistry::Schema() const {
  std::lock_guard lock(mutex_);
  return schema_;
}

uint64_t ProjectorDatabaseRegistry::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

// Clears the stamp and the database, so the next Acquire scans the locations again. The statuses
// keep their last values until then.
void ProjectorDatabaseRegistry::Reset() {
  std::shared_ptr<const ProjectorDatabase> dropped;  // released after the unlock
  std::lock_guard lock(mutex_);
  dropped = std::move(database_);
  path_.clear();
  stamp_ = 0;
  loaded_ = false;
  prefetch_set_.clear();
}

// Returns true for the first call with an id since the marks were cleared, so one caller can claim
// the work.
bool ProjectorDatabaseRegistry::MarkLensModelPrefetch(int32_t id_projector) {
  if (id_projector <= 0) return false;
  std::lock_guard lock(mutex_);
  return prefetch_set_.insert(id_projector).second;
}

// The local static is built on first use, and the language makes that safe when threads arrive
// together.
ProjectorDatabaseRegistry& GetProjectorDatabaseRegistry() {
  static ProjectorDatabaseRegistry registry;
  return registry;
}

}  // namespace common_drave
