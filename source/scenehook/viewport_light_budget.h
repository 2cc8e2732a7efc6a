// The viewport light budget: while camera mapping is on, only the stack units of the most
// recently selected projectors keep their viewport lights.
#pragma once

#include "cinema/document.h"

namespace cinema {
class ProjectorSceneHook;
}

namespace talvo {

// Main thread. Renumbers newly selected projectors of the hook's projector list (9020),
// writes which keep their light (9021) within preference 1051's budget of stack units, and
// turns the views' high-quality transparency (1070) off when any light is kept; sets
// changed when it wrote anything.
void ApplyViewportLightBudget(cinema::ProjectorSceneHook* hook, cinema::BaseDocument* doc, bool& changed);

}  // namespace talvo
