#pragma once
// The mouse pointer of the Windows desktop: its position (GetCursorPos) and, for the edge
// watcher's rest while the panel is collapsed, word of its movement through raw input
// (RIDEV_INPUTSINK on a message-only window, so the movement is reported whichever program
// has the focus). Raw input only reports: unlike a low-level mouse hook it never stands
// between the mouse and the other programs.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "core/ports/pointer.h"
#include "platform/windows/message_thread.h"

namespace velmora::windows_platform {

// Thread contract: as platform::Pointer (Position and WaitForMotion on the edge watcher's
// thread, Wake from any thread).
class WindowsPointer final : public platform::Pointer {
 public:
  // With `watchMotion` the pointer listens for raw mouse input on a thread of its own;
  // without it, or when the system refuses the listening, WaitForMotion answers false and
  // the watcher asks for the position at every interval.
  explicit WindowsPointer(bool watchMotion);
  ~WindowsPointer() override;

  std::optional<platform::Point> Position() override;
  // Waits for a movement (or Wake). A movement the system failed to report costs at most
  // kMotionSafetyWait: the wait then ends as if the pointer had moved.
  bool WaitForMotion() override;
  void Wake() override;
  // Whether movement is being listened for (the raw input registration was accepted).
  [[nodiscard]] bool watchesMotion() const { return thread_ != nullptr; }

  // Counted movements since the start, for the idle-cost benchmark.
  [[nodiscard]] unsigned long long motions() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<MessageThread> thread_;
};

}  // namespace velmora::windows_platform
