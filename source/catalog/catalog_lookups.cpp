/*
 * Answers lens and accessory questions from the projector database passed in, keeping no state of
 * its own.
 */
#include "catalog/catalog_lookups.h"

#include "projectordatabase/catalog_queries.h"

namespace talvo {

void DefaultLensForProjector(const common_drave::ProjectorDatabase& db, int32_t projector_id, int32_t* lens_id,
                             double* min_throw_ratio) {
  const int32_t lens = db.DefaultLensOfProjector(projector_id);
  // With a lens id of 0 there is no pair to look up, so the ratio comes from the projector's
  // default relation, which may also be missing.
  const common_drave::RelationRow* relation =
      lens > 0 ? db.FindRelation(projector_id, lens) : db.FindDefaultRelation(projector_id);
  if (lens_id) *lens_id = lens;
  if (min_throw_ratio) *min_throw_ratio = relation ? relation->CommercialRatioMin : 0.0;
}

std::vector<AccessoryConflict> ListAccessoriesWithConflicts(const common_drave::ProjectorDatabase& db,
                                                            int32_t projector_id, int32_t lens_id) {
  std::vector<AccessoryConflict> list;
  for (const common_drave::AccessoryEntry& e : common_drave::ListAccessoriesForProjectorLens(db, projector_id, lens_id)) {
    // An entry that comes from the relation is listed without a conflict whatever its ConflictType
    // holds.
    const char* text = e.FromRelation ? "" : e.ConflictType == 1 ? "Shadow" : e.ConflictType == 2 ? "Collides" : "";
    list.push_back({e.IdAccessory, text});
  }
  return list;
}

}  // namespace talvo
