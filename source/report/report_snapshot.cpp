/*
 * Defines the snapshot writer, which writes nothing, and the PNG saver, which returns false for
 * every bitmap.
 */
#include "report/report_snapshot.h"

namespace talvo {

void WriteReportSnapshot(const std::filesystem::path&, std::string_view, const RbReport&, cinema::RbSceneData&,
                         RbFrameStore&, int32_t, int32_t, double, double, TestLog&) {}

bool SavePng(const cinema::BaseBitmap*, const std::filesystem::path&) { return false; }

}  // namespace talvo
