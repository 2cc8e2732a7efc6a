/*
 * Keeps count of the running background threads so that a stop can wait for them. A start adds one
 * before the thread exists, and the thread's wrapper, or the start itself on failure, takes it off
 * and notifies the waiting stop.
 */
#include "main/background_threads.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include "cinema/console.h"
#include "cinema/threads.h"

namespace talvo {

namespace {

struct Tracker {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
  std::atomic<bool> stop{false};
};

Tracker& GetTracker() {
  static Tracker* tracker = new Tracker();  // outlives static destruction for late thread ends
  return *tracker;
}

}  // namespace

bool StartBackgroundThread(const char* what, std::function<void(const std::atomic<bool>& stop)> body) {
  Tracker& t = GetTracker();
  {
    std::lock_guard lock(t.mutex);
    // The flag is tested and the count raised under one lock, so a concurrent stop either refuses
    // this start or waits for it.
    if (t.stop) return false;
    ++t.running;
  }
  auto run = [&t, what, body = std::move(body)] {
    // An exception that left the thread function would terminate the whole process, so it ends
    // here as a console line.
    try {
      body(t.stop);
    } catch (const std::exception& e) {
      cinema::ApplicationOutput("[Projector] @ thread failed: @", what, e.what());
    } catch (...) {
      cinema::ApplicationOutput("[Projector] @ thread failed", what);
    }
    std::lock_guard lock(t.mutex);
    --t.running;
    t.ended.notify_all();
  };
  try {
    cinema::CreateThread(std::move(run)).detach();
    return true;
  } catch (const std::exception& e) {
    cinema::ApplicationOutput("[Projector] cannot start the @ thread: @", what, e.what());
  } catch (...) {
    cinema::ApplicationOutput("[Projector] cannot start the @ thread", what);
  }
  // No thread will take this count off, and a later stop would wait for it forever.
  std::lock_guard lock(t.mutex);
  --t.running;
  t.ended.notify_all();
  return false;
}

void StopBackgroundThreads() {
  Tracker& t = GetTracker();
  std::unique_lock lock(t.mutex);
  t.stop = true;
  t.ended.wait(lock, [&t] { return t.running == 0; });
}

void ResetBackgroundThreads() {
  Tracker& t = GetTracker();
  std::lock_guard lock(t.mutex);
  t.stop = false;
}

int RunningBackgroundThreads() {
  Tracker& t = GetTracker();
  std::lock_guard lock(t.mutex);
  return t.running;
}

}  // namespace talvo
