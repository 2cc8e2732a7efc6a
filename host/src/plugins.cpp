/*
 * Keeps the host's registry of plugins, a list in the shared state guarded by that state's mutex.
 * The public registration functions each fill a PluginInfo and hand it to one common routine,
 * which checks it and appends a record. Depending on the kind, a record carries an allocator for
 * creating instances later, a single instance the registry owns, or neither. Lookups take the same
 * mutex and search by identifier and kind together, so one identifier may be used once in each
 * kind.
 */
#include "cinema/plugins.h"

#include "cinema/bitmap.h"
#include "host_state.h"

namespace cinema {

using internal::RegisteredPlugin;
using internal::State;

const char* PluginKindName(PluginKind kind) {
  switch (kind) {
    case PluginKind::Object: return "object";
    case PluginKind::Tag: return "tag";
    case PluginKind::Shader: return "shader";
    case PluginKind::VideoPost: return "video post";
    case PluginKind::SceneHook: return "scene hook";
    case PluginKind::PrefsPage: return "preference page";
    case PluginKind::Command: return "command";
    case PluginKind::Tool: return "tool";
    case PluginKind::CustomDataType: return "custom data type";
    case PluginKind::CustomGui: return "custom interface";
    case PluginKind::Description: return "description";
  }
  // Reached only when kind holds a value outside the cases above.
  return "?";
}

// Callers must hold the state mutex, because this walks the shared list and returns a pointer into
// it. The scan is linear and yields null when no record has both the identifier and the kind.
static RegisteredPlugin* FindRecord(Int32 id, PluginKind kind) {
  for (auto& p : State().plugins)
    if (p.info.id == id && p.info.kind == kind) return &p;
  return nullptr;
}

// The common path of every registration: refuses a taken identifier, a missing allocator
// or instance and injected failures; on success the host keeps the instance.
static bool Register(PluginInfo info, DataAllocator alloc, std::unique_ptr<BaseData> instance, bool needs_alloc,
                     bool needs_instance) {
  auto& state = State();
  // The lock spans both the duplicate check and the append, so two threads registering the same
  // identifier and kind cannot both succeed.
  std::lock_guard lock(state.mutex);
  if (state.ConsumeRegistrationFailure(info.id)) return false;
  // Identifiers must be positive. This also turns away custom types and interfaces registered with
  // a null instance, since they arrive here with identifier 0.
  if (info.id <= 0 || FindRecord(info.id, info.kind)) return false;
  if (needs_alloc && !alloc) return false;
  if (needs_instance && !instance) return false;
  // Ownership of the instance moves into the list only here; after any earlier return the by-value
  // unique_ptr destroys it.
  state.plugins.push_back({std::move(info), alloc, std::move(instance), internal::CallingModule()});
  return true;
}

static PluginInfo Info(PluginKind kind, Int32 id, const String& name, Int32 info, const String& description,
                       const BaseBitmap* icon, Int32 disk_level) {
  PluginInfo p;
  p.kind = kind;
  p.id = id;
  p.name = name;
  p.info = info;
  p.description = description;
  p.disk_level = disk_level;
  // Only whether an icon was given is recorded; the bitmap itself is not kept.
  p.has_icon = icon != nullptr;
  return p;
}

// An allocator is required and no instance is stored, so a null alloc makes this return false.
bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, const String& description,
                          const BaseBitmap* icon, Int32 disk_level) {
  return Register(Info(PluginKind::Object, id, name, info, description, icon, disk_level), alloc, nullptr, true,
                  false);
}

bool RegisterTagPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, const String& description,
                       const BaseBitmap* icon, Int32 disk_level) {
  return Register(Info(PluginKind::Tag, id, name, info, description, icon, disk_level), alloc, nullptr, true, false);
}

bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, const String& description,
                          const BaseBitmap* icon, Int32 disk_level) {
  return Register(Info(PluginKind::Shader, id, name, info, description, icon, disk_level), alloc, nullptr, true,
                  false);
}

bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, const String& description,
                             Int32 disk_level, Int32 priority) {
  PluginInfo p = Info(PluginKind::VideoPost, id, name, info, description, nullptr, disk_level);
  // Info() has no priority parameter, so the field is set afterwards, before the record is moved
  // into the registry.
  p.priority = priority;
  return Register(std::move(p), alloc, nullptr, true, false);
}

bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, Int32 priority,
                             Int32 disk_level) {
  PluginInfo p = Info(PluginKind::SceneHook, id, name, info, {}, nullptr, disk_level);
  p.priority = priority;
  return Register(std::move(p), alloc, nullptr, true, false);
}

// Takes ownership of instance whatever the outcome: on false it has already been deleted, so the
// caller must neither use it nor delete it again.
bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, const BaseBitmap* icon, const String& help,
                           CommandData* instance) {
  PluginInfo p = Info(PluginKind::Command, id, name, info, {}, icon, 0);
  p.help = help;
  return Register(std::move(p), nullptr, std::unique_ptr<BaseData>(instance), false, true);
}

bool RegisterToolPlugin(Int32 id, const String& name, Int32 info, const BaseBitmap* icon, const String& help,
                        ToolData* instance) {
  PluginInfo p = Info(PluginKind::Tool, id, name, info, {}, icon, 0);
  p.help = help;
  return Register(std::move(p), nullptr, std::unique_ptr<BaseData>(instance), false, true);
}

// The raw pointer is wrapped first, so the instance is released on refusal too. The identifier
// comes from the instance itself and is read before ownership moves on.
bool RegisterCustomDataTypePlugin(const String& name, Int32 info, CustomDataTypeClass* instance, Int32 disk_level) {
  std::unique_ptr<BaseData> owned(instance);
  const Int32 id = instance ? instance->GetId() : 0;
  return Register(Info(PluginKind::CustomDataType, id, name, info, {}, nullptr, disk_level), nullptr,
                  std::move(owned), false, true);
}

bool RegisterCustomGuiPlugin(const String& name, Int32 info, CustomGuiData* instance) {
  std::unique_ptr<BaseData> owned(instance);
  const Int32 id = instance ? instance->GetId() : 0;
  return Register(Info(PluginKind::CustomGui, id, name, info, {}, nullptr, 0), nullptr, std::move(owned), false,
                  true);
}

// The text serves as both name and description. With neither an allocator nor an instance
// required, only an injected failure, a non-positive identifier or a duplicate can refuse it.
bool RegisterDescription(Int32 id, const String& description) {
  return Register(Info(PluginKind::Description, id, description, 0, description, nullptr, 0), nullptr, nullptr,
                  false, false);
}

// The title is stored as the plugin's name, while parent and sort are filled in separately because
// Info() does not take them.
bool RegisterPrefsPage(Int32 id, DataAllocator alloc, const String& title, const String& description, Int32 parent,
                       Int32 sort) {
  PluginInfo p = Info(PluginKind::PrefsPage, id, title, 0, description, nullptr, 0);
  p.parent = parent;
  p.sort = sort;
  return Register(std::move(p), alloc, nullptr, true, false);
}

// Returns copies in list order, a snapshot that later registrations do not change.
std::vector<PluginInfo> ListPlugins() {
  std::lock_guard lock(State().mutex);
  std::vector<PluginInfo> out;
  for (const auto& p : State().plugins) out.push_back(p.info);
  return out;
}

std::optional<PluginInfo> FindPlugin(Int32 id, PluginKind kind) {
  std::lock_guard lock(State().mutex);
  // The record is copied while the lock is held, so the caller keeps no pointer into the list.
  if (auto* p = FindRecord(id, kind)) return p->info;
  return std::nullopt;
}

// The returned pointer stays owned by the registry and must not be deleted by the caller. The lock
// covers only the lookup, not later use of the instance.
CommandData* FindCommandPlugin(Int32 id) {
  std::lock_guard lock(State().mutex);
  auto* p = FindRecord(id, PluginKind::Command);
  return p ? static_cast<CommandData*>(p->instance.get()) : nullptr;
}

ToolData* FindToolPlugin(Int32 id) {
  std::lock_guard lock(State().mutex);
  auto* p = FindRecord(id, PluginKind::Tool);
  // The downcast relies on the kind: the registration function above that uses PluginKind::Tool
  // accepts only a ToolData.
  return p ? static_cast<ToolData*>(p->instance.get()) : nullptr;
}

const CustomDataTypeClass* FindCustomDataTypePlugin(Int32 id) {
  std::lock_guard lock(State().mutex);
  auto* p = FindRecord(id, PluginKind::CustomDataType);
  return p ? static_cast<const CustomDataTypeClass*>(p->instance.get()) : nullptr;
}

// Null can mean two things: no such record, or a record of a kind registered without an allocator,
// such as a command.
DataAllocator FindAllocator(Int32 id, PluginKind kind) {
  std::lock_guard lock(State().mutex);
  auto* p = FindRecord(id, kind);
  return p ? p->alloc : nullptr;
}

}  // namespace cinema
