/*
 * A single switch hands the scene to the builder that matches the requested kind and returns its
 * table unchanged.
 */
#include "report/tables/report_tables.h"

#include "report/tables/report_inventory_table.h"
#include "report/tables/report_placement_table.h"
#include "report/tables/report_power_budget_table.h"
#include "report/tables/report_rigs_table.h"
#include "report/tables/report_surfaces_table.h"

namespace talvo {

RbTable BuildReportTable(RbTableKind kind, const cinema::RbSceneData& scene) {
  switch (kind) {
    case RbTableKind::Placement: return BuildPlacementTable(scene);
    case RbTableKind::Surfaces: return BuildSurfacesTable(scene);
    case RbTableKind::PowerBudget: return BuildPowerBudgetTable(scene);
    case RbTableKind::Rigs: return BuildRigsTable(scene);
    // The inventory kind has no case of its own; it shares this branch with values that match no
    // case.
    default: return BuildInventoryTable(scene);
  }
}

}  // namespace talvo
