#include "frame/frame.h"

#include "cinema/object.h"
#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"

namespace talvo {

bool RegisterFrameObject() {
  return cinema::RegisterObjectPlugin(kFrameId, "Frame", cinema::kPluginHideInMenus | cinema::kObjectGenerator,
                                      PendingNodeData<cinema::ObjectData>::Alloc, "frame", nullptr, 0);
}

}  // namespace talvo
