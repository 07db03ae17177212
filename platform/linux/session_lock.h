#pragma once
// Tells the program when the desktop session locks: logind's "Lock" signal
// (org.freedesktop.login1.Session) on the system bus, which the screen lockers of GNOME, KDE,
// Xfce and `loginctl lock-session` all go through.
//
// Only signals sent by the owner of "org.freedesktop.login1" count (the bus checks the
// sender). The session's own object path is asked of logind (GetSessionByPID); when logind
// does not answer, a Lock of any session counts, which at worst locks the vault once too
// often.

#include <functional>
#include <memory>
#include <string>

#include "core/base/result.h"

namespace velmora::linux_platform {

// Thread contract: Start and the destructor on one controlling thread; `onLock` runs on the
// watcher's own thread (a GLib main loop) and must not block for long.
class SessionLockWatcher {
 public:
  // busAddress: a D-Bus address to connect to, or "" for the system bus.
  SessionLockWatcher(std::string busAddress, std::function<void()> onLock);
  ~SessionLockWatcher();  // stops the thread
  SessionLockWatcher(const SessionLockWatcher&) = delete;
  SessionLockWatcher& operator=(const SessionLockWatcher&) = delete;

  // Connects and subscribes, then returns; an error (the bus's text) when the bus cannot be
  // reached, in which case nothing runs.
  Status Start();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::linux_platform
