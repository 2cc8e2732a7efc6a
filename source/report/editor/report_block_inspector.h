// The panel beside the selected block: its settings, the pop-up menus behind its menu buttons,
// and the render button with its status line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cinema/container.h"
#include "report/editor/report_editor.h"

namespace cinema {
struct RbSceneData;
}  // namespace cinema

namespace talvo {

struct RbBlock;
struct RbSection;

// Identifier of a menu's first entry; entry i is kRbMenuFirstEntry + i.
inline constexpr int32_t kRbMenuFirstEntry = 900000;
// The host's marker of a ticked entry, appended to its label.
inline constexpr std::string_view kRbMenuTick = "&c&";

// A block's pop-up menu while it is built: the host's description, the entries' plain labels
// and the index of the entry that matches the block's value (-1: none).
struct RbBlockMenu {
  cinema::BaseContainer menu;
  std::vector<std::string> labels;
  int32_t current = -1;
};

// The panel beside the selected block and its content box: wide enough for the row of four
// layout swatches (4 x 48 + 3 x 6), which a 180-wide content box would leave sticking out.
inline constexpr double kRbInspectorPanelWidth = 230;
inline constexpr double kRbInspectorContentWidth = kRbInspectorPanelWidth - 20;

// Draws the panel content in the box (x, y, w in editor units) and adds its regions; the
// height used, computed alike while the editor is measuring.
double DrawInspector(RbEditor& editor, double x, double y, double w, const RbSection& section, const RbBlock& block);
// A clicked MenuRegion (actions 17 to 21): builds the menu, asks the host for a choice and
// applies it.
void OpenBlockMenu(RbEditor& editor, const RbHitRegion& region);
// Appends entry 900000 + index; the current entry's label ends in "&c&".
void AddMenuEntry(cinema::BaseContainer& menu, std::vector<std::string>& labels, std::string_view label,
                  bool current);
// The same, remembering the first current entry's index.
void AddMenuEntry(RbBlockMenu& menu, std::string_view label, bool current);
// The menu of a menu action (17 quality, 18 ratio, 19 the camera of the frame, 20 frames per
// row, 21 table kind) for the block; no entries for any other action.
RbBlockMenu BuildBlockMenu(const RbBlock& block, const cinema::RbSceneData& scene, int32_t action,
                           int32_t frame_index);

}  // namespace talvo
