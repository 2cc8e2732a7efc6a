/*
 * Loads a plugin library and passes calls on to its one entry function. Load hands out a Module
 * once both the library and its c4d_main are found; calls made through it run inside a
 * ModuleCallScope, and destroying it unloads the library.
 */
#include <dlfcn.h>

#include "cinema/host_app.h"
#include "host_state.h"

namespace cinema::host {

Module::~Module() {
  {
    std::lock_guard lock(internal::State().mutex);
    internal::State().resource_folders.erase(this);
  }
  // dlclose can run the library's own destructors, so it waits until the block above has released
  // the lock.
  if (handle_) dlclose(handle_);
}

std::unique_ptr<Module> Module::Load(const Filename& path, std::string* error) {
  void* handle = dlopen(path.GetPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "c4d_main"));
  if (!entry) {
    if (error) *error = "no entry function c4d_main in " + path.GetString().GetUtf8();
    // No Module owns the handle yet, so this path closes it itself.
    dlclose(handle);
    return nullptr;
  }
  std::unique_ptr<Module> m(new Module());
  m->handle_ = handle;
  m->entry_ = entry;
  m->path_ = path;
  return m;
}

Int32 Module::Call(Int32 action, void* p1, void* p2, void* p3) const {
  internal::ModuleCallScope scope(this);
  return entry_(action, p1, p2, p3);
}

Int32 Module::SendMessage(Int32 id, void* data) const {
  internal::ModuleCallScope scope(this);
  return SendPluginMessage(entry_, id, data);
}

Int32 SendPluginMessage(EntryFunction entry, Int32 id, void* data) {
  return entry(kEntryMessage, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data, nullptr);
}

}  // namespace cinema::host
