// The projector's generated tree: the root "BoxOrigin" with the body, lens, chassis,
// accessories and stacked units of a database or custom projector. Lengths in centimetres,
// host axes; every position is relative to the root.
#pragma once

#include "cinema/object.h"
#include "projector/projector_state.h"

namespace talvo {

// The float parameter when it is above 0, else the default.
double GetFloatOrDefault(const cinema::BaseContainer* data, cinema::Int32 id, double fallback);

// The lens lock 4007 is on, or the covering-lens count 1004 does not read as 0.
bool ProjectorHasLens(const cinema::BaseContainer* data);

// A Phong tag first on the object, angle limit on, the angle in degrees.
void AddPhongTag(cinema::BaseObject* op, double degrees);

// What the tree of a database projector's state holds its lens by: the body's projection
// direction and the lens exit point in the root's frame (the model origin plus the exit).
cinema::Vector DatabaseProjectionDirection(const ProjectorState& state);
cinema::Vector DatabaseLensExitPoint(const ProjectorState& state);

// The tree of the projector object op, or null when there is no object, container or root.
// state may be null (the database state is then loaded). out_direction receives the body's
// projection direction; out_exit and out_exit_valid the lens exit point in the root's frame.
// earlier_root, when given, is the projector's previous tree built from this same state: the
// parts made from the state alone (the model's meshes, the accessories) are taken out of it
// rather than made again, so a move or a parameter change does not copy the model's arrays.
cinema::BaseObject* BuildProjectorHierarchy(cinema::BaseObject* op, const ProjectorState* state,
                                            cinema::Vector* out_direction, cinema::Vector* out_exit,
                                            bool* out_exit_valid, cinema::BaseObject* earlier_root = nullptr);

// After the root is placed: the "ProjectorCamera" (taken over from the earlier tree when it has
// one, so that what was put on it survives), the stack map cameras, and the lights and boxes
// shaped by the optics along the body's projection direction. With a render context (the
// document renders with Redshift) each target gets its Redshift light too, in its own slot.
struct GoboRequest;
void FinishProjectorTree(cinema::BaseObject* op, cinema::BaseObject* root, cinema::BaseObject* earlier_root,
                         const cinema::Vector& direction, const ProjectorState* state, bool rendering,
                         const GoboRequest* render_context = nullptr);

// The tree of a custom projector (source 5000 not 0).
cinema::BaseObject* BuildCustomProjectorHierarchy(cinema::BaseObject* op, cinema::Vector* out_direction);

}  // namespace talvo
