// Flow groups of the report's cover, section titles and text blocks, in layout units.
#pragma once
#include <string_view>

#include "report/document/report_document.h"
#include "report/document/report_frame_layouts.h"
#include "report/document/report_frame_state.h"
#include "report/pages/report_pagination.h"

namespace talvo {

inline constexpr double kRbColumnWidth = 472;

// The report's header: kicker, title, summary and the venue, client, dates and version columns.
RbFlowGroup FlowCover(const RbReport& report);
// Section index from 0; keeps with the group after it.
RbFlowGroup FlowSectionTitle(const RbSection& section, int index);
// One group, or one group per line when the text is longer than a page so that it can break
// between any two lines.
std::vector<RbFlowGroup> FlowTextBlock(const RbBlock& block);

// The cell of one frame: its picture with a border, or a placeholder with its label, clipped
// to the cell.
void AddFrameCell(std::vector<RbPageItem>& items, const RbRect& rect, cinema::RbFrameState state,
                  const std::string& label, int block_id, int frame_index);
// One group of the block's frames and caption. A frame area taller than a page allows is
// scaled down, keeping its aspect, so the group fits one page.
RbFlowGroup FlowFrameBlock(const RbBlock& block, const cinema::RbSceneData& scene,
                           const RbFrameStateSource& frame_state);

// The whole document as groups in order: the cover when shown, then each section's title and
// the groups of its blocks, stamped with their section and block ids.
std::vector<RbFlowGroup> FlowReport(const RbReport& report, const cinema::RbSceneData& scene,
                                    const RbFrameStateSource& frame_state);

}  // namespace talvo
