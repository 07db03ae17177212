#pragma once
// One running copy per user, and the signal by which a second copy asks the first to show
// its panel. Both live in the user's private runtime folder (UserRuntimeDir, 0700): the lock
// is a file held with flock for the life of the process (the system drops it when the
// process ends, also after a crash), the signal a Unix stream socket beside it on which the
// first copy listens.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/base/result.h"

namespace velmora::linux_platform {

// The program's names for the two.
inline constexpr std::string_view kSingleInstanceName = "Velmora_SingleInstance_Mutex";
inline constexpr std::string_view kShowPanelName = "Velmora_ShowPanel_Event";

// The per-user lock. Thread contract: used by the main thread.
class SingleInstanceLock {
 public:
  // Tries to take the lock "<dir>/<name>.lock" (created 0600 when missing). Whether another
  // copy holds it is then told by AnotherInstanceRuns; a lock that cannot be opened for any
  // other reason (and an empty `dir`) counts as free, so that the copy runs.
  SingleInstanceLock(const std::string& dir, std::string_view name = kSingleInstanceName);
  ~SingleInstanceLock();  // releases the lock
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when another running copy holds the lock.
  [[nodiscard]] bool AnotherInstanceRuns() const { return taken_; }

 private:
  int fd_ = -1;
  bool taken_ = false;
};

// The listening end of the show signal, "<dir>/<name>.sock". Thread contract: Start and the
// destructor run on the owner's thread; the callback runs on the listener's own thread.
class ShowSignalListener {
 public:
  // Binds the socket (0600; a socket left by a copy that ended without removing it is
  // replaced) and starts the thread that calls `onSignal` once per signal; signals that
  // arrive while the callback runs count as one. Only processes of the same user are heard.
  // Call it only while holding the SingleInstanceLock, which makes any socket found there a
  // stale one. Fails when the socket cannot be made.
  static Result<std::unique_ptr<ShowSignalListener>> Start(const std::string& dir, std::function<void()> onSignal,
                                                           std::string_view name = kShowPanelName);
  // Stops the thread, waiting for a callback under way, and removes the socket.
  ~ShowSignalListener();
  ShowSignalListener(const ShowSignalListener&) = delete;
  ShowSignalListener& operator=(const ShowSignalListener&) = delete;

 private:
  ShowSignalListener(std::string path, int listenFd, int wakeFd, std::function<void()> onSignal);
  void run();

  std::string path_;
  int listenFd_;
  int wakeFd_;  // an eventfd that ends the thread
  std::function<void()> onSignal_;
  std::thread thread_;
};

// Signals the running copy to show its panel. False when nobody listens (no copy, or one
// that has not started listening yet); the signal is then lost.
bool SignalShowPanel(const std::string& dir, std::string_view name = kShowPanelName);

}  // namespace velmora::linux_platform
