// What the editor draws: the toolbar, the Edit mode's continuous sheet with its controls and
// insert bars, and the Pages mode's page pictures.
#pragma once

#include "report/editor/report_editor.h"
#include "report/pages/report_pdf.h"

namespace talvo {

// The toolbar across the top 44 units of the view; the width in pixels.
void DrawToolbar(RbEditor& editor, double width);
// The view rectangle below the toolbar, in pixels.
void DrawEditView(RbEditor& editor, double x, double y, double w, double h);
void DrawPagesView(RbEditor& editor, double x, double y, double w, double h);

// The pictures both modes paint frames with: the frame store's, or none when the editor holds
// no frame store.
RbPictureSource EditorPictureSource(const RbEditor& editor);

}  // namespace talvo
