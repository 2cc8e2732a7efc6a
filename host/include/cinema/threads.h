// Threads, main-thread jobs, one-shot timers and the millisecond clock.
#pragma once

#include <functional>
#include <thread>

#include "cinema/types.h"

namespace cinema {

// True on the host's main thread (the thread that started the host).
CINEMA_API bool GeIsMainThread();

// Queues a closure for the main thread; false when the job cannot be allocated.
CINEMA_API bool EnqueueMainThreadJob(std::function<void()> job);

// The host's millisecond timer (32 bits, wraps around).
CINEMA_API UInt32 GeGetTimer();

// Waits ms milliseconds. With the fake clock, the clock advances instead, and the events of a
// playing input timeline that fall due meanwhile move the input state (input.h) as the user's
// hand would while a plug-in polls it; once the timeline is over, the left button is up.
CINEMA_API void GeSleep(Int32 ms);

// One-shot timers run on the main thread once the clock reaches their time, within a
// tolerance of max(10 ms, delay / 10). Handle 0 means no timer (the timer cannot be armed).
// A fired timer stays known to RearmTimer until CancelTimer releases it; a callback may re-arm
// or cancel its own timer.
using TimerHandle = UInt64;
CINEMA_API TimerHandle ScheduleTimer(Float delay_seconds, std::function<void()> callback);
// Arms the timer again for a new delay from now (also after it fired); false for an unknown handle.
CINEMA_API bool RearmTimer(TimerHandle handle, Float delay_seconds);
CINEMA_API void CancelTimer(TimerHandle handle);

// The host's parallel loop: task(i) for every i in [0, count), in chunks of granularity
// consecutive indices (at least 1) shared out among the host's worker threads and the calling
// thread; returns when all have run. A loop started from inside a task runs on that task's
// thread. An exception raised by a task is raised again here once the loop is over. false,
// with no task run, when the loop cannot be set up (its job cannot be allocated): the caller
// then runs the tasks itself.
CINEMA_API bool ParallelFor(Int32 count, Int32 granularity, const std::function<void(Int32)>& task);

// Creates an operating-system thread; raises std::system_error when the thread cannot be
// created (as std::thread does).
CINEMA_API std::thread CreateThread(std::function<void()> body);

}  // namespace cinema
