#pragma once

// A projector's lenses and relations read from the database: the relation
// copies the optics work on, its lens throw windows, and its lens lists in
// menu or range order.

#include <cstdint>
#include <vector>

#include "optics/lens/lens_throw_window.h"
#include "projectordatabase/projector_database.h"

namespace common_drave {

// Copies of the projector's relation rows in table order, without their
// image-circle polygons; empty when id_projector <= 0.
std::vector<RelationRow> RelationsOfProjector(const ProjectorDatabase& database, int32_t id_projector);

// CollectLensThrowWindows over every relation of the database; empty when
// id_projector <= 0.
std::vector<LensThrowWindow> CollectProjectorLensWindows(const ProjectorDatabase& database, int32_t id_projector,
                                                         OpticsMode mode, double sw_m, double l_m, int32_t matrix_h,
                                                         int32_t matrix_v);

// Orders lenses (non-null rows of the database) by their relation with the
// projector, stably. Range order: priority, then commercial minimum, then
// maximum. Menu order: priority; lenses with a positive commercial minimum
// first, by minimum, maximum, then display label; the rest by display label.
// A lens without a relation counts as priority 0 and ratios 0.
void SortLensesForMenu(const ProjectorDatabase& database, int32_t id_projector, std::vector<const LensRow*>& lenses,
                       bool range_order);

// The projector's lenses: with by_relation_list the database's lens list of
// the projector in range order; otherwise the lens of every relation (missing
// lenses skipped) in menu order.
std::vector<const LensRow*> SortedLensesOfProjector(const ProjectorDatabase& database, int32_t id_projector,
                                                    bool by_relation_list);

}  // namespace common_drave
