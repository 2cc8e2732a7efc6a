/*
 * Describes the scene's rigs machine by machine: slot, offset from the centre, lens shift and
 * where the picture lands. Single machines are skipped, so a scene without rigs gives no rows and
 * relies on the empty text. Notes frame the machine rows, one before them and, if the lens cannot
 * span the frame, one after.
 */
#include "report/tables/report_rigs_table.h"

#include <algorithm>
#include <cmath>

namespace talvo {

namespace {

std::string OffsetText(const cinema::RbRigUnit& u) {
  std::string text;
  // Offsets are in centimetres, and those of 0.05 or less are left out. With -9 vertical and -48
  // horizontal the text is "-0,09 up, -0,48 across m": the sign carries the direction and the unit
  // closes the text once.
  if (std::fabs(u.offsetV) > 0.05) text = RbSigned(u.offsetV / 100.0, 2) + " up";
  if (std::fabs(u.offsetH) > 0.05) {
    if (!text.empty()) text += ", ";
    text += RbSigned(u.offsetH / 100.0, 2) + " across";
  }
  return text.empty() ? "\u2014" : text + " m";
}

RbTableCell LandingCell(const cinema::RbRigUnit& u, const cinema::RbProjectorInfo& p) {
  // An unknown image circle is handled before the range test, since the lens's reach cannot be
  // judged without it.
  if (!p.imageCircleKnown)
    return {"no image circle for this model \u2014 this is what the slot demands, not what the lens reaches", true};
  if (u.outOfRange)
    return {"shift runs out \u2014 this one lands " + RbTrimZeros(RbNumber(u.missDistance, 1)) +
                " cm off the shared image",
            true};
  return {"lens shift \u2014 on the shared image", false};
}

}  // namespace

std::string RbSlotText(const cinema::RbRigUnit& unit, const cinema::RbProjectorInfo& p) {
  // Counts below 1 are taken as 1. Only a direction with more than one place is named: a 2 x 1 rig
  // gives "row 1", a 2 x 3 rig "row 1, col 1", a single slot a dash.
  const int32_t rows = std::max<int32_t>(p.rigRows, 1), columns = std::max<int32_t>(p.rigColumns, 1);
  std::string text;
  // The index starts at zero and is widened before 1 is added, so the largest 32-bit value does
  // not overflow.
  if (rows > 1) text = "row " + std::to_string(static_cast<int64_t>(unit.row) + 1);
  if (rows >= 2 && columns >= 2) text += ", ";
  if (columns > 1) text += "col " + std::to_string(static_cast<int64_t>(unit.column) + 1);
  return text.empty() ? "\u2014" : text;
}

RbTable BuildRigsTable(const cinema::RbSceneData& scene) {
  RbTable table;
  SetColumns(table, {"Rig", "Unit", "Slot", "Offset", "Shift H", "Shift V", "How it lands"});
  table.columnWeights = {8, 8, 16, 11, 11, 11, 35};
  table.emptyText = "No rig in the scene: every projector is a single machine.";
  for (const cinema::RbProjectorInfo& p : scene.projectors) {
    if (RbMachineCount(p) < 2 || p.units.size() < 2) continue;
    AddNote(table, p.id + " \u00b7 " + RbModelLabel(p) + " \u2014 " + RbRigNote(p));
    for (const cinema::RbRigUnit& u : p.units)
      AddMachineRow(table, {{p.id},
                            {RbUnitLetter(u.index)},
                            {RbSlotText(u, p)},
                            {OffsetText(u)},
                            {RbPercent(u.shiftH), u.overshootH},
                            {RbPercent(u.shiftV), u.overshootV},
                            LandingCell(u, p)});
    if (!p.rigFitsImageCircle)
      AddNote(table, "The lens cannot span this frame at " + RbMetres(p.imageWidth, 2) +
                         " of image: no single shift puts every machine on the same rectangle, and the machines "
                         "stay parallel, so their pictures land apart. Tighten the frame, or change the lens.");
  }
  return table;
}

}  // namespace talvo
