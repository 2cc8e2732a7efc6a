#include "core/background_threads.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>

#include "cinema/console.h"
#include "cinema/threads.h"

namespace talvo {

namespace {

struct Tracker {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
  bool stopped = false;
  std::stop_source stop;

  void End() {
    {
      std::lock_guard lock(mutex);
      --running;
    }
    ended.notify_all();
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
  std::stop_token token;
  {
    std::lock_guard lock(t.mutex);
    if (t.stopped) return false;
    ++t.running;
    token = t.stop.get_token();
  }
  auto run = [&t, what, token, body = std::move(body)]() mutable {
    try {
      body(token);
    } catch (...) {
      cinema::ApplicationOutput("[Projector] @ thread failed: @", what, CurrentExceptionText());
    }
    body = nullptr;  // what the body holds goes before a waiter is released
    t.End();
  };
  try {
    cinema::CreateThread(std::move(run)).detach();
    return true;
  } catch (...) {
    cinema::ApplicationOutput("[Projector] cannot start the @ thread: @", what, CurrentExceptionText());
  }
  t.End();
  return false;
}

void WaitForBackgroundThreads() {
  Tracker& t = GetTracker();
  std::unique_lock lock(t.mutex);
  t.ended.wait(lock, [&t] { return t.running == 0; });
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
