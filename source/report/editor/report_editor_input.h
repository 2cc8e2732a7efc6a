// The editor's view and input: binding it to a report, the drawing entry that splits the area
// into toolbar and view, the hit test, clicks, drags, the wheel, hovering, the caret blink, the
// keys of the field being edited, and the table that names the editor's controls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "report/editor/report_editor.h"

namespace talvo {

class RbCanvas;

// A point of the area in pixels.
struct RbAreaPoint {
  double x = 0, y = 0;
};

// Host key codes the editor reads; any other code is a character code.
inline constexpr int32_t kRbKeyBackspace = 61704;
inline constexpr int32_t kRbKeyTab = 61705;
inline constexpr int32_t kRbKeyEnter = 61709;
inline constexpr int32_t kRbKeyEscape = 61723;
inline constexpr int32_t kRbKeyDelete = 61823;
inline constexpr int32_t kRbKeyUp = 61824;
inline constexpr int32_t kRbKeyDown = 61825;
inline constexpr int32_t kRbKeyLeft = 61826;
inline constexpr int32_t kRbKeyRight = 61827;
inline constexpr int32_t kRbKeyHome = 61830;
inline constexpr int32_t kRbKeyEnd = 61831;
// Modifier bits.
inline constexpr int32_t kRbShift = 1;
inline constexpr int32_t kRbCtrl = 2;

// A named control: a FieldRegion with the field id when it is not 0; otherwise a region of
// another kind with the action and, when the index is not -1, the index.
struct RbRegionName {
  std::string_view name;
  int32_t action = 0;
  int32_t field_id = 0;
  int32_t index = -1;
};

// The fixed table of the editor's control names, in its order.
std::span<const RbRegionName> RbRegionNames();
bool RbRegionMatchesName(const RbHitRegion& region, const RbRegionName& name);

void AttachEditor(RbEditor& editor, RbReport* report, cinema::RbSceneData* scene, RbFrameStore* frames,
                  cinema::RbEditorHost* host);
void DrawEditor(RbEditor& editor, RbCanvas& canvas, int32_t width, int32_t height, double scale);
// True when a drag begins.
bool EditorClick(RbEditor& editor, double x, double y, bool double_click);
// True when the view must be redrawn.
bool EditorDrag(RbEditor& editor, double x, double y);
void EditorEndDrag(RbEditor& editor);
// True when the view scrolled.
bool EditorWheel(RbEditor& editor, double steps);
// (-1, -1) when the pointer is outside the area; true when the hovered control changed.
bool EditorHover(RbEditor& editor, double x, double y);
// True when a field is being edited.
bool BlinkCaret(RbEditor& editor);
// True when handled.
bool EditorKey(RbEditor& editor, int32_t key, int32_t modifiers, std::string_view typed);
void EndFieldEditing(RbEditor& editor);
// The report's text of the field being edited, or null (none edited, or its text is gone).
std::string* FocusedFieldText(RbEditor& editor);
void CancelFieldEditing(RbEditor& editor);
// The region added last under the point, or null.
const RbHitRegion* HitRegionAt(const RbEditor& editor, double x, double y);
// A point that clicks the named control's occurrence (from 0), or none.
std::optional<RbAreaPoint> RegionPointByName(const RbEditor& editor, std::string_view name, int32_t occurrence);

}  // namespace talvo
