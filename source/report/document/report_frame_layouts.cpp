/*
 * Computes the rectangles of a block's frames in an area 472 units wide. FrameRects chooses the
 * method: an AllVpsView block flows one frame per projector into one to three columns, and other
 * kinds place the cells of a table entry on a grid of six columns and two rows. FrameRectsInPoints
 * scales the same result for the page.
 */
#include "report/document/report_frame_layouts.h"

#include <algorithm>

namespace talvo {

namespace {

constexpr double kColumn = 472.0;
constexpr double kGap = 6.0;
constexpr double kGridColumn = (kColumn - 5 * kGap) / 6;  // 73.6667
constexpr double kPageScale = 595.276 / 560.0;

// A span of n columns includes the n - 1 gaps inside it: two columns are 153.33 wide, and six give
// back the full 472.
double SpanWidth(int32_t columns) { return (columns - 1) * kGap + columns * kGridColumn; }

std::vector<RbRect> RenderFrameRects(const RbBlock& block, const cinema::RbSceneData& scene, double* area_height) {
  const RbFrameLayoutEntry& layout = FindFrameLayout(static_cast<int32_t>(block.layout));
  // The lower limit keeps a very tall aspect from stretching the rows without bound.
  const double aspect = std::max(BlockAspect(block, scene, nullptr), 0.25);
  const RbLayoutCell* largest = &layout.cells.front();
  auto area = [](const RbLayoutCell& c) { return (c.columnEnd - c.columnStart) * (c.rowEnd - c.rowStart); };
  for (const RbLayoutCell& c : layout.cells)
    if (area(c) > area(*largest)) largest = &c;
  const int32_t cs = largest->columnEnd - largest->columnStart, rs = largest->rowEnd - largest->rowStart;
  // Solves for the row height that gives the largest cell the wanted aspect. One frame at 1.6
  // spans two rows: (472 / 1.6 - 6) / 2 = 144.5. Smaller cells follow the grid and may have
  // another aspect.
  const double row_height = std::max((SpanWidth(cs) / aspect - (rs - 1) * kGap) / rs, 10.0);
  std::vector<RbRect> rects;
  for (const RbLayoutCell& c : layout.cells) {
    const int32_t columns = c.columnEnd - c.columnStart, rows = c.rowEnd - c.rowStart;
    // Cell starts count from 1 and ends are exclusive, so a cell starting at column 4 lies at 3 x
    // 79.6667 = 239.
    rects.push_back({(c.columnStart - 1) * (kGridColumn + kGap), (c.rowStart - 1) * (row_height + kGap),
                     SpanWidth(columns), rows * row_height + (rows - 1) * kGap});
  }
  if (area_height) *area_height = 2 * row_height + kGap;
  return rects;
}

std::vector<RbRect> ViewFrameRects(const RbBlock& block, const cinema::RbSceneData& scene, double* area_height) {
  const int32_t columns = std::clamp(block.vpColumns, 1, 3);
  const double width = (kColumn - (columns - 1) * kGap) / columns;
  std::vector<RbRect> rects;
  double top = 0, tallest = 0;
  for (size_t i = 0; i < scene.projectors.size(); ++i) {
    const int32_t column = static_cast<int32_t>(i % static_cast<size_t>(columns));
    if (column == 0 && i > 0) {
      // Frames in one row can differ in height, so the next row starts below the tallest of them.
      top += tallest + kGap;
      tallest = 0;
    }
    const cinema::RbProjectorInfo& p = scene.projectors[i];
    const double aspect = p.resolutionWidth > 0 && p.resolutionHeight > 0
                              ? static_cast<double>(p.resolutionWidth) / p.resolutionHeight
                              : 1.6;
    const double height = width / aspect;
    rects.push_back({column * (width + kGap), top, width, height});
    tallest = std::max(tallest, height);
  }
  // top covers only the finished rows, so the last row's height is added here.
  if (area_height) *area_height = rects.empty() ? 0 : top + tallest;
  return rects;
}

}  // namespace

const std::vector<RbFrameLayoutEntry>& FrameLayouts() {
  static const std::vector<RbFrameLayoutEntry> layouts = {
      {RbFrameLayout::OneFrame, "1 frame", {{1, 1, 3, 7}}, {{1, 1, 38, 22}}},
      {RbFrameLayout::SideBySide,
       "2 side by side",
       {{1, 1, 3, 4}, {1, 4, 3, 7}},
       {{1, 1, 18.5, 22}, {20.5, 1, 18.5, 22}}},
      {RbFrameLayout::OneLargeTwoSmall,
       "1 large + 2 small",
       {{1, 1, 3, 5}, {1, 5, 2, 7}, {2, 5, 3, 7}},
       {{1, 1, 25, 22}, {27, 1, 12, 10.5}, {27, 12.5, 12, 10.5}}},
      {RbFrameLayout::TwoSmallOneLarge,
       "2 small + 1 large",
       {{1, 1, 2, 3}, {2, 1, 3, 3}, {1, 3, 3, 7}},
       {{1, 1, 12, 10.5}, {1, 12.5, 12, 10.5}, {14, 1, 25, 22}}},
  };
  return layouts;
}

const RbFrameLayoutEntry& FindFrameLayout(int32_t value) {
  for (const RbFrameLayoutEntry& e : FrameLayouts())
    if (static_cast<int32_t>(e.value) == value) return e;
  // An unknown value gets the single frame, which agrees with the count BlockFrameCount gives for
  // it.
  return FrameLayouts().front();
}

std::vector<RbRect> FrameRects(const RbBlock& block, const cinema::RbSceneData& scene, double* area_height) {
  if (block.kind == RbBlockKind::AllVpsView) return ViewFrameRects(block, scene, area_height);
  return RenderFrameRects(block, scene, area_height);
}

std::vector<RbRect> FrameRectsInPoints(const RbBlock& block, const cinema::RbSceneData& scene) {
  std::vector<RbRect> rects = FrameRects(block, scene, nullptr);
  for (RbRect& r : rects) r = {r.x * kPageScale, r.y * kPageScale, r.w * kPageScale, r.h * kPageScale};
  return rects;
}

}  // namespace talvo
