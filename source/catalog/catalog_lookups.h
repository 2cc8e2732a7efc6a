// What the catalog and the search tell other parts of the module about the database: a
// projector's default lens and its accessories with their conflicts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "projectordatabase/projector_database.h"

namespace talvo {

// The projector's default lens (its default relation's lens when that lens exists, else its
// first lens, else 0) into lens_id, and into min_throw_ratio the lower commercial ratio of the
// relation of (projector, that lens), or of the default relation when there is no lens; 0
// when there is no relation.
void DefaultLensForProjector(const common_drave::ProjectorDatabase& db, int32_t projector_id, int32_t* lens_id,
                             double* min_throw_ratio);

struct AccessoryConflict {
  int32_t IdAccessory = 0;
  std::string conflict;  // "Shadow", "Collides" or empty
};

// The projector's accessories, each with its conflict with that projector and lens ("Shadow"
// for type 1, "Collides" for type 2; none without a lens), then the accessories of the
// projector-lens relation (no conflict). Empty for a projector id of 0 or less.
std::vector<AccessoryConflict> ListAccessoriesWithConflicts(const common_drave::ProjectorDatabase& db,
                                                            int32_t projector_id, int32_t lens_id);

}  // namespace talvo
