#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "geometry/mesh3d.h"

namespace common_drave {

// Built 3D model geometry of one database, by Model3DName. An entry may hold
// no mesh where building the model failed. Entries stay while the database
// lives, so handed-out mesh pointers stay valid. The mutex guards the map and
// the names being built; it is never held while a model is built.
struct Model3DGeometryCache {
  std::mutex mutex;
  std::condition_variable built;  // notified when a name leaves `building`
  std::unordered_map<std::string, std::unique_ptr<Mesh3D>> meshes;
  std::unordered_set<std::string> building;
};

// The cached mesh of the name (null where the build failed). The first
// request builds it with `build`, outside the lock; requests for the same name
// meanwhile wait for that build, so each name is built once. Requests for
// other names are served and built in parallel.
const Mesh3D* FindOrBuildModel3DGeometry(Model3DGeometryCache& cache, const std::string& name,
                                         const std::function<std::unique_ptr<Mesh3D>()>& build);

}  // namespace common_drave
