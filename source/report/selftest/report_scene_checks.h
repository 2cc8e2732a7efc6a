// The self test's checks on a scene file: its projectors and rigs described and checked, then
// its snapshot, or with the render flag the render probes and the report window test.
#pragma once

#include <filesystem>

namespace cinema {
class BaseObject;
struct RbProjectorInfo;
}  // namespace cinema

namespace talvo {

struct TestLog;

void RunSceneChecks(const std::filesystem::path& folder, const std::filesystem::path& scene_file, bool render,
                    TestLog& log);

// The machines that the rig projector's object built into its generated hierarchy, checked
// against the record's lines of the machines table: one line, lens exit, axes and aim each.
// A null object counts as one without a hierarchy.
void CheckRigHierarchy(const cinema::RbProjectorInfo& record, const cinema::BaseObject* object, TestLog& log);

}  // namespace talvo
