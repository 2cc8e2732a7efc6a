/*
 * Filters the database's relation rows by projector and orders the lenses they lead to. The sort
 * first gathers the keys of each lens from its relation and label, compares those, then writes the
 * pointers back into the caller's vector. SortedLensesOfProjector builds a list and hands it to
 * SortLensesForMenu, with one flag choosing both the source and the order. The lens pointers are
 * the ones the database returned, so nothing here frees them.
 */
#include "lenses/projector_lenses.h"

#include <algorithm>
#include <string>
#include <utility>

namespace common_drave {

std::vector<RelationRow> RelationsOfProjector(const ProjectorDatabase& database, int32_t id_projector) {
  std::vector<RelationRow> relations;
  if (id_projector <= 0) return relations;
  for (const RelationRow& r : database.Relations()) {
    if (r.IdProjector != id_projector) continue;
    relations.push_back(r);
    // The row was copied just above, so clearing the image-circle fields leaves the database
    // untouched.
    relations.back().ImageCirclePolygon.clear();
    relations.back().ImageCirclePoints.clear();
  }
  return relations;
}

std::vector<LensThrowWindow> CollectProjectorLensWindows(const ProjectorDatabase& database, int32_t id_projector,
                                                         OpticsMode mode, double sw_m, double l_m, int32_t matrix_h,
                                                         int32_t matrix_v) {
  if (id_projector <= 0) return {};
  return CollectLensThrowWindows(database.Relations(), id_projector, mode, sw_m, l_m, matrix_h, matrix_v);
}

void SortLensesForMenu(const ProjectorDatabase& database, int32_t id_projector, std::vector<const LensRow*>& lenses,
                       bool range_order) {
  struct Keyed {
    int32_t priority = 0;
    double ratio_min = 0.0;
    double ratio_max = 0.0;
    std::string label;
    const LensRow* lens = nullptr;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(lenses.size());
  for (const LensRow* lens : lenses) {
    Keyed k;
    k.lens = lens;
    k.label = LensDisplayLabel(*lens);
    // Without a relation the keys stay 0, so such a lens ranks ahead of priority 1 and, in menu
    // order, among the unranged ones.
    if (const RelationRow* r = database.FindRelation(id_projector, lens->IdLens)) {
      k.priority = r->PriorityLensesRange;
      k.ratio_min = r->CommercialRatioMin;
      k.ratio_max = r->CommercialRatioMax;
    }
    keyed.push_back(std::move(k));
  }
  // std::string compares bytes as unsigned, a proper prefix first.
  const auto by_range = [](const Keyed& a, const Keyed& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.ratio_min != b.ratio_min) return a.ratio_min < b.ratio_min;
    return a.ratio_max < b.ratio_max;
  };
  const auto by_menu = [](const Keyed& a, const Keyed& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    const bool a_ranged = a.ratio_min > 0.0;
    const bool b_ranged = b.ratio_min > 0.0;
    // Only one of the two has a positive minimum here, and it goes first: 1.2 before 0 or -1.
    if (a_ranged != b_ranged) return a_ranged;
    if (a_ranged) {
      if (a.ratio_min != b.ratio_min) return a.ratio_min < b.ratio_min;
      if (a.ratio_max != b.ratio_max) return a.ratio_max < b.ratio_max;
    }
    // Unranged lenses come straight here, so ratios of -1 to 5.0 have no say in their order.
    return a.label < b.label;
  };
  if (range_order) {
    std::stable_sort(keyed.begin(), keyed.end(), by_range);
  } else {
    std::stable_sort(keyed.begin(), keyed.end(), by_menu);
  }
  for (std::size_t i = 0; i < keyed.size(); ++i) lenses[i] = keyed[i].lens;
}

std::vector<const LensRow*> SortedLensesOfProjector(const ProjectorDatabase& database, int32_t id_projector,
                                                    bool by_relation_list) {
  std::vector<const LensRow*> lenses;
  if (by_relation_list) {
    lenses = database.LensesOfProjector(id_projector);
  } else {
    for (const RelationRow& r : database.Relations()) {
      if (r.IdProjector != id_projector) continue;
      // A lens with two relations to the projector is listed twice.
      if (const LensRow* lens = database.FindLens(r.IdLens)) lenses.push_back(lens);
    }
  }
  SortLensesForMenu(database, id_projector, lenses, by_relation_list);
  return lenses;
}

}  // namespace common_drave
