// The editor checks' handle on one editor: laid out, drawn at zoom 1, clicked by region name
// and typed into, as a user would.
#include "report/selftest/report_test_log.h"

#include "report/pages/report_canvas.h"
#include "report/editor/report_editor.h"
#include "report/editor/report_editor_input.h"
#include "report/flow/report_pages.h"

namespace talvo {
namespace {

// Lower Edit scroll offsets tried, in steps, when a region is not in the first view.
constexpr double kFindScrollStep = 400;
constexpr double kFindScrollLimit = 3600;

}  // namespace

void SetEditorLayout(RbEditor& editor, std::vector<RbPage>& pages, RbHitMap& hit_map) {
  editor.pages = &pages;
  editor.hit_map = &hit_map;
  editor.DropPagePictures();
}

void EditorTestRig::RefreshRig() {
  if (!pages || !report || !scene || !hit_map || !editor || !canvas) return;
  *pages = PaginateReport(*report, *scene, {});
  *hit_map = BuildHitMap(*report, *scene, {});
  SetEditorLayout(*editor, *pages, *hit_map);
  if (!canvas->Begin(canvas_width, canvas_height)) return;
  DrawEditor(*editor, *canvas, canvas_width, canvas_height, 1.0);
  canvas->End();
}

std::optional<RbAreaPoint> EditorTestRig::FindRegion(std::string_view name, int32_t index) {
  RefreshRig();
  if (!editor) return std::nullopt;
  if (auto point = RegionPointByName(*editor, name, index)) return point;
  for (double scroll = 0; scroll <= kFindScrollLimit; scroll += kFindScrollStep) {
    editor->edit_scroll = scroll;
    editor->pages_scroll = 0;
    RefreshRig();
    if (auto point = RegionPointByName(*editor, name, index)) return point;
  }
  return std::nullopt;
}

bool EditorTestRig::ClickRegion(std::string_view name, int32_t index) {
  const std::optional<RbAreaPoint> point = FindRegion(name, index);
  if (!point) return false;
  EditorClick(*editor, point->x, point->y, false);
  EditorEndDrag(*editor);
  RefreshRig();
  return true;
}

void EditorTestRig::TypeText(std::string_view text) {
  if (!editor) return;
  for (const char byte : text)
    EditorKey(*editor, static_cast<unsigned char>(byte), 0, std::string_view(&byte, 1));
  RefreshRig();
}

}  // namespace talvo
