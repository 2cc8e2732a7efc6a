// The report editor's block inspector for each block kind side by side, as the Edit view
// frames one: the picture the demo shows and its test reads.
#pragma once

#include <cstddef>
#include <vector>

#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor.h"

namespace talvo::demo_pictures {

// One panel of the picture: the inspector's height when measured and when drawn, the right
// edge of its content and the editor's regions its drawing added, [first_region, end_region).
struct InspectorPanel {
  double measured = 0, drawn = 0, content_right = 0;
  std::size_t first_region = 0, end_region = 0;
};

// Adds a block of each kind (text, render frames side by side, placement table, all VPs view)
// to the section, queues the last one's frames and draws the four inspectors side by side at
// scale 2 on the canvas, begun anew at the picture's size. The editor holds the report (which
// holds the section), the scene, the frame store, a host and a begun canvas to measure with.
std::vector<InspectorPanel> DrawInspectorsSideBySide(RbEditor& editor, RbCanvas& canvas, RbSection& section);

}  // namespace talvo::demo_pictures
