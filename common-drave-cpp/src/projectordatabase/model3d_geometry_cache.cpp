#include "projectordatabase/model3d_geometry_cache.h"

#include <exception>
#include <utility>

namespace common_drave {

const Mesh3D* FindOrBuildModel3DGeometry(Model3DGeometryCache& cache, const std::string& name,
                                         const std::function<std::unique_ptr<Mesh3D>()>& build) {
  {
    std::unique_lock lock(cache.mutex);
    while (true) {
      if (const auto it = cache.meshes.find(name); it != cache.meshes.end()) return it->second.get();
      if (!cache.building.contains(name)) break;
      cache.built.wait(lock);
    }
    cache.building.insert(name);
  }

  std::unique_ptr<Mesh3D> mesh;
  std::exception_ptr failure;
  try {
    mesh = build();
  } catch (...) {
    failure = std::current_exception();
  }

  // The name leaves `building` in every case, so no waiter is left behind; a
  // build that threw leaves no entry and a later request tries again.
  const Mesh3D* result = nullptr;
  {
    std::lock_guard lock(cache.mutex);
    cache.building.erase(name);
    if (!failure) {
      try {
        result = cache.meshes.try_emplace(name, std::move(mesh)).first->second.get();
      } catch (...) {
        failure = std::current_exception();
      }
    }
  }
  cache.built.notify_all();
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace common_drave
