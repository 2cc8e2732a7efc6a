// The projector's attribute page: the rules that hide and name its description entries and
// fill its lists, and the helpers of its parameter access.
#pragma once

#include <string>

#include "cinema/container.h"
#include "cinema/description.h"
#include "cinema/object.h"
#include "ui/calc_block_data.h"

namespace talvo {

void SetDescriptionName(cinema::Description* description, cinema::Int32 id, const std::string& text);
void SetDescriptionHidden(cinema::Description* description, cinema::Int32 id, bool hidden);

// The overlay switches that are on, of the 16 the Display tab counts. The card switches are
// the test card's defaults, as the loaded description carries them.
void CountDrawnOverlays(const cinema::BaseContainer& bc, const cinema::Description& description, int* count,
                        int* total);

// The factor between a stored shift and the shift the designer sees: 2 horizontally, 2 W / H
// vertically (the custom matrix, else the display resolution; 1 without one).
double ShiftDisplayFactor(const cinema::BaseContainer& bc, bool horizontal);

// The throw-distance edit of the Calculation Block in the throw-ratio mode: the gadget's
// distance (cm) is the wanted throw distance. True when something changed.
bool ApplyCalcBlockThrowRatio(cinema::BaseObject* op, cinema::BaseContainer* bc, const CalcBlockData& value);

}  // namespace talvo
