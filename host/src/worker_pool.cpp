#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "cinema/threads.h"

namespace cinema::internal {
namespace {

// True on a thread while it runs tasks of a loop: a nested loop runs inline there.
thread_local bool t_in_loop = false;

Int32 Processors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return Int32(std::max(1u, std::thread::hardware_concurrency()));
}

// One loop: its chunks are claimed one at a time by whoever takes part.
struct Loop {
  const std::function<void(Int32)>* task;
  Int32 count, chunk, chunks;
  std::atomic<Int32> next{0};
  Int32 helpers = 0;  // workers taking part; guarded by the pool's mutex
  std::mutex failure_mutex;
  std::exception_ptr failure;

  Loop(const std::function<void(Int32)>& t, Int32 n, Int32 c)
      : task(&t), count(n), chunk(c), chunks(n / c + (n % c != 0)) {}

  // Claims and runs chunks until none is left.
  void Run() {
    const bool outer = t_in_loop;
    t_in_loop = true;
    for (Int32 c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
      const Int32 end = c == chunks - 1 ? count : (c + 1) * chunk;
      for (Int32 i = c * chunk; i < end; ++i) {
        try {
          (*task)(i);
        } catch (...) {
          std::lock_guard lock(failure_mutex);
          if (!failure) failure = std::current_exception();
        }
      }
    }
    t_in_loop = outer;
  }
};

class WorkerPool {
 public:
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Run(Loop& loop) {
    const Int32 workers = Grow();
    if (workers == 0 || loop.chunks < 2) {
      loop.Run();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&loop);
    }
    for (Int32 k = std::min(workers, loop.chunks - 1); k > 0; --k) work_.notify_one();
    loop.Run();
    std::unique_lock lock(mutex_);
    Retire(&loop);
    done_.wait(lock, [&] { return loop.helpers == 0; });
  }

 private:
  // Creates the workers still missing; returns how many there are.
  Int32 Grow() {
    std::lock_guard lock(grow_mutex_);
    while (threads_.size() < wanted_) {
      try {
        threads_.push_back(CreateThread([this] { Work(); }));
      } catch (const std::system_error&) {
        break;  // tried again on the next loop
      }
    }
    return Int32(threads_.size());
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      Loop* loop = queue_.front();
      ++loop->helpers;
      lock.unlock();
      loop->Run();
      lock.lock();
      Retire(loop);
      if (--loop->helpers == 0) done_.notify_all();
    }
  }

  // Takes an exhausted loop off the queue (if still there); needs mutex_.
  void Retire(Loop* loop) {
    const auto it = std::find(queue_.begin(), queue_.end(), loop);
    if (it != queue_.end()) queue_.erase(it);
  }

  const std::size_t wanted_ = std::size_t(Processors() - 1);
  std::mutex grow_mutex_;
  std::vector<std::thread> threads_;  // guarded by grow_mutex_
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::vector<Loop*> queue_;
  bool stop_ = false;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void RunOnWorkers(Int32 count, Int32 chunk, const std::function<void(Int32)>& task) {
  if (count <= 0) return;
  Loop loop(task, count, std::max<Int32>(chunk, 1));
  if (t_in_loop)
    loop.Run();
  else
    Pool().Run(loop);
  if (loop.failure) std::rethrow_exception(loop.failure);
}

}  // namespace cinema::internal
