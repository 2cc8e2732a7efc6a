// The projector object's small jobs on the host's main thread: the view redraw, the deferred
// notice and the delayed refresh of the custom casing.
#pragma once

#include <cstdint>

#include "cinema/container.h"
#include "cinema/document.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

// The projector record of a projector object; null for any other node.
cinema::ProjectorGenerator* ProjectorRecord(cinema::BaseList2D* node);

// Draw flags of the projector's view redraws.
inline constexpr cinema::Int32 kProjectorRedrawFlags = 1026;

// Queues one redraw job on the main-thread queue unless one is queued already (any thread).
// The job clears the process-wide flag, then redraws the views with kProjectorRedrawFlags. A
// job that cannot be allocated, or that the host drops unrun, clears the flag too.
void QueueProjectorRefresh();

// Shows the text in the modal message dialog once the left mouse button is up, checked every
// 0.12 s; a later text replaces a pending one. Main thread only: elsewhere nothing happens.
void ShowDeferredNotice(const cinema::String& text);
// The notice timer's job: waits another 0.12 s while the button is down, else shows the text.
void FlushDeferredNotice();

// After a change of the custom casing (the caller has set the last change time): arms the
// casing timer unless one armed less than 2 s ago is pending. Main thread only.
void ScheduleCasingRefresh(cinema::BaseObject* op);
// Arms the object's one-shot casing timer for the delay; its closure holds the link and runs
// on the main thread. The new handle replaces (and cancels) the object's previous one.
// False when the timer cannot be armed.
bool ScheduleProjectorTimer(cinema::BaseObject* op, const cinema::BaseLink& link, uint32_t delay_ms);
// Rebuilds the custom casing material of a custom projector when its casing changed since the
// last refresh, records the casing in the object and redraws.
void RefreshCustomCasing(cinema::BaseObject* op, cinema::BaseDocument* doc);

}  // namespace talvo
