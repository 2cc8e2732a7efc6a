// The module's own detached threads (start-up update check, model prefetch). Each body gets a
// stop flag; the end of the host's activity raises it and waits until every body has ended,
// so no thread still runs inside the module when the host unloads it.
#pragma once

#include <atomic>
#include <functional>

namespace talvo {

// Starts a detached thread running body(stop). False when the thread cannot be created (the
// error is reported on the console and never reaches the host) or after StopBackgroundThreads.
bool StartBackgroundThread(const char* what, std::function<void(const std::atomic<bool>& stop)> body);

// Raises the stop flag and waits for every running body to end.
void StopBackgroundThreads();

// Lowers the stop flag again (for a new start of the module in the same process).
void ResetBackgroundThreads();

int RunningBackgroundThreads();

}  // namespace talvo
