#include "cinema/files.h"

#include <fstream>

#include "cinema/host_app.h"
#include "host_state.h"

namespace cinema {

using internal::State;

Filename GeGetPluginPath() {
  std::lock_guard lock(State().mutex);
  return State().plugin_folder;
}

Filename GeGetStartupWritePath() {
  std::lock_guard lock(State().mutex);
  return State().startup_write_folder;
}

BaseContainer* GetWorldPluginData(Int32 id) {
  std::lock_guard lock(State().mutex);
  auto it = State().world.find(id);
  return it == State().world.end() ? nullptr : &it->second;
}

bool SetWorldPluginData(Int32 id, const BaseContainer& bc, bool add) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  auto it = state.world.find(id);
  if (it == state.world.end()) {
    if (state.ConsumeAllocationFailure()) return false;
    it = state.world.emplace(id, BaseContainer(id)).first;
  }
  if (add) {
    it->second.MergeContainer(bc);
  } else {
    it->second = bc;
    it->second.SetId(id);
  }
  return true;
}

bool WriteHostFile(const Filename& path, std::string_view bytes) {
  {
    std::lock_guard lock(State().mutex);
    if (State().failures.file_writes) return false;
  }
  std::ofstream out(path.GetPath(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

namespace host {
void SetPluginFolder(const Filename& folder) {
  std::lock_guard lock(State().mutex);
  State().plugin_folder = folder;
}
void SetStartupWriteFolder(const Filename& folder) {
  std::lock_guard lock(State().mutex);
  State().startup_write_folder = folder;
}
}  // namespace host

}  // namespace cinema
