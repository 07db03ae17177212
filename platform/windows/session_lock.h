#pragma once
// Tells the program when the Windows session locks (Win+L, the screen saver's lock, a switch
// of user): WTS_SESSION_LOCK, delivered to a message-only window registered with
// WTSRegisterSessionNotification for this session.

#include <functional>
#include <memory>

#include "core/base/result.h"

namespace velmora::windows_platform {

// The class name of the watcher's message-only window (tests find it by this name).
inline constexpr const wchar_t* kSessionLockWindowClass = L"VelmoraSessionLockWatcher";

// Thread contract: Start and the destructor on one controlling thread; `onLock` runs on the
// watcher's own thread (its message loop) and must not block for long.
class SessionLockWatcher {
 public:
  explicit SessionLockWatcher(std::function<void()> onLock);
  ~SessionLockWatcher();  // unregisters and ends the thread
  SessionLockWatcher(const SessionLockWatcher&) = delete;
  SessionLockWatcher& operator=(const SessionLockWatcher&) = delete;

  // Creates the window on a thread of its own and registers it; an error with the system's
  // reason when either fails, in which case nothing runs.
  Status Start();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::windows_platform
