// Registration of plug-ins with the host. Each call returns false when the host refuses
// (an identifier already taken, a missing allocator or instance, or an injected failure);
// icons are copied, so the caller frees its bitmap after the call.
#pragma once

#include <optional>
#include <vector>

#include "cinema/node_data.h"
#include "cinema/types.h"

namespace cinema {

class BaseBitmap;
class GeListNode;

using DataAllocator = NodeData* (*)(GeListNode* node);

enum class PluginKind : Int32 {
  Object,
  Tag,
  Shader,
  VideoPost,
  SceneHook,
  PrefsPage,
  Command,
  Tool,
  CustomDataType,
  CustomGui,
  Description,
};

CINEMA_API const char* PluginKindName(PluginKind kind);

struct PluginInfo {
  PluginKind kind = PluginKind::Object;
  Int32 id = 0;
  String name;         // title for preference pages, the resource name for descriptions
  Int32 info = 0;      // info flags
  String description;  // description resource
  Int32 disk_level = 0;
  Int32 priority = 0;  // scene hooks and video posts
  String help;
  bool has_icon = false;
  Int32 parent = 0;  // preference pages
  Int32 sort = 0;
};

CINEMA_API bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                                     const String& description, const BaseBitmap* icon, Int32 disk_level);
CINEMA_API bool RegisterTagPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                                  const String& description, const BaseBitmap* icon, Int32 disk_level);
CINEMA_API bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                                     const String& description, const BaseBitmap* icon, Int32 disk_level);
CINEMA_API bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                                        const String& description, Int32 disk_level, Int32 priority);
CINEMA_API bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                                        Int32 priority, Int32 disk_level);
// The host keeps the instance (it is freed when registration fails as well).
CINEMA_API bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, const BaseBitmap* icon,
                                      const String& help, CommandData* instance);
CINEMA_API bool RegisterToolPlugin(Int32 id, const String& name, Int32 info, const BaseBitmap* icon,
                                   const String& help, ToolData* instance);
CINEMA_API bool RegisterCustomDataTypePlugin(const String& name, Int32 info, CustomDataTypeClass* instance,
                                             Int32 disk_level);
CINEMA_API bool RegisterCustomGuiPlugin(const String& name, Int32 info, CustomGuiData* instance);
// A description resource for a plug-in identifier (preference pages register theirs first).
CINEMA_API bool RegisterDescription(Int32 id, const String& description);
CINEMA_API bool RegisterPrefsPage(Int32 id, DataAllocator alloc, const String& title, const String& description,
                                  Int32 parent, Int32 sort);

// Every registration in the order it succeeded.
CINEMA_API std::vector<PluginInfo> ListPlugins();
CINEMA_API std::optional<PluginInfo> FindPlugin(Int32 id, PluginKind kind);
CINEMA_API CommandData* FindCommandPlugin(Int32 id);
CINEMA_API ToolData* FindToolPlugin(Int32 id);
CINEMA_API const CustomDataTypeClass* FindCustomDataTypePlugin(Int32 id);
// Allocator of a node plug-in; null when none is registered under the identifier and kind.
CINEMA_API DataAllocator FindAllocator(Int32 id, PluginKind kind);

}  // namespace cinema
