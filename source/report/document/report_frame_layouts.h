// The geometry of frame blocks: the four layouts on their 6 by 2 grid with the picker's icons,
// and the frame rectangles of a block in layout units and in PDF points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/document/report_document.h"

namespace talvo {

struct RbRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const RbRect&) const = default;
};

// Grid-line numbers: 1 to 7 across, 1 to 3 down.
struct RbLayoutCell {
  int32_t rowStart = 1, columnStart = 1, rowEnd = 3, columnEnd = 7;
};

struct RbFrameLayoutEntry {
  RbFrameLayout value = RbFrameLayout::OneFrame;
  const char* name = "";
  std::vector<RbLayoutCell> cells;
  std::vector<RbRect> icons;  // in a 40 x 24 box, one per cell
};

const std::vector<RbFrameLayoutEntry>& FrameLayouts();
// The entry of the value; "1 frame" for any other value.
const RbFrameLayoutEntry& FindFrameLayout(int32_t value);
// Frame rectangles of a Render frames or All VPs view block in layout units, in frame order;
// *area_height (when given) is the height of the block's frame area.
std::vector<RbRect> FrameRects(const RbBlock& block, const cinema::RbSceneData& scene, double* area_height);
std::vector<RbRect> FrameRectsInPoints(const RbBlock& block, const cinema::RbSceneData& scene);

}  // namespace talvo
