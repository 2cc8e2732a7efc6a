/*
 * Turns the report's cover, section titles and text blocks into flow groups: drawing items placed
 * relative to the group's own top, plus the height, gap and break flags that the paginator reads.
 * Text is wrapped first, and the resulting line count or height decides where the next part goes.
 * A group's height has to cover its items, because the next group is placed directly below it.
 */
#include "report/report_flow.h"

#include <algorithm>
#include <cstdio>

#include "report/report_colors.h"
#include "report/report_page_items.h"
#include "report/report_text.h"

namespace talvo {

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
  const struct {
    double x;
    const char* label;
    const std::string& value;
  } columns[] = {{0, "VENUE", report.venue},
                 {120.5, "CLIENT", report.client},
                 {241, "DATES", report.dates},
                 {361.5, "VERSION", report.version}};
  // Stays 0 when all four values are empty, and the group then ends right under the labels.
  double tallest = 0;
  for (const auto& column : columns) {
    AddTextLines(group.items, {column.label}, column.x, a, 7.5, true, kRbSecondary, 11.625);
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
  // The first line shares its row with the number, so it is narrower by n + 6; later lines start
  // at x 0 and use the full width.
  const std::vector<std::string> lines = RbWrap(section.title, 15, true, kRbColumnWidth - (n + 6), kRbColumnWidth);
  for (size_t i = 0; i < lines.size(); ++i)
    AddText(group.items, i == 0 ? n + 6 : 0, 14.7 + 19.5 * double(i), lines[i], 15, true, kRbBody);
  // Counts at least one line, since the number is drawn even without a title: one line puts the
  // rule at 19.5 + 6 = 25.5 and makes the height 26.5, two lines give 45 and 46.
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
  // Text that fits a page stays one group, which the paginator moves whole; empty text also ends
  // here, as a group without lines.
  if (double(lines.size()) * kLine + 8 <= kRbColumnHeight) {
    RbFlowGroup group;
    group.gap = 8;
    group.height = AddTextLines(group.items, lines, 0, 0, kSize, false, kRbBody, kLine);
    groups.push_back(std::move(group));
    return groups;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    RbFlowGroup group;
    // Only the first line carries the block's gap, so the lines keep the same 16.275 spacing as in
    // a single group.
    group.gap = i == 0 ? 8 : 0;
    group.height = kLine;
    AddText(group.items, 0, 11.6025, lines[i], kSize, false, kRbBody);
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace talvo
