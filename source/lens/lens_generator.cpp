#include "lens/lens_generator.h"

#include "cinema/object.h"
#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"

namespace talvo {

bool RegisterLensGeneratorObject() {
  return cinema::RegisterObjectPlugin(kLensGeneratorId, "Lens Generator", cinema::kPluginHideInMenus | cinema::kObjectGenerator,
                                      PendingNodeData<cinema::ObjectData>::Alloc, "lens_generator", nullptr, 0);
}

}  // namespace talvo
