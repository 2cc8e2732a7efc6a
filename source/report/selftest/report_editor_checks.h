// The self test's scripted editing: named controls clicked, keys typed, menus answered, and
// after each step the report and the host's notifications checked.
#pragma once

namespace cinema {
struct RbSceneData;
}

namespace talvo {

struct TestLog;

void EditorChecks(TestLog& log, cinema::RbSceneData& scene);

}  // namespace talvo
