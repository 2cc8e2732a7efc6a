// The projector's attribute page: the rules that hide and name its description entries and
// fill its lists, and the helpers of its parameter access.
#pragma once

#include <string>

#include "cinema/container.h"
#include "cinema/description.h"
#include "cinema/object.h"
#include "core/calc_block_data.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

void SetDescriptionName(cinema::Description* description, cinema::Int32 id, const std::string& text);
void SetDescriptionHidden(cinema::Description* description, cinema::Int32 id, bool hidden);

// The first Test Pattern shader among the material's shaders; null when none.
cinema::BaseShader* FindTestPatternShader(const cinema::BaseMaterial* material);
// The settings of a new Test Pattern shader, read once per process (empty when the shader
// cannot be made).
cinema::BaseContainer GetTestCardDefaults();
// The same without a copy; null while the shader cannot be made.
const cinema::BaseContainer* KeptTestCardDefaults();
// The test-card settings the projector shows: its slide material's Test Pattern shader's,
// else the card defaults.
cinema::BaseContainer TestCardValues(const cinema::BaseObject& op);

// The overlay switches that are on, of the 16 the Display tab counts (the card switches in
// the test-card values).
void CountDrawnOverlays(const cinema::BaseObject& op, int* count, int* total);

// The factor between a stored shift and the shift the designer sees: 2 horizontally, 2 W / H
// vertically (the custom matrix, else the display resolution; 1 without one).
double ShiftDisplayFactor(const cinema::BaseContainer& bc, bool horizontal);

// The throw-distance edit of the Calculation Block in the throw-ratio mode: the gadget's
// distance (cm) is the wanted throw distance. True when something changed.
bool ApplyCalcBlockThrowRatio(cinema::BaseObject* op, cinema::BaseContainer* bc, const CalcBlockData& value);
// A wanted throw distance (cm), as the Calculation Block applies it: with the aim locked or no
// aim target, 2003 := the distance (floored); otherwise, on the main thread, the projector moves
// along its line to the target until its lens stands that far from it. True when something
// changed.
bool ApplyWantedThrowDistance(cinema::BaseObject* op, cinema::BaseContainer* bc, double wanted);

// The attribute page of the instance (its ProjectorGenerator members forward here): which
// entries show, their lists and names, which are enabled, the computed values and the edits of
// the gadgets and shifts.
bool DescribeProjector(const cinema::ProjectorGenerator& gen, const cinema::GeListNode* node,
                       cinema::Description* description, cinema::Int32& flags);
bool ProjectorEntryEnabled(const cinema::ProjectorGenerator& gen, const cinema::GeListNode* node,
                           const cinema::DescID& id, const cinema::GeData& value, cinema::Int32 flags,
                           const cinema::BaseContainer* item_description);
bool GetProjectorParameter(const cinema::ProjectorGenerator& gen, const cinema::GeListNode* node,
                           const cinema::DescID& id, cinema::GeData& value, cinema::Int32& flags);
bool SetProjectorParameter(cinema::ProjectorGenerator& gen, cinema::GeListNode* node, const cinema::DescID& id,
                           const cinema::GeData& value, cinema::Int32& flags);

}  // namespace talvo
