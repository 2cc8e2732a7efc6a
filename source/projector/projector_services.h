// What the rest of the system asks of projector objects: their cameras, their light, their
// stack for the report, and the passes that keep their materials in step.
#pragma once

#include <utility>
#include <vector>

#include "cinema/object.h"

namespace talvo {

// Depth first from the object (itself, its children, then its next siblings): the first
// object named exactly "ProjectorCamera"; null when none. Callers pass a projector's cache.
cinema::BaseObject* FindProjectorCamera(cinema::BaseObject* first);

// The null objects directly under the projector's cache root that mark a stack unit (60020
// set); 1 when fewer than 2 or without a cache.
cinema::Int32 CountStackUnitsInCache(const cinema::BaseObject* op);

// The stack cameras (cameras with a positive 9030) of a cache that holds a "ProjectorCamera",
// as (unit, camera); (0, the "ProjectorCamera") when it has none; empty without one.
void CollectStackMapCameras(cinema::BaseObject* root, std::vector<std::pair<cinema::Int32, cinema::BaseObject*>>& out);
// Whether the projector is shown by camera mapping: the mode is on and its light is not kept.
bool ProjectorUsesCameraMapping(const cinema::BaseObject* op);

// Whether the viewport light budget is on (preference 1050).
bool ViewportLightBudgetEnabled();
// Whether the budget has cut the projector's light: with the budget on, unless its 9021 (kept
// lit) is on; a missing object counts as cut.
bool ProjectorLightCutByBudget(const cinema::BaseObject* op);

// Main thread: brings the slide material (9010) in line with the projector: lit or not as the
// budget says, with its brightness 5013, and its shader as the slide switch and file ask.
void RefreshProjectorLinkedMaterial(cinema::BaseObject* op);

}  // namespace talvo
