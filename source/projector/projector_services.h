// What the rest of the system asks of projector objects: their cameras, their light, their
// stack for the report, and the passes that keep their materials in step.
#pragma once

#include "cinema/object.h"

namespace talvo {

// Depth first from the object (itself, its children, then its next siblings): the first
// object named exactly "ProjectorCamera"; null when none. Callers pass a projector's cache.
cinema::BaseObject* FindProjectorCamera(cinema::BaseObject* first);

}  // namespace talvo
