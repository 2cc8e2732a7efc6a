// The process's one Embree device, shared by the renderer and the ray colliders: made on first
// use, so that its worker threads start once and not for every render; host::Shutdown lets it
// go (a use after that makes a new one).
#pragma once

#include <embree3/rtcore.h>

namespace cinema::internal {

// A reference to the device, for the caller to release (rtcReleaseDevice); null when Embree
// cannot make one.
RTCDevice AcquireEmbreeDevice();

// Drops the process's reference: the device ends with the last scene that holds it.
void ReleaseEmbreeDevice();

}  // namespace cinema::internal
