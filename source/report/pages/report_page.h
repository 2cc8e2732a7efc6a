// The report's pages as drawing instructions, in PDF points from the page's top-left corner.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace talvo {

enum class RbItemKind : int32_t { FilledRect = 0, StrokedRect = 1, Rule = 2, TextRun = 3, Image = 4 };

struct RbColor {
  double r = 0, g = 0, b = 0;
};

// One drawing instruction. For a TextRun, (x, y) is the start of the baseline, w the text
// width and h 0.
struct RbPageItem {
  RbItemKind kind = RbItemKind::FilledRect;
  double x = 0, y = 0, w = 0, h = 0;
  RbColor colour{};
  double line_width = 0.5;  // stroke of a StrokedRect, thickness of a Rule
  bool dashed = false;
  std::string text{};  // UTF-8
  double font_size = 10;
  bool bold = false;
  int block_id = 0;     // Image: the block whose frame it shows
  int frame_index = 0;  // Image: which frame of that block
  bool clip = false;
  double clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0;
};

struct RbPage {
  std::vector<RbPageItem> items;
};

}  // namespace talvo
