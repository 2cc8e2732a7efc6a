// The rigs: per rig of several machines a note, then one line per machine with its slot,
// offset, lens shift and how its picture lands on the shared image.
#pragma once

#include "report/tables/report_table.h"

namespace talvo {

RbTable BuildRigsTable(const cinema::RbSceneData& scene);
std::string RbSlotText(const cinema::RbRigUnit& unit, const cinema::RbProjectorInfo& p);

}  // namespace talvo
