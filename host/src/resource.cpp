#include "cinema/resource.h"

#include <system_error>

#include "cinema/description.h"
#include "cinema/plugins.h"

namespace cinema {

bool GeResource::Init(const Filename& plugin_folder) {
  loaded_ = false;
  if (!plugin_folder.IsPopulated()) return false;
  const Filename res = plugin_folder + Filename("res");
  std::error_code ec;
  if (!std::filesystem::is_directory(res.GetPath(), ec)) return false;
  folder_ = res;
  loaded_ = true;
  return true;
}

bool Description::LoadDescription(Int32 type) {
  for (const PluginInfo& p : ListPlugins()) {
    if (p.id == type && p.description.IsPopulated()) {
      type_ = type;
      return true;
    }
  }
  return false;
}

}  // namespace cinema
