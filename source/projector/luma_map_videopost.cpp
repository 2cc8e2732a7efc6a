/*
 * Registers the Luma Map video post with the host under its own plugin id, with PendingNodeData
 * allocating its node data.
 */
#include "projector/luma_map_videopost.h"

#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"

namespace talvo {

using namespace cinema;

bool RegisterLumaMapVideoPost() {
  return RegisterVideoPostPlugin(kLumaMapVideoPostId, "Luma Map", 0, PendingNodeData<VideoPostData>::Alloc,
                                 "vplumamap", 0, 500);
}

}  // namespace talvo
