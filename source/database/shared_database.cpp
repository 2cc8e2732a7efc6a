#include "database/shared_database.h"

#include <algorithm>
#include <system_error>

#include "core/background_threads.h"
#include "core/plugin_folder.h"
#include "projectordatabase/catalog_queries.h"

namespace talvo {

namespace {

// The path with both '\\' and '/' as separators and no trailing separator.
std::filesystem::path GenericPath(const std::filesystem::path& p) {
  std::string text = p.generic_string();
  std::replace(text.begin(), text.end(), '\\', '/');
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::filesystem::path ParentOf(const std::filesystem::path& p) { return GenericPath(p).parent_path(); }

}  // namespace

std::vector<std::filesystem::path> ProjectorDatabaseCandidates(const std::filesystem::path& plugin_root,
                                                               const std::filesystem::path& recorded_source) {
  std::vector<std::filesystem::path> candidates;
  if (!plugin_root.empty()) candidates.push_back(plugin_root / "modules/common_drave/data/db/projectors.db.enc");
#if defined(TALVO_DEVELOPMENT_PATHS)
  // The fallbacks come from where the source was built; a relative or vanished source path
  // would resolve against the host's working folder, so it gives none.
  std::error_code ec;
  const std::filesystem::path source = GenericPath(recorded_source);
  if (source.is_absolute() && std::filesystem::exists(source, ec)) {
    const std::filesystem::path p3 = ParentOf(ParentOf(ParentOf(source)));
    const std::filesystem::path p6 = ParentOf(ParentOf(ParentOf(p3)));
    candidates.push_back(p6 / "common-drave-cpp/data/db/projectors.db");
    candidates.push_back(p3 / "modules/common_drave/data/db/projectors.db.enc");
  }
#else
  (void)recorded_source;
#endif
  return candidates;
}

void SetProjectorDatabaseCandidates() {
  common_drave::GetProjectorDatabaseRegistry().SetLocations(
      ProjectorDatabaseCandidates(GetPluginPathString(), std::filesystem::path(__FILE__)));
}

namespace {

// The open lookup scopes of this thread and the answer of the first lookup in them.
struct LookupScopeState {
  int depth = 0;
  bool looked_up = false;
  common_drave::ProjectorDatabaseRegistry::Acquired acquired;
};
thread_local LookupScopeState t_lookup_scope;

}  // namespace

DatabaseLookupScope::DatabaseLookupScope() { ++t_lookup_scope.depth; }

DatabaseLookupScope::~DatabaseLookupScope() {
  if (--t_lookup_scope.depth > 0) return;
  t_lookup_scope.looked_up = false;
  t_lookup_scope.acquired = {};
}

std::shared_ptr<const common_drave::ProjectorDatabase> GetSharedProjectorDatabase() {
  return AcquireSharedProjectorDatabase().database;
}

common_drave::ProjectorDatabaseRegistry::Acquired AcquireSharedProjectorDatabase() {
  LookupScopeState& scope = t_lookup_scope;
  if (scope.depth == 0) return common_drave::GetProjectorDatabaseRegistry().AcquireWithStamp();
  if (!scope.looked_up) {
    scope.acquired = common_drave::GetProjectorDatabaseRegistry().AcquireWithStamp();
    scope.looked_up = true;
  }
  return scope.acquired;
}

// Converted as UTF-32, not through the locale, which cannot carry a non-ASCII folder under the
// C locale.
std::wstring GetProjectorDatabasePath() {
  const std::u32string text = common_drave::GetProjectorDatabaseRegistry().Path().u32string();
  return {text.begin(), text.end()};
}

std::filesystem::path PathFromWide(const std::wstring& path) { return std::u32string(path.begin(), path.end()); }

void PrefetchLensMeshesAsync(int32_t projector_id, int32_t lens_id) {
  if (!common_drave::GetProjectorDatabaseRegistry().MarkLensModelPrefetch(projector_id)) return;
  std::shared_ptr<const common_drave::ProjectorDatabase> db = GetSharedProjectorDatabase();
  if (!db) return;
  // The thread's copy keeps the database alive across a registry reset.
  StartBackgroundThread("lens model prefetch", [db = std::move(db), projector_id, lens_id](std::stop_token stop) {
    common_drave::WarmLensModels(*db, projector_id, lens_id, stop);
  });
}

}  // namespace talvo
