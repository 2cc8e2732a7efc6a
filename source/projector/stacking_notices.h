// Stacking requests that the lens shift cannot honour, and the notice of accessories that a
// new lens collides with: the refusal or cut-back of a stack, and the removal of colliding
// frames and accessories with its undo. Notices wait until the left mouse button is up.
#pragma once

#include <cstdint>
#include <vector>

#include "cinema/container.h"
#include "cinema/object.h"
#include "projector/projector_generator.h"
#include "projector/projector_state.h"

namespace talvo {

// Delay of the collision notice's timer (seconds).
inline constexpr double kCollisionNoticeDelaySeconds = 0.15;

// Whether every unit's picture stays inside its lens's image circle with the current shifts
// (the state counts only when it holds a database model).
bool StackHoldsPicture(const cinema::BaseContainer* bc, const ProjectorState* state);
// The largest vertical count (changed id 7001) or horizontal count (7009) that still holds
// the picture, never above the current one.
int32_t LargestStackForRequest(const cinema::BaseContainer* bc, const ProjectorState* state, int32_t changed_id);
// The rig's lens anchor offset (cm): 60025 when present; none without the anchor row 7002;
// else the anchored row's offset (1 middle, 2 top, else bottom), columns centred.
cinema::Vector GetProjectorLensOffset(const cinema::BaseContainer* bc, const ProjectorFrameConfig& config);

// After stacking 7007 was switched on (it goes off again) or a count 7001 or 7009 was raised
// (it is cut back) where the lens shift cannot reach the image: corrects the parameter and
// queues the notice. Nothing while stacking is off or the picture holds.
void CheckStackRequest(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, int32_t changed_id,
                       const ProjectorState* state);

// The notice after a horizontal gap 7013 was cut back to `gap_cm` so that the rig fits the
// image circle; queued like the refusals.
cinema::String StackGapNoticeText(double gap_cm);
void ShowStackGapNotice(double gap_cm);

// The mounted frame (7030 with the legacy switch 5301) and accessory (7033) among the state's
// collisions, in the state's order; empty unless the state holds a database model.
std::vector<AccessoryCollision> ListActiveAccessoryChoices(const cinema::BaseContainer* bc,
                                                           const ProjectorState* state);
// What the collision notice says of the object; empty when nothing mounted collides.
cinema::String BuildCollisionNotice(cinema::BaseObject* op);

// While a database projector is drawn (main thread): when only its lens changed and mounted
// choices collide with the new lens, the projector joins the pending collisions and the
// collision timer is armed unless one is pending.
void WatchProjectorLensCollision(cinema::ProjectorGenerator* gen, cinema::BaseObject* op,
                                 const ProjectorState* state);
// Adds the projector to the pending collisions (once) and arms the timer unless one is pending.
void QueueCollisionNotice(cinema::BaseObject* op);
// Arms (or re-arms) the collision timer; false when it cannot be armed.
bool ScheduleAccessoryNotice();
// The collision timer's job. With the left button down it waits another 0.15 s. Otherwise
// every pending projector still in the active document loses its colliding frame and
// accessory, all in one undo step, its rig is re-centred, and one notice lists them all.
void FlushCollisionNotice();

}  // namespace talvo
