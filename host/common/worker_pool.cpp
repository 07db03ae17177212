/*
 * Starts queued tasks in the order they were posted, on a fixed number of threads that share one
 * queue, one mutex and one stop flag; Stop ends them for good.
 */
#include "host/common/worker_pool.h"

#include <utility>

namespace velmora::host {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return false;
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  cv_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  // The dropped tasks are destroyed here, outside the lock: their captures may do work.
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Tested before the queue is read, so a worker woken by Stop leaves without taking another
      // task.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run without the lock, so a task may itself call Post.
    task();
  }
}

}  // namespace velmora::host
