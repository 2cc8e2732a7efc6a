// The projector object's calls into the folders above it, each installed by that folder's
// registration (main thread, before any document). Tests may install recorders.
#pragma once

#include "cinema/document.h"
#include "cinema/view.h"
#include "core/installed_call.h"

namespace talvo {

// Opens the Projector Configuration window for the object; with none, the window takes the
// current projector. Installed by the window's command.
InstalledCall<void(cinema::BaseObject*)>& ProjectorQuickConfigOpener();

// Links the projector with its document's scene hook. Installed by the scene hook.
InstalledCall<void(cinema::BaseObject*)>& ProjectorSceneHookLinker();

// Whether the luma map overlay is shown in the view, where the projectors draw no screen or
// cone fill. Installed by the Luma Map video post.
InstalledCall<bool(cinema::BaseDocument*, cinema::BaseDraw*)>& LumaOverlayShownQuery();

}  // namespace talvo
