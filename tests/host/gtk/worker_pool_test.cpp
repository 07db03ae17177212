// The threads that run the page's calls.

#include "host/common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>

namespace velmora::host {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPoolTest, RunsTasksAtOnceOnItsOwnThreads) {
  WorkerPool pool(3);
  std::promise<void> release;
  // A shared_future can be copied into each task, so three threads wait on the one promise.
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> started{0};
  std::mutex mu;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.Post([&, gate] {
      {
        std::lock_guard lock(mu);
        threads.insert(std::this_thread::get_id());
      }
      ++started;
      // Holding every worker here keeps one thread from finishing a task and taking the next,
      // which would let a pool with fewer threads pass.
      gate.wait();
    }));
  }
  // All three block together: none waits for another to end.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (started < 3 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  // A failed check must not return here: mu, started and threads are destroyed before the pool,
  // while its tasks may still use them.
  EXPECT_EQ(started.load(), 3);
  release.set_value();
  // Stop waits for the running tasks, so threads is read below without the mutex.
  pool.Stop();
  EXPECT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPoolTest, StopWaitsForRunningTasksDropsQueuedOnesAndRefusesNewOnes) {
  WorkerPool pool(1);
  std::promise<void> running;
  std::atomic<bool> finished{false};
  std::atomic<bool> queuedRan{false};
  pool.Post([&] {
    running.set_value();
    std::this_thread::sleep_for(100ms);
    finished = true;
  });
  pool.Post([&] { queuedRan = true; });
  // Without this wait Stop could come before the only worker took the first task, which would then
  // be dropped as queued.
  running.get_future().wait();
  pool.Stop();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(queuedRan);
  EXPECT_FALSE(pool.Post([] {}));
  pool.Stop();  // a second stop is harmless
}

}  // namespace
}  // namespace velmora::host
