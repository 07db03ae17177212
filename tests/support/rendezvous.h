#pragma once
// A one-time meeting point: each of `count` threads arrives and waits until all have arrived,
// so that what they do next starts together.
//
// std::latch and std::barrier would do on Linux, but the Windows build's standard library
// (GCC 12 for mingw-w64, which has no futex) waits for them on a condition variable after
// checking the counter without holding its mutex: a wake-up that falls between the two is
// lost and the test hangs for good. This one checks and waits under one mutex.

#include <condition_variable>
#include <mutex>

namespace velmora::testing {

class Rendezvous {
 public:
  explicit Rendezvous(int count) : left_(count) {}
  Rendezvous(const Rendezvous&) = delete;
  Rendezvous& operator=(const Rendezvous&) = delete;

  void ArriveAndWait() {
    std::unique_lock lock(mu_);
    if (--left_ <= 0) {
      cv_.notify_all();
      return;
    }
    cv_.wait(lock, [this] { return left_ <= 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int left_;
};

}  // namespace velmora::testing
