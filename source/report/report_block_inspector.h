// The panel beside the selected block: its settings, the pop-up menus behind its menu buttons,
// and the render button with its status line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cinema/container.h"
#include "report/report_editor.h"

namespace talvo {

struct RbBlock;
struct RbSection;

// Draws the panel content in the box (x, y, w in editor units) and adds its regions; the
// height used, computed alike while the editor is measuring.
double DrawInspector(RbEditor& editor, double x, double y, double w, const RbSection& section, const RbBlock& block);
// A clicked MenuRegion (actions 17 to 21): builds the menu, asks the host for a choice and
// applies it.
void OpenBlockMenu(RbEditor& editor, const RbHitRegion& region);
// Appends entry 900000 + index; the current entry's label ends in "&c&".
void AddMenuEntry(cinema::BaseContainer& menu, std::vector<std::string>& labels, std::string_view label,
                  bool current);

}  // namespace talvo
