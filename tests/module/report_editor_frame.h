// One drawing of the report editor as its drawing entry makes it: scale, canvas and size
// stored, the regions emptied, the view background, then the mode's view below a toolbar of
// 44 units and the toolbar across the top. The tests, the editor picture tool and the editor
// benchmark draw through it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "report/report_canvas.h"
#include "report/report_document_view.h"
#include "report/report_editor.h"
#include "report/report_editor_controls.h"

namespace talvo {

inline void DrawEditorFrame(RbEditor& editor, RbCanvas& canvas, int32_t width, int32_t height, double scale) {
  editor.scale = scale;
  editor.canvas = &canvas;
  editor.width = width;
  editor.height = height;
  editor.regions.clear();
  editor.measuring = false;
  canvas.FillRect(0, 0, width, height, editor.theme[kThemeViewBackground]);
  if (!editor.report || !editor.scene) return;
  editor.view_top = 44 * scale;
  editor.view_height = std::max(height - 44 * scale, 0.0);
  if (editor.mode == Pages)
    DrawPagesView(editor, 0, editor.view_top, width, editor.view_height);
  else
    DrawEditView(editor, 0, editor.view_top, width, editor.view_height);
  DrawToolbar(editor, width);
  DrawTooltip(editor);
}

}  // namespace talvo
