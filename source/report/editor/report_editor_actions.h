// What the editor's buttons, check boxes and layout swatches do to the report, the mode and the
// selection.
#pragma once

#include "report/editor/report_editor.h"

namespace talvo {

// Applies the action of a clicked ButtonRegion that is not disabled, CheckboxRegion or
// SwatchRegion.
void ApplyAction(RbEditor& editor, const RbHitRegion& region);

}  // namespace talvo
