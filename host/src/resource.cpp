/*
 * Points a GeResource at the "res" folder inside a plug-in's folder and, under the state's lock,
 * records that folder for the calling module; without such a directory Init returns false first.
 */
#include "cinema/resource.h"

#include <system_error>

#include "host_state.h"

namespace cinema {

bool GeResource::Init(const Filename& plugin_folder) {
  loaded_ = false;
  if (!plugin_folder.IsPopulated()) return false;
  const Filename res = plugin_folder + Filename("res");
  std::error_code ec;
  if (!std::filesystem::is_directory(res.GetPath(), ec)) return false;
  folder_ = res;
  loaded_ = true;
  // The host finds the calling module's description resources here.
  auto& state = internal::State();
  std::lock_guard lock(state.mutex);
  state.resource_folders[internal::CallingModule()] = res;
  return true;
}

}  // namespace cinema
