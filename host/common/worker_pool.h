#pragma once
// A small fixed set of threads that run the page's calls, so that no call of the core (which
// may wait on the store, the network or a dialog) runs on the GUI thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::host {

// Thread contract: Post may be called from any thread; the destructor is called by the
// owner's thread and waits for the task under way on each worker.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // Stop
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task; false (and the task is dropped) once the pool is stopping.
  bool Post(std::function<void()> task);
  // Refuses new tasks, drops the queued ones, and waits for the running ones to end.
  void Stop();

 private:
  void work();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace velmora::host
