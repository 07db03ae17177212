#pragma once
// A connection to the X display of its own, for one of the desktop shell's threads (the
// monitor list, the edge watcher's pointer, the hotkey), apart from GTK's connection. Errors
// the server reports on it are kept for the owner to ask about instead of going to the
// process-wide error handler (GTK's, which knows nothing of this connection).

#include <memory>

#include "core/base/result.h"

// Xlib's display, declared here so that this header stays free of Xlib's macros (its
// "Status" would clash with the core's).
struct _XDisplay;

namespace velmora::linux_platform {

// Thread contract: used by one thread at a time (Xlib is made thread-safe by the host before
// any connection is opened, but each connection has one owner).
class X11Connection {
 public:
  // Opens $DISPLAY; "нет соединения с дисплеем X" when it cannot be opened.
  static Result<std::unique_ptr<X11Connection>> Open();
  ~X11Connection();  // closes the connection
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  [[nodiscard]] _XDisplay* display() const { return display_; }
  // The root window of the default screen.
  [[nodiscard]] unsigned long root() const;
  // Waits until the server has handled every request sent, and returns the code of the first
  // error it reported since the last call (Success, 0, when none), forgetting it.
  int syncAndTakeError();

 private:
  explicit X11Connection(_XDisplay* display);
  _XDisplay* display_;
};

}  // namespace velmora::linux_platform
