#include "core/background_threads.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <list>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "cinema/console.h"
#include "cinema/threads.h"

namespace talvo {

namespace {

struct Tracker {
  std::mutex mutex;  // guards everything below
  std::condition_variable ended;
  int running = 0;  // bodies not yet ended
  bool stopped = false;
  std::stop_source stop;
  // The threads not yet joined, with whether their body ended (such a thread is on its
  // way out and is joined at the next start or wait).
  std::list<std::pair<std::thread, bool>> threads;
  int joining = 0;  // waiters joining the threads they took from the list

  void End(std::pair<std::thread, bool>* entry) {
    {
      std::lock_guard lock(mutex);
      --running;
      entry->second = true;
    }
    ended.notify_all();
  }

  // Joins the threads whose body ended; the caller holds `mutex`.
  void JoinEnded() {
    for (auto it = threads.begin(); it != threads.end();) {
      if (!it->second || it->first.get_id() == std::this_thread::get_id()) {
        ++it;
        continue;
      }
      if (it->first.joinable()) it->first.join();
      it = threads.erase(it);
    }
  }
};

Tracker& GetTracker() {
  static Tracker* tracker = new Tracker();  // outlives static destruction for late thread ends
  return *tracker;
}

// The text of the exception being handled.
std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

bool StartBackgroundThread(const char* what, std::function<void(std::stop_token stop)> body) {
  Tracker& t = GetTracker();
  std::lock_guard lock(t.mutex);  // the new thread's end waits for its entry to be complete
  if (t.stopped) return false;
  t.JoinEnded();
  auto& entry = t.threads.emplace_back(std::thread(), false);
  ++t.running;
  auto run = [&t, &entry, what, token = t.stop.get_token(), body = std::move(body)]() mutable {
    try {
      body(token);
    } catch (...) {
      cinema::ApplicationOutput("[Projector] @ thread failed: @", what, CurrentExceptionText());
    }
    body = nullptr;  // what the body holds goes before a waiter is released
    t.End(&entry);
  };
  try {
    entry.first = cinema::CreateThread(std::move(run));
    return true;
  } catch (...) {
    cinema::ApplicationOutput("[Projector] cannot start the @ thread: @", what, CurrentExceptionText());
  }
  --t.running;
  t.threads.pop_back();
  return false;
}

void WaitForBackgroundThreads() {
  Tracker& t = GetTracker();
  std::list<std::pair<std::thread, bool>> threads;
  {
    std::unique_lock lock(t.mutex);
    // A wait from one of the threads waits for the others: its own entry stays (its end
    // still writes to it), to be joined by a later wait from another thread. A wait also
    // waits for another waiter's joins, so that it never returns before a thread has left.
    const auto self = std::find_if(t.threads.begin(), t.threads.end(), [](const auto& entry) {
      return entry.first.get_id() == std::this_thread::get_id();
    });
    const int own = self != t.threads.end() && !self->second ? 1 : 0;
    t.ended.wait(lock, [&t, own] { return t.running == own && t.joining == 0; });
    threads.splice(threads.end(), t.threads, t.threads.begin(), self);
    if (self != t.threads.end()) threads.splice(threads.end(), t.threads, std::next(self), t.threads.end());
    ++t.joining;
  }
  // Joined outside the lock: a thread's end is its leaving the module, which only its join
  // sees.
  for (auto& [thread, ended] : threads)
    if (thread.joinable()) thread.join();
  {
    std::lock_guard lock(t.mutex);
    --t.joining;
  }
  t.ended.notify_all();
}

void StopBackgroundThreads() {
  Tracker& t = GetTracker();
  {
    std::lock_guard lock(t.mutex);
    t.stopped = true;
    t.stop.request_stop();
  }
  WaitForBackgroundThreads();
}

void ResetBackgroundThreads() {
  Tracker& t = GetTracker();
  std::lock_guard lock(t.mutex);
  t.stopped = false;
  if (t.stop.stop_requested()) t.stop = std::stop_source();
}

int RunningBackgroundThreads() {
  Tracker& t = GetTracker();
  std::lock_guard lock(t.mutex);
  return t.running;
}

}  // namespace talvo
