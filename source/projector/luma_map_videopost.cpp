#include "projector/luma_map_videopost.h"

#include "cinema/object.h"
#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"
#include "ui/command_icons.h"

namespace talvo {

using namespace cinema;

bool RegisterLumaMapVideoPost() {
  return RegisterVideoPostPlugin(kLumaMapVideoPostId, "Luma Map", 0, PendingNodeData<VideoPostData>::Alloc,
                                 "vplumamap", 0, 500);
}

bool RegisterLuxMeterTool() {
  // A tool registration names no description: the tool's settings page is registered beside it.
  return RegisterToolPlugin(kLuxMeterToolId, "Lux Meter", 0, GetCommandIcon(kIconLuxMeter).get(), "", new PendingTool()) &&
         RegisterDescription(kLuxMeterToolId, "toolluxmeter");
}

bool RegisterSondeGenerator() {
  return RegisterObjectPlugin(kSondeId, "Sonde", kPluginHideInMenus | kObjectGenerator,
                              PendingNodeData<ObjectData>::Alloc, "osonde", GetCommandIcon(kIconSonde).get(), 0);
}

}  // namespace talvo
