// The plug-in's shared projector database: where it is looked for, the database itself with
// its file's stamp, and the warming of a model's lens meshes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "projectordatabase/database_registry.h"
#include "projectordatabase/projector_database.h"

namespace talvo {

// The candidate database files for a plug-in root (empty: none) and the recorded source file
// of this translation unit: the file under the root, then the development fallbacks (only
// when the recorded path is absolute and its folders exist).
std::vector<std::filesystem::path> ProjectorDatabaseCandidates(const std::filesystem::path& plugin_root,
                                                               const std::filesystem::path& recorded_source);

// Hands the candidates to the registry (which resets). Called once by PluginStart.
void SetProjectorDatabaseCandidates();

std::shared_ptr<const common_drave::ProjectorDatabase> GetSharedProjectorDatabase();
std::wstring GetProjectorDatabasePath();
// A path of GetProjectorDatabasePath back as a file-system path.
std::filesystem::path PathFromWide(const std::wstring& path);
// The shared database with the last-write time of its file (its Path()) read by this call.
common_drave::ProjectorDatabaseRegistry::Acquired AcquireSharedProjectorDatabase();

// While one is open on a thread, the shared database is looked up (its file's time read) once
// and each lookup on that thread takes that answer: one call of the host into a projector
// reads one database, and a file changed meanwhile is seen by the next call. Scopes nest; the
// outermost one's end forgets the answer.
class DatabaseLookupScope {
 public:
  DatabaseLookupScope();
  ~DatabaseLookupScope();
  DatabaseLookupScope(const DatabaseLookupScope&) = delete;
  DatabaseLookupScope& operator=(const DatabaseLookupScope&) = delete;
};

// The first time a projector model is met in a database generation (an id above 0), warms
// the database's model cache with the models of that projector's other lenses on a detached
// thread. Nothing without a database, or when no thread can be made.
void PrefetchLensMeshesAsync(int32_t projector_id, int32_t lens_id);

}  // namespace talvo
