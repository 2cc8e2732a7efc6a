/*
 * Builds one row of position, aim, throw, shift and light per projector, and under a rig adds a
 * note and a row for each machine. Machine rows leave surface, distance and lux empty but keep all
 * eight cells, so the columns stay aligned.
 */
#include "report/tables/report_placement_table.h"

namespace talvo {

namespace {

std::string PositionText(const cinema::RbVec3& cm, int decimals) {
  // Centimetres become metres, and only X is given a plus sign: (400, 330, -270) at one decimal
  // reads +4 / 3,3 / -2,7.
  return RbSigned(cm.x / 100.0, decimals) + " / " + RbTrimZeros(RbNumber(cm.y / 100.0, decimals)) + " / " +
         RbTrimZeros(RbNumber(cm.z / 100.0, decimals));
}

std::string LuxText(const cinema::RbProjectorInfo& p) {
  // Tested first, so an inactive projector reads "off" whatever its lamp does.
  if (!p.active) return "off";
  if (!p.emits) return "lamp off";
  return "~" + RbNumber(p.lux, 0);
}

}  // namespace

RbTable BuildPlacementTable(const cinema::RbSceneData& scene) {
  RbTable table;
  SetColumns(table,
             {"ID", "Surface", "Position X/Y/Z (m)", "Aim H/P/B", "Distance", "Shift H", "Shift V", "Lux"});
  table.columnWeights = {9.5, 9.5, 20, 20, 10, 10.5, 10.5, 10};
  table.emptyText = "No projector in the scene.";
  for (const cinema::RbProjectorInfo& p : scene.projectors) {
    AddRow(table, {{p.id},
                   {p.group.empty() ? "\u2014" : p.group},
                   {PositionText(p.position, 1)},
                   {RbSignedTriple(p.rotation.x, p.rotation.y, p.rotation.z)},
                   {p.distance > 0 ? RbMetres(p.distance, 1) : "\u2014"},
                   {RbPercent(p.rigShiftH)},
                   {RbPercent(p.rigShiftV)},
                   {LuxText(p)}});
    if (RbMachineCount(p) < 2 || p.units.size() < 2) continue;
    AddNote(table, RbRigNote(p));
    // Machines stand close together and need two decimals: heights of 310.8 and 349.2 cm read 3,11
    // and 3,49. The overshoot value beside a shift sets the cell's red flag.
    for (const cinema::RbRigUnit& u : p.units)
      AddMachineRow(table, {{p.id + "\u00a0\u00b7\u00a0" + RbUnitLetter(u.index)},
                            {""},
                            {PositionText(u.position, 2)},
                            {RbSignedTriple(u.rotation.x, u.rotation.y, u.rotation.z)},
                            {""},
                            {RbPercent(u.shiftH), u.overshootH},
                            {RbPercent(u.shiftV), u.overshootV},
                            {""}});
  }
  return table;
}

}  // namespace talvo
