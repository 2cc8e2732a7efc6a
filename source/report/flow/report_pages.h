// The report document as pages in PDF points, and as the editor's hit map.
#pragma once
#include <vector>

#include "report/document/report_document.h"
#include "report/document/report_frame_state.h"
#include "report/pages/report_hit_map.h"
#include "report/pages/report_page.h"

namespace cinema {
struct RbSceneData;
}

namespace talvo {

std::vector<RbPage> PaginateReport(const RbReport& report, const cinema::RbSceneData& scene,
                                   const RbFrameStateSource& frame_state);
RbHitMap BuildHitMap(const RbReport& report, const cinema::RbSceneData& scene, const RbFrameStateSource& frame_state);

}  // namespace talvo
