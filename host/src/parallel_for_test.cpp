// The host's parallel loop: every task once, failures the caller can fall back from.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cinema/threads.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

// Resetting on both sides keeps failures injected by one test from reaching the next.
class ParallelForTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetHost(); }
  void TearDown() override { testing::ResetHost(); }
};

TEST_F(ParallelForTest, RunsEveryTaskOnce) {
  // The pairs cover an empty loop, counts below, at and far above the granularity, and a
  // granularity of zero.
  for (const auto& [count, granularity] : {std::pair{0, 16}, {1, 16}, {15, 16}, {16, 16}, {1000, 16}, {37, 0}}) {
    // The counters are atomic because tasks may run at the same time, and the vector keeps one
    // element even when count is 0.
    std::vector<std::atomic<int>> runs(std::max(count, 1));
    ASSERT_TRUE(ParallelFor(count, granularity, [&](Int32 i) { runs[i].fetch_add(1); }));
    for (Int32 i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << count << " tasks, task " << i;
  }
}

TEST_F(ParallelForTest, FailedAllocationRunsNothing) {
  testing::Failures f;
  f.allocation_countdown = 1;
  testing::SetFailures(f);
  // A plain int is enough only as long as these eight tasks, fewer than the granularity of 16, do
  // not run concurrently.
  int runs = 0;
  EXPECT_FALSE(ParallelFor(8, 16, [&](Int32) { ++runs; }));
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(ParallelFor(8, 16, [&](Int32) { ++runs; }));  // the next loop runs
  EXPECT_EQ(runs, 8);
}

TEST_F(ParallelForTest, WithoutWorkerThreadsTheCallerRunsEverything) {
  testing::Failures f;
  // Failing to create threads must not fail the loop: it still returns true with all 100 tasks
  // done.
  f.thread_creation = true;
  testing::SetFailures(f);
  std::atomic<int> runs{0};
  EXPECT_TRUE(ParallelFor(100, 1, [&](Int32) { runs.fetch_add(1); }));
  EXPECT_EQ(runs.load(), 100);
}

TEST_F(ParallelForTest, TaskExceptionReachesTheCallerAfterTheOthersRan) {
  std::atomic<int> runs{0};
  EXPECT_THROW(ParallelFor(64, 4,
                           [&](Int32 i) {
                             // Counting comes before the throw, so task 5 is included in the
                             // expected 64.
                             runs.fetch_add(1);
                             if (i == 5) throw std::runtime_error("task 5");
                           }),
               std::runtime_error);
  EXPECT_EQ(runs.load(), 64);
}

TEST_F(ParallelForTest, LoopsInsideTasksRunEveryInnerTask) {
  constexpr Int32 kOuter = 64, kInner = 40;
  // Each outer and inner pair has its own slot: outer 2, inner 5 lands in 2 * 40 + 5 = 85.
  std::vector<std::atomic<int>> runs(kOuter * kInner);
  std::atomic<int> inner_failures{0};
  ASSERT_TRUE(ParallelFor(kOuter, 1, [&](Int32 o) {
    EXPECT_TRUE(ParallelFor(kInner, 3, [&](Int32 i) { runs[o * kInner + i].fetch_add(1); }));
    // The exception is caught inside the outer task, so the outer loop still succeeds, and each of
    // the 64 outer tasks must see its own inner failure once.
    try {
      ParallelFor(kInner, 1, [](Int32 i) {
        if (i == 7) throw std::runtime_error("inner task 7");
      });
    } catch (const std::runtime_error&) {
      inner_failures.fetch_add(1);
    }
  }));
  for (Int32 k = 0; k < kOuter * kInner; ++k) ASSERT_EQ(runs[k].load(), 1) << "task " << k;
  EXPECT_EQ(inner_failures.load(), kOuter);
}

// Many short loops from several threads at once: each loop's results are complete when it returns.
TEST_F(ParallelForTest, ManySmallLoopsFromSeveralThreads) {
  constexpr int kCallers = 4, kLoops = 400;
  std::vector<int> wrong(kCallers, 0);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&wrong, c] {
      for (int n = 0; n < kLoops; ++n) {
        // Counts run from 1 to 23 and granularities from 0 to 3; n = 25 gives 3 tasks at
        // granularity 1. The two cycles repeat together every 92 loops, so 400 loops meet each
        // pairing at least four times.
        const Int32 count = 1 + n % 23, granularity = n % 4;
        // No square is -1, so a task that has not run by the time the loop returns shows up as
        // wrong.
        std::vector<Int32> squares(std::size_t(count), -1);
        if (!ParallelFor(count, granularity, [&](Int32 i) { squares[std::size_t(i)] = i * i; })) ++wrong[c];
        for (Int32 i = 0; i < count; ++i) wrong[c] += squares[std::size_t(i)] != i * i;
      }
    });
  // Each thread writes only its own element of wrong, and joining first makes those counts
  // complete before they are read.
  for (std::thread& t : callers) t.join();
  for (int c = 0; c < kCallers; ++c) EXPECT_EQ(wrong[c], 0) << "caller " << c;
}

}  // namespace
}  // namespace cinema
