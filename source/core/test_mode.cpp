/*
 * Keeps one process-wide flag, atomic so that threads can read it while another sets it.
 */
#include "core/test_mode.h"

#include <atomic>
#include <cstring>

namespace talvo {

namespace {
std::atomic<bool> g_test_mode{false};
}  // namespace

void ParseTestModeArgs(int argc, char** argv) {
  for (int i = 0; argv && i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], kTestModeSwitch) == 0) g_test_mode.store(true);
}

void MarkTestModeArgs(int argc, char** argv, bool* taken) {
  // Other entries of taken are left untouched, so the caller must initialise all argc of them.
  for (int i = 0; taken && argv && i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], kTestModeSwitch) == 0) taken[i] = true;
}

bool IsTestModeActive() { return g_test_mode.load(); }

void SetTestModeActive(bool active) { g_test_mode.store(active); }

}  // namespace talvo
