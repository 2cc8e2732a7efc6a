/*
 * Runs a report through FlowReport and PaginateGroups, then gives groups and pagination to
 * AssemblePages for pages or to StackGroups for the hit map; the shared steps make both break at
 * the same places for equal input.
 */
#include "report/flow/report_pages.h"

#include "report/flow/report_flow.h"
#include "report/pages/report_pagination.h"

namespace talvo {

std::vector<RbPage> PaginateReport(const RbReport& report, const cinema::RbSceneData& scene,
                                   const RbFrameStateSource& frame_state) {
  const std::vector<RbFlowGroup> groups = FlowReport(report, scene, frame_state);
  return AssemblePages(groups, PaginateGroups(groups), report.title);
}

RbHitMap BuildHitMap(const RbReport& report, const cinema::RbSceneData& scene, const RbFrameStateSource& frame_state) {
  const std::vector<RbFlowGroup> groups = FlowReport(report, scene, frame_state);
  return StackGroups(groups, PaginateGroups(groups));
}

}  // namespace talvo
