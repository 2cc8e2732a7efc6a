// The module's test mode: switched on by the host's command line ("-vt_test_mode"), it lets
// automated runs replace interactive choices (for example the preset file dialog).
#pragma once

namespace talvo {

inline constexpr const char* kTestModeSwitch = "-vt_test_mode";

// Switches the test mode on when the arguments hold kTestModeSwitch; never off.
void ParseTestModeArgs(int argc, char** argv);
// Sets the flags (one for each argument) of the kTestModeSwitch arguments.
void MarkTestModeArgs(int argc, char** argv, bool* taken);
bool IsTestModeActive();
// For tests of the module.
void SetTestModeActive(bool active);

}  // namespace talvo
