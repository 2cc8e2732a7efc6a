// Removal of the materials that projectors made and no longer need.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "cinema/object.h"
#include "projectordatabase/projector_database.h"

namespace talvo {

// Main thread: removes the plug-in's body and PBR materials whose names no projector, builder
// or database model slot needs, and the lit lens materials whose projector is gone. A
// material still used by a texture tag (of the document or of a generated hierarchy) is kept
// and the answer is false, so that the caller tries again later; false too without a
// document or off the main thread.
bool PruneUnusedProjectorMaterials(cinema::BaseDocument* doc);

// The scene hook's pass when the document or the loaded database changed: the materials that
// carry the plug-in's marker are brought in line with what the database gives the document's
// projectors (their bodies, lenses, frames, accessories and zones, under the names their
// builds give them), builders and model slots; those that no longer belong are removed
// (PruneUnusedProjectorMaterials). False asks the caller to try again later.
bool SyncMarkedFrameAccessoryObjects(cinema::BaseDocument* doc);

// The material names that the objects of the hierarchy (the object, its following siblings and
// all their children) need.
void CollectNeededMaterialNames(cinema::BaseObject* first, const common_drave::ProjectorDatabase* db,
                                std::vector<std::string>* names);
// The names of the base and lit materials of the model's slots, in slot order.
void MaterialNamesOfModel(const common_drave::ProjectorDatabase& db, const std::string& model,
                          std::vector<std::string>* names);
// The materials of the texture tags on the hierarchy, its deform caches and generator caches.
std::set<const cinema::BaseMaterial*> CollectMaterialsInUse(cinema::BaseObject* first);

}  // namespace talvo
