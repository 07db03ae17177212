#pragma once
// The pointer's position on the X display, read on a connection of the reader's own so that
// the edge watcher's questions never wait behind GTK's traffic. Movement is reported by the
// X Input extension's raw motion events on the root window, which every pointer device sends
// wherever the pointer is and whichever client holds a grab.

#include <memory>

#include "core/base/result.h"
#include "core/ports/pointer.h"
#include "platform/linux/x11_connection.h"

namespace velmora::linux_platform {

// Thread contract: Position and WaitForMotion are called from one thread at a time (the edge
// watcher's); Wake from any thread.
class X11Pointer final : public platform::Pointer {
 public:
  // Connects to $DISPLAY; fails when it cannot. With `reportMotion` false, or on a display
  // without X Input 2, WaitForMotion says that it cannot tell and the watcher polls.
  static Result<std::unique_ptr<X11Pointer>> Open(bool reportMotion = true);
  ~X11Pointer() override;
  X11Pointer(const X11Pointer&) = delete;
  X11Pointer& operator=(const X11Pointer&) = delete;

  // The pointer in root-window (screen) coordinates; nothing when it is on another screen.
  std::optional<platform::Point> Position() override;
  bool WaitForMotion() override;
  void Wake() override;

 private:
  X11Pointer(std::unique_ptr<X11Connection> x, bool motion, int wakeFd);
  // Reads every event waiting on the connection; true when one was a movement.
  bool drainEvents();

  std::unique_ptr<X11Connection> x_;
  const bool motion_;  // raw motion events are selected on the root window
  const int wakeFd_;   // an eventfd that Wake counts up and WaitForMotion empties; -1: none
};

}  // namespace velmora::linux_platform
