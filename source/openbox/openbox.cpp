#include "openbox/openbox.h"

#include "cinema/object.h"
#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"

namespace talvo {

bool RegisterOpenBoxObject() {
  return cinema::RegisterObjectPlugin(kOpenBoxId, "OpenBox", cinema::kPluginHideInMenus | cinema::kObjectGenerator,
                                      PendingNodeData<cinema::ObjectData>::Alloc, "oopenbox", nullptr, 0);
}

}  // namespace talvo
