// Flow groups of the report's cover, section titles and text blocks, in layout units.
#pragma once
#include <string_view>

#include "report/report_document.h"
#include "report/report_pagination.h"

namespace talvo {

inline constexpr double kRbColumnWidth = 472;

// The report's header: kicker, title, summary and the venue, client, dates and version columns.
RbFlowGroup FlowCover(const RbReport& report);
// Section index from 0; keeps with the group after it.
RbFlowGroup FlowSectionTitle(const RbSection& section, int index);
// One group, or one group per line when the text is longer than a page so that it can break
// between any two lines.
std::vector<RbFlowGroup> FlowTextBlock(const RbBlock& block);

}  // namespace talvo
