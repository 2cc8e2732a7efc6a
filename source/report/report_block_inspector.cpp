/*
 * Definitions without effect: the panel takes no height, no menu opens and no entry is added.
 */
#include "report/report_block_inspector.h"

namespace talvo {

double DrawInspector(RbEditor&, double, double, double, const RbSection&, const RbBlock&) { return 0; }
void OpenBlockMenu(RbEditor&, const RbHitRegion&) {}
void AddMenuEntry(cinema::BaseContainer&, std::vector<std::string>&, std::string_view, bool) {}

}  // namespace talvo
