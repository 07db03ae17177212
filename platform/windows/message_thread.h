#pragma once
// A thread of its own with a Windows message loop. The system delivers the messages of a
// window, and the hotkey messages of a registration without a window, to the thread that
// made them, so each desktop part that owns such a thing keeps one of these for its life.

#include <windows.h>

#include <functional>
#include <memory>
#include <thread>

#include "core/base/result.h"

namespace velmora::windows_platform {

// Thread contract: Start, Stop and the destructor on the owner's thread (never on the
// message thread itself); Id and Post from any thread.
class MessageThread {
 public:
  // Starts the thread, runs `setUp` there and returns once it has answered: its failure is
  // Start's, and the thread has ended then. Otherwise the thread dispatches messages until
  // Stop, then runs `tearDown` on itself (where its windows are destroyed). Messages posted
  // to the thread rather than to a window (WM_HOTKEY of a registration without a window) go
  // to `onThreadMessage`.
  static Result<std::unique_ptr<MessageThread>> Start(std::function<Status()> setUp,
                                                      std::function<void()> tearDown = {},
                                                      std::function<void(const MSG&)> onThreadMessage = {});
  ~MessageThread();  // Stop
  MessageThread(const MessageThread&) = delete;
  MessageThread& operator=(const MessageThread&) = delete;

  // Ends the loop (a WM_QUIT to the thread) and waits until `tearDown` has run; later calls
  // do nothing.
  void Stop();
  // The system's id of the thread.
  [[nodiscard]] DWORD Id() const { return id_; }

 private:
  MessageThread() = default;

  DWORD id_ = 0;
  std::thread thread_;
};

}  // namespace velmora::windows_platform
