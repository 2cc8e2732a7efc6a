/*
 * Turns a report into one flat list of flow groups, each holding page items placed from the
 * group's own top, plus its height, the gap above it and hints for the paginator. FlowReport
 * drives the rest: the cover first, then for each section a title followed by the groups of its
 * blocks, in document order. A block's groups get their section and block ids only once they are
 * in the list, and the rule that holds an introduction together reads those ids, so it has to run
 * after the stamping. Frame pictures enter only as states from a caller's function, and tables are
 * appended to the same list by FlowTableBlock.
 */
#include "report/flow/report_flow.h"

#include <algorithm>
#include <cstdio>

#include "report/pages/report_colors.h"
#include "report/pages/report_page_items.h"
#include "report/scene/report_scene_data.h"
#include "report/flow/report_table_layout.h"
#include "report/pages/report_text.h"

namespace talvo {

// Works downwards with two running tops: e, where a summary would start, and a, where the column
// labels start. A one-line title gives e = 27.6 + 18.4 + 6 = 52, and without a summary a = 68.
RbFlowGroup FlowCover(const RbReport& report) {
  RbFlowGroup group;
  AddFilledRect(group.items, 0, 5.2, 20, 2, kRbAccent);
  AddText(group.items, 26, 8.84, "VIDEO INSTALLATION REPORT", 8, true, kRbDarkAccent);
  const double title_height = AddTextLines(group.items, RbWrapBalanced(report.title, 24, true, kRbColumnWidth), 0,
                                           18.4, 24, true, kRbBody, 27.6);
  double e = title_height + 18.4 + 6;
  if (!report.summary.empty())
    e += AddWrappedText(group.items, report.summary, 0, e, 366.96, 11, false, kRbSecondary, 17.05);
  const double a = e + 16;
  // The value members refer to the report's own strings, so this array must not outlive the
  // report.
  const struct {
    double x;
    const char* label;
    const std::string& value;
  } columns[] = {{0, "VENUE", report.venue},
                 {120.5, "CLIENT", report.client},
                 {241, "DATES", report.dates},
                 {361.5, "VERSION", report.version}};
  double tallest = 0;
  for (const auto& column : columns) {
    AddTextLines(group.items, {column.label}, column.x, a, 7.5, true, kRbSecondary, 11.625);
    // An empty value still leaves its label, which keeps the four columns in place. With all of
    // them empty, tallest stays 0 and the cover ends right under the labels.
    if (column.value.empty()) continue;
    tallest = std::max(tallest, AddWrappedText(group.items, column.value, column.x, a + 11.625, 110.5, 9.5, false,
                                               kRbBody, 14.725));
  }
  group.height = a + 11.625 + tallest;
  return group;
}

RbFlowGroup FlowSectionTitle(const RbSection& section, int index) {
  RbFlowGroup group;
  group.gap = 24;
  group.keep_with_next = true;
  group.section_id = section.id;
  group.new_page = section.newPage;
  char number[16];
  std::snprintf(number, sizeof number, "%02d", index + 1);
  AddText(group.items, 0, 14.7, number, 15, true, kRbDarkAccent);
  const double n = HelveticaWidth(number, 15, true);
  // The first line shares its row with the number and is wrapped n + 6 narrower; the lines after
  // it start at 0 and get the whole column.
  const std::vector<std::string> lines = RbWrap(section.title, 15, true, kRbColumnWidth - (n + 6), kRbColumnWidth);
  for (size_t i = 0; i < lines.size(); ++i)
    AddText(group.items, i == 0 ? n + 6 : 0, 14.7 + 19.5 * double(i), lines[i], 15, true, kRbBody);
  // An empty title still needs room for the number, so at least one line is counted: the rule is
  // then at 25.5 and the group 26.5 high. Two lines put the rule at 45.
  const double rule_y = double(std::max<size_t>(lines.size(), 1)) * 19.5 + 6;
  AddRule(group.items, 0, rule_y, kRbColumnWidth, kRbRule);
  group.height = rule_y + 1;
  return group;
}

std::vector<RbFlowGroup> FlowTextBlock(const RbBlock& block) {
  constexpr double kSize = 10.5, kLine = 16.275, kWidth = 408.66;
  const std::vector<std::string> lines = block.text.empty() ? std::vector<std::string>{}
                                                            : RbWrap(block.text, kSize, false, kWidth);
  std::vector<RbFlowGroup> groups;
  // The gap above the text counts too: 42 lines are 683.55 high and would fit 684 alone, but with
  // the gap they need 691.55 and are split.
  if (double(lines.size()) * kLine + 8 <= kRbColumnHeight) {
    RbFlowGroup group;
    group.gap = 8;
    group.height = AddTextLines(group.items, lines, 0, 0, kSize, false, kRbBody, kLine);
    groups.push_back(std::move(group));
    return groups;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    RbFlowGroup group;
    // Only the first line carries the gap, so the split text takes as much height in all as the
    // single group would.
    group.gap = i == 0 ? 8 : 0;
    group.height = kLine;
    AddText(group.items, 0, 11.6025, lines[i], kSize, false, kRbBody);
    groups.push_back(std::move(group));
  }
  return groups;
}

void AddFrameCell(std::vector<RbPageItem>& items, const RbRect& rect, cinema::RbFrameState state,
                  const std::string& label, int block_id, int frame_index) {
  // Items before this index belong to cells added earlier. The clip loop at the end starts here so
  // that it leaves their clips alone.
  const size_t first = items.size();
  if (state == cinema::RbFrameState::Rendered) {
    RbPageItem image;
    image.kind = RbItemKind::Image;
    image.x = rect.x, image.y = rect.y, image.w = rect.w, image.h = rect.h;
    image.block_id = block_id;
    image.frame_index = frame_index;
    items.push_back(std::move(image));
    AddStrokedRect(items, rect.x, rect.y, rect.w, rect.h, kRbRule, false);
  } else {
    if (state == cinema::RbFrameState::Queued) AddFilledRect(items, rect.x, rect.y, rect.w, rect.h, kRbRowRule);
    AddStrokedRect(items, rect.x, rect.y, rect.w, rect.h, kRbRule, true);
    const std::string text =
        (state == cinema::RbFrameState::Queued ? "Rendering\xE2\x80\xA6 \xC2\xB7 " : "C4D render \xC2\xB7 ") + label;
    // Leaves 7 units free on each side; the lower bound of 8 keeps the wrap width positive in a
    // very narrow cell.
    const std::vector<std::string> lines = RbWrap(text, 8, false, std::max(rect.w - 14, 8.0));
    // The label is anchored to the cell's bottom and grows upwards: two lines take 24.8, so the
    // first one starts 29.8 above the bottom edge.
    AddTextLines(items, lines, rect.x + 7, rect.y + rect.h - 5 - double(lines.size()) * 12.4, 8, false,
                 kRbSecondary, 12.4);
  }
  for (size_t i = first; i < items.size(); ++i) {
    items[i].clip = true;
    items[i].clip_x = rect.x, items[i].clip_y = rect.y, items[i].clip_w = rect.w, items[i].clip_h = rect.h;
  }
}

// The caption is laid out first, at y 0 in a list of its own, because its height decides how much
// room the frames have. Once the frame area is final, its items are moved below it.
RbFlowGroup FlowFrameBlock(const RbBlock& block, const cinema::RbSceneData& scene,
                           const RbFrameStateSource& frame_state) {
  RbFlowGroup group;
  group.gap = 8;
  double area = 0;
  std::vector<RbRect> rects = FrameRects(block, scene, &area);
  std::vector<RbPageItem> caption;
  const double caption_height =
      block.caption.empty() ? 0 : AddWrappedText(caption, block.caption, 0, 0, kRbColumnWidth, 9, false, kRbSecondary, 13.95);
  // Tall portrait frames would otherwise run past the page's bottom into the footer.
  const double room = kRbColumnHeight - 8 - 4 - caption_height;
  if (area > room && area > 0) {
    // With one caption line of 13.95 the room is 658.05, so an area 800 high is scaled by about
    // 0.823. Positions shrink with the sizes, which keeps the arrangement of several frames. A
    // caption that uses up the whole page gives a scale of 0, not a negative one.
    const double scale = std::max(room, 0.0) / area;
    for (RbRect& rect : rects) rect = {rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale};
    area *= scale;
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    const int frame = int(i);
    // The index of the rectangle is also the frame index used for the state, the camera and the
    // picture, so the order of the rectangles must not change on the way.
    const cinema::RbFrameState state = frame_state ? frame_state(block.id, frame) : cinema::RbFrameState::None;
    const cinema::RbCameraChoice* choice = scene.FindCamera(FrameCameraKey(block, scene, frame));
    std::string label = choice != nullptr ? choice->label : "Missing camera";
    if (block.kind == RbBlockKind::AllVpsView && choice != nullptr && choice->width > 0)
      label += " \xC2\xB7 " + std::to_string(choice->width) + " \xC3\x97 " + std::to_string(choice->height);
    if (FrameShowsTestPattern(block, scene, frame)) label += " \xC2\xB7 test pattern";
    if (FrameIsSolo(block, scene, frame)) label += " \xC2\xB7 alone";
    AddFrameCell(group.items, rects[i], state, label, block.id, frame);
  }
  for (RbPageItem& item : caption) {
    item.y += area + 4;
    group.items.push_back(std::move(item));
  }
  group.height = area + 4 + caption_height;
  return group;
}

std::vector<RbFlowGroup> FlowReport(const RbReport& report, const cinema::RbSceneData& scene,
                                    const RbFrameStateSource& frame_state) {
  std::vector<RbFlowGroup> groups;
  if (report.showHeader) groups.push_back(FlowCover(report));
  for (size_t i = 0; i < report.sections.size(); ++i) {
    const RbSection& section = report.sections[i];
    const size_t title = groups.size();
    groups.push_back(FlowSectionTitle(section, int(i)));
    for (const RbBlock& block : section.blocks) {
      const size_t first = groups.size();
      switch (block.kind) {
        case RbBlockKind::Text: {
          std::vector<RbFlowGroup> text = FlowTextBlock(block);
          for (RbFlowGroup& group : text) groups.push_back(std::move(group));
          break;
        }
        case RbBlockKind::RenderFrames:
        case RbBlockKind::AllVpsView:
          groups.push_back(FlowFrameBlock(block, scene, frame_state));
          break;
        case RbBlockKind::Table:
          FlowTableBlock(block, scene, groups);
          break;
      }
      // A block may have added many groups or, for a table without columns, none; everything from
      // first on is its own. The title before them keeps block id 0.
      for (size_t g = first; g < groups.size(); ++g) {
        groups[g].section_id = section.id;
        groups[g].block_id = block.id;
      }
    }
    // With no groups from its blocks, the title would otherwise be held to the title of the next
    // section.
    if (groups.size() == title + 1) groups[title].keep_with_next = false;
    // A short text that opens the section introduces what follows it: the heading, that text
    // and the first lines of the next block go to a page together.
    const bool intro = !section.blocks.empty() && section.blocks[0].kind == RbBlockKind::Text &&
                       groups.size() > title + 2 && groups[title + 2].section_id == section.id &&
                       groups[title + 2].block_id != groups[title + 1].block_id;
    // Two different block ids after the title mean that the text is a single group. A text split
    // into lines has the same id on both and is not held, so it can still break between its lines.
    if (intro) groups[title + 1].keep_with_next = true;
  }
  return groups;
}

}  // namespace talvo
