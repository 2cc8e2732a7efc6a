// The self test's checks of the report's building blocks, one log line each.
#pragma once

namespace cinema {
struct RbSceneData;
}

namespace talvo {

struct TestLog;

void ReportUnitChecks(TestLog& log, cinema::RbSceneData& scene);

}  // namespace talvo
