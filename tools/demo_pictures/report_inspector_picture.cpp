/*
 * Builds four sample blocks, measures their inspectors to size the canvas, then draws each in a
 * panel of its own. Positions and sizes are kept unscaled: DrawInspector takes them so and relies
 * on the editor's scale, while the direct canvas calls multiply by it. On success the canvas is
 * still begun, so the caller saves the picture and ends it.
 */
#include "report_inspector_picture.h"

#include <algorithm>
#include <functional>

#include "report/editor/report_block_inspector.h"
#include "report/document/report_frame_store.h"

namespace talvo::demo_pictures {

std::vector<InspectorPanel> DrawInspectorsSideBySide(RbEditor& editor, RbCanvas& canvas, RbSection& section) {
  // One panel per kind, as the Edit view frames it: the content 10 in and 8 down.
  const std::vector<std::function<void(RbBlock&)>> set_ups = {
      [](RbBlock& b) { b.kind = RbBlockKind::Text; },
      [](RbBlock& b) {
        b.kind = RbBlockKind::RenderFrames;
        b.layout = RbFrameLayout::SideBySide;
        b.cameras = {"top", "proj:design2"};
        b.testPattern = {false, true};
      },
      [](RbBlock& b) {
        b.kind = RbBlockKind::Table;
        b.tableKind = RbTableKind::Placement;
      },
      [](RbBlock& b) { b.kind = RbBlockKind::AllVpsView; },
  };
  const double s = 2;
  for (const auto& set_up : set_ups) {
    RbBlock block = MakeStandardBlock(*editor.report, RbBlockKind::Text);
    set_up(block);
    section.blocks.push_back(std::move(block));
  }
  // Pointers are taken only after the last push_back, which could have moved the blocks.
  std::vector<const RbBlock*> blocks;
  for (const RbBlock& b : section.blocks) blocks.push_back(&b);
  // Index 3 is the all VPs view as long as the section came in empty.
  editor.frames->QueueBlock(*blocks[3], *editor.scene);
  double tallest = 0;
  editor.scale = s;
  editor.measuring = true;
  for (const RbBlock* b : blocks)
    tallest = std::max(tallest, DrawInspector(editor, 0, 0, kRbInspectorContentWidth, section, *b));
  editor.measuring = false;
  const double pitch = kRbInspectorPanelWidth + 10;
  // Four pitches and a left margin of 10 across; 8 of padding and 10 of margin above and below the
  // tallest inspector. A tallest of 100 gives (100 + 16 + 20) * 2 = 272 pixels.
  const int width = int((4 * pitch + 10) * s), height = int((tallest + 16 + 20) * s);
  // The measuring above still needed the canvas as it was handed in.
  canvas.End();
  if (!canvas.Begin(width, height)) return {};
  canvas.FillRect(0, 0, width, height, editor.theme[kThemePanel]);
  editor.canvas = &canvas;
  editor.width = width;
  editor.height = height;
  editor.regions.clear();
  canvas.FillRect(0, 0, width, height, editor.theme[kThemeWorkspace]);
  std::vector<InspectorPanel> panels;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    InspectorPanel& panel = panels.emplace_back();
    const double px = 10 + double(i) * pitch, py = 10;
    editor.measuring = true;
    // The height has to be known before drawing, because the panel's background goes under the
    // content.
    panel.measured = DrawInspector(editor, px + 10, py + 8, kRbInspectorContentWidth, section, *blocks[i]);
    editor.measuring = false;
    const double h = panel.measured;
    canvas.FillRect(px * s, py * s, kRbInspectorPanelWidth * s, (h + 16) * s, editor.theme[kThemePanel]);
    canvas.StrokeRect(px * s, py * s, kRbInspectorPanelWidth * s, (h + 16) * s, editor.theme[kThemeBorder], 1);
    // Read after the measuring pass, so the range holds just what the drawing adds.
    panel.first_region = editor.regions.size();
    panel.drawn = DrawInspector(editor, px + 10, py + 8, kRbInspectorContentWidth, section, *blocks[i]);
    panel.end_region = editor.regions.size();
    panel.content_right = (px + 10 + kRbInspectorContentWidth) * s;
  }
  return panels;
}

}  // namespace talvo::demo_pictures
