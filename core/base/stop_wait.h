#pragma once
// The sleep of a thread that runs until it is told to stop: Stop ends the sleep at once.
//
// A wait on std::condition_variable_any with a std::stop_token adds a stop_callback for the
// wait and removes it afterwards. In the Windows build (libstdc++ 12 without futexes) that
// removal, racing with request_stop running the callback, was seen to wait forever for the
// callback's end, and the program's shutdown hung in join. Here the stop is a flag under a
// mutex, so nothing waits on another thread's callback.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmora {

// Thread contract: any thread.
class StopWait {
 public:
  // Sleeps until `until` or until Stop; true once stopped.
  bool SleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mu_);
    return wake_.wait_until(lock, until, [this] { return stopped_; });
  }
  [[nodiscard]] bool Stopped() {
    std::lock_guard lock(mu_);
    return stopped_;
  }
  // Ends the sleep under way and every later one.
  void Stop() {
    {
      std::lock_guard lock(mu_);
      stopped_ = true;
    }
    wake_.notify_all();
  }
  // Sleeps again, for a thread started anew.
  void Reset() {
    std::lock_guard lock(mu_);
    stopped_ = false;
  }

 private:
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopped_ = false;
};

}  // namespace velmora
