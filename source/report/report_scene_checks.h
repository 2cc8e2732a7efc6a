// The self test's checks on a scene file: its projectors and rigs described and checked, then
// its snapshot, or with the render flag the render probes and the report window test.
#pragma once

#include <filesystem>

namespace talvo {

struct TestLog;

void RunSceneChecks(const std::filesystem::path& folder, const std::filesystem::path& scene_file, bool render,
                    TestLog& log);

}  // namespace talvo
