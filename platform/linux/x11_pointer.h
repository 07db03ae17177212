#pragma once
// The pointer's position on the X display, read on a connection of the reader's own so that
// the edge watcher's question every 50 ms never waits behind GTK's traffic.

#include <memory>

#include "core/base/result.h"
#include "core/ports/pointer.h"
#include "platform/linux/x11_connection.h"

namespace velmora::linux_platform {

// Thread contract: Position is called from one thread at a time (the edge watcher's).
class X11Pointer final : public platform::Pointer {
 public:
  // Connects to $DISPLAY; fails when it cannot.
  static Result<std::unique_ptr<X11Pointer>> Open();

  // The pointer in root-window (screen) coordinates; nothing when it is on another screen.
  std::optional<platform::Point> Position() override;

 private:
  explicit X11Pointer(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {}
  std::unique_ptr<X11Connection> x_;
};

}  // namespace velmora::linux_platform
