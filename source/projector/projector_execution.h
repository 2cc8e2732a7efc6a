// The projector object's execution pass: keeps its document-level companions in step
// (materials, camera and light flags, the projector camera's clearance), restores the saved
// position after loading and re-centres a stacked rig whose stack grew or shrank.
#pragma once

#include <cstdint>

#include "cinema/document.h"
#include "cinema/object.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

// Execution priorities the projector registers (before everything, just before and just
// after the generators).
inline constexpr cinema::Int32 kProjectorExecuteFirst = 1000;
inline constexpr cinema::Int32 kProjectorExecuteBeforeGenerators = 4999;
inline constexpr cinema::Int32 kProjectorExecuteAfterGenerators = 5001;

// Host node bit of the generated camera, lights and the root of an inactive projector.
inline constexpr cinema::Int32 kProjectorNodeBit = 78;

// One priority of the pass (see ProjectorGenerator::Execute).
void ExecuteProjector(cinema::ProjectorGenerator* gen, cinema::BaseObject* op, cinema::BaseDocument* doc,
                      cinema::Int32 priority);

// What the material synchronisation depends on: the document's identity and change count,
// the object's data changes, its name and whether its cached state is valid and loaded.
uint64_t ExecuteStateHash(const cinema::BaseObject* op, const cinema::BaseDocument* doc);
// What EnsureProjectorMaterials reads of the projector and its document, folded as the execution
// hash: the document's identity and the changes of its material list (entered, left, renamed)
// and of its materials' data, the object's data and name, the cached state's loading, and the
// projector's own slide and lit lens materials with their shaders. The same signature finds the
// same materials.
uint64_t MaterialInputsSignature(const cinema::BaseObject* op, const cinema::BaseDocument* doc);

// Rewrites the camera clearance 60027 when it lies outside the band that the light's reach
// in the scene needs (from the need up to 1.335725 times it); a rewrite that changes the
// value marks the object changed and queues a redraw. Scene bounds are shared by all
// projectors and taken once per pass (after MarkSceneBoundsStale) or for another document,
// from boxes kept per object while the object's data and caches stay.
void UpdateCameraClearance(cinema::BaseObject* op, cinema::BaseDocument* doc);
// The scene bounds are taken again at the next UpdateCameraClearance: the execution pass calls it
// before the generators build.
void MarkSceneBoundsStale();

// Merges into (min, max) the world boxes of the list's objects and all their children that
// are visible in the editor, have a box, and are none of the environment types; the first
// counted box sets valid.
void ComputeSceneBounds(const cinema::BaseObject* first, cinema::Vector* min, cinema::Vector* max, bool* valid);

// The largest distance along a light's beam (its Z axis) to the far side of the bounds, over
// every light of the hierarchy (siblings and children); 0 without lights. Centimetres.
double LightReachInBounds(const cinema::BaseObject* first, const cinema::Vector& min, const cinema::Vector& max);

// When the rig's centre offset no longer matches the stored lens anchor 60025 (the number of
// stacked units changed), moves the projector by the difference and changes the shift so
// that the picture stays; true when it moved.
bool RecentreStackRig(cinema::BaseObject* op);

// Moves the object by a world offset (cm) with its aim points (follow, target, held point);
// nothing for an offset shorter than 1e-6.
void MoveProjectorBy(cinema::BaseObject* op, const cinema::Vector& offset);

}  // namespace talvo
