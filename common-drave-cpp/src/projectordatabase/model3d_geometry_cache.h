#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "geometry/mesh3d.h"

namespace common_drave {

// Built 3D model geometry of one database, by Model3DName. An entry may hold
// no mesh where building the model failed. Entries stay while the database
// lives, so handed-out mesh pointers stay valid. The mutex guards the map and
// is never held while a model is built.
struct Model3DGeometryCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<Mesh3D>> meshes;
};

}  // namespace common_drave
