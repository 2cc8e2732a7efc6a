#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "projectordatabase/projector_database.h"
#include "projectordatabase/schema_version.h"

namespace common_drave {

// The outcome of scanning candidate database files.
struct DatabaseScanResult {
  int32_t status = 1;  // 0 a usable file was found, 1 none, 2 only unsupported schemas
  std::filesystem::path path;
  std::vector<std::filesystem::path> unsupported_paths;  // schema major not 1, in candidate order
  SchemaVersion first_unsupported_version;
};

// The first candidate that is a regular file and either probes as schema
// major 1 or cannot be probed (a packed database is left to the load).
DatabaseScanResult FindUsableDatabase(const std::vector<std::filesystem::path>& candidates);

// 0 schema major 1, 2 another major, 1 the probe failed. version is written
// only when the probe succeeded.
int32_t CheckDatabaseFileSchema(const std::filesystem::path& path, SchemaVersion* version = nullptr);

// False only for a file that probes with a schema major other than 1.
bool IsSupportedDatabaseFile(const std::filesystem::path& path);

// The process's one open projector database, shared by every caller. It is
// loaded on first use and again whenever the file's last-write time changes;
// databases handed out before stay valid for their holders. Any thread may
// call any member; loads run outside the mutex.
class ProjectorDatabaseRegistry {
 public:
  // Registry status values.
  static constexpr int32_t kStatusNotAsked = 0;
  static constexpr int32_t kStatusLoaded = 1;
  static constexpr int32_t kStatusNoFile = 2;
  static constexpr int32_t kStatusUnsupportedSchema = 3;
  static constexpr int32_t kStatusNotADatabase = 4;
  static constexpr int32_t kStatusLoadFailed = 5;

  ProjectorDatabaseRegistry() = default;
  ProjectorDatabaseRegistry(const ProjectorDatabaseRegistry&) = delete;
  ProjectorDatabaseRegistry& operator=(const ProjectorDatabaseRegistry&) = delete;

  // Replaces the candidate files (in order of preference), then resets.
  void SetLocations(std::vector<std::filesystem::path> locations);
  std::vector<std::filesystem::path> Locations() const;

  // The open database, or empty when there is none.
  std::shared_ptr<const ProjectorDatabase> Acquire();

  // Acquire, with the last-write time of the database's file that this call read (no time
  // when none could be read). Unchanged files cost one file-time read and no allocation.
  struct Acquired {
    std::shared_ptr<const ProjectorDatabase> database;
    bool has_stamp = false;
    int64_t stamp = 0;
  };
  Acquired AcquireWithStamp();

  std::filesystem::path Path() const;
  int32_t Status() const;
  int32_t DatabaseStatus() const;
  SchemaVersion Schema() const;
  uint64_t Generation() const;

  // Forgets the published database; the next Acquire scans and loads again.
  void Reset();

  // True only the first time the projector is marked since the last publish or reset.
  bool MarkLensModelPrefetch(int32_t id_projector);

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> locations_;
  std::shared_ptr<const ProjectorDatabase> database_;
  std::filesystem::path path_;
  int64_t stamp_ = 0;
  bool loaded_ = false;
  int32_t status_ = kStatusNotAsked;
  int32_t database_status_ = 0;
  SchemaVersion schema_;
  uint64_t generation_ = 0;
  std::unordered_set<int32_t> prefetch_set_;
};

// The process's one registry, made on first use.
ProjectorDatabaseRegistry& GetProjectorDatabaseRegistry();

}  // namespace common_drave
