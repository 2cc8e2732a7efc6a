/*
 * Accepts an action's hit region and leaves the editor unchanged.
 */
#include "report/report_editor_actions.h"

namespace talvo {

void ApplyAction(RbEditor&, const RbHitRegion&) {}

}  // namespace talvo
