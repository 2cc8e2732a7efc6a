/*
 * Binds an editor to its report, scene, frame store and host, and clears drag and focus state; the
 * drawing call does nothing and the event handlers report false.
 */
#include "report/report_editor_input.h"

namespace talvo {

// Keeps plain pointers, so the pointees must outlive the editor's use of them; focus is reset so
// that no field of an earlier report stays focused.
void AttachEditor(RbEditor& editor, RbReport* report, cinema::RbSceneData* scene, RbFrameStore* frames,
                  cinema::RbEditorHost* host) {
  editor.report = report;
  editor.scene = scene;
  editor.frames = frames;
  editor.host = host;
  editor.focused = {};
}

void DrawEditor(RbEditor&, RbCanvas&, int32_t, int32_t, double) {}
bool EditorClick(RbEditor&, double, double, bool) { return false; }
bool EditorDrag(RbEditor&, double, double) { return false; }
void EditorEndDrag(RbEditor& editor) { editor.drag_mode = 0; }
bool EditorWheel(RbEditor&, double) { return false; }
bool EditorHover(RbEditor&, double, double) { return false; }
bool BlinkCaret(RbEditor&) { return false; }
bool EditorKey(RbEditor&, int32_t, int32_t, std::string_view) { return false; }
void EndFieldEditing(RbEditor& editor) { editor.focused = {}; }
void CancelFieldEditing(RbEditor& editor) { editor.focused = {}; }
const RbHitRegion* HitRegionAt(const RbEditor&, double, double) { return nullptr; }
std::optional<RbAreaPoint> RegionPointByName(const RbEditor&, std::string_view, int32_t) { return std::nullopt; }

}  // namespace talvo
