// The module's own threads (start-up update check, lens model prefetch). Each body gets a
// stop token; the end of the host's activity requests the stop and joins every thread, so
// none still runs inside the module when the host unloads it: a thread counts as ended to a
// waiter only once it has left the module's code, which a signal from the thread itself
// could never tell.
#pragma once

#include <functional>
#include <stop_token>

namespace talvo {

// Starts a thread running body(stop). False when the thread cannot be created (the
// error is reported on the console and never reaches the host) or after StopBackgroundThreads.
// Nothing thrown by the body leaves the thread; the body and what it holds are destroyed
// before the thread counts as ended.
bool StartBackgroundThread(const char* what, std::function<void(std::stop_token stop)> body);

// Waits until every thread started so far has ended (joined: it has left the module).
void WaitForBackgroundThreads();

// Requests the stop, refuses later starts and waits for every thread to end.
void StopBackgroundThreads();

// Accepts starts again with a fresh stop token (for a new start of the module in the same
// process).
void ResetBackgroundThreads();

// Bodies that have not yet ended.
int RunningBackgroundThreads();

}  // namespace talvo
