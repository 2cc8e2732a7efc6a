/*
 * Gives plug-ins the host's threads, clock and timers, all resting on one shared State. Work for
 * the main thread is queued by EnqueueMainThreadJob or held as armed timers, and RunMainThreadJobs
 * runs both when called. Fields such as the queue, the timers and the main-thread override are
 * read and changed under State's mutex, which is released before queued jobs and timer callbacks
 * run, so these may queue, rearm or cancel in turn.
 */
#include "cinema/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "cinema/host_app.h"
#include "host_state.h"
#include "worker_pool.h"

namespace cinema {

using internal::State;

bool GeIsMainThread() {
  auto& state = State();
  {
    std::lock_guard lock(state.mutex);
    if (state.main_thread_override) return *state.main_thread_override;
  }
  return std::this_thread::get_id() == state.main_thread;
}

bool EnqueueMainThreadJob(std::function<void()> job) {
  auto& state = State();
  // An empty job is refused first, so it does not use up an injected allocation failure.
  if (!job || state.ConsumeAllocationFailure()) return false;
  std::lock_guard lock(state.mutex);
  state.jobs.push_back(std::move(job));
  return true;
}

// Takes no lock, which ScheduleTimer and RearmTimer rely on: they call it with the mutex held. The
// count wraps after 2^32 ms, about 49.7 days, so compare times by difference.
UInt32 GeGetTimer() {
  auto& state = State();
  if (state.fake_clock) return state.fake_now.load();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                        state.clock_start);
  return UInt32(UInt64(ms.count()));
}

void GeSleep(Int32 ms) {
  if (ms < 0) ms = 0;
  if (!State().fake_clock) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  // With the fake clock, time moves only by being advanced, so a sleep advances it and then takes
  // the input that has come due.
  internal::AdvanceFakeClock(UInt32(ms));
  internal::TakeDueInput();
}

static UInt32 DelayMs(Float seconds) {
  // Written as a negation so that NaN, like zero and negative delays, gives 0.
  if (!(seconds > 0)) return 0;
  const Float ms = seconds * 1000.0;
  return ms >= 4.0e9 ? 4000000000u : UInt32(ms + 0.5);
}

TimerHandle ScheduleTimer(Float delay_seconds, std::function<void()> callback) {
  auto& state = State();
  if (!callback || state.ConsumeAllocationFailure()) return 0;
  std::lock_guard lock(state.mutex);
  if (state.failures.timers) return 0;
  const TimerHandle handle = state.next_timer++;
  const UInt32 delay = DelayMs(delay_seconds);
  // The tolerance is a tenth of the delay but at least 10 ms: a 1000 ms timer may fire from 900 ms
  // on, a 50 ms one from 40 ms.
  state.timers[handle] = internal::Timer{std::move(callback), GeGetTimer() + delay, std::max<UInt32>(10, delay / 10), true};
  return handle;
}

bool RearmTimer(TimerHandle handle, Float delay_seconds) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  auto it = state.timers.find(handle);
  if (it == state.timers.end() || state.failures.timers) return false;
  const UInt32 delay = DelayMs(delay_seconds);
  it->second.due = GeGetTimer() + delay;
  it->second.tolerance = std::max<UInt32>(10, delay / 10);
  it->second.armed = true;
  return true;
}

void CancelTimer(TimerHandle handle) {
  std::lock_guard lock(State().mutex);
  State().timers.erase(handle);
}

std::thread CreateThread(std::function<void()> body) {
  {
    std::lock_guard lock(State().mutex);
    if (State().failures.thread_creation)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "thread creation refused");
  }
  // Counted before the thread exists, so its own decrement can't come first; the catch below takes
  // the count back if std::thread fails to start.
  State().threads_running.fetch_add(1);
  try {
    return std::thread([body = std::move(body)]() mutable {
      body();
      body = nullptr;  // the plug-in's callable goes while the plug-in is there
      if (const UInt32 ms = State().thread_end_delay_ms.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      State().threads_running.fetch_sub(1);
    });
  } catch (...) {
    State().threads_running.fetch_sub(1);
    throw;
  }
}

bool ParallelFor(Int32 count, Int32 granularity, const std::function<void(Int32)>& task) {
  if (State().ConsumeAllocationFailure()) return false;
  if (task) internal::RunOnWorkers(count, granularity, task);
  return true;
}

namespace internal {

void RunGuarded(const std::function<void()>& fn) {
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    ApplicationOutput("Host: a plug-in call raised an exception: @", e.what());
  } catch (...) {
    ApplicationOutput("Host: a plug-in call raised an exception");
  }
  std::lock_guard lock(State().mutex);
  ++State().escaped_exceptions;
}

bool WorkerThreadsOn() { return State().worker_threads.load(); }

void RunPass(const std::function<void()>& fn) {
  if (!WorkerThreadsOn()) {
    fn();
    return;
  }
  // RunGuarded is needed here because an exception leaving a thread's function would terminate the
  // process. Capturing by reference works because join keeps fn alive.
  std::thread worker([&] { RunGuarded(fn); });
  worker.join();
}

}  // namespace internal

namespace host {

Int32 RunMainThreadJobs() {
  auto& state = State();
  Int32 ran = 0;
  std::deque<std::function<void()>> jobs;
  {
    std::lock_guard lock(state.mutex);
    // Swapping empties the queue at once; a job queued by a running job waits for the next call.
    jobs.swap(state.jobs);
  }
  for (auto& job : jobs) {
    internal::RunGuarded(job);
    ++ran;
  }
  // Timers due now, within their tolerance.
  const UInt32 now = GeGetTimer();
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(state.mutex);
    for (auto& [handle, timer] : state.timers) {
      const Int32 late = Int32(now - timer.due);  // wrap-around safe
      if (timer.armed && late >= -Int32(timer.tolerance)) {
        // Disarmed but kept in the map, so that the callback can rearm the same handle.
        timer.armed = false;
        due.push_back(timer.callback);
      }
    }
  }
  for (auto& fn : due) {
    internal::RunGuarded(fn);
    ++ran;
  }
  return ran;
}

}  // namespace host
}  // namespace cinema
