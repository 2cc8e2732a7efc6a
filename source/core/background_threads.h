// The module's own detached threads (start-up update check, lens model prefetch). Each body
// gets a stop token; the end of the host's activity requests the stop and waits until every
// body has ended, so no thread still runs inside the module when the host unloads it.
#pragma once

#include <functional>
#include <stop_token>

namespace talvo {

// Starts a detached thread running body(stop). False when the thread cannot be created (the
// error is reported on the console and never reaches the host) or after StopBackgroundThreads.
// Nothing thrown by the body leaves the thread; the body and what it holds are destroyed
// before the thread counts as ended.
bool StartBackgroundThread(const char* what, std::function<void(std::stop_token stop)> body);

// Waits until every running body has ended.
void WaitForBackgroundThreads();

// Requests the stop, refuses later starts and waits for every running body to end.
void StopBackgroundThreads();

// Accepts starts again with a fresh stop token (for a new start of the module in the same
// process).
void ResetBackgroundThreads();

int RunningBackgroundThreads();

}  // namespace talvo
