// A report written for a person to look at without the window: the editor's view, every page
// at two sizes, and the checked PDF.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace cinema {
class BaseBitmap;
struct RbSceneData;
}  // namespace cinema

namespace talvo {

class RbFrameStore;
struct RbReport;
struct TestLog;

void WriteReportSnapshot(const std::filesystem::path& folder, std::string_view name, const RbReport& report,
                         cinema::RbSceneData& scene, RbFrameStore& frames, int32_t canvas_width,
                         int32_t canvas_height, double edit_scroll, double pages_scroll, TestLog& log);
// False without a bitmap or when the host's PNG saver fails.
bool SavePng(const cinema::BaseBitmap* bitmap, const std::filesystem::path& path);

}  // namespace talvo
